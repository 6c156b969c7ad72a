#pragma once
// The format-specific decoders and encoders behind image_loader.h. Internal to
// the imaging folder: callers use DecodeImage / LoadImage and the Save functions.

#include <cstdint>
#include <span>
#include <vector>

#include "common/result.h"
#include "imaging/image_loader.h"
#include "imaging/image_view.h"

namespace tallyon::codec {

// Refuses sizes beyond kMaxImageSide / kMaxImagePixels and non-positive ones.
Result<void> CheckImageSize(std::int64_t width, std::int64_t height, const char* format);

// A Grey8 copy of `image` through GreyOf (the image itself when already grey).
Image ToGrey(Image image);

Result<Image> DecodeBmp(std::span<const std::uint8_t> bytes, const LoadOptions& options);
Result<Image> DecodePng(std::span<const std::uint8_t> bytes, const LoadOptions& options);
Result<Image> DecodeJpeg(std::span<const std::uint8_t> bytes, const LoadOptions& options);

std::vector<std::uint8_t> EncodeBmp24(const ImageView& image);
Result<std::vector<std::uint8_t>> EncodePng(const ImageView& image);

} // namespace tallyon::codec
