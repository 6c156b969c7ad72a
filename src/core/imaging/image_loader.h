#pragma once
// Decoding and writing image files: JPEG, BMP and PNG. LoadImage also takes
// the pages of PDF and TIFF files, by their page names (card_pages.h).
//
// The format is told by the file's first bytes, never by its name. Every
// failure is a `Failure` whose detail says what was wrong with the file:
//   BadFormat    truncated or corrupt data, or bytes of no known image format
//   Unsupported  a known format in a variant we do not read (RLE bitmaps, ...)
//   TooLarge     more than kMaxImageSide pixels a side or kMaxImagePixels in all
//   FileNotFound / ReadFailed   the file itself could not be read
// The size limits are checked from the header before any pixel memory is
// taken, so a hostile header never causes a huge allocation.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "common/result.h"
#include "imaging/image_view.h"

namespace tallyon {

// Largest image we accept: a 30000-pixel side is an A0 sheet at 900 dpi, and
// 300 megapixels of 24-bit colour is already close to a gigabyte.
inline constexpr int kMaxImageSide = 30000;
inline constexpr std::int64_t kMaxImagePixels = 300'000'000;

struct LoadOptions {
    // Deliver a Grey8 image. A JPEG is then decoded straight to its luminance
    // (whose weights are those of GreyOf); every other source goes through GreyOf.
    bool grey = false;
};

// The format an image file's bytes are in, from their signature.
enum class ImageFileFormat { Unknown, Jpeg, Bmp, Png };
ImageFileFormat DetectImageFormat(std::span<const std::uint8_t> bytes);

// Decodes a whole image file held in memory. Without `grey`, the pixels come
// in the format closest to the file's (Grey8 for grey files, Rgb24, Bgr24 or
// Bgra32 for colour), always top-down.
Result<Image> DecodeImage(std::span<const std::uint8_t> bytes, const LoadOptions& options = {});

// Reads an image file's bytes, refusing what cannot be a file of an image we
// read (missing, not a regular file, larger than the largest accepted picture).
Result<std::vector<std::uint8_t>> ReadImageFileBytes(const std::filesystem::path& file);

// Reads and decodes an image file.
Result<Image> LoadImage(const std::filesystem::path& file, const LoadOptions& options = {});

// Writers. Each writes crash-safely (temporary file renamed over `file`) and
// replaces an existing file of that name. An empty view fails with BadFormat.

// An uncompressed 24-bit bitmap, rows bottom-up, 72 dpi.
Result<void> SaveBmp24(const ImageView& image, const std::filesystem::path& file);

// A PNG: 8-bit grey for a Grey8 view, 8-bit RGB otherwise.
Result<void> SavePng(const ImageView& image, const std::filesystem::path& file);

// JPEG bytes encoded by libjpeg-turbo at `quality` (1..100, clamped) with 2x2
// luminance and 1x1 chrominance sampling; a Grey8 view becomes a one-component
// grey JPEG.
Result<std::vector<std::uint8_t>> EncodeJpegPlatform(const ImageView& image, int quality);

} // namespace tallyon
