#include <gtest/gtest.h>

#include <string>

#include "recognition/frame_detection.h"
#include "recognition/projective_grid.h"
#include "recognition/timing_tables.h"

namespace tallyon {
namespace {

// A frame from its four corners with straight sides (each side's two halves on
// one line) and the side midpoints on them.
FrameGeometry FrameOf(Point16 tl, Point16 tr, Point16 br, Point16 bl)
{
    FrameGeometry f;
    f.corners = {tl, tr, br, bl};
    auto through = [](Point16 p, Point16 q) {
        double dx = q.x - p.x;
        if (dx == 0)
            dx = 1e-10;
        const double a = (q.y - p.y) / dx;
        return EdgeLine{a, p.y - a * p.x, true};
    };
    const EdgeLine left = through(tl, bl), right = through(tr, br), top = through(tl, tr), bottom = through(bl, br);
    f.lines = {left, left, right, right, top, top, bottom, bottom};
    auto mid = [](Point16 p, Point16 q) {
        return Point16{static_cast<std::int16_t>((p.x + q.x) / 2), static_cast<std::int16_t>((p.y + q.y) / 2)};
    };
    f.midpoints = {mid(tl, bl), mid(tr, br), mid(tl, tr), mid(bl, br)};
    f.found = true;
    return f;
}

TEST(TimingTables, ARectangleGivesEvenlySpacedLinesWithHeaderLinesBeyondLineZero)
{
    const FrameGeometry frame = FrameOf({100, 200}, {500, 200}, {500, 700}, {100, 700});
    const GridShape shape{2, 10, 8}; // h = 2, V = 10, H = 8
    const GridLines lines = GridLinesFor(shape, Orientation::Upright);
    TimingTables tables;
    ASSERT_TRUE(BuildTimingTables(frame, lines, tables));
    for (int v = -2; v <= 10; ++v) {
        EXPECT_TRUE(tables.left.at(v).valid);
        EXPECT_EQ(tables.left.at(v).y, 200 + 50 * v) << v;
        EXPECT_EQ(tables.left.at(v).x, 100) << v;
        EXPECT_EQ(tables.right.at(v).x, 500) << v;
    }
    EXPECT_FALSE(tables.left.at(-3).valid);
    EXPECT_FALSE(tables.left.at(11).valid);
    for (int v = 0; v <= 8; ++v)
        EXPECT_EQ(tables.top.at(v).x, 100 + 50 * v) << v;
    EXPECT_FALSE(tables.top.at(-1).valid);
    // Cell centres in the middle of each cell, header rows one and two pitches
    // above the frame.
    const struct { int i, j; Point16 centre; } kCentres[] = {
        {1, 1, {125, 225}}, {10, 8, {475, 675}}, {0, 3, {225, 175}}, {-1, 3, {225, 125}}};
    const auto projective = ProjectiveGrid::Make(frame, lines);
    ASSERT_TRUE(projective);
    for (const auto& c : kCentres) {
        EXPECT_EQ(ExactCellCentre(tables, frame, c.i, c.j), c.centre) << c.i << "," << c.j;
        EXPECT_EQ(projective->centre(c.i, c.j), c.centre) << c.i << "," << c.j;
    }
}

TEST(TimingTables, PitchGrowsLinearlyAndTheLastLineMeetsTheFarCorner)
{
    // A camera trapezoid: the top (far) side is shorter than the bottom side.
    const FrameGeometry frame = FrameOf({140, 100}, {460, 100}, {500, 700}, {100, 700});
    const GridLines lines = GridLinesFor(GridShape{0, 12, 6}, Orientation::Upright);
    TimingTables tables;
    ASSERT_TRUE(BuildTimingTables(frame, lines, tables));
    EXPECT_EQ(tables.left.at(0).y, 100);
    EXPECT_EQ(tables.left.at(12).y, 700);
    EXPECT_EQ(tables.right.at(12).y, 700);
    int previousPitch = 0;
    for (int v = 1; v <= 12; ++v) {
        const int pitch = tables.left.at(v).y - tables.left.at(v - 1).y;
        EXPECT_GE(pitch, previousPitch - 1) << v; // growing, up to rounding
        previousPitch = pitch;
    }
    EXPECT_GT(tables.left.at(12).y - tables.left.at(11).y, tables.left.at(1).y - tables.left.at(0).y);
}

TEST(TimingTables, ZeroDivisorsEndTheRun)
{
    // A frame of zero height at its left side, and a grid of a single line.
    const FrameGeometry flat = FrameOf({100, 200}, {500, 200}, {500, 700}, {100, 200});
    TimingTables tables;
    auto built = BuildTimingTables(flat, GridLinesFor(GridShape{0, 10, 8}, Orientation::Upright), tables);
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error().code, FailureCode::ZeroDivisor);
    const FrameGeometry frame = FrameOf({100, 200}, {500, 200}, {500, 700}, {100, 700});
    built = BuildTimingTables(frame, GridLinesFor(GridShape{0, 1, 8}, Orientation::Upright), tables);
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error().code, FailureCode::ZeroDivisor);
}

} // namespace
} // namespace tallyon
