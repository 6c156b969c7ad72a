/*
 * Checks how GridLinesFor and StoredCell map image grid lines and cells to stored rows and columns
 * in each orientation. Also checks that LevelLighting levels paper brightness across a hand-filled
 * CellGreyMatrix, and what ComputeGridStatistics then reports.
 */
#include <gtest/gtest.h>

#include <string>

#include "recognition/cell_sampling.h"
#include "recognition/grid_lines.h"

namespace tallyon {
namespace {

TEST(GridLines, RangesAndStorageForEachOrientation)
{
    const GridShape shape{2, 10, 6}; // h = 2, V = 10, H = 6
    struct Case {
        Orientation o;
        int downCount, acrossCount;
        LineRange down, across;
        int i, j;           // an image cell ...
        int row, col;       // ... and where it is stored
    };
    // Upright keeps stored coordinates, with two header rows at -2. UpsideDown reverses rows and
    // columns, so image cell (12, 1) is stored at row -1, column 6. TopLeft and BottomRight swap
    // the counts to 6 down and 10 across.
    const Case kCases[] = {
        {Orientation::Upright, 10, 6, {-2, 10}, {0, 6}, -1, 1, -1, 1},
        {Orientation::Upright, 10, 6, {-2, 10}, {0, 6}, 10, 6, 10, 6},
        {Orientation::UpsideDown, 10, 6, {0, 12}, {0, 6}, 12, 1, -1, 6},
        {Orientation::UpsideDown, 10, 6, {0, 12}, {0, 6}, 1, 6, 10, 1},
        {Orientation::TopLeft, 6, 10, {0, 6}, {-2, 10}, 1, -1, -1, 6},
        {Orientation::TopLeft, 6, 10, {0, 6}, {-2, 10}, 6, 10, 10, 1},
        {Orientation::BottomRight, 6, 10, {0, 6}, {0, 12}, 1, 12, -1, 1},
        {Orientation::BottomRight, 6, 10, {0, 6}, {0, 12}, 6, 1, 10, 6},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.o));
        const GridLines lines = GridLinesFor(shape, c.o);
        EXPECT_EQ(lines.downCount, c.downCount);
        EXPECT_EQ(lines.acrossCount, c.acrossCount);
        EXPECT_EQ(lines.down.first, c.down.first);
        EXPECT_EQ(lines.down.last, c.down.last);
        EXPECT_EQ(lines.across.first, c.across.first);
        EXPECT_EQ(lines.across.last, c.across.last);
        const GridPos stored = StoredCell(shape, c.o, c.i, c.j);
        EXPECT_EQ(stored.row, c.row);
        EXPECT_EQ(stored.col, c.col);
    }
}

TEST(LightingLevelling, BrighterUpperRowsAreLevelledToTheMiddleRow)
{
    // V = 8, H = 4: rows 1..4 get brighter towards the top by 6 levels a row;
    // one dark mark per row; a header row that must not change.
    const GridShape shape{1, 8, 4};
    CellGreyMatrix cells;
    for (int c = 1; c <= 4; ++c)
        cells.at(0, c) = 77;
    for (int r = 1; r <= 8; ++r) {
        // Paper reads 218, 212, 206 and 200 in rows 1 to 4 and 200 below; each mark is 150 darker
        // than its paper. After levelling, all paper must read 200 and all marks 50.
        const int paper = r <= 4 ? 200 + 6 * (4 - r) : 200;
        for (int c = 1; c <= 4; ++c)
            cells.at(r, c) = static_cast<std::int16_t>(c == 2 ? paper - 150 : paper);
    }
    LevelLighting(shape, cells);
    for (int r = 1; r <= 8; ++r) {
        EXPECT_EQ(cells.at(r, 1), 200) << r;
        EXPECT_EQ(cells.at(r, 2), 50) << r;
    }
    for (int c = 1; c <= 4; ++c)
        EXPECT_EQ(cells.at(0, c), 77);
    const GridStatistics stats = ComputeGridStatistics(shape, cells);
    EXPECT_EQ(stats.max, 200);
    EXPECT_EQ(stats.min, 50);
    EXPECT_EQ(stats.mean, 162); // (3 x 200 + 50) / 4 = 162.5, half to even
}

TEST(LightingLevelling, FewerThanThreeRowsLeaveValuesUnchanged)
{
    // Only two rows (V = 2), fewer than three, so LevelLighting must leave every value as it was.
    const GridShape shape{0, 2, 2};
    CellGreyMatrix cells;
    cells.at(1, 1) = 250;
    cells.at(1, 2) = 240;
    cells.at(2, 1) = 100;
    cells.at(2, 2) = 90;
    LevelLighting(shape, cells);
    EXPECT_EQ(cells.at(1, 1), 250);
    EXPECT_EQ(cells.at(2, 2), 90);
}

} // namespace
} // namespace tallyon
