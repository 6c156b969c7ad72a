/*
 * Exercises reading, writing and editing an answer key kept as an IniDocument, with settings under
 * [main] and per-question entries under [DATA]. Read parses text into a fresh key, and SampleKey
 * builds a fixed key for the writer and file tests. The file tests save, load and save again to
 * check the bytes stay identical. The editing tests follow answers through inserts, deletes, moves
 * and option toggles.
 */
#include "grading/answer_key.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tallyon {
namespace {

// The KeyReadOutcome is dropped; only the filled key is returned.
AnswerKey Read(const std::string& text)
{
    AnswerKey key;
    ReadAnswerKey(IniDocument(text), key);
    return key;
}

TEST(AnswerKeyFile, BandWidthReading)
{
    struct Case { const char* entry; int bandWidth; };
    // The width is rounded half to even, and a missing value or a rounded result of 0 or less
    // falls back to 10: 0.4 rounds to 0 and gives 10, 2.5 gives 2, 3.5 gives 4.
    const Case kCases[] = {
        {"FENSHUDUANJIANGE= 5\r\n", 5},   {"FENSHUDUANJIANGE=0\r\n", 10},
        {"FENSHUDUANJIANGE=-5\r\n", 10},  {"", 10},
        {"FENSHUDUANJIANGE=0.4\r\n", 10}, {"FENSHUDUANJIANGE=2.5\r\n", 2},
        {"FENSHUDUANJIANGE=3.5\r\n", 4},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(Read(std::string("[main]\r\n") + c.entry).bandWidth, c.bandWidth) << c.entry;
}

TEST(AnswerKeyFile, ScoreValueRule)
{
    struct Case { const char* typed; double expected; };
    // Empty text and "abc" fall back to defaultScore 2, yet "x0" and "0.0" give 0, a leading blank
    // is skipped and "-1" stays negative.
    const Case kCases[] = {
        {"", 2}, {"0", 0}, {"abc", 2}, {"3.5", 3.5}, {"0.0", 0}, {"x0", 0}, {" 4", 4}, {"-1", -1},
    };
    AnswerKey key;
    key.defaultScore = 2;
    key.questionCount = 7;
    for (const Case& c : kCases) {
        key.setSlot(7, kScoreTextSlot, c.typed);
        EXPECT_EQ(key.scoreValue(7), c.expected) << "'" << c.typed << "'";
    }
}

TEST(AnswerKeyFile, ReadsFieldsAndQuestions)
{
    // Keys match without regard to case ("2da"), values are trimmed ("1Z= 4 " reads as "4"), and
    // the letters A to G follow kOptionASlot in order, so 2G lands in kOptionASlot + 6.
    const AnswerKey key = Read(
        "[main]\r\nDATIKALEIXINGXUHAO=3\r\nDATIKALEIXING=\r\nPINGFENBIAOZHUN= 1\r\nZONGTS= 2\r\nMARK= 2.5\r\n"
        "GRADE_A= 90\r\nGRADE_B= 80\r\nGRADE_C= 70\r\nGRADE_D= 60\r\nFENSHUDUANJIANGE= 10\r\n"
        "[DATA]\r\n1DA=13\r\n1Z= 4 \r\n1DFL=66\r\n1A=100\r\n2da=2\r\n2G=5\r\n");
    EXPECT_EQ(key.templatePosition, 3);
    EXPECT_EQ(key.standard, 1);
    EXPECT_EQ(key.questionCount, 2);
    EXPECT_EQ(key.defaultScore, 2.5);
    EXPECT_EQ(key.thresholds, (std::array<double, 4>{90, 80, 70, 60}));
    EXPECT_EQ(key.answer(1), "13");
    EXPECT_EQ(key.slot(1, kScoreTextSlot), "4");
    EXPECT_EQ(key.slot(1, kScoreRateSlot), "66");
    EXPECT_EQ(key.slot(1, kOptionASlot), "100");
    EXPECT_EQ(key.answer(2), "2");
    EXPECT_EQ(key.slot(2, kOptionASlot + 6), "5");
}

TEST(AnswerKeyFile, WithoutQuestionsTheRecordsStay)
{
    AnswerKey key;
    key.questionCount = 3;
    key.setSlot(2, kAnswerSlot, "24");
    key.templatePosition = 4;
    // The three texts are a count of 0, no count, and an empty document; each must drop
    // questionCount to 0 while the stored answers stay.
    for (const char* text : {"[main]\r\nZONGTS= 0\r\nMARK= 1\r\n", "[main]\r\nMARK= 1\r\n", ""}) {
        const KeyReadOutcome outcome = ReadAnswerKey(IniDocument(text), key);
        EXPECT_FALSE(outcome.questionsRead);
        EXPECT_EQ(key.questionCount, 0);
        EXPECT_EQ(key.answer(2), "24");
        EXPECT_EQ(key.templatePosition, 4) << "a position of 0 or none keeps the previous one";
    }
}

TEST(AnswerKeyFile, DamagedCountsStayWithinTheRecords)
{
    // A negative count becomes 0 and a count above kMaxQuestions becomes kMaxQuestions.
    EXPECT_EQ(Read("[main]\r\nZONGTS=-3\r\n").questionCount, 0);
    EXPECT_EQ(Read("[main]\r\nZONGTS=900\r\n").questionCount, kMaxQuestions);
}

TEST(AnswerKeyFile, TemplateNameIsTakenOnlyWithAPositiveNumber)
{
    AnswerKey key;
    // A value starting with a positive number is kept whole and trimmed ("12A"); "Card" and an
    // empty value give no name.
    EXPECT_EQ(ReadAnswerKey(IniDocument("[main]\r\nDATIKALEIXING= 12A \r\n"), key).templateName, "12A");
    EXPECT_EQ(ReadAnswerKey(IniDocument("[main]\r\nDATIKALEIXING=Card\r\n"), key).templateName, "");
    EXPECT_EQ(ReadAnswerKey(IniDocument("[main]\r\nDATIKALEIXING=\r\n"), key).templateName, "");
}

TEST(AnswerKeyFile, LongValueIsCut)
{
    // A 300-character value is cut to its first 255 characters.
    const AnswerKey key = Read("[main]\r\nZONGTS=1\r\n[DATA]\r\n1DFL=" + std::string(300, '7') + "\r\n");
    EXPECT_EQ(key.slot(1, kScoreRateSlot), std::string(255, '7'));
}

AnswerKey SampleKey()
{
    AnswerKey key;
    key.templatePosition = 2;
    key.standard = 2;
    key.questionCount = 2;
    key.defaultScore = 0.5;
    key.thresholds = {85, 75, 65, 60};
    key.bandWidth = 10;
    key.setSlot(1, kAnswerSlot, "13");
    key.setSlot(1, kScoreTextSlot, "3");
    key.setSlot(2, kAnswerSlot, "2");
    key.setSlot(2, kScoreRateSlot, "50");
    // The spare slot is filled to show the writer leaves it out of the file.
    key.setSlot(2, kSpareSlot, "never stored");
    return key;
}

TEST(AnswerKeyFile, WritesInOrderAndFormat)
{
    IniDocument file;
    WriteAnswerKey(SampleKey(), file);
    // Settings come in a fixed order with numbers in FormatGeneral form (" 2", " .5"), while
    // DATIKALEIXINGXUHAO has no leading space; every question writes DA, Z, DFL and A to G, empty
    // ones included.
    EXPECT_EQ(file.bytes(),
              "[main]\r\nDATIKALEIXINGXUHAO=2\r\nDATIKALEIXING=\r\nPINGFENBIAOZHUN= 2\r\nZONGTS= 2\r\n"
              "MARK= .5\r\nGRADE_A= 85\r\nGRADE_B= 75\r\nGRADE_C= 65\r\nGRADE_D= 60\r\nFENSHUDUANJIANGE= 10\r\n"
              "[DATA]\r\n1DA=13\r\n1Z=3\r\n1DFL=\r\n1A=\r\n1B=\r\n1C=\r\n1D=\r\n1E=\r\n1F=\r\n1G=\r\n"
              "2DA=2\r\n2Z=\r\n2DFL=50\r\n2A=\r\n2B=\r\n2C=\r\n2D=\r\n2E=\r\n2F=\r\n2G=\r\n");
}

TEST(AnswerKeyFile, SaveLoadSaveIsIdenticalAndLeavesLongerEntries)
{
    test::TempDir dir;
    const auto file = dir / "exam.CHO";
    AnswerKey key = SampleKey();
    key.questionCount = 10;
    for (int q = 1; q <= 10; ++q)
        key.setSlot(q, kAnswerSlot, std::to_string(q % 7 + 1));
    ASSERT_TRUE(SaveAnswerKey(key, file));

    // Delete questions 3..5: the file keeps entries 8DA..10G, the reader ignores them.
    key.deleteQuestions(3, 3);
    ASSERT_EQ(key.questionCount, 7);
    EXPECT_EQ(key.answer(3), "7"); // old question 6
    ASSERT_TRUE(SaveAnswerKey(key, file));
    const std::string once = test::ReadFile(file);
    EXPECT_NE(once.find("10G="), std::string::npos);

    AnswerKey back;
    // Loading stops at the count of 7, and saving the loaded key must reproduce the file byte for
    // byte, leftover entries included.
    LoadAnswerKey(file, back);
    EXPECT_EQ(back.questionCount, 7);
    EXPECT_EQ(back.answer(3), "7");
    EXPECT_EQ(back.defaultScore, 0.5);
    ASSERT_TRUE(SaveAnswerKey(back, file));
    EXPECT_EQ(test::ReadFile(file), once);
}

TEST(AnswerKeyEditing, InsertDeleteMoveToggle)
{
    AnswerKey key;
    key.questionCount = 3;
    for (int q = 1; q <= 3; ++q)
        key.setSlot(q, kAnswerSlot, std::to_string(q));
    key.setSlot(2, kSpareSlot, "moves");

    // insertQuestion(n) adds an empty question after question n and moves every later question
    // down one with all its slots, the spare one too.
    ASSERT_TRUE(key.insertQuestion(1)); // new question 2
    EXPECT_EQ(key.questionCount, 4);
    EXPECT_EQ(key.answer(2), "");
    EXPECT_EQ(key.answer(3), "2");
    EXPECT_EQ(key.slot(3, kSpareSlot), "moves");
    ASSERT_TRUE(key.insertQuestion(0)); // new question 1
    EXPECT_EQ(key.answer(2), "1");

    // Traced: after both inserts the answers are "", "1", "", "2", "3"; moving question 2 down
    // puts "1" at 3, while the first question cannot move up and the last cannot move down.
    EXPECT_TRUE(key.moveDown(2));
    EXPECT_EQ(key.answer(3), "1");
    EXPECT_FALSE(key.moveUp(1));
    EXPECT_FALSE(key.moveDown(5));

    // toggleOption adds or removes one digit and keeps the digits ascending: "3" with 1 and 4
    // toggled on gives "134", then toggling 3 gives "14".
    key.toggleOption(5, 1);
    key.toggleOption(5, 4);
    EXPECT_EQ(key.answer(5), "134");
    key.toggleOption(5, 3);
    EXPECT_EQ(key.answer(5), "14");
}

TEST(AnswerKeyEditing, NoMoreThan500Questions)
{
    AnswerKey key;
    key.questionCount = kMaxQuestions;
    // At kMaxQuestions an insert fails and the count stays.
    EXPECT_FALSE(key.insertQuestion(3));
    EXPECT_EQ(key.questionCount, kMaxQuestions);
}

} // namespace
} // namespace tallyon
