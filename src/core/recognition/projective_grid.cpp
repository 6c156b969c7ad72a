/*
 * Maps grid coordinates of the card to image pixels from the four frame corners. SquareToQuad
 * builds a homography from the unit square onto the corner quadrilateral. ProjectiveGrid::Make
 * checks that the homography stays in front of the horizon for the extreme lines of the tables. It
 * also decides whether the frame sides bow away from their chords. For a bent frame, mapGrid adds
 * to the flat map each side's offset to its fitted half-lines, blended by nearness to that side;
 * centre turns a cell index into the rounded image point of its middle.
 */
#include "recognition/projective_grid.h"

#include <cmath>

#include "recognition/frame_detection.h"
#include "recognition/image_sampling.h"

namespace tallyon {

bool Homography::map(double u, double v, double& x, double& y) const
{
    // A zero or negative w puts (u, v) on or beyond the horizon line of the projection, where the
    // mapped point would flip to the other side.
    const double w = g * u + h * v + 1;
    if (!(w > 0))
        return false;
    x = (a * u + b * v + c) / w;
    y = (d * u + e * v + f) / w;
    return std::isfinite(x) && std::isfinite(y);
}

Result<Homography> SquareToQuad(const std::array<Point16, 4>& corners)
{
    // The unit square's corners (0, 0), (1, 0), (1, 1), (0, 1) go to TL, TR, BR and BL.
    const double x0 = corners[kTL].x, y0 = corners[kTL].y;
    const double x1 = corners[kTR].x, y1 = corners[kTR].y;
    const double x2 = corners[kBR].x, y2 = corners[kBR].y;
    const double x3 = corners[kBL].x, y3 = corners[kBL].y;
    // Both sums vanish exactly when TL + BR equals TR + BL, which makes the quadrilateral a
    // parallelogram.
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
        // g and h are the perspective terms that bring (1, 1) onto BR. den is zero when the sides
        // meeting at BR are collinear.
        m.g = (sx * dy2 - dx2 * sy) / den;
        m.h = (dx1 * sy - sx * dy1) / den;
        m.a = x1 - x0 + m.g * x1;
        m.b = x3 - x0 + m.h * x3;
        m.c = x0;
        m.d = y1 - y0 + m.g * y1;
        m.e = y3 - y0 + m.h * y3;
        m.f = y0;
    }
    // A zero determinant of the linear part means the corners collapse onto a line, so the map
    // cannot be inverted.
    if ((m.a * m.e - m.b * m.d) == 0)
        return MakeFailure(FailureCode::ZeroDivisor, "the frame corners do not span a quadrilateral");
    return m;
}

namespace {

// Distance of `p` from the line through `a` and `b`.
double DistanceFromChord(Point16 p, Point16 a, Point16 b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length = std::hypot(dx, dy);
    if (length == 0)
        return 0;
    return std::fabs(dx * (p.y - a.y) - dy * (p.x - a.x)) / length;
}

double Distance(Point16 a, Point16 b) { return std::hypot(b.x - a.x, b.y - a.y); }

} // namespace

Result<ProjectiveGrid> ProjectiveGrid::Make(const FrameGeometry& frame, const GridLines& lines)
{
    auto h = SquareToQuad(frame.corners);
    if (!h)
        return h.error();
    ProjectiveGrid grid;
    grid.m_h = *h;
    grid.m_acrossCount = lines.acrossCount;
    grid.m_downCount = lines.downCount;
    grid.m_lines = frame.lines;

    const auto& c = frame.corners;
    const auto& mid = frame.midpoints;
    const double acrossPitch = (Distance(c[kTL], c[kTR]) + Distance(c[kBL], c[kBR])) / 2 / lines.acrossCount;
    const double downPitch = (Distance(c[kTL], c[kBL]) + Distance(c[kTR], c[kBR])) / 2 / lines.downCount;
    // Each side's midpoint is compared with the pitch measured across that side. The left side
    // bowing sideways is weighed against the across-line spacing, the top side against the
    // down-line spacing.
    grid.m_bent = DistanceFromChord(mid[kLeftSide], c[kTL], c[kBL]) > kBendThreshold * acrossPitch
        || DistanceFromChord(mid[kRightSide], c[kTR], c[kBR]) > kBendThreshold * acrossPitch
        || DistanceFromChord(mid[kTopSide], c[kTL], c[kTR]) > kBendThreshold * downPitch
        || DistanceFromChord(mid[kBottomSide], c[kBL], c[kBR]) > kBendThreshold * downPitch;
    if (grid.m_bent) {
        // Raw offsets at both ends of each side (t = 0 and 1) are stored so that sideOffset can
        // subtract their linear blend. The correction then vanishes at the corners, which the flat
        // map already hits exactly.
        for (int side = 0; side < 4; ++side) {
            auto& ends = grid.m_endOffsets[side];
            grid.rawSideOffset(side, 0, ends[0], ends[1]);
            grid.rawSideOffset(side, 1, ends[2], ends[3]);
        }
    }

    // Every sampled centre must lie before the horizon; the extreme lines of
    // the tables bound them all (the denominator is linear in the grid point).
    for (int down : {lines.down.first, lines.down.last}) {
        for (int across : {lines.across.first, lines.across.last}) {
            double x = 0, y = 0;
            if (!grid.mapFlat(across / grid.m_acrossCount, down / grid.m_downCount, x, y))
                return MakeFailure(FailureCode::ZeroDivisor, "the frame corners put part of the grid beyond the horizon");
        }
    }
    return grid;
}

