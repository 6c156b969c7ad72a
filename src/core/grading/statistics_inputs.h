#pragma once
// The plain inputs of the item statistics and of the regrade preview, taken
// from the workbench's tables as the last analysis pass left them: the merged
// results with their card links, the answers and score matrices, the key and
// the card template. The one place that knows where those tables keep things.

#include <vector>

#include "grading/item_statistics.h"
#include "grading/regrade_preview.h"
#include "grading/workbench.h"

namespace tallyon {

// Answers and score values of questions 1..Q (score values in the single
// precision scoring uses).
ItemKey ItemKeyOf(const AnswerKey& key);

// The examinees who sat (merged rows with a card linked), in table order:
// exam number, the card's question scores and answer option masks for
// questions 1..Q of the key, and the card score.
std::vector<ItemExaminee> ItemExamineesOf(const Workbench& bench);

// The card scores of the examinees who sat, in table order (the totals of the
// statistics, for the histogram of the results area).
std::vector<double> SatCardScores(const Workbench& bench);

// Statistics of the workbench's current results under its key.
TestStatistics WorkbenchItemStatistics(const Workbench& bench);

// Every merged row in table order: total, rank, additional score and, for a
// row with a card, the card's stored answers to the questions scoring reads.
std::vector<RegradeExaminee> RegradeExamineesOf(const Workbench& bench);

// How many questions the current card template reads (kMaxQuestions without
// a template) and its options per question.
int TemplateQuestions(const Workbench& bench);
int OptionsPerQuestion(const Workbench& bench);

// The preview of `newKey` against the workbench's current results and key.
RegradePreview PreviewWorkbenchRegrade(const Workbench& bench, const AnswerKey& newKey);

} // namespace tallyon
