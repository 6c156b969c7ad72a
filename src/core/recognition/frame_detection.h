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

// First hits, frame size and the two half-lines of every side (lines and
// sideHits of `frame`). NoFrame when a first hit fails, SideNotConfirmed when a
// side fails all 11 attempts.
Result<void> FindFrame(const RunSurface& surface, FrameGeometry& frame);

// Intersection of two lines, rounded; ParallelLines for equal slopes.
Result<Point16> IntersectLines(const EdgeLine& first, const EdgeLine& second);

// Corners from the half-lines, checked to lie inside the image
// (CornersOutside), then the side midpoints. Sets frame.found on success.
Result<void> FindCorners(const RunSurface& surface, FrameGeometry& frame);

// The corner with the orientation block: the corner whose diagonal just inside
// is strictly darker, relative to the diagonal just outside, than at the other
// three corners. `previous` stays in force (and is returned as it is, Unknown
// included) when no corner is strictly darkest.
Orientation FindOrientation(const RunSurface& surface, const FrameGeometry& frame, Orientation previous);

} // namespace tallyon
