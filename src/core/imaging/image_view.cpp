/*
 * Implements the pixel views and the owning image. An ImageView is an origin pointer with a byte
 * step per pixel and per row, so rotating and cropping change only those values and never copy
 * pixels. Image holds a packed, zero-filled, top-down buffer and hands out views of it, and CopyOf
 * turns any view back into owned pixels.
 */
#include "imaging/image_view.h"

#include <algorithm>
#include <stdexcept>

namespace tallyon {

int BytesPerPixel(PixelFormat format)
{
    switch (format) {
    case PixelFormat::Grey8: return 1;
    case PixelFormat::Rgb24:
    case PixelFormat::Bgr24: return 3;
    case PixelFormat::Rgba32:
    case PixelFormat::Bgra32: return 4;
    }
    return 1;
}

ImageView::ImageView(const void* pixels, int width, int height, PixelFormat format, std::ptrdiff_t rowStride)
    : m_origin(static_cast<const std::uint8_t*>(pixels))
    , m_width(width)
    , m_height(height)
    , m_format(format)
    , m_pixelStep(BytesPerPixel(format))
    , m_rowStep(rowStride)
{
    if (width < 0 || height < 0)
        throw std::invalid_argument("ImageView: width and height must not be negative");
    if (width > 0 && height > 0) {
        if (pixels == nullptr)
            throw std::invalid_argument("ImageView: pixels must not be null for a non-empty image");
        // The stride may be negative, for rows stored bottom-up, and only its size is checked: for
        // width 10 in Rgb24 a row is 30 bytes, so 30 and -30 pass and 20 throws. An empty size
        // skips both checks, so a null pointer is accepted there.
        if (rowStride < static_cast<std::ptrdiff_t>(width) * m_pixelStep
            && -rowStride < static_cast<std::ptrdiff_t>(width) * m_pixelStep)
            throw std::invalid_argument("ImageView: row stride is smaller than one row of pixels");
    }
}

Rgb ImageView::colour(int x, int y) const
{
    const std::uint8_t* p = pixel(x, y);
    switch (m_format) {
    case PixelFormat::Grey8: return {p[0], p[0], p[0]};
    case PixelFormat::Rgb24:
    case PixelFormat::Rgba32: return {p[0], p[1], p[2]};
    case PixelFormat::Bgr24:
    case PixelFormat::Bgra32: return {p[2], p[1], p[0]};
    }
    return {};
}

ImageView ImageView::rotated(int degreesClockwise) const
{
    // Any angle is first folded into 0..359: -90 becomes 270 and 450 becomes 90, while 45 then
    // throws.
    const int turn = ((degreesClockwise % 360) + 360) % 360;
    if (turn % 90 != 0)
        throw std::invalid_argument("ImageView::rotated: the angle must be a multiple of 90 degrees");
    ImageView out = *this;
    if (isNull())
        return out;
    const int w = m_width, h = m_height;
    switch (turn) {
    case 0:
        break;
    case 90:
        // new (x, y) shows old (y, h - 1 - x)
        out.m_width = h;
        out.m_height = w;
        // The origin becomes the old bottom-left pixel; a 4 x 3 view turns into 3 x 4, and its (0,
        // 0) shows old (0, 2).
        out.m_origin = pixel(0, h - 1);
        out.m_pixelStep = -m_rowStep;
        out.m_rowStep = m_pixelStep;
        break;
    case 180:
        out.m_origin = pixel(w - 1, h - 1);
        out.m_pixelStep = -m_pixelStep;
        out.m_rowStep = -m_rowStep;
        break;
    case 270:
        // new (x, y) shows old (w - 1 - y, x)
        out.m_width = h;
        out.m_height = w;
        out.m_origin = pixel(w - 1, 0);
        out.m_pixelStep = m_rowStep;
        out.m_rowStep = -m_pixelStep;
        break;
    }
    return out;
}

ImageView ImageView::region(int left, int top, int width, int height) const
{
    const int x0 = std::clamp(left, 0, m_width);
    const int y0 = std::clamp(top, 0, m_height);
    const int x1 = std::clamp(left + std::max(width, 0), x0, m_width);
    const int y1 = std::clamp(top + std::max(height, 0), y0, m_height);
    ImageView out = *this;
    // An empty result keeps the old origin, so pixel() is never computed outside the image. A 100
    // x 50 view asked for (90, 40, 20, 20) gives the 10 x 10 corner, and a negative width counts
    // as zero.
    out.m_origin = (x1 > x0 && y1 > y0) ? pixel(x0, y0) : m_origin;
    out.m_width = x1 - x0;
    out.m_height = y1 - y0;
    return out;
}

Image::Image(int width, int height, PixelFormat format)
    : m_width(width), m_height(height), m_format(format)
{
    if (width < 0 || height < 0)
        throw std::invalid_argument("Image: width and height must not be negative");
    // Rows are packed with no padding, and assign sets every byte to 0, so a new image starts
    // black.
    m_rowStride = static_cast<std::ptrdiff_t>(width) * BytesPerPixel(format);
    m_pixels.assign(static_cast<std::size_t>(m_rowStride) * static_cast<std::size_t>(height), 0);
}

ImageView Image::view() const
{
    // An empty image gives a default view, which is Grey8 whatever this image's format is.
    if (isNull())
        return ImageView();
    return ImageView(m_pixels.data(), m_width, m_height, m_format, m_rowStride);
}

Image Image::CopyOf(const ImageView& view, PixelFormat format)
{
    Image out(view.width(), view.height(), format);
    const int bpp = BytesPerPixel(format);
    for (int y = 0; y < view.height(); ++y) {
        std::uint8_t* dst = out.row(y);
        for (int x = 0; x < view.width(); ++x, dst += bpp) {
            // Every pixel is read through grey() or colour(), so rotated views and negative
            // strides copy correctly; the 32-bit formats get alpha 255.
            if (format == PixelFormat::Grey8) {
                dst[0] = view.grey(x, y);
                continue;
            }
            const Rgb c = view.colour(x, y);
            switch (format) {
            case PixelFormat::Rgb24: dst[0] = c.r; dst[1] = c.g; dst[2] = c.b; break;
            case PixelFormat::Bgr24: dst[0] = c.b; dst[1] = c.g; dst[2] = c.r; break;
            case PixelFormat::Rgba32: dst[0] = c.r; dst[1] = c.g; dst[2] = c.b; dst[3] = 255; break;
            case PixelFormat::Bgra32: dst[0] = c.b; dst[1] = c.g; dst[2] = c.r; dst[3] = 255; break;
            case PixelFormat::Grey8: break;
            }
        }
    }
    return out;
}

} // namespace tallyon
