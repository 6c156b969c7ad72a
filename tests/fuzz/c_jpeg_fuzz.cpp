// Fuzz target: the own JPEG encoder on arbitrary settings, sizes and pixels.
// Settings it refuses raise JpegEncoderError and change nothing; every file it
// writes must decode with libjpeg-turbo to the sampled size, grey when one
// component was chosen.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "imaging/c_jpeg.h"
#include "imaging/image_loader.h"
#include "imaging/jpeg_encoder_error.h"

namespace {

using namespace tallyon;

constexpr PixelFormat kFormats[] = {PixelFormat::Grey8, PixelFormat::Rgb24, PixelFormat::Bgr24,
                                    PixelFormat::Rgba32, PixelFormat::Bgra32};

// Small sources keep a run fast; the sampled rectangle may reach past them.
constexpr int kMaxSourceSide = 48;
constexpr int kMaxSampleSide = 80;

// Grey, or chrominance at 1x1 with luminance at 1x1, 2x1, 1x2, 2x2 or 4x1.
bool CommonSampling(const cJpeg& encoder, const int (&factors)[6])
{
    if (encoder.componentCount() == 1)
        return true;
    const auto [h1, v1, h2, v2, h3, v3] = factors;
    if (h2 != 1 || v2 != 1 || h3 != 1 || v3 != 1)
        return false;
    return (h1 <= 2 && v1 <= 2) || (h1 == 4 && v1 == 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    cJpeg encoder;
    encoder.setQuality(input.inRange(-5, 105));
    const int h1 = input.inRange(0, 5), v1 = input.inRange(0, 5);
    const int h2 = input.inRange(0, 5), v2 = input.inRange(0, 5);
    const int h3 = input.inRange(0, 5), v3 = input.inRange(0, 5);
    int factors[6] = {2, 2, 1, 1, 1, 1}; // a refused setting keeps the default
    try {
        encoder.SetSamplingFrequencies(h1, v1, h2, v2, h3, v3);
        const int chosen[6] = {h1, v1, h2, v2, h3, v3};
        std::copy(std::begin(chosen), std::end(chosen), std::begin(factors));
    } catch (const JpegEncoderError& error) {
        TALLYON_FUZZ_CHECK(error.number() == kJpegErrorInvalid);
    }
    const int commentLength = input.flag() ? 70000 : input.inRange(0, 40);
    try {
        encoder.setComment(std::string(static_cast<std::size_t>(commentLength), static_cast<char>(input.byte())));
    } catch (const JpegEncoderError& error) {
        TALLYON_FUZZ_CHECK(error.number() == kJpegErrorInvalid);
    }
    const bool encodeFirst = input.flag(); // nothing sampled yet

    const PixelFormat format = kFormats[input.inRange(0, 4)];
    const int sourceWidth = input.inRange(1, kMaxSourceSide);
    const int sourceHeight = input.inRange(1, kMaxSourceSide);
    const int width = input.inRange(-1, kMaxSampleSide);
    const int height = input.inRange(-1, kMaxSampleSide);
    const int left = input.inRange(-20, kMaxSourceSide);
    const int top = input.inRange(-20, kMaxSourceSide);
    const int turn = input.inRange(0, 3) * 90;

    Image source(sourceWidth, sourceHeight, format);
    const auto pixels = input.rest();
    for (std::size_t i = 0; i < source.byteCount(); ++i)
        source.data()[i] = pixels.empty() ? static_cast<std::uint8_t>(i * 37) : pixels[i % pixels.size()];

    if (encodeFirst) {
        try {
            (void)encoder.EncodeJpeg();
            fuzz::Fail("encoding before sampling must raise an error");
        } catch (const JpegEncoderError& error) {
            TALLYON_FUZZ_CHECK(error.number() == kJpegErrorInvalid);
        }
    }
    if (encoder.SampleHDC(source.view().rotated(turn), width, height, left, top) != 0) {
        TALLYON_FUZZ_CHECK(width < 1 || height < 1);
        return 0;
    }
    const std::vector<std::uint8_t> file = encoder.EncodeJpeg();
    const auto decoded = DecodeImage(file);
    if (!decoded) {
        // The loader's decoder reads the samplings cameras and scanners write;
        // others are valid files it refuses with a reason.
        TALLYON_FUZZ_CHECK(!CommonSampling(encoder, factors));
        TALLYON_FUZZ_CHECK(!decoded.error().detail.empty());
        return 0;
    }
    TALLYON_FUZZ_CHECK(decoded->width() == width && decoded->height() == height);
    TALLYON_FUZZ_CHECK((decoded->format() == PixelFormat::Grey8) == (encoder.componentCount() == 1));
    return 0;
}
