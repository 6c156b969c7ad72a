/*
 * Tests frame detection on a synthetic card and on hand-drawn strokes. FindFrame locates the four
 * sides on a RunSurface made by MakeRunSurface. FindCorners then fits lines and intersects them
 * into corners and side midpoints, and FindOrientation picks the orientation from the corner
 * blocks or returns the orientation it was given. The tests call them in that order, since the
 * later calls read the FrameGeometry that FindFrame fills. IntersectLines is also tested alone,
 * for lines that cross, are parallel or meet too far away.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "recognition/frame_detection.h"
#include "synthetic_card.h"

namespace tallyon {
namespace {

using test::DrawSyntheticCard;
using test::FillRect;
using test::SyntheticLayout;

// A thick straight stroke from (x0, y0) to (x1, y1).
void DrawStroke(Image& image, double x0, double y0, double x1, double y1, int half)
{
    // One more step than the whole length keeps consecutive samples at most a pixel apart, and
    // each sample fills a square around it, so the stroke has no gaps.
    const int steps = static_cast<int>(std::hypot(x1 - x0, y1 - y0)) + 1;
    for (int k = 0; k <= steps; ++k) {
        const int x = static_cast<int>(std::lround(x0 + (x1 - x0) * k / steps));
        const int y = static_cast<int>(std::lround(y0 + (y1 - y0) * k / steps));
        FillRect(image, x - half, y - half, x + half, y + half, 0);
    }
}

TEST(FrameDetection, CornersMidpointsAndOrientationInEveryTurn)
{
    // The frame's inner edge is at x = 80, 640 and y = 120, 600; the fitted
    // lines lie one step s = 1 further outward.
    // Midpoints round half to even: (118 + 601) / 2 = 359.5 -> 360.
    struct Case { int turn; Orientation o; Point16 tl, tr, br, bl, leftMid, topMid; };
    // The same card is rotated for each case; at 90 and 270 degrees the frame's extents swap axes,
    // so 78..641 across at 0 degrees becomes 78..641 down.
    const Case kCases[] = {
        {0, Orientation::Upright, {78, 118}, {641, 118}, {641, 601}, {78, 601}, {78, 360}, {360, 118}},
        {90, Orientation::BottomRight, {78, 78}, {561, 78}, {561, 641}, {78, 641}, {78, 360}, {320, 78}},
        {180, Orientation::UpsideDown, {78, 78}, {641, 78}, {641, 561}, {78, 561}, {78, 320}, {360, 78}},
        {270, Orientation::TopLeft, {118, 78}, {601, 78}, {601, 641}, {118, 641}, {118, 360}, {360, 78}},
    };
    const Image card = DrawSyntheticCard(SyntheticLayout{}, {});
    for (const Case& c : kCases) {
        SCOPED_TRACE("turn " + std::to_string(c.turn));
        const RunSurface surface = MakeRunSurface(card.view().rotated(c.turn));
        FrameGeometry frame;
        ASSERT_TRUE(FindFrame(surface, frame));
        ASSERT_TRUE(FindCorners(surface, frame));
        EXPECT_TRUE(frame.found);
        EXPECT_EQ(frame.corners[kTL], c.tl);
        EXPECT_EQ(frame.corners[kTR], c.tr);
        EXPECT_EQ(frame.corners[kBR], c.br);
        EXPECT_EQ(frame.corners[kBL], c.bl);
        EXPECT_EQ(frame.midpoints[kLeftSide], c.leftMid);
        EXPECT_EQ(frame.midpoints[kTopSide], c.topMid);
        // Passing Unknown as the previous orientation means the expected result must come from the
        // card itself.
        EXPECT_EQ(FindOrientation(surface, frame, Orientation::Unknown), c.o);
    }
}

TEST(FrameDetection, NoDarkestCornerKeepsThePreviousOrientation)
{
    SyntheticLayout layout;
    // A block size of 0 draws no corner blocks, so FindOrientation has no darkest corner and
    // returns whatever previous orientation it is given, TopLeft or Unknown.
    layout.blockSize = 0;
    const Image card = DrawSyntheticCard(layout, {});
    const RunSurface surface = MakeRunSurface(card.view());
    FrameGeometry frame;
    ASSERT_TRUE(FindFrame(surface, frame));
    ASSERT_TRUE(FindCorners(surface, frame));
    EXPECT_EQ(FindOrientation(surface, frame, Orientation::TopLeft), Orientation::TopLeft);
    EXPECT_EQ(FindOrientation(surface, frame, Orientation::Unknown), Orientation::Unknown);
}

TEST(FrameDetection, ALineOfTextBetweenCentreAndFrameIsPassedOver)
{
    Image card = DrawSyntheticCard(SyntheticLayout{}, {});
    // Letters 6 pixels wide every 10 pixels cover x = 150..325; the left hit at x = 79, next to
    // the frame's inner edge at 80, shows the probe passed over them.
    for (int x = 150; x < 320; x += 10) // letters on the centre row
        FillRect(card, x, 334, x + 6, 346, 0);
    const RunSurface surface = MakeRunSurface(card.view());
    FrameGeometry frame;
    ASSERT_TRUE(FindFrame(surface, frame));
    EXPECT_EQ(frame.sideHits[kLeftSide], (Point16{79, 340}));
}

TEST(FrameDetection, SideHalvesBentByMoreThan15DegreesAreRefused)
{
    // The left side runs straight down to mid-height, then bends.
    for (double degrees : {10.0, 20.0}) {
        SCOPED_TRACE(degrees);
        Image image(600, 600, PixelFormat::Grey8);
        FillRect(image, 0, 0, 600, 600, 255);
        // The lower half of the left side leans by the given angle over its 200-pixel height:
        // about x = 135 at 10 degrees and x = 173 at 20.
        const double bentX = 100 + 200 * std::tan(degrees * 3.14159265358979 / 180);
        DrawStroke(image, 100, 100, 500, 100, 3);
        DrawStroke(image, 500, 100, 500, 500, 3);
        // The bottom side starts at the bent end, so the frame stays closed and only the bend
        // differs between the two runs.
        DrawStroke(image, bentX, 500, 500, 500, 3);
        DrawStroke(image, 100, 100, 100, 300, 3);
        DrawStroke(image, 100, 300, bentX, 500, 3);
        FrameGeometry frame;
        const Result<void> found = FindFrame(MakeRunSurface(image.view()), frame);
        // 10 degrees is within the 15-degree limit and the frame is found; at 20 FindFrame must
        // fail with SideNotConfirmed and name the left side.
        if (degrees < 15) {
            EXPECT_TRUE(found);
            continue;
        }
        ASSERT_FALSE(found);
        EXPECT_EQ(found.error().code, FailureCode::SideNotConfirmed);
        EXPECT_NE(found.error().detail.find("left"), std::string::npos);
    }
}

TEST(FrameDetection, CornerIntersections)
{
    // y = 2x + 1 and y = -x + 7 meet where 3x = 6, so x = 2 and y = 5.
    auto corner = IntersectLines(EdgeLine{2, 1, true}, EdgeLine{-1, 7, true}); // meet at (2, 5)
    ASSERT_TRUE(corner);
    EXPECT_EQ(*corner, (Point16{2, 5}));
    // Equal slopes of 0.5 are parallel whatever the offsets, so no corner is returned.
    corner = IntersectLines(EdgeLine{0.5, 1, true}, EdgeLine{0.5, 9, true});
    ASSERT_FALSE(corner);
    EXPECT_EQ(corner.error().code, FailureCode::ParallelLines);
    // The slopes differ by only 1e-10 against an offset gap of 8, which puts the crossing at x = 8
    // / 1e-10; the lines are not parallel, but the corner is refused as outside.
    corner = IntersectLines(EdgeLine{1e-10, 1, true}, EdgeLine{2e-10, 9, true}); // 8e10 pixels away
    ASSERT_FALSE(corner);
    EXPECT_EQ(corner.error().code, FailureCode::CornersOutside);
}

} // namespace
} // namespace tallyon
