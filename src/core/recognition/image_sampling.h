#pragma once
// The pixel primitives every step of a recognition run is built from: the
// sampling step, the contrast calibration of the middle row, the edge walk,
// the side-continuity check, the dark-centre pull and the cell mean.
//
// All of them read pixels only through ImageView::grey, so a pixel outside the
// image reads as grey 28 (dark). Points are 16-bit; a point computed beyond the
// 16-bit range saturates, which keeps it outside any image a run accepts.

#include <cstddef>
#include <cstdint>

#include "imaging/image_view.h"
#include "recognition/card_reading.h"

namespace tallyon {

// Images wider or taller than this cannot carry 16-bit pixel coordinates.
constexpr int kMaxRunImageSide = 32767;

// Contrast of the middle image row, measured once per run.
struct Calibration {
    std::int16_t brightest = -300;  // Gmax
    std::int16_t darkest = 300;     // Gmin
    std::int16_t edgeContrast = -300; // E: largest grey drop between neighbouring samples
};

// The image of one run with its size, step and calibration. Copying is cheap:
// the pixels are not owned.
class RunSurface {
public:
    RunSurface() = default;
    // W and H are the image's size; s and the calibration are set by the caller
    // (MakeRunSurface sets all of them).
    explicit RunSurface(const ImageView& image);

    const ImageView& image() const { return m_image; }

    double width = 0;  // W
    double height = 0; // H
    int step = 1;      // s
    Calibration calibration;

    // Grey of pixel (x, y); kOutsideGrey for any position outside the image.
    std::uint8_t grey(long long x, long long y) const
    {
        if (x < 0 || y < 0 || x >= m_image.width() || y >= m_image.height())
            return kOutsideGrey;
        // Grey images, the common case, are read directly.
        if (m_grey8) [[likely]]
            return m_origin[x * m_pixelStep + y * m_rowStep];
        return colourGrey(static_cast<int>(x), static_cast<int>(y));
    }

    // True when every pixel of the rectangle [x0, x1] x [y0, y1] lies inside a
    // grey image, so that `pixelAt` may read it directly.
    bool directWithin(long long x0, long long y0, long long x1, long long y1) const
    {
        return m_grey8 && x0 >= 0 && y0 >= 0 && x1 < m_image.width() && y1 < m_image.height();
    }
    const std::uint8_t* pixelAt(long long x, long long y) const { return m_origin + x * m_pixelStep + y * m_rowStep; }
    std::ptrdiff_t pixelStep() const { return m_pixelStep; }
    std::ptrdiff_t rowStep() const { return m_rowStep; }

private:
    std::uint8_t colourGrey(int x, int y) const;

    ImageView m_image;
    bool m_grey8 = false;
    const std::uint8_t* m_origin = nullptr;
    std::ptrdiff_t m_pixelStep = 0;
    std::ptrdiff_t m_rowStep = 0;
};

// A probe result: the point and whether an edge was found there.
struct Probe {
    Point16 point;
    bool found = false;
};

// Sampling step s = round(W / 600) with halves to even, at least 1.
int SamplingStep(double width);

// Samples the middle row at x = s, 2s, ... (i * s <= W) and returns the
// brightest and darkest grey and the largest drop to the right neighbour.
Calibration Calibrate(const ImageView& image, double width, double height, int step);

// Surface of a run: W, H, s and the calibration of `image`.
RunSurface MakeRunSurface(const ImageView& image);

// Rounds half to even to a whole number; values beyond +-1e15 and NaN saturate
// (NaN to the upper bound), which keeps them far outside every image. Every
// pixel position of a run is rounded here, so it is kept cheap: truncate, then
// correct by the fraction, which is exact below 2^52.
inline long long RoundToLong(double value)
{
    constexpr double kLimit = 1e15;
    if (!(value > -kLimit))
        return value != value ? static_cast<long long>(kLimit) : -static_cast<long long>(kLimit);
    if (value > kLimit)
        return static_cast<long long>(kLimit);
    long long whole = static_cast<long long>(value); // towards zero
    const double fraction = value - static_cast<double>(whole);
    if (fraction > 0.5 || (fraction == 0.5 && (whole & 1) != 0))
        ++whole;
    else if (fraction < -0.5 || (fraction == -0.5 && (whole & 1) != 0))
        --whole;
    return whole;
}

// Saturating conversions to the 16-bit coordinates of the engine.
std::int16_t Clamp16(long long value);
Point16 MakePoint(long long x, long long y);

// Walks from `from` in steps (dx, dy), at most `maxSteps` steps, and stops at
// the first sample Q that is distinctly darker than the three samples before it
// (a < b - t, a < c - t - 1, a < e - t - 4 with t = E / 12). Returns Q with
// found = true, or from + maxSteps * (dx, dy) with found = false.
Probe WalkToEdge(const RunSurface& surface, Point16 from, int dx, int dy, int maxSteps);

// Confirms that the edge point found by a walk in direction (dx, dy) lies on a
// long line: 30 probes, each 2 s further along the side and round(W / 70) back
// inside, must all find an edge within 30 steps. The side runs down for a walk
// to the left, up for a walk to the right, right for a walk up and left for a
// walk down. A line shorter than about 60 s fails.
bool CheckSideContinuity(const RunSurface& surface, Point16 edge, int dx, int dy);

// Moves `p` towards the darker side, by an amount proportional to the grey
// imbalance of samples 2u..5u on either side (u = window / 5), first in x, then
// in y (the y sums use the unshifted x). The calibration's Gmax must differ from
// Gmin (a run refuses a uniform middle row before any pull).
Point16 PullToDarkCentre(const RunSurface& surface, Point16 p, int window);

// Mean grey of a 5 x 5 lattice around `p` at offsets -px/5, -px/10, 0, px/10,
// px/5 in both directions (positions rounded), rounded to an integer.
std::int16_t CellMean(const RunSurface& surface, Point16 p, double pitchX);

// The same lattice's mean (as CellMean), and its greys split at their mean:
// the greys above it (the bright part) and those at or below it (the dark
// part). The bright part sees past thin print in the cell (a blank bubble's
// letter and outline: it is the paper), the dark part past paper at the
// cell's rim (a mark that fills only part of the lattice: it is the pencil).
// A faint mark or a smear has both at its own grey.
struct CellSample {
    std::int16_t mean = 0;       // as CellMean
    std::int16_t sum = 0;        // of the 25 greys (at most 6375)
    std::int16_t aboveSum = 0;   // of the greys above the mean
    std::int16_t aboveCount = 0; // how many greys lie above the mean, 0..24

    // Mean of the greys at or below the mean.
    static double Dark(int sum, int aboveSum, int aboveCount)
    {
        return static_cast<double>(sum - aboveSum) / (25 - aboveCount);
    }
    // Mean of the greys above the mean; the mean itself when all are equal.
    static double Bright(int sum, int aboveSum, int aboveCount)
    {
        return aboveCount ? static_cast<double>(aboveSum) / aboveCount : sum / 25.0;
    }
};
CellSample SampleCell(const RunSurface& surface, Point16 p, double pitchX);

} // namespace tallyon
