/*
 * Makes distorted copies of card images for tests: geometric changes (rotation, quarter turns,
 * perspective, bending), tonal changes (blur, noise, uneven light), a JPEG round trip and added
 * stray text. Every function first passes the input through Normalised, so the pixel loops only
 * ever see 1 or 3 bytes per pixel. Geometric changes go through Warp, which asks an inverse map
 * for the source point of each output pixel and samples it bilinearly. Per-value changes go
 * through MapPixels. Perspective builds a projective matrix from the unit square to a trapezoid,
 * inverts it for Warp, and turns the image so the far side is on top before warping and back
 * afterwards.
 */
#include "support/card_distortions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

#include "imaging/image_loader.h"
#include "imaging/raster_painter.h"
#include "imaging/stroke_font.h"

namespace tallyon::test {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Grey8 and Rgb24 are kept and any other format becomes Rgb24. The result is always a separate
// copy, so callers may write into it.
Image Normalised(const Image& image)
{
    if (image.format() == PixelFormat::Grey8 || image.format() == PixelFormat::Rgb24)
        return Image::CopyOf(image.view(), image.format());
    return Image::CopyOf(image.view(), PixelFormat::Rgb24);
}

int Channels(const Image& image) { return image.format() == PixelFormat::Grey8 ? 1 : 3; }

// Builds an image of the given size whose pixel (x, y) shows the source at
// the point `inverse` returns for the pixel centre (x + 0.5, y + 0.5), with
// bilinear interpolation over the source's pixel centres. `inverse` returns
// false for points off the page, which get `background`.
template <class Inverse>
Image Warp(const Image& source, int width, int height, std::uint8_t background, Inverse inverse)
{
    const Image src = Normalised(source);
    const int channels = Channels(src);
    Image out(width, height, src.format());
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = out.row(y);
        for (int x = 0; x < width; ++x) {
            double sx = 0.0, sy = 0.0;
            std::uint8_t* pixel = row + x * channels;
            // Points exactly on the far border (sx == width) are still sampled; the clamps below
            // repeat the edge pixel for them.
            if (!inverse(x + 0.5, y + 0.5, sx, sy) || sx < 0.0 || sy < 0.0 || sx > src.width() || sy > src.height()) {
                std::fill(pixel, pixel + channels, background);
                continue;
            }
            // Source pixel centres lie at half-integers, so removing 0.5 puts them on integers.
            // For example, sx = 3.75 gives fx = 3.25, x0 = 3 and ax = 0.25, which blends 75% of
            // column 3 with 25% of column 4.
            const double fx = sx - 0.5, fy = sy - 0.5;
            const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
            const double ax = fx - x0, ay = fy - y0;
            const int xa = std::clamp(x0, 0, src.width() - 1), xb = std::clamp(x0 + 1, 0, src.width() - 1);
            const int ya = std::clamp(y0, 0, src.height() - 1), yb = std::clamp(y0 + 1, 0, src.height() - 1);
            for (int c = 0; c < channels; ++c) {
                const double top = src.row(ya)[xa * channels + c] * (1 - ax) + src.row(ya)[xb * channels + c] * ax;
                const double bottom = src.row(yb)[xa * channels + c] * (1 - ax) + src.row(yb)[xb * channels + c] * ax;
                // The blend is rounded to the nearest integer and clamped so it fits a byte.
                pixel[c] = static_cast<std::uint8_t>(std::lround(std::clamp(top * (1 - ay) + bottom * ay, 0.0, 255.0)));
            }
        }
    }
    return out;
}

// Applies `f(value, x, y)` to every channel of every pixel.
template <class F>
Image MapPixels(const Image& source, F f)
{
    Image out = Normalised(source);
    const int channels = Channels(out);
    for (int y = 0; y < out.height(); ++y) {
        std::uint8_t* row = out.row(y);
        for (int x = 0; x < out.width(); ++x)
            for (int c = 0; c < channels; ++c) {
                const double value = f(static_cast<double>(row[x * channels + c]), x, y);
                row[x * channels + c] = static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
            }
    }
    return out;
}

using Matrix3 = std::array<double, 9>;

