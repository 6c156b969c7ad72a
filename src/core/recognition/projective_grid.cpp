#include "recognition/projective_grid.h"

#include <cmath>

#include "recognition/frame_detection.h"
#include "recognition/image_sampling.h"

namespace tallyon {

bool Homography::map(double u, double v, double& x, double& y) const
{
    const double w = g * u + h * v + 1;
    if (!(w > 0))
        return false;
    x = (a * u + b * v + c) / w;
    y = (d * u + e * v + f) / w;
    return std::isfinite(x) && std::isfinite(y);
}

Result<Homography> SquareToQuad(const std::array<Point16, 4>& corners)
{
    const double x0 = corners[kTL].x, y0 = corners[kTL].y;
    const double x1 = corners[kTR].x, y1 = corners[kTR].y;
    const double x2 = corners[kBR].x, y2 = corners[kBR].y;
    const double x3 = corners[kBL].x, y3 = corners[kBL].y;
    const double sx = x0 - x1 + x2 - x3;
    const double sy = y0 - y1 + y2 - y3;
    Homography m;
    if (sx == 0 && sy == 0) {
        // A parallelogram: the map is affine.
        m.a = x1 - x0;
        m.b = x3 - x0;
        m.c = x0;
        m.d = y1 - y0;
        m.e = y3 - y0;
        m.f = y0;
    } else {
        const double dx1 = x1 - x2, dx2 = x3 - x2;
        const double dy1 = y1 - y2, dy2 = y3 - y2;
        const double den = dx1 * dy2 - dx2 * dy1;
        if (den == 0)
            return MakeFailure(FailureCode::ZeroDivisor, "the frame corners do not span a quadrilateral");
        m.g = (sx * dy2 - dx2 * sy) / den;
        m.h = (dx1 * sy - sx * dy1) / den;
        m.a = x1 - x0 + m.g * x1;
        m.b = x3 - x0 + m.h * x3;
        m.c = x0;
        m.d = y1 - y0 + m.g * y1;
        m.e = y3 - y0 + m.h * y3;
        m.f = y0;
    }
    if ((m.a * m.e - m.b * m.d) == 0)
        return MakeFailure(FailureCode::ZeroDivisor, "the frame corners do not span a quadrilateral");
    return m;
}

Result<ProjectiveGrid> ProjectiveGrid::Make(const FrameGeometry& frame, const GridLines& lines)
{
    auto h = SquareToQuad(frame.corners);
    if (!h)
        return h.error();
    ProjectiveGrid grid;
    grid.m_h = *h;
    grid.m_acrossCount = lines.acrossCount;
    grid.m_downCount = lines.downCount;
    // Every sampled centre must lie before the horizon; the extreme lines of
    // the tables bound them all (the denominator is linear in the grid point).
    for (int down : {lines.down.first, lines.down.last}) {
        for (int across : {lines.across.first, lines.across.last}) {
            double x = 0, y = 0;
            if (!grid.mapGrid(across, down, x, y))
                return MakeFailure(FailureCode::ZeroDivisor, "the frame corners put part of the grid beyond the horizon");
        }
    }
    return grid;
}

bool ProjectiveGrid::mapGrid(double across, double down, double& x, double& y) const
{
    return m_h.map(across / m_acrossCount, down / m_downCount, x, y);
}

Point16 ProjectiveGrid::centre(int i, int j) const
{
    double x = 0, y = 0;
    mapGrid(j - 0.5, i - 0.5, x, y);
    return MakePoint(RoundToLong(x), RoundToLong(y));
}

} // namespace tallyon
