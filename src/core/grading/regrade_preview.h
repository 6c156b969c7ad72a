#pragma once
// Regrading: what a changed answer key (answers, score values, the grading
// standard, the grade limits) would do to every examinee's total, rank and
// grade band, worked out before anything is committed; and the re-scoring of
// every card from its stored answers when the change is applied. No image is
// read again: the answers matrix holds everything scoring needs.
//
// Totals, ranks and bands are the results table's: total = card score +
// additional score, competition ranking by total over every row (a blank total
// ranks as 0), grade band by the key's limits, the first that holds:
//   "A" total >= excellent   "B" >= good   "C" >= medium   "D" >= pass
//   "E" otherwise (fail);    "" for a blank total (did not sit).

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "grading/answer_key.h"
#include "grading/card_matrices.h"
#include "grading/grading_list.h"
#include "grading/scoring.h"

namespace tallyon {

// The grade band of a total under the limits excellent, good, medium, pass.
std::string GradeBand(std::optional<double> total, const std::array<double, 4>& thresholds);

// One row of the results table as the preview needs it.
struct RegradeExaminee {
    std::string examNumber;
    std::optional<double> total;  // the table's total; empty when blank
    int rank = 0;                 // the table's rank
    double additional = 0.0;      // additional score
    // The stored answers of the card merged into the row (question q at index
    // q - 1), empty when the row has no card.
    std::optional<std::vector<std::string>> answers;
};

struct RegradeValues {
    std::optional<double> total;
    int rank = 0;
    std::string band;
};

struct RegradeChange {
    std::size_t index = 0;  // position of the examinee in the input
    std::string examNumber;
    RegradeValues before;
    RegradeValues after;
    bool totalChanged = false;
    bool rankChanged = false;
    bool bandChanged = false;
};

struct RegradePreview {
    std::vector<RegradeChange> changes;  // the examinees whose total, rank or band changes, input order
    int totals = 0;  // how many totals change
    int ranks = 0;   // how many ranks change
    int bands = 0;   // how many grade bands change
};

// The card score of stored answers under `key`: questions 1..limit scored
// with ScoreQuestion (limit = min(questions the template reads, the key's Q)).
CardScores RescoreAnswers(const AnswerKey& key, const std::vector<std::string>& answers, int optionsPerQuestion,
                            int templateQuestions);

// The preview of `newKey` over rows whose values were made under `oldKey`
// (old bands use its limits). `templateQuestions` is how many questions the
// card template reads (kMaxQuestions when there is no template).
RegradePreview PreviewRegrade(const std::vector<RegradeExaminee>& examinees, const AnswerKey& oldKey,
                              const AnswerKey& newKey, int optionsPerQuestion, int templateQuestions);

// Re-scores every card of the grading list that has a card score (a card
// read) from its stored answers: its score cells and its card score, unless
// a card score was typed by hand, which stands. Rows without a card score
// (unread, unreadable) are left alone.
void RescoreCards(const AnswerKey& key, int optionsPerQuestion, int templateQuestions, const AnswerMatrix& answers,
                  ScoreMatrix& scores, GradingList& list);

} // namespace tallyon
