// Reduced-size JPEG decoding through TurboJPEG's scaled decompression.

#include "imaging/jpeg_scaled_decode.h"

#include <turbojpeg.h>

#include <memory>
#include <string>

#include "imaging/image_codecs.h"

namespace tallyon {
namespace {

// This is a separate copy in this file's unnamed namespace, with the same job: tjDestroy on every
// exit.
struct HandleCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

} // namespace

// Only the header is parsed; no pixels are decoded. The grey flag is set only for the TJCS_GRAY
// colour space.
Result<JpegHeader> ReadJpegHeader(std::span<const std::uint8_t> bytes)
{
    Handle handle(tjInitDecompress());
    if (!handle)
        return MakeFailure(FailureCode::Other, "JPEG: cannot start the decoder");
    int width = 0, height = 0, subsampling = 0, colourSpace = 0;
    if (tjDecompressHeader3(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), &width, &height,
                            &subsampling, &colourSpace) != 0)
        return MakeFailure(FailureCode::BadFormat, std::string("JPEG: ") + tjGetErrorStr2(handle.get()));
    return JpegHeader{width, height, colourSpace == TJCS_GRAY};
}

bool IsJpegScaleDenominator(int denominator)
{
    return denominator == 1 || denominator == 2 || denominator == 4 || denominator == 8;
}

// This divides rounding up. For example, 1001 pixels at 1/8 give (1001 + 7) / 8 = 126, so a
// partial block still gives a pixel.
int JpegScaledSide(int side, int denominator)
{
    return (side + denominator - 1) / denominator;
}

Result<Image> DecodeJpegGreyScaled(std::span<const std::uint8_t> bytes, int denominator)
{
    // The check comes before the decoder starts, and it also keeps a denominator of 0 from
    // reaching the division in JpegScaledSide.
    if (!IsJpegScaleDenominator(denominator))
        return MakeFailure(FailureCode::BadFormat, "JPEG: no decoding at 1/" + std::to_string(denominator));
    Handle handle(tjInitDecompress());
    if (!handle)
        return MakeFailure(FailureCode::Other, "JPEG: cannot start the decoder");
    int width = 0, height = 0, subsampling = 0, colourSpace = 0;
    if (tjDecompressHeader3(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), &width, &height,
                            &subsampling, &colourSpace) != 0)
        return MakeFailure(FailureCode::BadFormat, std::string("JPEG: ") + tjGetErrorStr2(handle.get()));
    // The full-size dimensions are checked, not the scaled ones, so a file too large for
    // DecodeImage is refused here as well.
    if (auto size = codec::CheckImageSize(width, height, "JPEG"); !size)
        return size.error();
    if (colourSpace == TJCS_CMYK || colourSpace == TJCS_YCCK)
        return MakeFailure(FailureCode::Unsupported, "JPEG: CMYK images are not supported; save the image as RGB");
    const int scaledWidth = JpegScaledSide(width, denominator);
    const int scaledHeight = JpegScaledSide(height, denominator);
    // The output is allocated at the scaled size. Its stride is passed on below, so padded rows
    // are written correctly.
    Image out(scaledWidth, scaledHeight, PixelFormat::Grey8);
    // As in the full decode: a warning stops it, a half-grey picture would
    // give wrong marks. Given the reduced size, the decoder picks the scaled
    // transform that yields exactly that size.
    const int flags = TJFLAG_ACCURATEDCT | TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
    // TJPF_GRAY makes TurboJPEG deliver the luminance, converting colour files on the fly, so no
    // separate colour-to-grey pass is needed.
    if (tjDecompress2(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), out.data(), scaledWidth,
                      static_cast<int>(out.rowStride()), scaledHeight, TJPF_GRAY, flags) != 0)
        return MakeFailure(FailureCode::BadFormat, std::string("JPEG: the data is truncated or corrupt (")
                                                       + tjGetErrorStr2(handle.get()) + ")");
    return out;
}

} // namespace tallyon
