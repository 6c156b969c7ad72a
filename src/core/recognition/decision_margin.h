#pragma once
// How close a reading came to reading otherwise. Every mark decision of the
// mark reader compares a cell value with a threshold made from the cells
// around it and the grid statistics; its margin is how many grey levels the
// value would have to move to flip the decision. A reading whose smallest
// margin is small is a close call: the same card sampled a little
// differently (another scale, another scan) may read otherwise.

#include "recognition/card_reading.h"
#include "template/card_template.h"

namespace tallyon {

// The smallest margin, in grey levels, over every decision the reading took:
// each exam-number digit cell and the digit's spread, whether each of the
// first `questionCount` questions and each item field counts as answered, and
// each option of those that do. A large value (kNoDecisionMargin) when there is
// no decision at all. Meaningless for a reading without success.
double SmallestDecisionMargin(const CardReading& reading, const CardTemplate& cardTemplate, int questionCount);

inline constexpr double kNoDecisionMargin = 1e9;

} // namespace tallyon
