/*
 * Samples six grey profiles of a picture, sums their absolute differences, and steps the
 * three-phase cycle that decides when a still picture is read. All state lives in the
 * ChangeDetector passed in. CaptureReference writes both reference and picture, MeasureChange
 * writes only picture, and Tick uses phase, changed and threshold to choose what to grab and when
 * to call the reader.
 */
#include "recognition/change_detector.h"

#include <cstdlib>

#include "common/text.h"

namespace tallyon {

namespace {

// A coordinate of a profile point: numerator / denominator, rounded to the
// nearest integer with halves to even. Both are small integers, so the quotient
// of two doubles is exact whenever it is a half.
int ProfileCoord(long long numerator, int denominator)
{
    // With W = 5, 5 / 2 = 2.5 rounds to 2; with W = 7, 3.5 rounds to 4.
    return static_cast<int>(RoundHalfEven(static_cast<double>(numerator) / denominator));
}

} // namespace

ChangeProfiles SampleProfiles(const ImageView& picture)
{
    const long long w = picture.width();
    const long long h = picture.height();
    const int midY = ProfileCoord(h, 2);
    const int midX = ProfileCoord(w, 2);
    const int sixthY = ProfileCoord(h, 6);
    const int fiveSixthsY = ProfileCoord(5 * h, 6);
    const int sixthX = ProfileCoord(w, 6);
    const int fiveSixthsX = ProfileCoord(5 * w, 6);

    ChangeProfiles profiles{};
    for (int i = 1; i <= kProfilePoints; ++i) {
        // For W = 640 and i = 1, x = 6.4 rounds to 6 and xBack = 633.6 rounds to 634, so profile 3
        // starts near the right border.
        const int x = ProfileCoord(i * w, 100);
        const int y = ProfileCoord(i * h, 100);
        const int xBack = ProfileCoord((100 - i) * w, 100);
        const std::size_t at = static_cast<std::size_t>(i - 1);
        profiles[0][at] = picture.grey(x, midY);
        profiles[1][at] = picture.grey(midX, y);
        profiles[2][at] = picture.grey(xBack, sixthY);
        profiles[3][at] = picture.grey(x, fiveSixthsY);
        profiles[4][at] = picture.grey(sixthX, y);
        profiles[5][at] = picture.grey(fiveSixthsX, y);
    }
    return profiles;
}

int ProfileDifference(const ChangeProfiles& a, const ChangeProfiles& b)
{
    int sum = 0;
    for (std::size_t p = 0; p < a.size(); ++p)
        for (std::size_t i = 0; i < a[p].size(); ++i)
            sum += std::abs(static_cast<int>(a[p][i]) - static_cast<int>(b[p][i]));
    return sum;
}

void CaptureReference(ChangeDetector& detector, FrameSource& source)
{
    detector.picture = source.grab();
    detector.reference = SampleProfiles(detector.picture.view());
}

int MeasureChange(ChangeDetector& detector, FrameSource& source)
{
    detector.picture = source.grab();
    return ProfileDifference(SampleProfiles(detector.picture.view()), detector.reference);
}

void Tick(ChangeDetector& detector, FrameSource& source, const ReadStillPicture& read)
{
    // Phase 0, whether at the start or after a reset, becomes 1; phase 3 wraps back to 1.
    detector.phase += 1;
    if (detector.phase > 3)
        detector.phase = 1;

    if (detector.phase == 1) {
        CaptureReference(detector, source);
        if (detector.picture.isNull())
            detector.phase = 0;
        return;
    }

    const int change = MeasureChange(detector, source);
    if (detector.picture.isNull()) {
        detector.phase = 0;
        return;
    }
    if (change > detector.threshold) {
        // Still moving: the next tick takes a new reference.
        detector.changed = true;
        // A counted change restores the lower threshold that a previous read raised.
        detector.threshold = kChangeThreshold;
        detector.phase = 0;
        return;
    }
    // Without a change since the last read nothing is held or read, and the cycle simply runs on.
    if (!detector.changed)
        return;
    if (detector.phase == 2) {
        // Phase 3 grabs into picture, so held keeps the frame measured still at phase 2, and that
        // frame is the one read.
        detector.held = detector.picture;
        return;
    }
    // Phase 3: still for two measurements since the change.
    if (read)
        read(detector.held);
    detector.changed = false;
    detector.threshold = kChangeThresholdAfterRead;
}

} // namespace tallyon
