#pragma once
// The review queue: the cards whose reading the reader doubted, in the order
// that matters to the examinees. First the cards where some doubtful place
// could carry the score across a grade limit or the pass mark, then by how far
// the score could move, then by quality (the less clean card first), then in
// list order.
//
// What a doubtful question can do to the score: the question could score
// anything from 0 to its full score value, so the card could lose what the
// question scores now or gain what it lacks. Doubtful exam-number digits and
// doubts that name no place move no score. Places already accepted or
// corrected by hand count no more.

#include <functional>
#include <string_view>
#include <vector>

#include "grading/answer_key.h"
#include "grading/card_matrices.h"
#include "grading/grading_list.h"

namespace tallyon {

// A card to review with what its open doubtful places could do to its score.
struct ReviewCandidate {
    int row = 0;          // grading-list row
    double score = 0;     // the score grades are given on (card score + additional score)
    double canLose = 0;   // the most the score could fall (>= 0)
    double canGain = 0;   // the most it could rise (>= 0)
    double quality = 0;   // the card's quality (CardDoubt::quality)
};

struct ReviewQueueEntry {
    int row = 0;
    bool crossesLimit = false; // the score could move across one of the limits
    double swing = 0;          // the larger of canLose and canGain
    double quality = 0;
    friend bool operator==(const ReviewQueueEntry&, const ReviewQueueEntry&) = default;
};

// Orders candidates under `limits` (grade limits and pass mark: a score at or
// above a limit reaches it).
std::vector<ReviewQueueEntry> OrderReviewQueue(const std::vector<ReviewCandidate>& candidates,
                                               const std::vector<double>& limits);

// The queue of a grading list: every card that needs review, with its
// question scores from `scores` and score values from `key`, ordered under
// the key's four thresholds. `additional` gives a card's additional score
// (the roster's, by exam number); none counts 0.
std::vector<ReviewQueueEntry> BuildReviewQueue(const GradingList& list, const ScoreMatrix& scores,
                                               const AnswerKey& key,
                                               const std::function<double(const GradedCard&)>& additional = {});

// The review state of a card: "not_measured" (no doubt kept), "none" (the
// reader was sure), "pending" (places left to review), "reviewed" (every
// place accepted or corrected).
std::string_view ReviewStateCode(const GradedCard& card);

} // namespace tallyon
