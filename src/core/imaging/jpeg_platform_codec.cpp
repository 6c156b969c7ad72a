// JPEG decoding and encoding through libjpeg-turbo's TurboJPEG API.

#include <turbojpeg.h>

#include <algorithm>
#include <memory>
#include <string>

#include "imaging/decode_limits.h"
#include "imaging/image_codecs.h"

namespace tallyon {
namespace {

// The unique_ptr releases the TurboJPEG instance through tjDestroy on every return, early failures
// included.
struct HandleCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// tjCompress2 allocates the output buffer itself when given a null pointer, so it must be released
// with tjFree.
struct BufferFreer {
    void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

// The message belongs to the handle's last failure. It is copied into a std::string so that it
// outlives the handle.
std::string LastError(void* handle) { return tjGetErrorStr2(handle); }

// The TurboJPEG pixel format of a view whose pixels lie side by side in
// memory, or -1.
int PixelFormatOf(PixelFormat format)
{
    switch (format) {
    case PixelFormat::Grey8: return TJPF_GRAY;
    case PixelFormat::Rgb24: return TJPF_RGB;
    case PixelFormat::Bgr24: return TJPF_BGR;
    // The X formats make TurboJPEG skip the fourth byte, so any alpha is ignored when encoding.
    case PixelFormat::Rgba32: return TJPF_RGBX;
    case PixelFormat::Bgra32: return TJPF_BGRX;
    }
    return -1;
}

} // namespace

namespace codec {

// The header is read first, and size, colour space and limits are checked before any pixel memory
// is allocated. The output is Grey8 when the caller asks for grey or the file has one component,
// and Rgb24 otherwise.
Result<Image> DecodeJpeg(std::span<const std::uint8_t> bytes, const LoadOptions& options)
{
    Handle handle(tjInitDecompress());
    if (!handle)
        return MakeFailure(FailureCode::Other, "JPEG: cannot start the decoder");
    int width = 0, height = 0, subsampling = 0, colourSpace = 0;
    if (tjDecompressHeader3(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), &width,
                            &height, &subsampling, &colourSpace) != 0)
        return MakeFailure(FailureCode::BadFormat, "JPEG: " + LastError(handle.get()));
    if (auto size = CheckImageSize(width, height, "JPEG"); !size)
        return size.error();
    // CMYK and YCCK are refused because the only outputs offered are grey and RGB.
    if (colourSpace == TJCS_CMYK || colourSpace == TJCS_YCCK)
        return MakeFailure(FailureCode::Unsupported, "JPEG: CMYK images are not supported; save the image as RGB");
    const bool grey = options.grey || colourSpace == TJCS_GRAY;
    if (auto limits = CheckJpegLimits(bytes, width, height, grey); !limits)
        return limits.error();
    const DecodeBooking booking(JpegDecodeBytes(width, height, grey));
    Image out(width, height, grey ? PixelFormat::Grey8 : PixelFormat::Rgb24);
    // A warning (premature end of data, corrupt entropy data) stops the decode:
    // a card read from a half-grey picture would give wrong marks.
    const int flags = TJFLAG_ACCURATEDCT | TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
    // The pitch is the image's own row stride, so padded rows are filled correctly. TurboJPEG
    // converts colour data to grey when TJPF_GRAY is requested.
    if (tjDecompress2(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), out.data(), width,
                      static_cast<int>(out.rowStride()), height, grey ? TJPF_GRAY : TJPF_RGB, flags) != 0)
        return MakeFailure(FailureCode::BadFormat, "JPEG: the data is truncated or corrupt ("
                                                       + LastError(handle.get()) + ")");
    return out;
}

} // namespace codec

Result<std::vector<std::uint8_t>> EncodeJpegPlatform(const ImageView& image, int quality)
{
    if (image.isNull())
        return MakeFailure(FailureCode::BadFormat, "JPEG: the image is empty");
    Handle handle(tjInitCompress());
    if (!handle)
        return MakeFailure(FailureCode::Other, "JPEG: cannot start the encoder");

    // Hand the pixels over in place when they lie in rows (top-down or
    // bottom-up); a turned view is copied first.
    Image copy;
    const std::uint8_t* source = nullptr;
    int pitch = 0;
    int flags = TJFLAG_ACCURATEDCT;
    PixelFormat format = image.format();
    const std::ptrdiff_t bpp = BytesPerPixel(format);
    // A pixel step equal to the pixel size means the pixels of a row are adjacent. The sign of the
    // row step then says whether rows run top-down or bottom-up in memory.
    if (image.pixelStep() == bpp && image.rowStep() > 0) {
        source = image.pixel(0, 0);
        pitch = static_cast<int>(image.rowStep());
    } else if (image.pixelStep() == bpp && image.rowStep() < 0) {
        // With bottom-up rows, the last image row has the lowest address: for a height of 100,
        // pixel(0, 99). Starting there with a positive pitch and TJFLAG_BOTTOMUP hands TurboJPEG
        // the rows in memory order.
        source = image.pixel(0, image.height() - 1);
        pitch = static_cast<int>(-image.rowStep());
        flags |= TJFLAG_BOTTOMUP;
    } else {
        // Every colour format is copied as Rgb24, so channel order and alpha no longer matter.
        format = format == PixelFormat::Grey8 ? PixelFormat::Grey8 : PixelFormat::Rgb24;
        copy = Image::CopyOf(image, format);
        source = copy.data();
        pitch = static_cast<int>(copy.rowStride());
    }
    const bool grey = format == PixelFormat::Grey8;
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // Grey input is coded with one component, and colour input with 4:2:0 chroma subsampling. The
    // quality is clamped, so 0 becomes 1 and 150 becomes 100.
    const int result = tjCompress2(handle.get(), source, image.width(), pitch, image.height(), PixelFormatOf(format),
                                   &jpeg, &size, grey ? TJSAMP_GRAY : TJSAMP_420, std::clamp(quality, 1, 100), flags);
    // The buffer is taken into ownership before the result is checked, so a buffer left behind by
    // a failed call is freed too.
    std::unique_ptr<unsigned char, BufferFreer> owned(jpeg);
    if (result != 0)
        return MakeFailure(FailureCode::WriteFailed, "JPEG: " + LastError(handle.get()));
    // The bytes are copied into the vector, and owned frees the TurboJPEG buffer on return.
    return std::vector<std::uint8_t>(jpeg, jpeg + size);
}

} // namespace tallyon
