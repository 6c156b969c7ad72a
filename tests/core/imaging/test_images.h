#pragma once
// Small synthetic pictures and measures shared by the imaging tests.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "imaging/image_view.h"

namespace tallyon::test {

// A smooth colour picture with some detail: gradients plus a few soft rings.
inline Image SmoothColour(int width, int height)
{
    Image image(width, height, PixelFormat::Rgb24);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = image.row(y);
        for (int x = 0; x < width; ++x, p += 3) {
            const double ring = 40 * std::sin(std::hypot(x - width / 3.0, y - height / 2.0) / 6.0);
            p[0] = static_cast<std::uint8_t>(std::clamp(60 + 150.0 * x / width + ring, 0.0, 255.0));
            p[1] = static_cast<std::uint8_t>(std::clamp(40 + 170.0 * y / height, 0.0, 255.0));
            p[2] = static_cast<std::uint8_t>(std::clamp(200 - 120.0 * (x + y) / (width + height) - ring, 0.0, 255.0));
        }
    }
    return image;
}

// Peak signal-to-noise ratio in dB of `b` against `a` over all colour
// channels (grey views count once per pixel); +infinity when identical.
inline double Psnr(const ImageView& a, const ImageView& b)
{
    double sum = 0;
    std::int64_t count = 0;
    const bool grey = a.format() == PixelFormat::Grey8 || b.format() == PixelFormat::Grey8;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (grey) {
                const double d = double(a.grey(x, y)) - b.grey(x, y);
                sum += d * d;
                ++count;
                continue;
            }
            const Rgb p = a.colour(x, y), q = b.colour(x, y);
            const double dr = double(p.r) - q.r, dg = double(p.g) - q.g, db = double(p.b) - q.b;
            sum += dr * dr + dg * dg + db * db;
            count += 3;
        }
    }
    if (sum == 0)
        return INFINITY;
    return 10 * std::log10(255.0 * 255.0 * double(count) / sum);
}

inline std::span<const std::uint8_t> Bytes(const std::string& s)
{
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

inline std::string Text(std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Little-endian writers for building file fixtures byte by byte.
inline void Put16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

} // namespace tallyon::test
