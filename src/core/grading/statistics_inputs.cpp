/*
 * Builds the plain inputs of the item statistics and of the regrade preview from the workbench's
 * merged results, answer and score matrices, key and template. Merged rows are walked in table
 * order, and a row with a card link above 0 counts as sat; that link is the card's row in the
 * answer and score matrices. The statistics take their question count from the key, while
 * regrading takes the template's count, capped at what the matrices store.
 */
#include "grading/statistics_inputs.h"

#include <algorithm>

#include "common/text.h"

namespace tallyon {

namespace {

// Clamped, so a negative or oversized question count in the key yields 0..kMaxQuestions questions.
int KeyQuestions(const AnswerKey& key) { return std::clamp<int>(key.questionCount, 0, kMaxQuestions); }

std::optional<double> TotalOf(const std::string& text)
{
    // A blank total cell stays absent instead of being parsed as a number.
    if (Trim(text).empty())
        return std::nullopt;
    return ParseNumber(text);
}

} // namespace

ItemKey ItemKeyOf(const AnswerKey& key)
{
    ItemKey out;
    for (int q = 1; q <= KeyQuestions(key); ++q) {
        out.answers.push_back(Trim(key.answer(q)));
        // Rounded through float so the full scores equal the single-precision values that scoring
        // awards.
        out.fullScores.push_back(static_cast<double>(static_cast<float>(key.scoreValue(q))));
    }
    return out;
}

std::vector<ItemExaminee> ItemExamineesOf(const Workbench& bench)
{
    const MergedResults& results = bench.results();
    const int questions = KeyQuestions(bench.answerKey());
    std::vector<ItemExaminee> examinees;
    for (int row = 1; row <= results.rowCount(); ++row) {
        const int card = results.cardLink(row);
        // A row with no linked card is an examinee who did not sit and is left out of the
        // statistics.
        if (card <= 0)
            continue;
        ItemExaminee e;
        e.examNumber = Trim(results.cell(row, kMergedExamNumber));
        e.cardScore = ParseNumber(results.cell(row, kMergedCardScore));
        e.scores.reserve(static_cast<std::size_t>(questions));
        e.marks.reserve(static_cast<std::size_t>(questions));
        for (int q = 1; q <= questions; ++q) {
            // Scores and masks are read by the card link, not by the merged row number.
            e.scores.push_back(static_cast<double>(bench.scores().at(card, q)));
            e.marks.push_back(bench.answers().optionMask(card, q));
        }
        examinees.push_back(std::move(e));
    }
    return examinees;
}

std::vector<double> SatCardScores(const Workbench& bench)
{
    const MergedResults& results = bench.results();
    std::vector<double> totals;
    for (int row = 1; row <= results.rowCount(); ++row)
        if (results.cardLink(row) > 0)
            totals.push_back(ParseNumber(results.cell(row, kMergedCardScore)));
    return totals;
}

TestStatistics WorkbenchItemStatistics(const Workbench& bench)
{
    return ComputeItemStatistics(ItemExamineesOf(bench), ItemKeyOf(bench.answerKey()));
}

int TemplateQuestions(const Workbench& bench)
{
    // Without a template every question up to kMaxQuestions is taken.
    return bench.hasTemplate() ? bench.cardTemplate().questions : kMaxQuestions;
}

int OptionsPerQuestion(const Workbench& bench) { return bench.cardTemplate().options; }

std::vector<RegradeExaminee> RegradeExamineesOf(const Workbench& bench)
{
    const MergedResults& results = bench.results();
    // Answers are gathered only for questions the template reads and the matrices keep.
    const int stored = std::min(TemplateQuestions(bench), kMatrixQuestions);
    std::vector<RegradeExaminee> examinees;
    examinees.reserve(static_cast<std::size_t>(results.rowCount()));
    for (int row = 1; row <= results.rowCount(); ++row) {
        RegradeExaminee e;
        e.examNumber = Trim(results.cell(row, kMergedExamNumber));
        e.total = TotalOf(results.cell(row, kMergedTotal));
        // The rank is truncated toward zero by the cast (2.7 -> 2).
        e.rank = static_cast<int>(ParseNumber(results.cell(row, kMergedRank)));
        e.additional = ParseNumber(results.cell(row, kMergedAdditional));
        const int card = results.cardLink(row);
        // A card score typed by hand stands under any key: its total stays.
        if (card > 0 && bench.gradingList().card(card).score && !bench.gradingList().card(card).typedScore()) {
            std::vector<std::string> answers(static_cast<std::size_t>(stored));
            for (int q = 1; q <= stored; ++q)
                answers[static_cast<std::size_t>(q - 1)] = bench.answers().at(card, q);
            e.answers = std::move(answers);
        }
        examinees.push_back(std::move(e));
    }
    return examinees;
}

RegradePreview PreviewWorkbenchRegrade(const Workbench& bench, const AnswerKey& newKey)
{
    // The workbench's current key is the old side of the comparison, and `newKey` is the
    // candidate.
    return PreviewRegrade(RegradeExamineesOf(bench), bench.answerKey(), newKey, OptionsPerQuestion(bench),
                          TemplateQuestions(bench));
}

} // namespace tallyon
