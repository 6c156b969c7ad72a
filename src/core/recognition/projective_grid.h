#pragma once
// The projective cell-centre model. A card under a camera is a flat
// quadrilateral in perspective: its grid lines crowd together towards the far
// side projectively, not linearly. The homography that takes the grid's frame
// rectangle (lines 0..n both ways) onto the four frame corners places every
// cell centre where perspective puts it; header rows lie beyond line 0 by
// extrapolation.
//
// A bowed or curled card has sides that are not straight. When a side's
// midpoint lies more than kBendThreshold pitches off the chord between its
// corners, each side's offset from its chord is added to the homography,
// blended across the card like a Coons patch: the offsets of the left and
// right sides weighted by the position across, those of the top and bottom
// sides by the position down. A side's offset comes from its two fitted
// half-lines (never from the midpoints, which on a tilted card do not lie on
// grid line n / 2): where the grid line crossing the side meets the half-line
// fitted to that half of the side. The offsets at the corners are taken off,
// so the grid still ends exactly at the four corners.

#include <array>

#include "common/result.h"
#include "recognition/card_reading.h"
#include "recognition/cell_sampling.h"
#include "recognition/grid_lines.h"

namespace tallyon {

// A side bends when its midpoint lies farther than this many cell pitches
// from the chord between its corners.
constexpr double kBendThreshold = 0.15;

// x = (a u + b v + c) / (g u + h v + 1), y = (d u + e v + f) / (g u + h v + 1)
// for (u, v) in the unit square: (0,0) TL, (1,0) TR, (1,1) BR, (0,1) BL.
struct Homography {
    double a = 1, b = 0, c = 0;
    double d = 0, e = 1, f = 0;
    double g = 0, h = 0;

    // The image point of (u, v); false when (u, v) lies on or beyond the
    // horizon of the plane (the denominator is not positive).
    bool map(double u, double v, double& x, double& y) const;
};

// The homography taking the unit square onto the corners TL, TR, BR, BL.
// ZeroDivisor when three corners are collinear.
Result<Homography> SquareToQuad(const std::array<Point16, 4>& corners);

class ProjectiveGrid final : public CellCentreModel {
public:
    // ZeroDivisor when the corners are degenerate or a sampled cell lies beyond
    // the horizon.
    static Result<ProjectiveGrid> Make(const FrameGeometry& frame, const GridLines& lines);

    // Centre of image cell (i, j): the image of grid point (j - 1/2, i - 1/2).
    Point16 centre(int i, int j) const override;

    // The image of grid point (across, down), in grid-line units, with the
    // side offsets when the card is bent. False beyond the horizon.
    bool mapGrid(double across, double down, double& x, double& y) const;

    // True when the side offsets are in use.
    bool bent() const { return m_bent; }

private:
    bool mapFlat(double u, double v, double& x, double& y) const;
    // Offset of side `side` (kLeftSide..kBottomSide) from its chord at
    // parameter t along it, less its value at the corners.
    void sideOffset(int side, double t, double& dx, double& dy) const;
    void rawSideOffset(int side, double t, double& dx, double& dy) const;

    Homography m_h;
    double m_acrossCount = 1;
    double m_downCount = 1;
    bool m_bent = false;
    std::array<EdgeLine, 8> m_lines{};
    // Raw offsets of each side at its two corners, removed from every offset.
    std::array<std::array<double, 4>, 4> m_endOffsets{};
};

} // namespace tallyon
