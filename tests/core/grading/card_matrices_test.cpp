/*
 * Exercises the answer and score matrices kept per list row and question: AnswerMatrix returns any
 * stored text exactly and recognises canonical option texts as bit masks, and both matrices remove
 * rows by moving later rows up.
 */
#include "grading/card_matrices.h"

#include <gtest/gtest.h>

namespace tallyon {
namespace {

TEST(AnswerMatrix, KeepsEveryTextExactly)
{
    AnswerMatrix answers;
    // Non-canonical texts, such as descending, repeated, out-of-range or letter texts and one with
    // a trailing blank, must come back unchanged.
    const char* kTexts[] = {"", "1", "13", "1234567", "31", "11", "8", "A", "12 ", "0"};
    int q = 1;
    for (const char* text : kTexts)
        answers.set(3, q++, text);
    q = 1;
    for (const char* text : kTexts)
        EXPECT_EQ(answers.at(3, q++), text);
    EXPECT_TRUE(answers.isCanonical(3, 3));
    EXPECT_FALSE(answers.isCanonical(3, 5));
    EXPECT_EQ(answers.optionMask(3, 5), 0b101); // "31" holds options 1 and 3
    EXPECT_EQ(answers.at(1, 1), "");
    // Cells in unset rows read as "".
    EXPECT_EQ(answers.at(99, 1), "");
    answers.set(3, 5, "2"); // a text replaced by a mask leaves nothing behind
    EXPECT_EQ(answers.at(3, 5), "2");
    EXPECT_TRUE(answers.isCanonical(3, 5));
}

TEST(CardMatrices, RemovingARowMovesTheRowsBelowUp)
{
    AnswerMatrix answers;
    ScoreMatrix scores;
    for (int row = 1; row <= 3; ++row) {
        answers.set(row, 1, std::to_string(row));
        answers.set(row, 500, row == 3 ? "x3" : "7");
        scores.set(row, 2, static_cast<float>(row) / 2);
    }
    answers.set(4, 1, "6"); // beyond the list: stays
    // Removing row 2 of a three-row list moves row 3 up into it and clears row 3; row 4 lies past
    // the list and is left alone.
    answers.removeRow(2, 3);
    scores.removeRow(2, 3);
    EXPECT_EQ(answers.at(1, 1), "1");
    EXPECT_EQ(answers.at(2, 1), "3");
    EXPECT_EQ(answers.at(2, 500), "x3");
    EXPECT_EQ(answers.at(3, 1), "");
    EXPECT_EQ(answers.at(3, 500), "");
    EXPECT_EQ(answers.at(4, 1), "6");
    EXPECT_EQ(scores.at(2, 2), 1.5f);
    EXPECT_EQ(scores.at(3, 2), 0.0f);
}

TEST(CardMatrices, MasksAndDigits)
{
    // Any text not in canonical form gives -1 and empty text gives 0; OptionDigits turns a mask
    // back into digits, bits 0 and 6 giving "17".
    EXPECT_EQ(CanonicalOptionMask(""), 0);
    EXPECT_EQ(CanonicalOptionMask("13"), 0b101);
    EXPECT_EQ(CanonicalOptionMask("31"), -1);
    EXPECT_EQ(CanonicalOptionMask("8"), -1);
    EXPECT_EQ(OptionDigits(0b1000001), "17");
}

} // namespace
} // namespace tallyon
