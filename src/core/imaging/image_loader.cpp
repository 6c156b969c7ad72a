/*
 * Turns image files into Image objects and encodes views back to files. LoadImage first offers the
 * path to the card-page loader, then reads the bytes with ReadImageFileBytes and passes them to
 * DecodeImage, which picks a codec by signature and falls back to the card-document decoder. The
 * codec helpers here check header sizes against the shared limits and convert decoded pixels to
 * grey, and the savers hand their encoded bytes to WriteImageFile.
 */
#include "imaging/image_loader.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>

#include "imaging/card_pages.h"
#include "imaging/image_codecs.h"
#include "imaging/image_file_output.h"

namespace tallyon {

namespace codec {

// The size arrives as 64-bit values, so width x height cannot overflow: 20000 x 20000 passes each
// side limit, but its 400 000 000 pixels exceed kMaxImagePixels and give TooLarge. A zero or
// negative side is BadFormat instead.
Result<void> CheckImageSize(std::int64_t width, std::int64_t height, const char* format)
{
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width <= 0 || height <= 0)
        return MakeFailure(FailureCode::BadFormat, std::string(format) + ": the image size " + size + " is not valid");
    if (width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels)
        return MakeFailure(FailureCode::TooLarge,
                           std::string(format) + ": the image is " + size + " pixels; at most "
                               + std::to_string(kMaxImageSide) + " pixels a side and "
                               + std::to_string(kMaxImagePixels / 1'000'000) + " megapixels are accepted");
    return {};
}

Image ToGrey(Image image)
{
    const PixelFormat format = image.format();
    if (format == PixelFormat::Grey8)
        return image;
    Image out(image.width(), image.height(), PixelFormat::Grey8);
    const int step = BytesPerPixel(format);
    // Red is byte 0 in Rgb24 and Rgba32 and byte 2 in the BGR formats, so a Bgr24 pixel stored as
    // 10, 20, 30 reads as R 30, G 20, B 10; for the 32-bit formats the step of 4 skips the alpha
    // byte.
    const bool rgbOrder = format == PixelFormat::Rgb24 || format == PixelFormat::Rgba32;
    const int r = rgbOrder ? 0 : 2, b = rgbOrder ? 2 : 0;
    for (int y = 0; y < image.height(); ++y) {
        const std::uint8_t* src = image.row(y);
        std::uint8_t* dst = out.row(y);
        for (int x = 0; x < image.width(); ++x, src += step)
            dst[x] = static_cast<std::uint8_t>(GreyOf(src[r], src[1], src[b]));
    }
    return out;
}

} // namespace codec

ImageFileFormat DetectImageFormat(std::span<const std::uint8_t> bytes)
{
    // Each test checks the length before reading, so input shorter than a signature, an empty span
    // included, ends as Unknown.
    static constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return ImageFileFormat::Jpeg;
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPngSignature, 8) == 0)
        return ImageFileFormat::Png;
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
        return ImageFileFormat::Bmp;
    return ImageFileFormat::Unknown;
}

Result<Image> DecodeImage(std::span<const std::uint8_t> bytes, const LoadOptions& options)
{
    switch (DetectImageFormat(bytes)) {
    case ImageFileFormat::Jpeg: return codec::DecodeJpeg(bytes, options);
    case ImageFileFormat::Png: return codec::DecodePng(bytes, options);
    case ImageFileFormat::Bmp: return codec::DecodeBmp(bytes, options);
    case ImageFileFormat::Unknown: break;
    }
    // Bytes with no known signature go to the card-document decoder before any failure is
    // reported; the empty check follows it, so an empty input gets its own message only after that
    // decoder has declined it.
    if (auto page = DecodeCardDocument(bytes, options))
        return std::move(*page);
    if (bytes.empty())
        return MakeFailure(FailureCode::BadFormat, "the file is empty");
    return MakeFailure(FailureCode::BadFormat, "not a JPEG, PNG or BMP image");
}

Result<std::vector<std::uint8_t>> ReadImageFileBytes(const std::filesystem::path& file)
{
    std::error_code error;
    // The error_code form does not throw, and a status that cannot be read has a type that
    // exists() rejects, so it is reported as FileNotFound too.
    const auto status = std::filesystem::status(file, error);
    if (!std::filesystem::exists(status))
        return MakeFailure(FailureCode::FileNotFound, file.string() + ": no such file");
    if (!std::filesystem::is_regular_file(status))
        return MakeFailure(FailureCode::ReadFailed, file.string() + ": not a file");
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return MakeFailure(FailureCode::ReadFailed, file.string() + ": cannot open: " + std::strerror(errno));
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    // The largest accepted picture, uncompressed, with room for headers; a
    // bigger file cannot be an image we would accept.
    constexpr std::streamoff kMaxFileBytes = kMaxImagePixels * 4 + (1 << 20);
    if (size < 0)
        return MakeFailure(FailureCode::ReadFailed, file.string() + ": cannot read");
    // With the shared limits this is 1 201 048 576 bytes; the check comes before the vector is
    // allocated, so an oversized file never takes that memory.
    if (size > kMaxFileBytes)
        return MakeFailure(FailureCode::TooLarge, file.string() + ": the file is too large to be an image we read");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
        return MakeFailure(FailureCode::ReadFailed, file.string() + ": cannot read");
    return bytes;
}

Result<Image> LoadImage(const std::filesystem::path& file, const LoadOptions& options)
{
    // Read failures already name the file; decode failures get the path put in front of their
    // detail below.
    if (auto page = LoadCardPage(file, options))
        return std::move(*page);
    auto bytes = ReadImageFileBytes(file);
    if (!bytes)
        return bytes.error();
    auto image = DecodeImage(*bytes, options);
    if (!image) {
        Failure failure = image.error();
        failure.detail = file.string() + ": " + failure.detail;
        return failure;
    }
    return image;
}

Result<void> SaveBmp24(const ImageView& image, const std::filesystem::path& file)
{
    // An empty view is refused before encoding, so no file is written for it.
    if (image.isNull())
        return MakeFailure(FailureCode::BadFormat, file.string() + ": the image is empty");
    const std::vector<std::uint8_t> bytes = codec::EncodeBmp24(image);
    return WriteImageFile(file, bytes);
}

Result<void> SavePng(const ImageView& image, const std::filesystem::path& file)
{
    if (image.isNull())
        return MakeFailure(FailureCode::BadFormat, file.string() + ": the image is empty");
    auto bytes = codec::EncodePng(image);
    if (!bytes)
        return bytes.error();
    return WriteImageFile(file, *bytes);
}

} // namespace tallyon
