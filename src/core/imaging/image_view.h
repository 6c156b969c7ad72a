#pragma once
// Pixels travel as a view. `ImageView` does not own its pixels; `Image` does.
//
//  (0,0) is the top-left corner of the top-left pixel; x runs right, y down.
//
// Every reader of card pixels goes through `ImageView::grey`, which turns a
// colour into a grey level (0 = black) and reads a pixel outside the image as
// grey 28, so the area beyond the picture counts as dark.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tallyon {

enum class PixelFormat : std::uint8_t {
    Grey8,  // one byte per pixel, the grey level itself
    Rgb24,  // R, G, B
    Bgr24,  // B, G, R
    Rgba32, // R, G, B, A (alpha ignored)
    Bgra32, // B, G, R, A (alpha ignored)
};

int BytesPerPixel(PixelFormat format);

// Grey level of a colour: (R x 9798 + G x 19235 + B x 3735) / 32768, rounded to
// the nearest integer with halves to even. The weights add up to 32768. The
// arguments may be out of 0..255 (the invalid colour reads R = G = -1, B = 255).
constexpr int GreyOf(int r, int g, int b)
{
    const int sum = r * 9798 + g * 19235 + b * 3735;
    int quotient = sum >> 15; // floor division by 32768
    const int remainder = sum - quotient * 32768;
    if (remainder > 16384 || (remainder == 16384 && (quotient & 1) != 0))
        ++quotient;
    return quotient;
}

// A pixel outside the image reads as the invalid colour (all 32 bits set):
// R and G count as -1 and B as 255, which is grey 28.
inline constexpr std::uint8_t kOutsideGrey = static_cast<std::uint8_t>(GreyOf(-1, -1, 255));
static_assert(kOutsideGrey == 28);

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

class ImageView {
public:
    ImageView() = default;
    // Throws std::invalid_argument for a null pointer with a non-empty size, a
    // negative size, or a stride smaller than one row of pixels.
    ImageView(const void* pixels, int width, int height, PixelFormat format, std::ptrdiff_t rowStride);

    int width() const { return m_width; }
    int height() const { return m_height; }
    PixelFormat format() const { return m_format; }
    bool isNull() const { return m_width == 0 || m_height == 0; }
    bool contains(int x, int y) const
    {
        return static_cast<unsigned>(x) < static_cast<unsigned>(m_width)
            && static_cast<unsigned>(y) < static_cast<unsigned>(m_height);
    }

    // Grey level of pixel (x, y); kOutsideGrey outside the image.
    std::uint8_t grey(int x, int y) const
    {
        if (!contains(x, y))
            return kOutsideGrey;
        const std::uint8_t* p = m_origin + x * m_pixelStep + y * m_rowStep;
        switch (m_format) {
        case PixelFormat::Grey8: return p[0];
        case PixelFormat::Rgb24:
        case PixelFormat::Rgba32: return static_cast<std::uint8_t>(GreyOf(p[0], p[1], p[2]));
        case PixelFormat::Bgr24:
        case PixelFormat::Bgra32: return static_cast<std::uint8_t>(GreyOf(p[2], p[1], p[0]));
        }
        return kOutsideGrey;
    }

    // Colour of pixel (x, y); the caller keeps (x, y) inside the image.
    Rgb colour(int x, int y) const;

    // The same pixels turned clockwise by 0, 90, 180 or 270 degrees (other
    // values throw std::invalid_argument). No pixel is copied: the view walks
    // the same memory with other steps.
    ImageView rotated(int degreesClockwise) const;

    // A rectangle of this view, clipped to the image.
    ImageView region(int left, int top, int width, int height) const;

    // Address of pixel (x, y) and the byte steps between neighbours; for code
    // that copies pixels in bulk.
    const std::uint8_t* pixel(int x, int y) const { return m_origin + x * m_pixelStep + y * m_rowStep; }
    std::ptrdiff_t pixelStep() const { return m_pixelStep; }
    std::ptrdiff_t rowStep() const { return m_rowStep; }

private:
    const std::uint8_t* m_origin = nullptr; // address of pixel (0, 0)
    int m_width = 0;
    int m_height = 0;
    PixelFormat m_format = PixelFormat::Grey8;
    std::ptrdiff_t m_pixelStep = 1; // bytes from (x, y) to (x + 1, y)
    std::ptrdiff_t m_rowStep = 0;   // bytes from (x, y) to (x, y + 1)
};

// An owning image with rows stored top-down and no padding beyond `rowStride`.
class Image {
public:
    Image() = default;
    // Throws std::invalid_argument for a negative size.
    Image(int width, int height, PixelFormat format);

    int width() const { return m_width; }
    int height() const { return m_height; }
    PixelFormat format() const { return m_format; }
    std::ptrdiff_t rowStride() const { return m_rowStride; }
    bool isNull() const { return m_width == 0 || m_height == 0; }

    std::uint8_t* row(int y) { return m_pixels.data() + static_cast<std::ptrdiff_t>(y) * m_rowStride; }
    const std::uint8_t* row(int y) const { return m_pixels.data() + static_cast<std::ptrdiff_t>(y) * m_rowStride; }
    std::uint8_t* data() { return m_pixels.data(); }
    const std::uint8_t* data() const { return m_pixels.data(); }
    std::size_t byteCount() const { return m_pixels.size(); }

    ImageView view() const;

    // Copies any view (rotated or not) into a new image of the given format.
    static Image CopyOf(const ImageView& view, PixelFormat format);

private:
    std::vector<std::uint8_t> m_pixels;
    int m_width = 0;
    int m_height = 0;
    PixelFormat m_format = PixelFormat::Grey8;
    std::ptrdiff_t m_rowStride = 0;
};

} // namespace tallyon