// The projective map of the unit square onto the quadrilateral p0 p1 p2 p3
// (the images of (0,0), (1,0), (1,1), (0,1)).
Matrix3 SquareToQuad(const std::array<MmPoint, 4>& p)
{
    // Row-major matrix taking (u, v, 1) to homogeneous page coordinates. When the quad is a
    // parallelogram, sx and sy are zero, so g = h = 0 and the map is affine.
    const double sx = p[0].x - p[1].x + p[2].x - p[3].x;
    const double sy = p[0].y - p[1].y + p[2].y - p[3].y;
    const double dx1 = p[1].x - p[2].x, dx2 = p[3].x - p[2].x;
    const double dy1 = p[1].y - p[2].y, dy2 = p[3].y - p[2].y;
    const double det = dx1 * dy2 - dx2 * dy1;
    const double g = (sx * dy2 - dx2 * sy) / det;
    const double h = (dx1 * sy - sx * dy1) / det;
    return {p[1].x - p[0].x + g * p[1].x, p[3].x - p[0].x + h * p[3].x, p[0].x,
            p[1].y - p[0].y + g * p[1].y, p[3].y - p[0].y + h * p[3].y, p[0].y,
            g, h, 1.0};
}

Matrix3 Inverse(const Matrix3& m)
{
    // a, b and c are the cofactors of the first row, which give the determinant. The result is the
    // adjugate divided by that determinant.
    const double a = m[4] * m[8] - m[5] * m[7], b = m[5] * m[6] - m[3] * m[8], c = m[3] * m[7] - m[4] * m[6];
    const double det = m[0] * a + m[1] * b + m[2] * c;
    return {a / det, (m[2] * m[7] - m[1] * m[8]) / det, (m[1] * m[5] - m[2] * m[4]) / det,
            b / det, (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
            c / det, (m[1] * m[6] - m[0] * m[7]) / det, (m[0] * m[4] - m[1] * m[3]) / det};
}

// The value is a clockwise angle in degrees for Turn: Left gives 90, because a quarter turn
// clockwise moves the left side to the top.
int QuarterTurnsToTop(Side side)
{
    switch (side) {
    case Side::Top: return 0;
    case Side::Right: return 270; // turning left brings the right side to the top
    case Side::Bottom: return 180;
    case Side::Left: return 90;
    }
    // Reached only for a Side value outside the four cases.
    return 0;
}

} // namespace

Image Rotate(const Image& image, double degrees, std::uint8_t background)
{
    // Inverse map: positive degrees turn the content clockwise as shown with y downward. With 90°,
    // output (cx+1, cy) samples source (cx, cy−1), so the top moves to the right. The size is
    // unchanged: corners are cut off and exposed areas get background.
    const double angle = degrees * kPi / 180.0;
    const double c = std::cos(angle), s = std::sin(angle);
    const double cx = image.width() / 2.0, cy = image.height() / 2.0;
    return Warp(image, image.width(), image.height(), background, [&](double x, double y, double& sx, double& sy) {
        const double dx = x - cx, dy = y - cy;
        sx = cx + c * dx + s * dy;
        sy = cy - s * dx + c * dy;
        return true;
    });
}

Image Turn(const Image& image, int degreesClockwise)
{
    const Image normal = Normalised(image);
    return Image::CopyOf(normal.view().rotated(degreesClockwise), normal.format());
}

