/*
 * Copies one row of count pixels from an ImageView, starting at (x, y), into a packed buffer.
 * ReadRowRgb writes three bytes per pixel and ReadRowGrey one, whatever the view's format and
 * pixel step. Both move through the source by the view's pixelStep, so strided views are read
 * correctly. Formats outside the five handled cases write nothing.
 */
#include "imaging/view_rows.h"

#include <cstring>

namespace tallyon {

namespace {

// A compile-time step, used for pixels packed three or four bytes apart.
template <int Step>
void SwapRedBlue(const std::uint8_t* p, int count, std::uint8_t* out)
{
    for (int i = 0; i < count; ++i, p += Step, out += 3) {
        out[0] = p[2];
        out[1] = p[1];
        out[2] = p[0];
    }
}

} // namespace

void ReadRowRgb(const ImageView& view, int x, int y, int count, std::uint8_t* out)
{
    const std::uint8_t* p = view.pixel(x, y);
    const std::ptrdiff_t step = view.pixelStep();
    switch (view.format()) {
    case PixelFormat::Grey8:
        for (int i = 0; i < count; ++i, p += step, out += 3)
            out[0] = out[1] = out[2] = p[0];
        return;
    case PixelFormat::Rgb24:
        if (step == 3) {
            // Packed Rgb24 already has the output layout, so the row is copied in one block of
            // count × 3 bytes.
            std::memcpy(out, p, static_cast<std::size_t>(count) * 3);
            return;
        }
        // Strided Rgb24 falls through to the per-pixel copy of the first three bytes, which also
        // drops the alpha of Rgba32.
        [[fallthrough]];
    case PixelFormat::Rgba32:
        for (int i = 0; i < count; ++i, p += step, out += 3) {
            out[0] = p[0];
            out[1] = p[1];
            out[2] = p[2];
        }
        return;
    case PixelFormat::Bgr24:
    case PixelFormat::Bgra32:
        // The pixels side by side (a camera frame, a bitmap): a fixed step the
        // compiler can unroll.
        if (step == 4) {
            SwapRedBlue<4>(p, count, out);
            return;
        }
        if (step == 3) {
            SwapRedBlue<3>(p, count, out);
            return;
        }
        for (int i = 0; i < count; ++i, p += step, out += 3) {
            out[0] = p[2];
            out[1] = p[1];
            out[2] = p[0];
        }
        return;
    }
}

void ReadRowGrey(const ImageView& view, int x, int y, int count, std::uint8_t* out)
{
    const std::uint8_t* p = view.pixel(x, y);
    const std::ptrdiff_t step = view.pixelStep();
    switch (view.format()) {
    case PixelFormat::Grey8:
        for (int i = 0; i < count; ++i, p += step)
            out[i] = p[0];
        return;
    case PixelFormat::Rgb24:
    case PixelFormat::Rgba32:
        for (int i = 0; i < count; ++i, p += step)
            out[i] = static_cast<std::uint8_t>(GreyOf(p[0], p[1], p[2]));
        return;
    case PixelFormat::Bgr24:
    case PixelFormat::Bgra32:
        // GreyOf takes red, green and blue in that order, so BGR pixels pass p[2] first.
        for (int i = 0; i < count; ++i, p += step)
            out[i] = static_cast<std::uint8_t>(GreyOf(p[2], p[1], p[0]));
        return;
    }
}

} // namespace tallyon
