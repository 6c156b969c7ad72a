#pragma once
// The trigger of automatic reading under a camera: notice that the picture has
// changed (a card was laid down or taken away), wait until it is still again,
// then read the still picture once.
//
// A picture is compared through six grey-level profiles of 100 points each
// (600 points in all), with W x H the picture size and i = 1..100, each
// coordinate rounded to the nearest integer (halves to even):
//   1: (i*W/100, H/2)        the middle row, left to right
//   2: (W/2, i*H/100)        the middle column, top to bottom
//   3: ((100-i)*W/100, H/6)  the row at one sixth of the height, right to left
//   4: (i*W/100, 5*H/6)      the row at five sixths of the height
//   5: (W/6, i*H/100)        the column at one sixth of the width
//   6: (5*W/6, i*H/100)      the column at five sixths of the width
// The points with i = 100 of profiles 1, 2, 4, 5 and 6 lie just beyond the right
// or bottom border and read as the outside grey (28) in every picture, so a
// uniform brightness change of g levels measures 595 * g.
//
// The cycle, one step per tick of the camera window's 150 ms timer:
//   phase 1  take a reference picture;
//   phase 2  measure the change; above the threshold the picture is moving: mark
//            it changed and start a new cycle; otherwise, after a change, hold
//            this picture;
//   phase 3  measure again; above the threshold as in phase 2; otherwise, after
//            a change, read the held picture, clear the mark and raise the
//            threshold to 3000 until the next change counts.
// So a card is read once, after it has lain still for two measurements.

#include <array>
#include <cstdint>
#include <functional>

#include "imaging/frame_source.h"
#include "imaging/image_view.h"

namespace tallyon {

inline constexpr int kProfileCount = 6;
inline constexpr int kProfilePoints = 100;

// A change above this counts (set again at every activation of the camera
// window, and after every change).
inline constexpr int kChangeThreshold = 2000;
// After a read the next change must be larger before it counts: the light and
// the camera's noise differ a little from frame to frame.
inline constexpr int kChangeThresholdAfterRead = 3000;

// Grey levels of the six profiles; point i (1..100) of profile p (1..6) at
// [p - 1][i - 1].
using ChangeProfiles = std::array<std::array<std::uint8_t, kProfilePoints>, kProfileCount>;

// The six profiles of a picture (a null picture reads the outside grey everywhere).
ChangeProfiles SampleProfiles(const ImageView& picture);

// Sum over the 600 points of |a - b|: 0 for equal profiles, at most 600 * 255.
int ProfileDifference(const ChangeProfiles& a, const ChangeProfiles& b);

// State of the cycle; one per camera window.
struct ChangeDetector {
    int phase = 0;         // 1..3 after the first tick; 0 = the next tick starts a cycle
    bool changed = false;  // a change was seen and the picture has not been read since
    int threshold = kChangeThreshold;
    ChangeProfiles reference{}; // written by CaptureReference only
    Image picture;         // the picture grabbed last (the source picture)
    Image held;            // the still picture of phase 2, read at phase 3
};

// Grabs a frame into `detector.picture` and samples the reference profiles.
void CaptureReference(ChangeDetector& detector, FrameSource& source);

// Grabs a frame into `detector.picture` and returns its difference to the
// reference profiles. The reference is not changed.
int MeasureChange(ChangeDetector& detector, FrameSource& source);

// Reads a still picture (the camera window grades it as the next card and
// stores it on success; a failed read shows nothing).
using ReadStillPicture = std::function<void(const Image& picture)>;

// One step of the cycle (see the top of this file). `read` is called at most
// once, on phase 3. A tick whose grab yields no frame (the camera has not
// delivered one yet) ends the cycle there: the next tick takes a new reference.
void Tick(ChangeDetector& detector, FrameSource& source, const ReadStillPicture& read);

} // namespace tallyon
