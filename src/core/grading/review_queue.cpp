/*
 * Builds the review queue. BuildReviewQueue turns each card that needs review into a candidate
 * holding how far its open doubtful question places could move the score. OrderReviewQueue then
 * flags candidates whose possible range meets a limit from the other side and sorts them.
 */
#include "grading/review_queue.h"

#include <algorithm>

namespace tallyon {

std::vector<ReviewQueueEntry> OrderReviewQueue(const std::vector<ReviewCandidate>& candidates,
                                               const std::vector<double>& limits)
{
    std::vector<ReviewQueueEntry> entries;
    entries.reserve(candidates.size());
    for (const ReviewCandidate& c : candidates) {
        ReviewQueueEntry entry;
        entry.row = c.row;
        entry.swing = std::max(c.canLose, c.canGain);
        entry.quality = c.quality;
        const double low = c.score - c.canLose;
        const double high = c.score + c.canGain;
        // Example with a limit of 60: score 58 with canGain 3 gives high 61, so the score could
        // reach 60. Score 60 with canLose 2 gives low 58, so it could fall below 60. Either case
        // crosses.
        entry.crossesLimit = std::any_of(limits.begin(), limits.end(), [&](double limit) {
            const bool reachedNow = c.score >= limit;
            return reachedNow ? low < limit : high >= limit;
        });
        entries.push_back(entry);
    }
    // Sort keys are crossing first, then the larger swing, then the lower quality, then the
    // smaller row.
    std::stable_sort(entries.begin(), entries.end(), [](const ReviewQueueEntry& a, const ReviewQueueEntry& b) {
        if (a.crossesLimit != b.crossesLimit)
            return a.crossesLimit;
        if (a.swing != b.swing)
            return a.swing > b.swing;
        if (a.quality != b.quality)
            return a.quality < b.quality;
        return a.row < b.row;
    });
    return entries;
}

std::vector<ReviewQueueEntry> BuildReviewQueue(const GradingList& list, const ScoreMatrix& scores,
                                               const AnswerKey& key,
                                               const std::function<double(const GradedCard&)>& additional)
{
    std::vector<ReviewCandidate> candidates;
    for (int row = 1; row <= list.rowCount(); ++row) {
        const GradedCard& card = list.card(row);
        if (!card.needsReview())
            continue;
        ReviewCandidate c;
        c.row = row;
        // A card without a score counts as 0 before the additional score is added.
        c.score = card.score.value_or(0.0) + (additional ? additional(card) : 0.0);
        c.quality = card.doubt->quality;
        for (int place : ReviewPlaces(card)) {
            // Places outside the key's questions, such as the exam number or the whole card, and
            // places already settled move no score.
            if (place < 1 || place > key.questionCount || card.isSettled(place))
                continue;
            const double now = scores.at(row, place);
            const double full = static_cast<float>(key.scoreValue(place));
            // A negative current score adds nothing to what could be lost, and a score above the
            // full value adds nothing to what could be gained.
            c.canLose += std::max(now, 0.0);
            c.canGain += std::max(full - now, 0.0);
        }
        candidates.push_back(c);
    }
    const std::vector<double> limits(key.thresholds.begin(), key.thresholds.end());
    return OrderReviewQueue(candidates, limits);
}

std::string_view ReviewStateCode(const GradedCard& card)
{
    // Checked in order: no doubt, then a sure reading, then whether any places are left.
    if (!card.doubt)
        return "not_measured";
    if (!card.doubt->review)
        return "none";
    return card.needsReview() ? "pending" : "reviewed";
}

} // namespace tallyon
