#pragma once
// Scoring: turns the answer read for each question into its score under the
// key's grading standard, and sums the card score. It is a pure function of the
// key, the answers read and the template's option count, applied after reading
// (and again whenever the key changes).
//
// Score value v: the key's score value of the question (AnswerKey::scoreValue),
// in single precision; all three standards use this float.
//  - all or nothing: the numeric values of the answer and of the key answer are
//    equal (blank = 0) -> v, else 0;
//  - proportional credit: K = the key answer as the decimal text of its numeric
//    value ("" -> "0"), n = length of K, k = length of the answer; when
//    1 <= k <= n and every character of the answer occurs in K, credit =
//    floor(k * v / n * 100) hundredths (float arithmetic), else 0;
//  - per-option credit: c = v / N (N = options per question of the template);
//    for each option s = 1..N, c is earned when the text of s occurs in both K
//    and the answer or in neither;
//  - any other standard scores nothing and leaves the cell as it was.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "grading/answer_key.h"
#include "recognition/card_reading.h"

namespace tallyon {

// The score of one question: the score-matrix cell and what the card score
// gains (the same value, except that proportional credit adds its hundredths in
// double precision while the cell holds them in single).
struct QuestionScore {
    float cell = 0.0f;
    double card = 0.0;
};

// The score of one question. `optionsPerQuestion` is N of the card template.
// Empty for a standard other than 0, 1, 2 (the cell keeps its value).
std::optional<QuestionScore> ScoreQuestion(const AnswerKey& key, int question, std::string_view answer,
                                   int optionsPerQuestion);

// The card score as the grading list shows it: general number format with a
// leading blank for values that are not negative (85 -> " 85", 0 -> " 0").
std::string CardScoreText(double cardScore);

// The scores of one card: question q at index q-1. A question whose standard
// scores nothing (a standard other than 0, 1, 2) has no cell score: its score
// cell keeps what it held.
struct CardScores {
    std::vector<std::optional<float>> cells;
    double card = 0.0; // the card score: the sum of what each question gains
};

// Scores answers 1..answers.size() (each trimmed before it is scored).
CardScores ScoreCard(const AnswerKey& key, const std::vector<std::string>& answers, int optionsPerQuestion);

} // namespace tallyon
