#pragma once
// Straight lines through lists of probe points: the group-mean line fit and the
// outlier filter built on it. The frame finder fits each half of a frame side
// with them; the lighting levelling fits the brightest cell of each row.

#include <span>

#include "recognition/card_reading.h"

namespace tallyon {

// One entry of a point list; entries that found nothing keep found = false and
// are skipped by the fit and the filter.
struct EdgePoint {
    double x = 0;
    double y = 0;
    bool found = false;
};

// Group-mean line fit, y = a * x + b. Fewer than 3 found entries give a line
// that is not ok. Otherwise the found entries are split, in list order, at the
// entry where their running count reaches floor(count / 2); that entry belongs
// to both groups. The line runs through the means of the two groups (a
// denominator below 1e-10 in magnitude becomes 1e-10), and a slope or offset of
// exactly 0 becomes 1e-10, so a fitted line is never exactly horizontal and
// (y - b) / a is always defined.
EdgeLine FitGroupMeanLine(std::span<const EdgePoint> points);

// Outlier filter: fails (false) with fewer than 6 found entries. Otherwise fits
// a provisional line, takes each found point's residual |y - (a x + b)| +
// |x - (y - b) / a|, and clears the found flag of every point whose residual is
// more than twice the mean residual (the mean counted as at least 3).
bool FilterOutliers(std::span<EdgePoint> points);

} // namespace tallyon
