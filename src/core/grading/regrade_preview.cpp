/*
 * Shows what changes when a results set is graded with a new answer key, and applies the new
 * scores. PreviewRegrade rescores each examinee's stored answers, rebuilds totals as the results
 * table would hold them, ranks them competition-style and reports those whose total, rank or grade
 * band differ. RescoreCards writes new cell scores and card scores into the score matrix and
 * grading list. Both go through RescoreAnswers, so they score the same number of questions.
 */
#include "grading/regrade_preview.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "common/text.h"
#include "grading/scoring.h"

namespace tallyon {

namespace {

// Band i goes with threshold i; the fifth band is for a total below all four thresholds.
constexpr const char* kBands[] = {"A", "B", "C", "D", "E"};

// The key and the template both bound the count: a 60-question key on a 50-question template
// scores 50.
int ScoredQuestions(const AnswerKey& key, int templateQuestions)
{
    return std::clamp(std::min<int>(key.questionCount, templateQuestions), 0, kMaxQuestions);
}

// The total the results table would hold: the card score goes through the
// grading list's text and the total through the table's text, exactly as the
// merge does, so that equal totals tie exactly as they will after applying.
double TableTotal(double cardScore, double additional)
{
    return ParseNumber(FormatNumber(ParseNumber(CardScoreText(cardScore)) + additional));
}

// Competition ranking (90, 85, 85, 70 -> 1, 2, 2, 4); a blank total ranks as 0.
std::vector<int> CompetitionRanks(const std::vector<std::optional<double>>& totals)
{
    std::vector<double> keys(totals.size());
    for (std::size_t i = 0; i < totals.size(); ++i)
        keys[i] = totals[i].value_or(0.0);
    std::vector<std::size_t> order(totals.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Ties keep list order; equal keys then take the rank of the one before them, so a blank total
    // and a total of 0 share a rank.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] > keys[b]; });
    std::vector<int> ranks(totals.size());
    for (std::size_t p = 0; p < order.size(); ++p)
        ranks[order[p]] = p > 0 && keys[order[p]] == keys[order[p - 1]] ? ranks[order[p - 1]] : static_cast<int>(p) + 1;
    return ranks;
}

bool SameTotal(const std::optional<double>& a, const std::optional<double>& b)
{
    // A blank total and a total of 0 are different here although they rank alike.
    if (a.has_value() != b.has_value())
        return false;
    return !a || *a == *b;
}

} // namespace

// The first threshold the total reaches picks the band: with thresholds 90, 80, 70, 60, a total of
// 85 is B and 50 is E; a blank total has no band.
std::string GradeBand(std::optional<double> total, const std::array<double, 4>& thresholds)
{
    if (!total)
        return {};
    for (std::size_t i = 0; i < thresholds.size(); ++i)
        if (*total >= thresholds[i])
            return kBands[i];
    return kBands[4];
}

CardScores RescoreAnswers(const AnswerKey& key, const std::vector<std::string>& answers, int optionsPerQuestion,
                          int templateQuestions)
{
    // Answers past the scored count are dropped, and the resize pads a short list with empty
    // answers: 40 answers for 50 questions get 10 empty ones.
    std::vector<std::string> scored(answers.begin(),
                                    answers.begin() + std::min<std::ptrdiff_t>(ScoredQuestions(key, templateQuestions),
                                                                               static_cast<std::ptrdiff_t>(answers.size())));
    scored.resize(static_cast<std::size_t>(ScoredQuestions(key, templateQuestions)));
    return ScoreCard(key, scored, optionsPerQuestion);
}

RegradePreview PreviewRegrade(const std::vector<RegradeExaminee>& examinees, const AnswerKey& oldKey,
                              const AnswerKey& newKey, int optionsPerQuestion, int templateQuestions)
{
    std::vector<std::optional<double>> newTotals(examinees.size());
    for (std::size_t i = 0; i < examinees.size(); ++i) {
        const RegradeExaminee& e = examinees[i];
        // Only examinees with stored answers are rescored; the others keep their old total.
        if (e.answers)
            newTotals[i] = TableTotal(RescoreAnswers(newKey, *e.answers, optionsPerQuestion, templateQuestions).card,
                                      e.additional);
        else
            newTotals[i] = e.total;  // no card: the total is the additional score alone
    }
    const std::vector<int> newRanks = CompetitionRanks(newTotals);

    RegradePreview preview;
    for (std::size_t i = 0; i < examinees.size(); ++i) {
        const RegradeExaminee& e = examinees[i];
        RegradeChange change;
        change.index = i;
        change.examNumber = e.examNumber;
        // The bands use each key's own thresholds, so a band can change while the total stays the
        // same.
        change.before = {e.total, e.rank, GradeBand(e.total, oldKey.thresholds)};
        change.after = {newTotals[i], newRanks[i], GradeBand(newTotals[i], newKey.thresholds)};
        change.totalChanged = !SameTotal(change.before.total, change.after.total);
        change.rankChanged = change.before.rank != change.after.rank;
        change.bandChanged = change.before.band != change.after.band;
        // Unchanged examinees are left out; one change can add to several of the counts.
        if (!change.totalChanged && !change.rankChanged && !change.bandChanged)
            continue;
        preview.totals += change.totalChanged;
        preview.ranks += change.rankChanged;
        preview.bands += change.bandChanged;
        preview.changes.push_back(std::move(change));
    }
    return preview;
}

void RescoreCards(const AnswerKey& key, int optionsPerQuestion, int templateQuestions, const AnswerMatrix& answers,
                  ScoreMatrix& scores, GradingList& list)
{
    // Each row overwrites every slot of `stored`, so one buffer serves all rows.
    const int limit = ScoredQuestions(key, templateQuestions);
    std::vector<std::string> stored(static_cast<std::size_t>(limit));
    for (int row = 1; row <= list.rowCount(); ++row) {
        // Rows with no card score are left as they are.
        if (!list.card(row).score)
            continue;
        for (int q = 1; q <= limit; ++q)
            stored[static_cast<std::size_t>(q - 1)] = answers.at(row, q);
        const CardScores card = RescoreAnswers(key, stored, optionsPerQuestion, templateQuestions);
        // Only cells the scoring fills are written; the other cells keep their values.
        for (std::size_t i = 0; i < card.cells.size(); ++i)
            if (card.cells[i])
                scores.set(row, static_cast<int>(i) + 1, *card.cells[i]);
        // A typed score, when the card has one, stays the card's score instead of the computed
        // one.
        list.card(row).score = list.card(row).typedScore().value_or(card.card);
    }
}

} // namespace tallyon
