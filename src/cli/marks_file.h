#pragma once
// The marks file of "tallyon-batch card": what to fill in on a rendered card.
//
//   {"exam_number": "20261234",
//    "answers": ["1", "", "24"],
//    "items": [[[1], [3]], [[2]]]}
//
// exam_number: one character per digit ("" or a non-digit leaves a digit
// blank); answers: per question the marked option numbers as digits;
// items[item][field]: the marked option numbers 1..K. Every key is optional;
// any other key, or a value of the wrong kind, is an error.

#include <string_view>

#include "common/result.h"
#include "template/card_renderer.h"

namespace tallyon::cli {

// Largest marks file read, in bytes.
inline constexpr std::size_t kMaxMarksFileBytes = 1 << 20;

// Parses the marks file's text. A failure is BadFormat with a detail naming
// the line and what was wrong.
Result<CardMarks> ParseMarksJson(std::string_view text);

} // namespace tallyon::cli
