#pragma once
// A card's doubt as the reader reports doubtful places, for tests that hand
// fake readings to the review queue and the corrections.
#include <utility>
#include <vector>

#include "recognition/card_doubt.h"

namespace tallyon::test {

inline CardDoubt ReviewDoubt(std::vector<int> questions, double quality, std::vector<int> digits = {})
{
    CardDoubt doubt;
    doubt.review = true;
    doubt.reason = DoubtReason::DoubtfulPlaces;
    doubt.quality = quality;
    doubt.questions = std::move(questions);
    doubt.examDigits = std::move(digits);
    return doubt;
}

} // namespace tallyon::test
