#pragma once
// The text forms of hand corrections (HandCorrection, graded_card.h): how a
// typed answer becomes option digits, how a place is named in files and
// output, and the time stamp a correction is recorded with.

#include <optional>
#include <string>
#include <string_view>

#include "grading/graded_card.h"

namespace tallyon {

// The option digits of a typed answer: letters A..G (either case) or digits
// 1..7, in any order, repeats and blanks ignored, given back ascending
// ("ca" -> "13", "" -> "", " " -> ""). None when the text holds anything else
// or an option beyond `options` (1..7).
std::optional<std::string> AnswerFromTyped(std::string_view typed, int options);

// The fixed code of a place: "exam_number", "q12" for question 12, "card",
// "card_score", "item3" for additional item 3.
std::string PlaceCode(int place);
// The place a code names; none for any other text.
std::optional<int> PlaceFromCode(std::string_view code);

// The current time as a correction records it: UTC, "2026-12-13T14:20:05Z".
std::string CorrectionTimeNow();

} // namespace tallyon
