/*
 * Tests the text helpers shared by the spreadsheet and document exports, using the basic scenario.
 * It covers the two forms of an examinee's wrong-answer list, numeric comparison of answers, band
 * labels, band counting, committing a typed band width, paper names taken from key entries, and
 * score values with their default. Each test walks a table of inputs and expected strings or
 * numbers.
 */
#include <gtest/gtest.h>

#include "report_fixtures.h"
#include "reports/report_texts.h"

namespace tallyon {
namespace {

const ReportData& Basic()
{
    // Built once and kept for the whole run, so every test sees the same basic scenario.
    static const ReportData data = test::ReportScenarios().front().data;
    return data;
}

TEST(WrongLists, BothFormsOfEachExaminee)
{
    // Alice answered everything right, Bob marked 12 for 1, 3 for 23, nothing
    // for 4 and 2 for a blank key; Chen has no card.
    struct Case { int examinee; const char* spreadsheet; const char* document; };
    const Case kCases[] = {
        {0, "", ""},
        {1, " 1A. 1B. 2C. 4B.", "1AB.2C.3.4B."},
        {2, "", "1.2.3."},
    };
    for (const Case& c : kCases) {
        const ReportExaminee& examinee = Basic().examinees[static_cast<std::size_t>(c.examinee)];
        EXPECT_EQ(SpreadsheetWrongList(Basic(), examinee), c.spreadsheet) << examinee.name;
        EXPECT_EQ(DocumentWrongList(Basic(), examinee), c.document) << examinee.name;
    }
}

TEST(WrongLists, AnswersCompareAsNumbers)
{
    struct Case { const char* answer; const char* key; bool wrong; };
    const Case kCases[] = {
        {"1", "1", false}, {"12", "12", false}, {"21", "12", true}, {"", "", false},
        {"", "3", true},   {"3", "", true},     {"03", "3", false},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(IsWrongAnswer(c.answer, c.key), c.wrong) << c.answer << " / " << c.key;
}

TEST(BandLabels, SpreadsheetAndDocumentForms)
{
    // Spreadsheet labels use "And" with spaces on both sides; document labels use "AND" with no
    // space after "<". The lower bound is band times width: 1000 × 32767 = 32767000, and the upper
    // bound adds one width, giving 32799767.
    EXPECT_EQ(SpreadsheetBandLabel(0, 10), "0 <= And < 10");
    EXPECT_EQ(SpreadsheetBandLabel(9, 10), "90 <= And < 100");
    EXPECT_EQ(DocumentBandLabel(6, 10), "60 <= AND <70");
    EXPECT_EQ(DocumentBandLabel(1000, 32767), "32767000 <= AND <32799767");
}

TEST(CountBands, FollowsTheBandRule)
{
    auto totals = [](std::vector<const char*> list) {
        std::vector<ReportExaminee> examinees;
        for (const char* total : list) {
            ReportExaminee examinee;
            examinee.total = total;
            examinees.push_back(examinee);
        }
        return examinees;
    };
    struct Case { const char* name; std::vector<const char*> totals; int width; std::vector<int> bands; };
    // A total is placed in band total/width, so 100 at width 10 makes an eleventh band. 20000 is
    // past band 1000, so it is counted in the highest band reached so far, band 3 from the 35.
    // Blank totals and negative totals count in no band, and a width of 0 works as 1, putting "2"
    // in band 2.
    const std::vector<Case> kCases = {
        {"nobody", {}, 10, {0}},
        {"blank totals are skipped", {"", "  "}, 10, {0}},
        {"100 is band 10", {"100", "5"}, 10, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"beyond band 1000 counts in the highest so far", {"35", "20000"}, 10, {0, 0, 0, 2}},
        {"a negative total counts in no band", {"-5", "3"}, 10, {1}},
        {"width below 1 counts as 1", {"2"}, 0, {0, 0, 1}},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(CountBands(totals(c.totals), c.width), c.bands) << c.name;
}

TEST(CommitBandWidth, BelowOneGivesTenElseRoundsHalfToEven)
{
    struct Case { const char* text; int width; };
    const Case kCases[] = {
        {"0", 10}, {"", 10}, {"abc", 10}, {"0.9", 10}, {"-5", 10}, {"1", 1},
        {"7.5", 8}, {"6.5", 6}, {" 20 ", 20}, {"150", 150}, {"99999", 32767},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(CommitBandWidth(c.text), c.width) << '"' << c.text << '"';
}

TEST(PaperName, TextUpToDotCho)
{
    // Only a final ".CHO" is cut off, in either case, so "a.b.CHO" keeps its inner dot. An entry
    // without the ending comes back unchanged.
    EXPECT_EQ(PaperNameOfEntry("class3.CHO"), "class3");
    EXPECT_EQ(PaperNameOfEntry("math.cho"), "math");
    EXPECT_EQ(PaperNameOfEntry("a.b.CHO"), "a.b");
    EXPECT_EQ(PaperNameOfEntry("Blank document"), "Blank document");
}

TEST(ScoreValues, DefaultWhenZeroOrBlank)
{
    const ReportData& data = Basic();
    // In the spreadsheet form a blank or "0" takes the default. The document form fills only a
    // blank and keeps "0".
    EXPECT_EQ(SpreadsheetScoreValue(data, data.questions[0]), 2); // blank
    EXPECT_EQ(SpreadsheetScoreValue(data, data.questions[1]), 3);
    EXPECT_EQ(SpreadsheetScoreValue(data, data.questions[2]), 2); // "0"
    EXPECT_EQ(DocumentScoreValue(data, data.questions[0]), "2");
    EXPECT_EQ(DocumentScoreValue(data, data.questions[2]), "0");
}

} // namespace
} // namespace tallyon
