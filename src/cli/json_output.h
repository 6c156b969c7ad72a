#pragma once
// JSON output of the batch tool's commands, written by hand.

#include <string>
#include <string_view>
#include <vector>

#include "recognition/card_doubt.h"

namespace tallyon::cli {

// Appends `text` as a JSON string literal: quotes, backslashes and control
// characters escaped; bytes that are not valid UTF-8 become U+FFFD.
void AppendJsonString(std::string& out, std::string_view text);

// Appends a JSON array of string literals: ["a", "b"].
void AppendJsonArray(std::string& out, const std::vector<std::string>& texts);

// Appends the doubt of a read card as fields of the object being written:
//   , "quality": 0.93, "review": true,
//     "doubtful": {"exam_number": [3], "answers": [12, 40], "items": []}
// (1-based digit positions, question numbers and item numbers), followed by
// "reason" when the card does not look like a card of its template.
void AppendDoubtFields(std::string& out, const CardDoubt& doubt);

} // namespace tallyon::cli
