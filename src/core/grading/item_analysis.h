#pragma once
// Item analysis: for every question of the key, the share of examinees who sat
// that answered exactly as the key says (score rate) and the share that marked
// each option A..G, as whole percentages truncated (2 of 3 -> 66). The results
// are written into slots 3..10 of the key's question records.
//
// A merged row counts as sat when its trimmed total is not blank, or always when
// the template has no exam-number digits. A counted row without a card has a
// blank answer. The answer is correct when it equals the trimmed key answer
// without regard to letter case (the whole text: "21" is not "12"); it counts
// for option k when it contains the digit k anywhere. With nobody sat the slots
// keep what they held.

#include <array>
#include <string>
#include <vector>

#include "grading/answer_key.h"
#include "grading/card_matrices.h"
#include "grading/merged_results.h"

namespace tallyon {

// Writes slots 3..10 of questions 1..Q. Returns the sat count.
int AnalyseItems(const MergedResults& results, const AnswerMatrix& answers, int examDigits, AnswerKey& key);

// One row of the item-analysis grid.
struct ItemAnalysisRow {
    int question = 0;
    std::string answerLetters;  // letters of the digits the key answer holds, A..G order ("31" -> "AC")
    std::string scoreValue;     // the question's score value as a number text
    std::array<std::string, 8> percentages; // slot 3 (score rate), slots 4..10 (A..G)
};

// The question order of the grid: 1..Q, or sorted by a header click.
// Column 0 sorts by question number, columns 1..10 by the numeric value of
// that slot of the key (1 answer, 2 score text, 3 score rate, 4..10 options).
std::vector<int> SortQuestionOrder(const AnswerKey& key, int column, bool descending);

ItemAnalysisRow MakeItemAnalysisRow(const AnswerKey& key, int question);

} // namespace tallyon
