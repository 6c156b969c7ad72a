/*
 * Tests the six-file results set: SaveResultsSet writes the merged table, the key, the answer and
 * score matrices, the grading list and the per-card doubts to the files named by ResultsSetPaths,
 * and LoadResultsSet or LoadResultsSetChecked fill a set of tables back from them. Each test
 * builds its tables with Fill, saves them into a temporary folder and loads them into a fresh
 * Tables, so anything read back can only have come from the files. The tests cover byte-identical
 * save-load-save, the exact record layout, matrix line counts, sets written in an older form,
 * refusal of damaged sets and base-name stripping.
 */
#include "grading/results_set.h"

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "support/list_text.h"

namespace tallyon {
namespace {

// Owns one of each table a results set holds. A loaded set is read into a new Tables, and its
// members are then inspected directly.
struct Tables {
    MergedResults merged;
    AnswerKey key;
    AnswerMatrix answers;
    ScoreMatrix scores;
    GradingList list;
    // Bundles the five tables with the status texts for SaveResultsSet and LoadResultsSet; loading
    // through it fills the members of this Tables, which the tests then read.
    ResultsTables refs() { return ResultsTables{merged, key, answers, scores, list, test::TestStatusTexts()}; }
};

// Order of the paths, as the other tests bear out: key (.CHO), merged table (.txt), answers
// (.DAN), scores (.FEN), grading list (.JAN) and doubts (.REV).
ResultsSetPaths PathsIn(const std::filesystem::path& dir, const std::string& base)
{
    return {dir / (base + ".CHO"), dir / (base + ".txt"), dir / (base + ".DAN"), dir / (base + ".FEN"),
            dir / (base + ".JAN"), dir / (base + ".REV")};
}

// N merged rows, G graded cards with answers and scores.
void Fill(Tables& t, int mergedRows, int cards)
{
    // Three questions at one point each; question 3 is given no answer.
    t.key.questionCount = 3;
    t.key.defaultScore = 1;
    t.key.setSlot(1, kAnswerSlot, "1");
    t.key.setSlot(2, kAnswerSlot, "24");
    for (int row = 1; row <= cards; ++row) {
        // appendRow returns the new row's index, and every later cell of this card is set through
        // it.
        const int r = t.list.appendRow("/cards/card " + std::to_string(row) + ".jpg");
        test::SetListCell(t.list, r, kStatusColumn, "Normal");
        test::SetListCell(t.list, r, kExamNumberColumn, std::to_string(1000 + row));
        // The card score keeps its leading space, and .JAN writes it back unchanged as " 1.5".
        test::SetListCell(t.list, r, kCardScoreColumn, " 1.5");
        // Only card 2 carries quotes in column 5, so escaping is exercised on one row while the
        // other rows stay empty.
        test::SetListCell(t.list, r, 5, row == 2 ? "say \"hi\"" : "");
        t.answers.set(r, 1, "1");
        // Odd rows answer "24" and even rows "31"; MatricesHoldEveryGradedCard checks the last
        // card's answer by this parity.
        t.answers.set(r, 2, row % 2 ? "24" : "31");
        // Question 500 is the last matrix field, so values here test the end of each record.
        t.answers.set(r, 500, "7");
        t.scores.set(r, 1, 1.0f);
        t.scores.set(r, 2, 0.5f);
        t.scores.set(r, 500, -0.25f);
    }
    Roster roster;
    for (int i = 1; i <= mergedRows; ++i)
        roster.appendRow(std::to_string(1000 + i), "Name " + std::to_string(i), i == 1 ? "2" : "");
    // Merged with an empty grading list, the merged rows come from the roster alone; the cards in
    // t.list are not matched into it.
    t.merged.merge(roster, GradingList(), 4, 0);
}

// The doubt of each card goes into the set's sixth file: save, load and save
// again give identical files; a set without it loads as not measured, and a
// later save without doubts drops an earlier review file.
TEST(ResultsSet, TheReviewFileRoundTrips)
{
    test::TempDir dir;
    Tables saved;
    Fill(saved, 2, 3);
    CardDoubt doubt;
    // 0.8125 is 13/16 and exact in binary, so the exact comparison after reloading is meaningful.
    doubt.quality = 0.8125;
    doubt.review = true;
    doubt.reason = DoubtReason::DoubtfulPlaces;
    doubt.examDigits = {3};
    doubt.questions = {12, 40};
    saved.list.card(1).doubt = doubt;
    CardDoubt wrong;
    wrong.review = true;
    wrong.reason = DoubtReason::WrongTemplate;
    // Quotes and non-ASCII text in the detail must both survive the review file.
    wrong.detail = "does not look like a card of template \"Quiz20\", 试卷";
    saved.list.card(3).doubt = wrong;
    ASSERT_TRUE(SaveResultsSet(PathsIn(dir.path(), "set"), saved.refs()));
    // The .REV file is written because at least one card has a doubt.
    ASSERT_TRUE(std::filesystem::exists(dir / "set.REV"));

    Tables loaded;
    LoadResultsSet(PathsIn(dir.path(), "set"), loaded.refs());
    ASSERT_TRUE(loaded.list.card(1).doubt);
    EXPECT_EQ(loaded.list.card(1).doubt->quality, 0.8125);
    EXPECT_EQ(loaded.list.card(1).doubt->examDigits, std::vector<int>{3});
    EXPECT_EQ(loaded.list.card(1).doubt->questions, (std::vector<int>{12, 40}));
    // Card 2 had no doubt and must load as an empty optional, not as a measured doubt.
    EXPECT_FALSE(loaded.list.card(2).doubt) << "not measured";
    ASSERT_TRUE(loaded.list.card(3).needsReview());
    EXPECT_EQ(loaded.list.card(3).doubt->reason, DoubtReason::WrongTemplate);
    EXPECT_EQ(loaded.list.card(3).doubt->detail, wrong.detail);
    // The reloaded tables are saved under another base name, and all six files must match byte for
    // byte.
    ASSERT_TRUE(SaveResultsSet(PathsIn(dir.path(), "again"), loaded.refs()));
    for (const char* extension : {".CHO", ".txt", ".DAN", ".FEN", ".JAN", ".REV"})
        EXPECT_EQ(test::ReadFile(dir / ("set" + std::string(extension))),
                  test::ReadFile(dir / ("again" + std::string(extension))))
            << extension;

    // Saving doubt-free tables over the same base name must remove the .REV file left by the first
    // save.
    Tables none;
    Fill(none, 2, 3);
    ASSERT_TRUE(SaveResultsSet(PathsIn(dir.path(), "set"), none.refs()));
    EXPECT_FALSE(std::filesystem::exists(dir / "set.REV"));
    Tables reloaded;
    LoadResultsSet(PathsIn(dir.path(), "set"), reloaded.refs());
    EXPECT_FALSE(reloaded.list.card(1).doubt);
}

TEST(ResultsSet, SaveLoadSaveGivesIdenticalFiles)
{
    test::TempDir dir;
    Tables saved;
    Fill(saved, 4, 3);
    ASSERT_TRUE(SaveResultsSet(PathsIn(dir.path(), "set"), saved.refs()));

    Tables loaded;
    // questionsRead is true for a key file this code wrote; compare OlderSetsRead, where it is
    // false.
    const KeyReadOutcome key = LoadResultsSet(PathsIn(dir.path(), "set"), loaded.refs());
    EXPECT_TRUE(key.questionsRead);
    EXPECT_EQ(loaded.merged.rowCount(), 4);
    EXPECT_EQ(loaded.list.rowCount(), 3);
    EXPECT_EQ(test::ListCell(loaded.list, 2, 5), "say \"hi\"");
    EXPECT_EQ(loaded.answers.at(2, 2), "31");
    EXPECT_EQ(loaded.scores.at(3, 500), -0.25f);
    EXPECT_EQ(loaded.key.answer(2), "24");

    ASSERT_TRUE(SaveResultsSet(PathsIn(dir.path(), "again"), loaded.refs()));
    // Fill sets no doubts, so only the five files without .REV are compared.
    for (const char* extension : {".CHO", ".txt", ".DAN", ".FEN", ".JAN"})
        EXPECT_EQ(test::ReadFile(dir / (std::string("again") + extension)),
                  test::ReadFile(dir / (std::string("set") + extension)))
            << extension;
}

TEST(ResultsSet, RecordFormats)
{
    test::TempDir dir;
    Tables t;
    Fill(t, 1, 1);
    ASSERT_TRUE(SaveResultsSet(PathsIn(dir.path(), "b"), t.refs()));
    const std::string dan = test::ReadFile(dir / "b.DAN");
    // Field 1 is "1" and field 2 is "24", then 497 commas leave fields 3 to 499 empty, and ",7" is
    // field 500; that makes 499 commas and 500 fields.
    EXPECT_EQ(dan, "1,24" + std::string(497, ',') + ",7\r\n");
    const std::string fen = test::ReadFile(dir / "b.FEN");
    // Scores are written without a leading zero, with a space where a minus sign would go: 1.0 as
    // " 1", 0.5 as " .5", unset questions as " 0", and -0.25 as "-.25".
    EXPECT_EQ(fen.substr(0, 12), " 1, .5, 0, 0");
    EXPECT_EQ(fen.substr(fen.size() - 7), ",-.25\r\n");
    std::string emptyItems;
    for (int i = 0; i < 15; ++i)
        emptyItems += ",\"\"";
    // Image, status, exam number and card score, followed by 15 empty quoted fields, 19 fields in
    // all; card 1's empty column 5 is among them.
    EXPECT_EQ(test::ReadFile(dir / "b.JAN"), "\"/cards/card 1.jpg\",\"Normal\",\"1001\",\" 1.5\"" + emptyItems + "\r\n");
    // Only the first 28 characters are fixed: exam number, name, the additional score "2", two
    // empty fields, and a sixth field beginning with "2".
    EXPECT_EQ(test::ReadFile(dir / "b.txt").substr(0, 28), "\"1001\",\"Name 1\",\"2\",\"\",\"\",\"2");
}

TEST(ResultsSet, MatricesHoldEveryGradedCard)
{
    struct Case { int merged; int cards; int lines; };
    // The matrices hold as many lines as the larger of the merged rows and the graded cards: 30
    // and 35 give 35, 40 and 35 give 40, and no cards at all give none.
    for (const Case c : {Case{30, 35, 35}, Case{40, 35, 40}, Case{0, 2, 2}, Case{0, 0, 0}}) {
        test::TempDir dir;
        Tables t;
        Fill(t, c.merged, c.cards);
        ASSERT_TRUE(SaveResultsSet(PathsIn(dir.path(), "s"), t.refs()));
        const std::string dan = test::ReadFile(dir / "s.DAN");
        EXPECT_EQ(static_cast<int>(std::count(dan.begin(), dan.end(), '\n')), c.lines) << c.merged << "/" << c.cards;
        Tables back;
        LoadResultsSet(PathsIn(dir.path(), "s"), back.refs());
        if (c.cards > 0) {
            EXPECT_EQ(back.answers.at(c.cards, 2), c.cards % 2 ? "24" : "31");
            EXPECT_EQ(back.scores.at(c.cards, 2), 0.5f);
        }
        // Rows past the last card read back as an empty answer and a zero score.
        if (c.merged > c.cards) {
            EXPECT_EQ(back.answers.at(c.merged, 1), "");
            EXPECT_EQ(back.scores.at(c.merged, 1), 0.0f);
        }
    }
}

// A line of 500 matrix fields: the fields of `first`, then `filler`.
std::string MatrixLine(const std::string& first, const std::string& filler)
{
    std::string line = first;
    // A line's field count is its comma count plus one, so q starts at the next field. For "1,2"
    // that is q = 3, and 498 fillers bring the line to 500 fields.
    for (auto q = std::count(first.begin(), first.end(), ',') + 2; q <= kMatrixQuestions; ++q)
        line += "," + filler;
    return line + "\r\n";
}

TEST(ResultsSet, OlderSetsRead)
{
    test::TempDir dir;
    // An older set: GB18030 text, matrices of N lines although G > N, no
    // commit record.
    test::WriteFile(dir / "old.txt", "\"1\",\"\xC0\xEE\",\"80\",\"1\",\"80\",\"\"\r\n");
    // With only PINGFENBIAOZHUN in the key file, questionsRead is false and the key keeps the
    // answer it held before loading.
    test::WriteFile(dir / "old.CHO", "[main]\r\nPINGFENBIAOZHUN= 0\r\n");
    // Each matrix has a single line although .JAN lists two cards, the older layout the test
    // comment describes.
    test::WriteFile(dir / "old.DAN", MatrixLine("1,2", ""));
    test::WriteFile(dir / "old.FEN", MatrixLine(" 2, .5", " 0"));
    test::WriteFile(dir / "old.JAN", "\"a.jpg\",\"ok\",\"1\",\" 80\"\r\n\"b.jpg\"\r\n");
    Tables t;
    t.key.questionCount = 5;
    t.key.setSlot(1, kAnswerSlot, "7");
    const auto key = LoadResultsSetChecked(PathsIn(dir.path(), "old"), t.refs());
    ASSERT_TRUE(key) << key.error().detail;
    EXPECT_FALSE(key->questionsRead);
    EXPECT_EQ(t.key.answer(1), "7");
    EXPECT_EQ(t.merged.cell(1, kMergedName), "\xE6\x9D\x8E"); // 李
    EXPECT_EQ(t.answers.at(1, 2), "2");
    EXPECT_EQ(t.scores.at(1, 2), 0.5f);
    // The second .JAN line holds only an image field, yet it still becomes a list row.
    EXPECT_EQ(t.list.rowCount(), 2);
    EXPECT_EQ(test::ListCell(t.list, 2, kImageColumn), "b.jpg");
}

// Files no version writes are refused whole: the tables keep what they held
// (damaged sets of every kind are in the integration tests).
TEST(ResultsSet, DamagedSetsChangeNoTable)
{
    test::TempDir dir;
    test::WriteFile(dir / "bad.txt", "\"1\",\"Li\"\r\n");
    test::WriteFile(dir / "bad.CHO", "[main]\r\nZONGTS= 3\r\n");
    test::WriteFile(dir / "bad.DAN", "1,2\r\n13\r\n");
    test::WriteFile(dir / "bad.FEN", " 2, .5\r\nabc,3x\r\n");
    test::WriteFile(dir / "bad.JAN", "\"a.jpg\"\r\n");
    Tables t;
    t.key.questionCount = 5;
    // Contents placed beforehand show that a refused load leaves each table as it was.
    t.answers.set(1, 3, "5");
    t.list.appendRow("kept.jpg");
    const auto loaded = LoadResultsSetChecked(PathsIn(dir.path(), "bad"), t.refs());
    ASSERT_FALSE(loaded);
    EXPECT_NE(loaded.error().detail.find("bad.DAN: line 1 holds 2 fields, not 500"), std::string::npos)
        << loaded.error().detail;
    EXPECT_EQ(t.key.questionCount, 5);
    EXPECT_EQ(t.answers.at(1, 3), "5");
    EXPECT_EQ(t.list.rowCount(), 1);
}

TEST(ResultsSet, BaseNames)
{
    // The extension is matched without regard to case, and repeated ".CHO" endings are all
    // stripped, so "a.CHO.CHO" gives "a".
    EXPECT_EQ(ResultsBaseName("class.1.CHO"), "class.1");
    EXPECT_EQ(ResultsBaseName("Math.cho"), "Math");
    EXPECT_EQ(ResultsBaseName("a.CHO.CHO"), "a");
}

} // namespace
} // namespace tallyon
