/*
 * Checks how single questions and whole cards are scored under the three grading standards. Each
 * table case builds a one-question AnswerKey, stores the key answer and the score text in question
 * 1's slots, and compares the cell that ScoreQuestion returns with the expected float. Further
 * tests show that the standard value 7 yields no score, and that ScoreCard sums the cells into a
 * card total that CardScoreText formats with a leading blank.
 */
#include "grading/scoring.h"

#include <gtest/gtest.h>

namespace tallyon {
namespace {

// One scoring scenario: an empty scoreText leaves the key's defaultScore in force (the first case
// expects 1.5 from it), and options is the number of choices on the card.
struct Case {
    const char* name;
    GradingStandard standard;
    const char* key;
    const char* scoreText; // slot 2; "" = default
    double defaultScore;
    int options;
    const char* answer;
    float expected;
};

// Proportional rows: key "134" worth 3 gives 2 for "13" and 0 as soon as a chosen option is not in
// the key; key "123" worth 2 gives 2/3 = 0.666… for "1", kept as 0.66, so hundredths are cut, not
// rounded. PerOption rows fit score/options per option judged right: key "13", answer "12", four
// options puts options 1 and 4 right and 2 and 3 wrong, giving 2 of 4.
const Case kCases[] = {
    {"all: match, default value", GradingStandard::AllOrNothing, "2", "", 1.5, 4, "2", 1.5f},
    {"all: blank key, blank answer", GradingStandard::AllOrNothing, "", "3", 1, 4, "", 3.0f},
    {"all: blank key, answer", GradingStandard::AllOrNothing, "", "3", 1, 4, "1", 0.0f},
    {"all: 13 vs 31", GradingStandard::AllOrNothing, "31", "2", 1, 4, "13", 0.0f},
    {"all: blanks around", GradingStandard::AllOrNothing, "13", "2", 1, 4, " 13 ", 2.0f},
    {"prop: 13 of 134", GradingStandard::Proportional, "134", "3", 1, 4, "13", 2.0f},
    {"prop: 1 of 134", GradingStandard::Proportional, "134", "3", 1, 4, "1", 1.0f},
    {"prop: wrong option", GradingStandard::Proportional, "134", "3", 1, 4, "12", 0.0f},
    {"prop: more than key", GradingStandard::Proportional, "134", "3", 1, 4, "1234", 0.0f},
    {"prop: blank", GradingStandard::Proportional, "134", "3", 1, 4, "", 0.0f},
    {"prop: truncated hundredths", GradingStandard::Proportional, "123", "2", 1, 4, "1", 0.66f},
    {"prop: 2 of 12", GradingStandard::Proportional, "12", "1", 1, 4, "2", 0.5f},
    {"prop: 3 of 12", GradingStandard::Proportional, "12", "1", 1, 4, "3", 0.0f},
    {"prop: beyond 16-bit credit", GradingStandard::Proportional, "12", "800", 1, 4, "1", 400.0f},
    {"option: 13 of 13", GradingStandard::PerOption, "13", "4", 1, 4, "13", 4.0f},
    {"option: 1 of 13", GradingStandard::PerOption, "13", "4", 1, 4, "1", 3.0f},
    {"option: 12 of 13", GradingStandard::PerOption, "13", "4", 1, 4, "12", 2.0f},
    {"option: 24 of 13", GradingStandard::PerOption, "13", "4", 1, 4, "24", 0.0f},
    {"option: blank of 13", GradingStandard::PerOption, "13", "4", 1, 4, "", 2.0f},
    {"option: N=5 key 5 blank", GradingStandard::PerOption, "5", "5", 1, 5, "", 4.0f},
    {"option: blank key blank", GradingStandard::PerOption, "", "5", 1, 5, "", 5.0f},
};

TEST(Scoring, ThreeStandards)
{
    for (const Case& c : kCases) {
        AnswerKey key;
        // The key stores the standard as a 16-bit integer, so the enum is cast.
        key.standard = static_cast<std::int16_t>(c.standard);
        key.questionCount = 1;
        key.defaultScore = c.defaultScore;
        key.setSlot(1, kAnswerSlot, c.key);
        key.setSlot(1, kScoreTextSlot, c.scoreText);
        const auto score = ScoreQuestion(key, 1, c.answer, c.options);
        // ASSERT ends the loop at the first case that returns no score, with that case's name.
        ASSERT_TRUE(score) << c.name;
        EXPECT_FLOAT_EQ(score->cell, c.expected) << c.name;
    }
}

// With the standard value 7, ScoreQuestion returns an empty result rather than a zero score.
TEST(Scoring, OtherStandardScoresNothing)
{
    AnswerKey key;
    key.standard = 7;
    key.questionCount = 1;
    EXPECT_FALSE(ScoreQuestion(key, 1, "1", 4));
}

TEST(Scoring, CardScoreAndText)
{
    AnswerKey key;
    key.standard = static_cast<std::int16_t>(GradingStandard::Proportional);
    key.questionCount = 3;
    key.defaultScore = 2;
    for (int q = 1; q <= 3; ++q)
        key.setSlot(q, kAnswerSlot, "123");
    // Three questions worth 2 with key "123": "1" gives 0.66, " 12" ignores the leading blank and
    // gives 4/3 cut to 1.33, and the blank answer gives 0.
    const CardScores scores = ScoreCard(key, {"1", " 12", ""}, 4); // 0.66, 1.33, 0
    ASSERT_EQ(scores.cells.size(), 3u);
    EXPECT_FLOAT_EQ(*scores.cells[1], 1.33f);
    // The card adds hundredths in double precision: 0.66 + 1.33 exactly as decimals.
    EXPECT_EQ(CardScoreText(scores.card), " 1.99");
    key.standard = 7; // a standard that scores nothing leaves the cells alone
    const CardScores none = ScoreCard(key, {"1"}, 4);
    EXPECT_FALSE(none.cells[0].has_value());
    EXPECT_EQ(none.card, 0.0);
    // Whole totals print without decimals, still with the leading blank.
    EXPECT_EQ(CardScoreText(0), " 0");
    EXPECT_EQ(CardScoreText(85), " 85");
}

} // namespace
} // namespace tallyon
