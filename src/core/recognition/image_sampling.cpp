#include "recognition/image_sampling.h"

#include <algorithm>

namespace tallyon {

namespace {

// The continuity check: 30 probes, each moved 2 s along the side, each walking
// at most 30 steps.
constexpr int kContinuityProbes = 30;
constexpr int kContinuityStepsAlong = 2;
constexpr int kContinuityWalkSteps = 30;
// ... and moved back inside the card by W / 70 before each walk.
constexpr double kContinuityInsetDivisor = 70.0;

// The step s is W / 600: a 2400-pixel-wide image is walked with a 4-pixel stride.
constexpr double kStepDivisor = 600.0;

} // namespace

std::int16_t Clamp16(long long value)
{
    return static_cast<std::int16_t>(std::clamp<long long>(value, -32768, 32767));
}

Point16 MakePoint(long long x, long long y) { return Point16{Clamp16(x), Clamp16(y)}; }

int SamplingStep(double width)
{
    return static_cast<int>(std::max<long long>(1, RoundToLong(width / kStepDivisor)));
}

Calibration Calibrate(const ImageView& image, double width, double height, int step)
{
    Calibration result;
    const double n = width / step;
    const long long y = RoundToLong(height / 2);
    int brightest = -300, darkest = 300, drop = -300;
    int previous = 0;
    for (long long i = 1; static_cast<double>(i) <= n; ++i) {
        const long long x = i * step;
        const int g = (x < image.width() && y < image.height()) ? image.grey(static_cast<int>(x), static_cast<int>(y))
                                                                : kOutsideGrey;
        brightest = std::max(brightest, g);
        darkest = std::min(darkest, g);
        if (i > 1)
            drop = std::max(drop, previous - g); // d(i - 1) = g(i - 1) - g(i)
        previous = g;
    }
    result.brightest = static_cast<std::int16_t>(brightest);
    result.darkest = static_cast<std::int16_t>(darkest);
    result.edgeContrast = static_cast<std::int16_t>(drop);
    return result;
}

RunSurface::RunSurface(const ImageView& image)
    : width(image.width())
    , height(image.height())
    , m_image(image)
    , m_grey8(image.format() == PixelFormat::Grey8 && !image.isNull())
    , m_origin(image.isNull() ? nullptr : image.pixel(0, 0))
    , m_pixelStep(image.pixelStep())
    , m_rowStep(image.rowStep())
{
}

std::uint8_t RunSurface::colourGrey(int x, int y) const { return m_image.grey(x, y); }

RunSurface MakeRunSurface(const ImageView& image)
{
    RunSurface surface(image);
    surface.step = SamplingStep(surface.width);
    surface.calibration = Calibrate(image, surface.width, surface.height, surface.step);
    return surface;
}

Probe WalkToEdge(const RunSurface& surface, Point16 from, int dx, int dy, int maxSteps)
{
    const double t = surface.calibration.edgeContrast / 12.0;
    long long x = from.x, y = from.y;
    // The three samples behind the current one slide along with the walk.
    int b = surface.grey(x, y);
    int c = surface.grey(x - dx, y - dy);
    int e = surface.grey(x - 2LL * dx, y - 2LL * dy);
    for (int k = 1; k <= maxSteps; ++k) {
        x += dx;
        y += dy;
        const int a = surface.grey(x, y);
        if (a < b - t && a < c - t - 1 && a < e - t - 4)
            return Probe{MakePoint(x, y), true};
        e = c;
        c = b;
        b = a;
    }
    const long long steps = std::max(maxSteps, 0);
    return Probe{MakePoint(from.x + steps * dx, from.y + steps * dy), false};
}

bool CheckSideContinuity(const RunSurface& surface, Point16 edge, int dx, int dy)
{
    // Along the side: down for the left side (walk to the left), up for the
    // right side, right for the top side, left for the bottom side.
    const int alongX = (dy < 0) ? 1 : (dy > 0) ? -1 : 0;
    const int alongY = (dx < 0) ? 1 : (dx > 0) ? -1 : 0;
    const int inwardX = (dx < 0) ? 1 : (dx > 0) ? -1 : 0;
    const int inwardY = (dy < 0) ? 1 : (dy > 0) ? -1 : 0;
    const long long along = static_cast<long long>(kContinuityStepsAlong) * surface.step;
    const long long inset = RoundToLong(surface.width / kContinuityInsetDivisor);

    Point16 current = edge;
    for (int probe = 0; probe < kContinuityProbes; ++probe) {
        const Point16 start = MakePoint(current.x + alongX * along + inwardX * inset,
                                        current.y + alongY * along + inwardY * inset);
        const Probe hit = WalkToEdge(surface, start, dx, dy, kContinuityWalkSteps);
        if (!hit.found)
            return false;
        current = hit.point;
    }
    return true;
}

Point16 PullToDarkCentre(const RunSurface& surface, Point16 p, int window)
{
    const double u = window / 5.0;
    const double range = static_cast<double>(surface.calibration.brightest) - surface.calibration.darkest;
    long long before[4], after[4]; // positions p - k u and p + k u, k = 2..5, in x, then in y
    int sumX = 0, sumY = 0;
    for (int k = 2; k <= 5; ++k) {
        before[k - 2] = RoundToLong(p.x - k * u);
        after[k - 2] = RoundToLong(p.x + k * u);
    }
    // Most samples lie well inside a grey image: read those through one
    // pointer; everything else through the checked read.
    if (surface.directWithin(before[3], p.y, after[3], p.y)) {
        const std::uint8_t* row = surface.pixelAt(0, p.y);
        for (int k = 0; k < 4; ++k)
            sumX += row[after[k] * surface.pixelStep()] - row[before[k] * surface.pixelStep()];
    } else {
        for (int k = 0; k < 4; ++k)
            sumX += surface.grey(after[k], p.y) - surface.grey(before[k], p.y);
    }
    for (int k = 2; k <= 5; ++k) {
        before[k - 2] = RoundToLong(p.y - k * u);
        after[k - 2] = RoundToLong(p.y + k * u);
    }
    if (surface.directWithin(p.x, before[3], p.x, after[3])) {
        const std::uint8_t* column = surface.pixelAt(p.x, 0);
        for (int k = 0; k < 4; ++k)
            sumY += column[after[k] * surface.rowStep()] - column[before[k] * surface.rowStep()];
    } else {
        for (int k = 0; k < 4; ++k)
            sumY += surface.grey(p.x, after[k]) - surface.grey(p.x, before[k]);
    }
    return MakePoint(RoundToLong(p.x - sumX * u / range), RoundToLong(p.y - sumY * u / range));
}

namespace {

// The 25 greys of the cell lattice around `p`, row by row: -px/5 .. px/5 in
// steps of px/10; px/10 is exactly half of px/5 in floating point, so the five
// offsets are exact.
void CellLattice(const RunSurface& surface, Point16 p, double pitchX, int (&greys)[25])
{
    const double outer = pitchX / 5;
    const double inner = pitchX / 10;
    const double offsets[5] = {-outer, -inner, 0.0, inner, outer};
    long long xs[5], ys[5];
    for (int k = 0; k < 5; ++k) {
        xs[k] = RoundToLong(p.x + offsets[k]);
        ys[k] = RoundToLong(p.y + offsets[k]);
    }
    int n = 0;
    if (surface.directWithin(xs[0], ys[0], xs[4], ys[4])) {
        for (long long y : ys) {
            const std::uint8_t* row = surface.pixelAt(0, y);
            for (long long x : xs)
                greys[n++] = row[x * surface.pixelStep()];
        }
    } else {
        for (long long y : ys)
            for (long long x : xs)
                greys[n++] = surface.grey(x, y);
    }
}

} // namespace

CellSample SampleCell(const RunSurface& surface, Point16 p, double pitchX)
{
    int greys[25];
    CellLattice(surface, p, pitchX, greys);
    int sum = 0;
    for (int g : greys)
        sum += g;
    // Split at the mean (g x 25 against the sum, so no rounding).
    int aboveSum = 0, aboveCount = 0;
    for (int g : greys) {
        const bool above = g * 25 > sum;
        aboveSum += above ? g : 0;
        aboveCount += above ? 1 : 0;
    }
    CellSample sample;
    sample.mean = static_cast<std::int16_t>(RoundToLong(sum / 25.0));
    sample.sum = static_cast<std::int16_t>(sum);
    sample.aboveSum = static_cast<std::int16_t>(aboveSum);
    sample.aboveCount = static_cast<std::int16_t>(aboveCount);
    return sample;
}

std::int16_t CellMean(const RunSurface& surface, Point16 p, double pitchX)
{
    int greys[25];
    CellLattice(surface, p, pitchX, greys);
    int sum = 0;
    for (int g : greys)
        sum += g;
    return static_cast<std::int16_t>(RoundToLong(sum / 25.0));
}

} // namespace tallyon
