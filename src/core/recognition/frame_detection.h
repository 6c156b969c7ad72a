#pragma once
// Finding the printed frame of a card: the first hits on the four sides, the
// two fitted half-lines of each side, the corners, the side midpoints and the
// orientation block.
//
//  Corners: TL ──── TR      half-lines: left-upper / left-lower,
//           │        │                  right-upper / right-lower,
//           BL ──── BR                  top-left / top-right,
//                                       bottom-left / bottom-right.
//
// Every search is bounded: a side search moves at least one step s per round in
// one direction and ends when it leaves the image.

#include <cstdint>

#include "common/result.h"
#include "recognition/card_reading.h"
#include "recognition/image_sampling.h"

namespace tallyon {

enum class FrameSide { Left, Right, Top, Bottom };

// Indexes into FrameGeometry::lines.
enum EdgeLineIndex : int {
    kLeftUpper = 0,
    kLeftLower = 1,
    kRightUpper = 2,
    kRightLower = 3,
    kTopLeft = 4,
    kTopRight = 5,
    kBottomLeft = 6,
    kBottomRight = 7,
};
// Indexes into FrameGeometry::corners (clockwise from top-left).
enum CornerIndex : int { kTL = 0, kTR = 1, kBR = 2, kBL = 3 };
// Indexes into FrameGeometry::midpoints and sideHits.
enum SideIndex : int { kLeftSide = 0, kRightSide = 1, kTopSide = 2, kBottomSide = 3 };

// The frame line of `side`: walks from `from` towards the side, passing over
// edges that are not long lines (marks, text). Fails when the walk leaves the
// image.
Probe SearchSide(const RunSurface& surface, Point16 from, FrameSide side);

enum class FrameSearch : std::uint8_t {
    // Each half of a side is probed 30 times, one sixtieth of the frame size
    // apart, so the probes reach half the frame size from the side point.
    Printed,
    // As Printed; a side that fails all its attempts is tried again with the
    // probes reaching 0.8, then 0.65 of that. Under strong perspective the far
    // side is shorter than the frame size measured through the centre, and
    // probes that run past its corners find the page edge or the header.
    ShorterReaches,
};

// First hits, frame size and the two half-lines of every side (lines and
// sideHits of `frame`). NoFrame when a first hit fails, SideNotConfirmed when a
// side fails all 11 attempts (at every reach).
Result<void> FindFrame(const RunSurface& surface, FrameGeometry& frame, FrameSearch search = FrameSearch::Printed);

// Intersection of two lines, rounded; ParallelLines for equal slopes.
Result<Point16> IntersectLines(const EdgeLine& first, const EdgeLine& second);

// Corners from the half-lines, checked to lie inside the image
// (CornersOutside), then the side midpoints. Sets frame.found on success.
Result<void> FindCorners(const RunSurface& surface, FrameGeometry& frame);

// Fits every side again once its corners are known: each side's probes start
// from the first fit's line, level with the point where the frame's diagonals
// cross, and each half's 30 probes are spread over nine tenths of the way to
// its corner instead of a fixed sixtieth of the frame size. Under strong
// perspective the fixed spacing runs the probes of the short side's halves
// past its corners, onto whatever lies beyond them. Up to three passes, each
// from the corners of the one before. A side that cannot be fitted again keeps
// its lines; a pass whose lines give no corners inside the image is undone.
Result<void> RefitSidesBetweenCorners(const RunSurface& surface, FrameGeometry& frame);

// The corner with the orientation block: the corner whose diagonal just inside
// is strictly darker, relative to the diagonal just outside, than at the other
// three corners. `previous` stays in force (and is returned as it is, Unknown
// included) when no corner is strictly darkest.
Orientation FindOrientation(const RunSurface& surface, const FrameGeometry& frame, Orientation previous);

} // namespace tallyon
