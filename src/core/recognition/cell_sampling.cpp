/*
 * Places each grid cell's centre through a CellCentreModel, pulls it twice onto the dark printed
 * cell, and stores the cell's mean grey in the template's numbering. LevelLighting then rewrites
 * that same CellGreyMatrix in place, so it must follow SampleCells, and ComputeGridStatistics
 * reads the levelled values. CellPitches supplies the pitch that sizes both the pull windows and
 * the sampled area. All four levelling passes share LevelPass, which fits one slope through the
 * brightest value of each row or column in a half and hands it to a per-line shift.
 */
#include "recognition/cell_sampling.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/text.h"
#include "recognition/edge_line_fit.h"
#include "recognition/frame_detection.h"

namespace tallyon {

namespace {

// The first pull looks a third of a pitch around the centre, the second a sixth.
constexpr double kFirstPullDivisor = 3.0;
constexpr double kSecondPullDivisor = 6.0;

// Slope of the group-mean line through (k, value k) for k = 1..count; 0 when
// fewer than three points make no line.
double LevellingSlope(const std::vector<EdgePoint>& points)
{
    // A failed fit gives slope 0, and every shift in LevelLighting is then 0, so that half of the
    // grid is left as sampled.
    const EdgeLine line = FitGroupMeanLine(points);
    return line.ok ? line.a : 0.0;
}

// One levelling pass over `count` rows (or columns) numbered k = 1..count:
// `brightest(k)` gives the brightest value of line k, and `apply(k, a)` levels
// line k with the slope a fitted through those values.
template <class Brightest, class Apply>
void LevelPass(int count, Brightest brightest, Apply apply)
{
    std::vector<EdgePoint> points;
    // The max keeps a negative count from reaching reserve, where it would turn into a huge size.
    points.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int k = 1; k <= count; ++k)
        points.push_back(EdgePoint{static_cast<double>(k), static_cast<double>(brightest(k)), true});
    const double a = LevellingSlope(points);
    for (int k = 1; k <= count; ++k)
        apply(k, a);
}

std::int16_t Level(int value, double shift) { return ToInt16(value - shift); }

} // namespace

CellPitch CellPitches(const FrameGeometry& frame, const GridShape& shape, Orientation o)
{
    const Point16 TL = frame.corners[kTL], TR = frame.corners[kTR], BL = frame.corners[kBL];
    // Under a quarter turn the frame's top edge runs along the template's rows, so the divisors
    // swap: with 10 rows, 40 columns and a top width of 400 pixels, PX is 10 upright but 40
    // turned.
    const bool quarterTurn = (o == Orientation::TopLeft || o == Orientation::BottomRight);
    CellPitch pitch;
    pitch.x = std::abs(TL.x - TR.x) / static_cast<double>(quarterTurn ? shape.rows : shape.columns);
    pitch.y = std::abs(TL.y - BL.y) / static_cast<double>(quarterTurn ? shape.columns : shape.rows);
    return pitch;
}

void SampleCells(const RunSurface& surface, const GridShape& shape, Orientation o, const GridLines& lines,
                 const CellCentreModel& model, CellPitch pitch, CellGreyMatrix& cells,
                 std::vector<CellCentre>* centres, CellParts* parts)
{
    // Both windows come from the vertical pitch PY: with PY = 30 pixels they are 10 and 5 pixels
    // after rounding.
    const int firstWindow = static_cast<int>(RoundToLong(pitch.y / kFirstPullDivisor));
    const int secondWindow = static_cast<int>(RoundToLong(pitch.y / kSecondPullDivisor));
    // Cells go through each step in small batches: the pixel reads of the
    // cells of a batch do not depend on each other, so the processor can wait
    // for several of them at once. The order does not change any value.
    constexpr int kBatch = 32;
    struct Pending {
        int i, j;
        Point16 p;
    };
    Pending batch[kBatch];
    int count = 0;
    auto flush = [&] {
        for (int k = 0; k < count; ++k)
            batch[k].p = PullToDarkCentre(surface, batch[k].p, firstWindow);
        for (int k = 0; k < count; ++k)
            batch[k].p = PullToDarkCentre(surface, batch[k].p, secondWindow);
        for (int k = 0; k < count; ++k) {
            // StoredCell turns image cell (i, j) into the template's row and column for
            // orientation o, so each orientation fills the matrix in the same numbering.
            const GridPos cell = StoredCell(shape, o, batch[k].i, batch[k].j);
            if (parts) {
                const CellSample sample = SampleCell(surface, batch[k].p, pitch.x);
                cells.at(cell.row, cell.col) = sample.mean;
                parts->sum.at(cell.row, cell.col) = sample.sum;
                parts->aboveSum.at(cell.row, cell.col) = sample.aboveSum;
                parts->aboveCount.at(cell.row, cell.col) = sample.aboveCount;
                parts->x.at(cell.row, cell.col) = batch[k].p.x;
                parts->y.at(cell.row, cell.col) = batch[k].p.y;
            } else {
                cells.at(cell.row, cell.col) = CellMean(surface, batch[k].p, pitch.x);
            }
            if (centres)
                centres->push_back(CellCentre{cell, batch[k].p});
        }
        count = 0;
    };
    // Cells lie between consecutive table lines, so each loop starts one past the first line of
    // its direction.
    for (int i = lines.down.first + 1; i <= lines.down.last; ++i) {
        for (int j = lines.across.first + 1; j <= lines.across.last; ++j) {
            batch[count++] = Pending{i, j, model.centre(i, j)};
            if (count == kBatch)
                flush();
        }
    }
    // Sends the last, partial batch; with no cells between the lines count is 0 and nothing is
    // sampled.
    flush();
}

