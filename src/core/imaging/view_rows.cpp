#include "imaging/view_rows.h"

#include <cstring>

namespace tallyon {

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
            std::memcpy(out, p, static_cast<std::size_t>(count) * 3);
            return;
        }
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
        for (int i = 0; i < count; ++i, p += step)
            out[i] = static_cast<std::uint8_t>(GreyOf(p[2], p[1], p[0]));
        return;
    }
}

} // namespace tallyon
