/*
 * Rasterises card shapes into a Grey8 or Rgb24 image. Each drawing call converts millimetres to
 * pixels with m_scale and finds the clipped block of pixels around the shape with PixelSpan. It
 * then works out a coverage from 0 to 1 for each pixel and passes it to blend, which moves the
 * pixel toward the ink by that fraction. Rectangles get exact box-filter coverage from
 * fillPixelRect. Lines, ellipse outlines and text strokes get coverage from the distance of the
 * pixel centre through BandCoverage, and filled ellipses from an approximate signed distance. Text
 * gathers the coverage of all its segments in a local buffer and blends it once.
 */
#include "imaging/raster_painter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "imaging/stroke_font.h"

namespace tallyon {

namespace {

constexpr double kMmPerInch = 25.4;
// Stroke width of text, as a fraction of the cap height.
constexpr double kTextStrokeRatio = 0.11;

// Length of [lo, hi] that lies within [a, b].
double Overlap(double lo, double hi, double a, double b)
{
    // Returns 0, not a negative length, when the intervals are disjoint: [0, 1] and [2, 3] give
    // max(0, 1 - 2) = 0.
    return std::max(0.0, std::min(hi, b) - std::max(lo, a));
}

// Coverage of a one-pixel box filter over a band of half width `halfWidth`
// whose centre line lies `distance` pixels from the pixel centre.
double BandCoverage(double distance, double halfWidth)
{
    // Example: a band of half width 0.25 centred on the pixel (distance 0) overlaps [-0.5, 0.5]
    // over 0.5, so the pixel is half covered. At distance 1 the same band misses the pixel, giving
    // 0.
    return std::min(1.0, Overlap(distance - 0.5, distance + 0.5, -halfWidth, halfWidth));
}

// The pixel centre is projected onto the segment and t is clamped to 0..1, so beyond either end
// the distance is measured to that end point and lines get round caps.
double DistanceToSegment(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double lengthSquared = dx * dx + dy * dy;
    double t = 0.0;
    // A zero-length segment keeps t = 0 and measures the distance to the single point a, avoiding
    // a division by zero.
    if (lengthSquared > 0.0)
        t = std::clamp(((px - ax) * dx + (py - ay) * dy) / lengthSquared, 0.0, 1.0);
    const double cx = ax + t * dx - px, cy = ay + t * dy - py;
    return std::sqrt(cx * cx + cy * cy);
}

// Signed distance (approximate, in pixels) from (x, y) to the ellipse with
// semi-axes rx, ry centred at the origin: negative inside.
double EllipseDistance(double x, double y, double rx, double ry)
{
    // A first-order estimate: the implicit ellipse value divided by the length of its gradient. It
    // is closest to the true distance near the outline, which is where coverage changes. For a
    // circle of radius 10 at (11, 0), f = 0.21 and the gradient is 0.22, giving 0.95 against a
    // true 1. At (5, 0) it gives -7.5 against -5, but any value that far inside already clamps to
    // full coverage.
    const double f = (x * x) / (rx * rx) + (y * y) / (ry * ry) - 1.0;
    const double gx = 2.0 * x / (rx * rx), gy = 2.0 * y / (ry * ry);
    const double gradient = std::sqrt(gx * gx + gy * gy);
    // At the centre the gradient vanishes; a distance of minus the smaller semi-axis counts the
    // point as deep inside, so it is fully covered.
    if (gradient < 1e-9)
        return -std::min(rx, ry);
    return f / gradient;
}

// Pixel range [first, last] touched by the interval [lo, hi] of pixel
// coordinates, clipped to 0..extent-1.
struct Span {
    int first;
    int last;
};
Span PixelSpan(double lo, double hi, int extent)
{
    // The last pixel is ceil(hi), so an integer hi such as 5.0 includes pixel 5 even though it has
    // zero overlap; blend skips zero coverage. For a shape wholly off the image, last can fall
    // below first and the callers' loops do not run.
    return {std::max(0, static_cast<int>(std::floor(lo))), std::min(extent - 1, static_cast<int>(std::ceil(hi)))};
}

} // namespace

// Example: 300 dpi gives m_scale = 300 / 25.4 ≈ 11.81 pixels per millimetre.
RasterPainter::RasterPainter(Image& image, double dpi)
    : m_image(image)
    , m_scale(dpi / kMmPerInch)
{
    if (image.format() != PixelFormat::Grey8 && image.format() != PixelFormat::Rgb24)
        throw std::invalid_argument("RasterPainter: the image must be Grey8 or Rgb24");
    // Written as a negated comparison so that NaN is rejected along with zero and negative values.
    if (!(dpi > 0.0))
        throw std::invalid_argument("RasterPainter: the resolution must be positive");
}

void RasterPainter::blend(int x, int y, double coverage, Ink ink)
{
    // Besides clipping, this drops the zero coverage produced for every pixel outside a shape, so
    // callers can pass each pixel of their bounding span.
    if (coverage <= 0.0 || x < 0 || y < 0 || x >= m_image.width() || y >= m_image.height())
        return;
    coverage = std::min(coverage, 1.0);
    auto mix = [coverage](std::uint8_t& value, std::uint8_t target) {
        // The difference is computed in int, so it may be negative. Example: value 255 toward
        // target 0 at coverage 0.5 gives 127.5, which lround makes 128.
        value = static_cast<std::uint8_t>(std::lround(value + (target - value) * coverage));
    };
    std::uint8_t* p = m_image.row(y);
    if (m_image.format() == PixelFormat::Grey8) {
        mix(p[x], static_cast<std::uint8_t>(GreyOf(ink.r, ink.g, ink.b)));
    } else {
        // Rgb24 stores three bytes per pixel in R, G, B order, so pixel x starts at byte 3x of its
        // row.
        p += 3 * x;
        mix(p[0], ink.r);
        mix(p[1], ink.g);
        mix(p[2], ink.b);
    }
}

void RasterPainter::fillPixelRect(double left, double top, double right, double bottom, Ink ink)
{
    if (right <= left || bottom <= top)
        return;
    const Span xs = PixelSpan(left, right, m_image.width());
    const Span ys = PixelSpan(top, bottom, m_image.height());
    for (int y = ys.first; y <= ys.last; ++y) {
        // Coverage of a pixel is the product of its row overlap and column overlap, exact for an
        // axis-aligned box. With left 1.25 and right 3.5, columns 1, 2 and 3 get 0.75, 1 and 0.5.
        const double cy = Overlap(y, y + 1.0, top, bottom);
        if (cy <= 0.0)
            continue;
        for (int x = xs.first; x <= xs.last; ++x)
            blend(x, y, cy * Overlap(x, x + 1.0, left, right), ink);
    }
}

void RasterPainter::fillRect(const MmRect& rect, Ink ink)
{
    // MmRect gives left and width; right() and bottom() supply the far edges before scaling.
    fillPixelRect(rect.left * m_scale, rect.top * m_scale, rect.right() * m_scale, rect.bottom() * m_scale, ink);
}

void RasterPainter::strokeRect(const MmRect& rect, double width, Ink ink)
{
    // Four bands that do not overlap, so the corners are not blended twice.
    const double h = width * m_scale / 2;
    const double l = rect.left * m_scale, t = rect.top * m_scale;
    const double r = rect.right() * m_scale, b = rect.bottom() * m_scale;
    // The top and bottom bands span the full width including the corner squares. The side bands
    // run only between t + h and b - h.
    fillPixelRect(l - h, t - h, r + h, t + h, ink);
    fillPixelRect(l - h, b - h, r + h, b + h, ink);
    fillPixelRect(l - h, t + h, l + h, b - h, ink);
    fillPixelRect(r - h, t + h, r + h, b - h, ink);
}

void RasterPainter::line(MmPoint a, MmPoint b, double width, Ink ink)
{
    const double ax = a.x * m_scale, ay = a.y * m_scale, bx = b.x * m_scale, by = b.y * m_scale;
    const double h = width * m_scale / 2;
    // The span is padded by the half width plus one pixel so that the partly covered fringe of the
    // stroke and its round ends are visited.
    const Span xs = PixelSpan(std::min(ax, bx) - h - 1, std::max(ax, bx) + h + 1, m_image.width());
    const Span ys = PixelSpan(std::min(ay, by) - h - 1, std::max(ay, by) + h + 1, m_image.height());
    for (int y = ys.first; y <= ys.last; ++y)
        for (int x = xs.first; x <= xs.last; ++x)
            blend(x, y, BandCoverage(DistanceToSegment(x + 0.5, y + 0.5, ax, ay, bx, by), h), ink);
}

void RasterPainter::fillEllipse(const MmRect& rect, Ink ink)
{
    const double cx = rect.centre().x * m_scale, cy = rect.centre().y * m_scale;
    const double rx = rect.width * m_scale / 2, ry = rect.height * m_scale / 2;
    // A zero or negative width or height would divide by zero in EllipseDistance, so nothing is
    // drawn.
    if (rx <= 0.0 || ry <= 0.0)
        return;
    const Span xs = PixelSpan(cx - rx - 1, cx + rx + 1, m_image.width());
    const Span ys = PixelSpan(cy - ry - 1, cy + ry + 1, m_image.height());
    for (int y = ys.first; y <= ys.last; ++y)
        for (int x = xs.first; x <= xs.last; ++x)
            blend(x, y, std::clamp(0.5 - EllipseDistance(x + 0.5 - cx, y + 0.5 - cy, rx, ry), 0.0, 1.0), ink);
}

void RasterPainter::strokeEllipse(const MmRect& rect, double width, Ink ink)
{
    const double cx = rect.centre().x * m_scale, cy = rect.centre().y * m_scale;
    const double rx = rect.width * m_scale / 2, ry = rect.height * m_scale / 2;
    const double h = width * m_scale / 2;
    if (rx <= 0.0 || ry <= 0.0)
        return;
    const Span xs = PixelSpan(cx - rx - h - 1, cx + rx + h + 1, m_image.width());
    const Span ys = PixelSpan(cy - ry - h - 1, cy + ry + h + 1, m_image.height());
    for (int y = ys.first; y <= ys.last; ++y)
        for (int x = xs.first; x <= xs.last; ++x)
            blend(x, y, BandCoverage(EllipseDistance(x + 0.5 - cx, y + 0.5 - cy, rx, ry), h), ink);
}

void RasterPainter::text(const MmRect& box, std::string_view text, double capHeight, Ink ink, TextAlign align)
{
    if (text.empty() || capHeight <= 0.0)
        return;
    // Alignment needs the whole width before any stroke is placed.
    const double width = StrokeTextWidth(text, capHeight);
    double left = box.left;
    if (align == TextAlign::Centre)
        left = box.left + (box.width - width) / 2;
    else if (align == TextAlign::Right)
        left = box.right() - width;
    // The cap height is centred vertically in the box, whatever the alignment.
    const double top = box.top + (box.height - capHeight) / 2;

    // Strokes meet and cross inside a glyph; their coverage is combined by
    // maximum in a local buffer first, so joints are not darker than strokes.
    const double h = kTextStrokeRatio * capHeight * m_scale / 2;
    const auto segments = StrokeTextSegments(text, capHeight);
    const Span xs = PixelSpan(left * m_scale - h - 1, (left + width) * m_scale + h + 1, m_image.width());
    // The height is extended to 1.2 cap heights so that strokes below the baseline, such as the
    // comma and the underscore, are inside the buffer.
    const Span ys = PixelSpan(top * m_scale - h - 1, (top + capHeight * 1.2) * m_scale + h + 1, m_image.height());
    // The whole text lies off the image, so no buffer is allocated.
    if (xs.last < xs.first || ys.last < ys.first)
        return;
    const int bw = xs.last - xs.first + 1, bh = ys.last - ys.first + 1;
    // One float per pixel of the text's clipped span, indexed row by row with stride bw.
    std::vector<float> coverage(static_cast<std::size_t>(bw) * static_cast<std::size_t>(bh), 0.0f);
    for (const StrokeSegment& s : segments) {
        const double ax = (left + s.a.x) * m_scale, ay = (top + s.a.y) * m_scale;
        const double bx = (left + s.b.x) * m_scale, by = (top + s.b.y) * m_scale;
        const Span sx = PixelSpan(std::min(ax, bx) - h - 1, std::max(ax, bx) + h + 1, m_image.width());
        const Span sy = PixelSpan(std::min(ay, by) - h - 1, std::max(ay, by) + h + 1, m_image.height());
        // Each segment visits only its own padded bounding box, intersected with the text span so
        // the buffer index stays in range.
        for (int y = std::max(sy.first, ys.first); y <= std::min(sy.last, ys.last); ++y) {
            for (int x = std::max(sx.first, xs.first); x <= std::min(sx.last, xs.last); ++x) {
                const auto c = static_cast<float>(BandCoverage(DistanceToSegment(x + 0.5, y + 0.5, ax, ay, bx, by), h));
                float& cell = coverage[static_cast<std::size_t>(y - ys.first) * bw + (x - xs.first)];
                cell = std::max(cell, c);
            }
        }
    }
    // Every buffer cell is blended once; untouched cells hold 0, which blend ignores.
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x)
            blend(xs.first + x, ys.first + y, coverage[static_cast<std::size_t>(y) * bw + x], ink);
}

} // namespace tallyon
