#pragma once
// The projective cell-centre model. A card under a camera is a flat
// quadrilateral in perspective: its grid lines crowd together towards the far
// side projectively, not linearly. The homography that takes the grid's frame
// rectangle (lines 0..n both ways) onto the four frame corners places every
// cell centre where perspective puts it; header rows lie beyond line 0 by
// extrapolation.

#include "common/result.h"
#include "recognition/card_reading.h"
#include "recognition/cell_sampling.h"
#include "recognition/grid_lines.h"

namespace tallyon {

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

    // The image of grid point (across, down), in grid-line units.
    bool mapGrid(double across, double down, double& x, double& y) const;

private:
    Homography m_h;
    double m_acrossCount = 1;
    double m_downCount = 1;
};

} // namespace tallyon
