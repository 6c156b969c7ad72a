// The own encoder's save path samples the picture straight from its view. Its
// bytes must be those of the way it went before: the picture copied into an
// image buffer at its own depth, the buffer sampled.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "imaging/c_image.h"
#include "imaging/c_jpeg.h"
#include "imaging/image_saving.h"

namespace tallyon {
namespace {

// Gradients, hard edges and noise in every channel.
Image Picture(int width, int height, PixelFormat format)
{
    Image image(width, height, format);
    const int step = BytesPerPixel(format);
    std::uint32_t noise = 12345;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = image.row(y);
        for (int x = 0; x < width; ++x, p += step) {
            for (int c = 0; c < step; ++c) {
                noise = noise * 1664525u + 1013904223u;
                const int edge = ((x / 13 + y / 7) % 3) * 60;
                p[c] = static_cast<std::uint8_t>((x * (c + 1) + y * (3 - c) + edge + (noise >> 28)) & 0xFF);
            }
        }
    }
    return image;
}

std::vector<std::uint8_t> ThroughImageBuffer(const ImageView& picture, int quality)
{
    cImage buffer;
    EXPECT_TRUE(buffer.CopyHDC(picture, picture.width(), picture.height()));
    cJpeg encoder;
    encoder.SetSamplingFrequencies(2, 2, 1, 1, 1, 1);
    encoder.setQuality(quality);
    EXPECT_EQ(encoder.SampleHDC(buffer.hDC(), buffer.Width(), buffer.Height()), 0);
    return encoder.EncodeJpeg();
}

TEST(EncodeJpegOwn, SameBytesAsThroughAnImageBufferForEveryPixelFormatAndView)
{
    const PixelFormat kFormats[] = {PixelFormat::Grey8, PixelFormat::Rgb24, PixelFormat::Bgr24, PixelFormat::Rgba32,
                                    PixelFormat::Bgra32};
    for (PixelFormat format : kFormats) {
        // Odd sizes leave partial blocks and MCUs at the right and the bottom.
        const Image image = Picture(203, 157, format);
        const ImageView views[] = {image.view(), image.view().rotated(90), image.view().rotated(180),
                                   image.view().region(5, 9, 64, 33), image.view().region(0, 0, 1, 1)};
        for (std::size_t v = 0; v < std::size(views); ++v) {
            for (int quality : {75, 95}) {
                SCOPED_TRACE("format " + std::to_string(static_cast<int>(format)) + ", view " + std::to_string(v)
                             + ", quality " + std::to_string(quality));
                auto own = EncodeJpegOwn(views[v], quality);
                ASSERT_TRUE(own) << own.error().detail;
                EXPECT_TRUE(*own == ThroughImageBuffer(views[v], quality));
            }
        }
    }
    EXPECT_FALSE(EncodeJpegOwn(ImageView(), 75));
}

} // namespace
} // namespace tallyon