Image Perspective(const Image& image, double farShrink, Side farSide, std::uint8_t desk, double margin)
{
    // Worked case: w = 100, h = 200, margin 0.1, farShrink 0.4 gives nearWidth 80, farWidth 48,
    // depth 128 and top 36. The quad is then (26,36) (74,36) (90,164) (10,164).
    const int turn = QuarterTurnsToTop(farSide);
    const Image upright = turn == 0 ? Normalised(image) : Turn(image, turn);
    const double w = upright.width(), h = upright.height();
    const double nearWidth = (1 - 2 * margin) * w;
    const double farWidth = nearWidth * (1 - farShrink);
    const double depth = (1 - 2 * margin) * h * (1 - farShrink / 2);
    const double top = (h - depth) / 2, bottom = top + depth;
    const std::array<MmPoint, 4> quad = {{{(w - farWidth) / 2, top},
                                          {(w + farWidth) / 2, top},
                                          {(w + nearWidth) / 2, bottom},
                                          {(w - nearWidth) / 2, bottom}}};
    // The inverse takes an output pixel to (u, v) in the unit square. That is scaled to the whole
    // upright page, so the full page fills the trapezoid and the rest shows the desk value.
    const Matrix3 inverse = Inverse(SquareToQuad(quad));
    Image out = Warp(upright, upright.width(), upright.height(), desk, [&](double x, double y, double& sx, double& sy) {
        const double z = inverse[6] * x + inverse[7] * y + inverse[8];
        // A near-zero homogeneous coordinate means the point maps to infinity; it is treated as
        // off the page.
        if (std::abs(z) < 1e-12)
            return false;
        const double u = (inverse[0] * x + inverse[1] * y + inverse[2]) / z;
        const double v = (inverse[3] * x + inverse[4] * y + inverse[5]) / z;
        if (u < 0 || u > 1 || v < 0 || v > 1)
            return false;
        sx = u * w;
        sy = v * h;
        return true;
    });
    // Turning by 360 − turn undoes the first turn, so the shrunken edge ends up on farSide.
    return turn == 0 ? out : Turn(out, 360 - turn);
}

Image Bend(const Image& image, double amplitude, BowKind kind)
{
    const double w = image.width(), h = image.height();
    // The fill is always 255, whatever the image holds.
    return Warp(image, image.width(), image.height(), 255, [&](double x, double y, double& sx, double& sy) {
        if (kind == BowKind::Bow) {
            const double t = x / w;
            sx = x;
            // The offset 4·t·(1−t) is 0 at both side edges and 1 at the middle column. Output rows
            // there show source rows higher up, so the middle of the page moves down by amplitude.
            sy = y - amplitude * 4 * t * (1 - t);
        } else {
            // Both sides move inward by amplitude x t^2 and the row between
            // them is scaled evenly about the centre, so nothing of the page
            // is lost: a page bending away under a camera, seen from above.
            const double t = y / h;
            // Example: w = 100, amplitude 10, bottom row t = 1 gives scale 0.8. Output x = 10 then
            // samples source x = 50 − 40/0.8 = 0, so the left edge has moved in by 10.
            const double scale = 1 - 2 * amplitude * t * t / w;
            // A scale at or below zero (or NaN) would flip or lose the row, so such pixels are
            // treated as off the page.
            if (!(scale > 0.0))
                return false;
            sx = w / 2 + (x - w / 2) / scale;
            sy = y;
        }
        return true;
    });
}

Image Blur(const Image& image, double sigma)
{
    Image out = Normalised(image);
    // A zero, negative or NaN sigma returns an unchanged copy.
    if (!(sigma > 0.0))
        return out;
    // The kernel reaches three sigma on each side and has at least three taps. It is normalised to
    // sum to 1 so flat areas keep their value.
    const int radius = std::max(1, static_cast<int>(std::ceil(3 * sigma)));
    std::vector<double> kernel(static_cast<std::size_t>(2 * radius + 1));
    double total = 0.0;
    for (int i = -radius; i <= radius; ++i)
        total += kernel[static_cast<std::size_t>(i + radius)] = std::exp(-(i * i) / (2 * sigma * sigma));
    for (double& k : kernel)
        k /= total;
    const int channels = Channels(out), w = out.width(), h = out.height();
    std::vector<double> line;
    // Separable Gaussian: a horizontal pass over rows, then a vertical pass over columns. Samples
    // past an end repeat the edge value. Values are rounded to bytes between the two passes.
    auto pass = [&](bool horizontal) {
        const int count = horizontal ? h : w, length = horizontal ? w : h;
        line.resize(static_cast<std::size_t>(length));
        for (int n = 0; n < count; ++n)
            for (int c = 0; c < channels; ++c) {
                auto at = [&](int i) -> std::uint8_t& {
                    return horizontal ? out.row(n)[i * channels + c] : out.row(i)[n * channels + c];
                };
                for (int i = 0; i < length; ++i) {
                    double sum = 0.0;
                    for (int k = -radius; k <= radius; ++k)
                        sum += kernel[static_cast<std::size_t>(k + radius)] * at(std::clamp(i + k, 0, length - 1));
                    // Sums go to `line` first because writing back in place would feed
                    // already-blurred values into the sums for later pixels.
                    line[static_cast<std::size_t>(i)] = sum;
                }
                for (int i = 0; i < length; ++i)
                    at(i) = static_cast<std::uint8_t>(std::lround(std::clamp(line[static_cast<std::size_t>(i)], 0.0, 255.0)));
            }
    };
    pass(true);
    pass(false);
    return out;
}

