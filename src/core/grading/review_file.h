#pragma once
// The doubt of each card of a results set, kept in a sixth file of the set
// (B.REV) that older versions ignore; the five other files keep their formats.
// A set without it loads as "not measured".
//
// The file: a first line "TALLYON-REVIEW 1", then one quoted record per card
// whose doubt was measured, CR LF after each:
//   row, quality, review (1/0), reason, doubtful digits, doubtful questions,
//   doubtful items, detail
// with the row of the grading list (1-based), the quality in the general
// number format, the reason one of "none", "wrong_template", "low_quality",
// "doubtful_places", and each list as 1-based numbers separated by blanks.
// After a card's doubt record come its hand corrections, oldest first, one
// record each:
//   "fix", row, place, value read, value corrected, time
// with the place "exam_number", "q12" or "card", answers as option digits
// ("13"), the time in UTC ("2026-12-13T14:20:05Z"); an accepted reading has
// the two values equal. Readers that know no such records pass them over.

#include <string>
#include <string_view>

#include "grading/grading_list.h"

namespace tallyon {

inline constexpr std::string_view kReviewFileExtension = ".REV";

// The file text of the list's measured doubts and hand corrections; "" when
// no card has either (the set then has no review file).
std::string FormatReviewLines(const GradingList& list);

// Gives the cards of `list` the doubts and corrections `text` holds; records
// of rows the list does not have, and lines it cannot read, are passed over.
// Returns the number of cards that took a doubt.
int ParseReviewLines(std::string_view text, GradingList& list);

// The fixed code of a doubt reason in the file and in JSON output.
std::string_view DoubtReasonCode(DoubtReason reason);

} // namespace tallyon