bool ProjectiveGrid::mapFlat(double u, double v, double& x, double& y) const { return m_h.map(u, v, x, y); }

// Every failed map or intersection leaves zero offsets, so that side adds nothing to the flat
// point.
void ProjectiveGrid::rawSideOffset(int side, double t, double& dx, double& dy) const
{
    dx = dy = 0;
    // The side's chord point at t and the direction of the grid line that
    // crosses the side there.
    double u = 0, v = 0;
    switch (side) {
    case kLeftSide: u = 0; v = t; break;
    case kRightSide: u = 1; v = t; break;
    case kTopSide: u = t; v = 0; break;
    case kBottomSide: u = t; v = 1; break;
    }
    const bool acrossSide = (side == kTopSide || side == kBottomSide);
    // A small step in the other coordinate gives the direction of the grid line crossing the side
    // at t.
    constexpr double kStep = 1e-3;
    double bx = 0, by = 0, nx = 0, ny = 0;
    if (!mapFlat(u, v, bx, by) || !mapFlat(acrossSide ? u : u + kStep, acrossSide ? v + kStep : v, nx, ny))
        return;
    const double dirX = nx - bx, dirY = ny - by;
    // Where the crossing line meets each half-line y = a x + b.
    const EdgeLine& first = m_lines[2 * side];
    const EdgeLine& second = m_lines[2 * side + 1];
    double offsets[2][2] = {};
    const EdgeLine* halves[2] = {&first, &second};
    for (int k = 0; k < 2; ++k) {
        const EdgeLine& line = *halves[k];
        // Solving by + lambda dirY = a (bx + lambda dirX) + b for lambda; a zero denominator means
        // the crossing line runs parallel to the half-line.
        const double denominator = line.a * dirX - dirY;
        if (denominator == 0 || !std::isfinite(denominator))
            return;
        const double lambda = (by - line.a * bx - line.b) / denominator;
        if (!std::isfinite(lambda))
            return;
        offsets[k][0] = lambda * dirX;
        offsets[k][1] = lambda * dirY;
    }
    // The first half-line holds up to the middle of the side, the second
    // beyond it, as each was fitted to its own half.
    const int k = t <= 0.5 ? 0 : 1;
    dx = offsets[k][0];
    dy = offsets[k][1];
}

void ProjectiveGrid::sideOffset(int side, double t, double& dx, double& dy) const
{
    rawSideOffset(side, t, dx, dy);
    const auto& ends = m_endOffsets[side];
    // The blend is t-weighted: at t = 0 only the start offset is removed, at t = 1 only the end
    // offset.
    dx -= (1 - t) * ends[0] + t * ends[2];
    dy -= (1 - t) * ends[1] + t * ends[3];
}

bool ProjectiveGrid::mapGrid(double across, double down, double& x, double& y) const
{
    const double u = across / m_acrossCount, v = down / m_downCount;
    if (!mapFlat(u, v, x, y))
        return false;
    if (!m_bent)
        return true;
    // At u = 0 a point lies on the left side and takes its full offset, none of the right's. Left
    // and right are read at v, top and bottom at u.
    const double weights[4] = {1 - u, u, 1 - v, v};
    const double params[4] = {v, v, u, u};
    for (int side = 0; side < 4; ++side) {
        double dx = 0, dy = 0;
        sideOffset(side, params[side], dx, dy);
        x += weights[side] * dx;
        y += weights[side] * dy;
    }
    return std::isfinite(x) && std::isfinite(y);
}

Point16 ProjectiveGrid::centre(int i, int j) const
{
    double x = 0, y = 0;
    // Cell (i, j) lies between down lines i - 1 and i, so its middle is down i - 0.5. Cell (1, 1)
    // maps grid point (0.5, 0.5).
    mapGrid(j - 0.5, i - 0.5, x, y);
    return MakePoint(RoundToLong(x), RoundToLong(y));
}

} // namespace tallyon
