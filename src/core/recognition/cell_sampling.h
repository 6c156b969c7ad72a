#pragma once
// Measuring every cell of the grid: the centre of each cell (from the timing
// tables or the projective grid), two dark-centre pulls onto the printed cell,
// the cell mean, storage in the template's own numbering whatever the card's
// orientation, then the lighting levelling and the grid statistics.

#include <vector>

#include "recognition/card_reading.h"
#include "recognition/grid_lines.h"
#include "recognition/image_sampling.h"

namespace tallyon {

// What the doubt measure needs of every cell beyond its mean, stored as the
// means: the sums of its samples (image_sampling.h, CellSample) and where the
// cell was sampled (the refined centre, image pixels).
struct CellParts {
    CellGreyMatrix sum;
    CellGreyMatrix aboveSum;
    CellGreyMatrix aboveCount;
    CellGreyMatrix x;
    CellGreyMatrix y;
};

// Where the centre of image cell (i, j) lies before the pulls (see grid_lines.h
// for the cell numbering).
class CellCentreModel {
public:
    virtual ~CellCentreModel() = default;
    virtual Point16 centre(int i, int j) const = 0;
};

// Cell pitches in image pixels: PX along image x, PY along image y, from the
// frame's top width and left height.
struct CellPitch {
    double x = 0;
    double y = 0;
};
CellPitch CellPitches(const FrameGeometry& frame, const GridShape& shape, Orientation o);

// Samples the cells between the table lines of `lines` (header rows included)
// into `cells`, in the template's numbering. Appends each refined centre to
// `centres` when it is not null, and fills `parts` when it is not null (the
// means in `cells` are the same either way).
void SampleCells(const RunSurface& surface, const GridShape& shape, Orientation o, const GridLines& lines,
                 const CellCentreModel& model, CellPitch pitch, CellGreyMatrix& cells,
                 std::vector<CellCentre>* centres, CellParts* parts = nullptr);

// Levels the grid (rows 1..V, columns 1..H; header rows untouched) against
// light that changes across the card: the upper rows to row floor(V / 2), the
// lower rows to the row after it, then the same for the columns. Each pass
// fits a line through the brightest cell of each row (column).
void LevelLighting(const GridShape& shape, CellGreyMatrix& cells);

// Mean (rounded), largest and smallest value over rows 1..V, columns 1..H.
GridStatistics ComputeGridStatistics(const GridShape& shape, const CellGreyMatrix& cells);

} // namespace tallyon
