/*
 * Works out each question's score rate and option shares over the counted merged rows, writes them
 * into the key's slots 3..10, and builds the grid rows that show them. AnalyseItems walks the
 * merged rows in rank order, keeps those that count as sat and compares each card's stored answer
 * with the key; SortQuestionOrder and MakeItemAnalysisRow then read those slots back to order and
 * fill the grid, so they show what the last analysis wrote.
 */
#include "grading/item_analysis.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "common/text.h"

namespace tallyon {

namespace {

// A share of the sat count as whole percent: count / sat first, then x 100,
// truncated (2 of 3 -> 66).
std::string Percent(int count, int sat)
{
    // Only called with sat above 0, since AnalyseItems checks it first.
    const double share = static_cast<double>(count) / static_cast<double>(sat);
    return FormatInteger(static_cast<long long>(std::floor(share * 100.0)));
}

} // namespace

int AnalyseItems(const MergedResults& results, const AnswerMatrix& answers, int examDigits, AnswerKey& key)
{
    // The counted rows in rank order, each with its card (0 = none).
    std::vector<int> cards;
    cards.reserve(static_cast<std::size_t>(results.rowCount()));
    for (int p = 1; p <= results.rowCount(); ++p) {
        const int r = results.rowAtRank(p);
        // A counted row whose card link is 0 still joins the sat count and is scored as a blank
        // answer.
        if (examDigits == 0 || !Trim(results.cell(r, kMergedTotal)).empty())
            cards.push_back(results.cardLink(r));
    }
    const int sat = static_cast<int>(cards.size());

    for (int q = 1; q <= key.questionCount; ++q) {
        // CanonicalOptionMask gives a negative value for key text that is not a canonical digit
        // set; such a key is never matched on the canonical path below.
        const std::string keyAnswer = Trim(key.answer(q));
        const int keyMask = CanonicalOptionMask(keyAnswer);
        int correct = 0;
        std::array<int, 7> options{};
        for (int card : cards) {
            std::uint8_t mask = 0;
            bool match = false;
            // A missing card reads as mask 0 and matches only a key whose mask is also 0.
            if (card == 0 || answers.isCanonical(card, q)) {
                // The answer is exactly the ascending digits of its mask, so it
                // equals the key text exactly when the key is that same text.
                mask = card == 0 ? 0 : answers.optionMask(card, q);
                match = keyMask >= 0 && mask == keyMask;
            } else {
                mask = answers.optionMask(card, q);
                match = EqualsIgnoreCase(Trim(answers.at(card, q)), keyAnswer);
            }
            if (match)
                ++correct;
            // Every marked option of a card counts, so with multiple marks the option percentages
            // of one question can sum above 100.
            for (int k = 0; k < 7; ++k)
                if (mask & (1u << k))
                    ++options[static_cast<std::size_t>(k)];
        }
        if (sat > 0) {
            key.setSlot(q, kScoreRateSlot, Percent(correct, sat));
            for (int k = 0; k < 7; ++k)
                key.setSlot(q, kOptionASlot + k, Percent(options[static_cast<std::size_t>(k)], sat));
        }
    }
    return sat;
}

std::vector<int> SortQuestionOrder(const AnswerKey& key, int column, bool descending)
{
    // A negative question count gives an empty order.
    std::vector<int> order(static_cast<std::size_t>(std::max<int>(key.questionCount, 0)));
    std::iota(order.begin(), order.end(), 1);
    // A column outside 0..10 leaves the order 1..Q unsorted.
    if (column < 0 || column > kOptionASlot + 6)
        return order;
    // Indexed by question number; element 0 is unused.
    std::vector<double> keys(order.size() + 1);
    for (int q : order)
        keys[static_cast<std::size_t>(q)] = column == 0 ? q : ParseNumber(key.slot(q, column));
    // The sort is stable, so questions with equal values keep ascending question order in either
    // direction.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const double ka = keys[static_cast<std::size_t>(a)], kb = keys[static_cast<std::size_t>(b)];
        return descending ? ka > kb : ka < kb;
    });
    return order;
}

ItemAnalysisRow MakeItemAnalysisRow(const AnswerKey& key, int question)
{
    ItemAnalysisRow row;
    row.question = question;
    // Letters come out in A..G order whatever the key text's order, so "31" gives "AC".
    for (int k = 1; k <= 7; ++k)
        if (key.hasOption(question, k))
            row.answerLetters += static_cast<char>('A' + k - 1);
    row.scoreValue = FormatNumber(key.scoreValue(question));
    // Copies the eight consecutive slots starting at the score rate: the rate, then options A..G.
    for (int i = 0; i < 8; ++i)
        row.percentages[static_cast<std::size_t>(i)] = key.slot(question, kScoreRateSlot + i);
    return row;
}

} // namespace tallyon
