/*
 * Scores one answer per question under the key's grading standard and sums a whole card.
 * ScoreQuestion returns a shown cell value and a card contribution, and ScoreCard collects the
 * cells and adds up the contributions. An unknown standard gives no score, which leaves the cell
 * empty and adds nothing to the card.
 */
#include "grading/scoring.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "common/text.h"

namespace tallyon {

namespace {

// Proportional credit in hundredths. Older installations kept it in a 16-bit
// integer, which overflowed from a score value of 327.68; a 64-bit integer
// holds any credit a float can express, and the value is clamped to its range.
std::int64_t CreditHundredths(float credit)
{
    const float floored = std::floor(credit);
    // Written as a negated comparison so that NaN, which fails every comparison, also gives 0
    // along with values at or below the int64 minimum.
    if (!(floored > static_cast<float>(std::numeric_limits<std::int64_t>::min())))
        return 0;
    if (floored >= static_cast<float>(std::numeric_limits<std::int64_t>::max()))
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(floored);
}

} // namespace

std::optional<QuestionScore> ScoreQuestion(const AnswerKey& key, int question, std::string_view rawAnswer,
                                   int optionsPerQuestion)
{
    const float v = static_cast<float>(key.scoreValue(question));
    const std::string answer = Trim(rawAnswer);
    const std::string& keyAnswer = key.answer(question);

    switch (static_cast<GradingStandard>(key.standard)) {
    case GradingStandard::AllOrNothing:
        // Answers compare by numeric value, so " 12 " matches "12".
        if (ParseNumber(answer) == ParseNumber(Trim(keyAnswer)))
            return QuestionScore{v, v};
        return QuestionScore{};

    case GradingStandard::Proportional: {
        const std::string k = FormatNumber(ParseNumber(keyAnswer));
        const std::size_t n = k.size();
        std::size_t marked = answer.size();
        // An empty answer, or one with more marks than the key, scores 0, and any mark not in the
        // key also gives 0. Example: key "13", value 4 and answer "1" give 1 * 4 / 2 * 100 = 200
        // hundredths, so 2.00.
        if (marked < 1 || marked > n)
            return QuestionScore{};
        for (char c : answer)
            if (k.find(c) == std::string::npos)
                marked = 0;
        // Single precision, as the score value: k * v / n * 100, truncated.
        float credit = static_cast<float>(marked) * v;
        credit = credit / static_cast<float>(n);
        credit = credit * 100.0f;
        const std::int64_t hundredths = CreditHundredths(credit);
        const double credited = static_cast<double>(hundredths) / 100.0;
        return QuestionScore{static_cast<float>(credited), credited};
    }

    case GradingStandard::PerOption: {
        const std::string k = FormatNumber(ParseNumber(keyAnswer));
        float m = 0.0f;
        if (optionsPerQuestion < 1)
            return QuestionScore{m, m};
        // Each option earns v / N when key and answer agree on it, whether both mark it or neither
        // does. Example: value 4, 4 options, key "13" and answer "1" agree on options 1, 2 and 4,
        // scoring 3.
        const float c = v / static_cast<float>(optionsPerQuestion);
        for (int s = 1; s <= optionsPerQuestion; ++s) {
            const std::string t = FormatInteger(s);
            const bool inKey = k.find(t) != std::string::npos;
            const bool inAnswer = answer.find(t) != std::string::npos;
            if (inKey == inAnswer)
                m += c;
        }
        return QuestionScore{m, m};
    }
    }
    return std::nullopt;
}

std::string CardScoreText(double cardScore) { return FormatGeneral(cardScore); }

CardScores ScoreCard(const AnswerKey& key, const std::vector<std::string>& answers, int optionsPerQuestion)
{
    CardScores scores;
    scores.cells.reserve(answers.size());
    for (std::size_t i = 0; i < answers.size(); ++i) {
        // Questions are numbered from 1, so answers[0] is scored as question 1.
        const auto score = ScoreQuestion(key, static_cast<int>(i) + 1, Trim(answers[i]), optionsPerQuestion);
        scores.cells.push_back(score ? std::optional<float>(score->cell) : std::nullopt);
        if (score)
            scores.card += score->card;
    }
    return scores;
}

} // namespace tallyon