Image AddNoise(const Image& image, double sigma, std::uint32_t seed)
{
    // With a fixed seed the noise sequence is fixed, and MapPixels draws it in row-major,
    // channel-by-channel order. Results beyond 0..255 are clamped by MapPixels.
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    return MapPixels(image, [&](double value, int, int) { return value + noise(random); });
}

Image UnevenLight(const Image& image, double strength)
{
    const double w = image.width(), h = image.height();
    const double cx = w * 0.3, cy = h * 0.3; // the brightest region
    const double reach = std::hypot(w - cx, h - cy);
    return MapPixels(image, [&](double value, int x, int y) {
        const double gradient = (x / w + y / h) / 2;
        const double vignette = std::pow(std::hypot(x - cx, y - cy) / reach, 2);
        // The factor is 1 − strength·(gradient + vignette)/2. At (cx, cy) it is 1 − 0.15·strength;
        // toward the bottom-right corner gradient and vignette both approach 1, so the factor
        // nears 1 − strength.
        return value * (1 - strength * (gradient + vignette) / 2);
    });
}

Image JpegRoundTrip(const Image& image, int quality)
{
    const Image normal = Normalised(image);
    auto bytes = EncodeJpegPlatform(normal.view(), quality);
    // Failures throw std::runtime_error carrying the codec's detail text instead of returning an
    // image.
    if (!bytes)
        throw std::runtime_error("JPEG encoding failed: " + bytes.error().detail);
    auto decoded = DecodeImage(*bytes);
    if (!decoded)
        throw std::runtime_error("JPEG decoding failed: " + decoded.error().detail);
    // The decoded image is converted back to the input's normalised format, so the result's format
    // matches the caller's.
    return Image::CopyOf(decoded->view(), normal.format());
}

Image AddStrayText(const Image& image, Side side, double capHeight, double offset, const std::string& text)
{
    Image out = Normalised(image);
    const double cx = out.width() / 2.0, cy = out.height() / 2.0;
    const bool across = side == Side::Left || side == Side::Right;
    const double half = across ? cx : cy;
    const double sign = side == Side::Left || side == Side::Top ? -1.0 : 1.0;
    // Unit vector along the text from its start near the centre to its end
    // near the side, and the start point.
    const double ux = across ? sign : 0.0, uy = across ? 0.0 : sign;
    // The text spans 15% to 45% of the half-size, measured from the centre toward `side`. Example:
    // width 800 with Side::Right gives x from 460 to 580.
    const double start = 0.15 * half, end = 0.45 * half;
    const double length = StrokeTextWidth(text, capHeight);
    // Text longer than that span is shrunk to fit and never enlarged: a 240-wide text with a 120
    // span gets scale 0.5. An empty text keeps scale 1.
    const double scale = length > 0.0 ? std::min(1.0, (end - start) / length) : 1.0;
    const double cap = capHeight * scale;
    // The text reads along (ux, uy); its "down" is (-uy, ux) turned to point
    // away from the start, centred on the centre line plus the offset.
    const double nx = -uy, ny = ux;
    const double ox = cx + ux * start + (across ? 0.0 : offset) - nx * cap / 2;
    const double oy = cy + uy * start + (across ? offset : 0.0) - ny * cap / 2;
    RasterPainter painter(out, 25.4); // one pixel per unit
    for (const StrokeSegment& s : StrokeTextSegments(text, cap)) {
        const MmPoint a{ox + ux * s.a.x + nx * s.a.y, oy + uy * s.a.x + ny * s.a.y};
        const MmPoint b{ox + ux * s.b.x + nx * s.b.y, oy + uy * s.b.x + ny * s.b.y};
        // Strokes are 12% of the cap height but never thinner than one pixel, drawn in dark grey
        // 30.
        painter.line(a, b, std::max(1.0, 0.12 * cap), Ink::Grey(30));
    }
    return out;
}

} // namespace tallyon::test