void LevelLighting(const GridShape& shape, CellGreyMatrix& cells)
{
    const int V = shape.rows, H = shape.columns;
    auto rowMax = [&](int r) {
        int best = -32768;
        for (int c = 1; c <= H; ++c)
            best = std::max<int>(best, cells.at(r, c));
        return best;
    };
    auto columnMax = [&](int c) {
        int best = -32768;
        for (int r = 1; r <= V; ++r)
            best = std::max<int>(best, cells.at(r, c));
        return best;
    };

    // Worked example with slope a = 2 and hr = 5: row 1 gets shift 2 - 10 = -8 and is raised by 8,
    // while row 5 gets 0, so the upper rows are brought to row hr's level.
    const int hr = V / 2;
    LevelPass(hr, rowMax, [&](int r, double a) {
        const double shift = std::floor(r * a) - RoundHalfEven(hr * a);
        for (int c = 1; c <= H; ++c)
            cells.at(r, c) = Level(cells.at(r, c), shift);
    });
    LevelPass(V - hr, [&](int k) { return rowMax(hr + k); }, [&](int k, double a) {
        // Lower rows are counted from hr + 1, which keeps shift 0; with a = 2, row hr + 3 is
        // lowered by floor(2 * 2) = 4.
        const double shift = std::floor((k - 1) * a);
        for (int c = 1; c <= H; ++c)
            cells.at(hr + k, c) = Level(cells.at(hr + k, c), shift);
    });

    // The column passes run after the row passes, so their brightest values are taken from the
    // already levelled rows.
    const int hc = H / 2;
    LevelPass(hc, columnMax, [&](int c, double a) {
        const double shift = std::floor(c * a) - RoundHalfEven(hc * a);
        for (int r = 1; r <= V; ++r)
            cells.at(r, c) = Level(cells.at(r, c), shift);
    });
    LevelPass(H - hc, [&](int k) { return columnMax(hc + k); }, [&](int k, double a) {
        const double shift = std::floor((k - 1) * a);
        for (int r = 1; r <= V; ++r)
            cells.at(r, hc + k) = Level(cells.at(r, hc + k), shift);
    });
}

GridStatistics ComputeGridStatistics(const GridShape& shape, const CellGreyMatrix& cells)
{
    long long sum = 0;
    // With an empty shape no cell is read: mean is 0, max stays -300 and min 300.
    int largest = -300, smallest = 300;
    for (int r = 1; r <= shape.rows; ++r) {
        for (int c = 1; c <= shape.columns; ++c) {
            const int v = cells.at(r, c);
            sum += v;
            largest = std::max(largest, v);
            smallest = std::min(smallest, v);
        }
    }
    GridStatistics stats;
    const long long count = static_cast<long long>(shape.rows) * shape.columns;
    stats.mean = count > 0 ? ToInt16(static_cast<double>(sum) / static_cast<double>(count)) : 0;
    stats.max = static_cast<std::int16_t>(largest);
    stats.min = static_cast<std::int16_t>(smallest);
    return stats;
}

} // namespace tallyon
