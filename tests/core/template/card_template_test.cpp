/*
 * Checks ParseCardTemplate and the two loaders on INI text. It covers the defaults of missing
 * keys, lenient number reading that rounds halves to even, direction and digit-start values,
 * additional items with their per-field slot vectors, the limits that make a whole template
 * refused with the reason and a language key, and loading by name from the datika folder. Loading
 * also covers a GB18030 file and refuses names that carry path parts.
 */
#include "template/card_template.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/files.h"
#include "support/test_support.h"

namespace tallyon {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteFile;

// The smallest grid a template may have; tests add what they need after it.
const std::string kGrid = "[MAIN]\r\nSHUIPINGDANYUANGESHU=30\r\nCHUIZHIDANYUANGESHU=40\r\n";

// A parse failure is recorded with its detail, but a default template is still returned so that
// the remaining checks of the test run and report as well.
CardTemplate Parse(const std::string& text)
{
    auto parsed = ParseCardTemplate(text, "test");
    EXPECT_TRUE(parsed) << (parsed ? "" : parsed.error().detail);
    return parsed ? *parsed : CardTemplate{};
}

TEST(CardTemplate, DefaultsOfMissingKeys)
{
    // kGrid sets only the two grid counts, so every other field shows its default here.
    const CardTemplate t = Parse(kGrid);
    EXPECT_EQ(t.name, "test");
    EXPECT_EQ(t.headerRows, 0);
    EXPECT_EQ(t.columns, 30);
    EXPECT_EQ(t.rows, 40);
    EXPECT_EQ(t.digits, 0);
    EXPECT_EQ(t.options, 0);
    EXPECT_EQ(t.questions, 0);
    // A missing direction or digit-start key keeps the text "0", and the parsed flags come out
    // false and DigitStart::Zero.
    EXPECT_EQ(t.examDirection, "0");
    EXPECT_EQ(t.answerDirection, "0");
    EXPECT_EQ(t.digitStartText, "0");
    EXPECT_FALSE(t.examVertical);
    EXPECT_FALSE(t.answersVertical);
    EXPECT_EQ(t.digitStart, DigitStart::Zero);
    EXPECT_TRUE(t.examPositions.empty());
    EXPECT_TRUE(t.answerPositions.empty());
    EXPECT_TRUE(t.items.empty());
}

TEST(CardTemplate, ReadsNumbersLenientlyAndKeysWithBlanks)
{
    const CardTemplate t = Parse(
        "[main]\r\n"
        " SHUIPINGDANYUANGESHU = 30.5 \r\n"  // halves round to even
        "chuizhidanyuangeshu=41.5cells\r\n"
        "BIAOTOUHANGSHU=\"2\"\r\n"
        "KAOHAOWEISHU=2\r\n"
        "MEITIXUANXIANGSHU=4\r\n"
        "DTK_ZONGTISHU=3\r\n"
        "[KAOHAOWEIZHI]\r\n"
        " 1X = 5\r\n1Y=-1\r\n2x=6\r\n2y=-1\r\n"
        "[DAANWEIZHI]\r\n"
        "1X=2\r\n1Y=12\r\n2X=2.6\r\n2Y=abc\r\n"); // question 3 has no keys: 0, 0
    // 30.5 rounds to even 30, 41.5 with the trailing "cells" dropped rounds to 42, and the quoted
    // "2" reads as 2.
    EXPECT_EQ(t.columns, 30);
    EXPECT_EQ(t.rows, 42);
    EXPECT_EQ(t.headerRows, 2);
    // There is one position per exam-number digit; position keys match regardless of case and
    // surrounding blanks, as " 1X " and "2x" show.
    ASSERT_EQ(t.examPositions.size(), 2u);
    EXPECT_EQ(t.examPositions[0], (GridPos{5, -1}));
    EXPECT_EQ(t.examPositions[1], (GridPos{6, -1}));
    ASSERT_EQ(t.answerPositions.size(), 3u);
    EXPECT_EQ(t.answerPositions[0], (GridPos{2, 12}));
    // 2.6 rounds to 3 and "abc" reads as 0.
    EXPECT_EQ(t.answerPositions[1], (GridPos{3, 0}));
    // The list has one entry per question even when a question has no keys; such a question sits
    // at 0, 0.
    EXPECT_EQ(t.answerPositions[2], (GridPos{0, 0}));
}

TEST(CardTemplate, DirectionsAndDigitStart)
{
    struct Case {
        const char* line; // appended to [MAIN]; "" leaves the keys out
        bool examVertical;
        bool answersVertical;
        DigitStart start;
    };
    // CHUIZHI and FANGXIANG_CHUIZHI_1 count as vertical, while lower-case chuizhi, 0 and SHUIPING
    // do not; the digit start drops quotes and the blanks inside or outside them, maps 1 and 9 to
    // One and Nine, and gives Other for any other value, including an empty one.
    const Case kCases[] = {
        {"", false, false, DigitStart::Zero},
        {"KAOHAOFANGXIANG=0\r\nDAANFANGXIANG=SHUIPING\r\n", false, false, DigitStart::Zero},
        {"KAOHAOFANGXIANG=CHUIZHI\r\nDAANFANGXIANG=SHUIPING\r\n", true, false, DigitStart::Zero},
        {"KAOHAOFANGXIANG=FANGXIANG_CHUIZHI_1\r\nDAANFANGXIANG=CHUIZHI\r\n", true, true, DigitStart::Zero},
        {"KAOHAOFANGXIANG=chuizhi\r\n", false, false, DigitStart::Zero},
        {"DAANCHUSHIZHI=1\r\n", false, false, DigitStart::One},
        {"DAANCHUSHIZHI= \"9\" \r\n", false, false, DigitStart::Nine},
        {"DAANCHUSHIZHI=\" 1 \"\r\n", false, false, DigitStart::One},
        {"DAANCHUSHIZHI=2\r\n", false, false, DigitStart::Other},
        {"DAANCHUSHIZHI=\r\n", false, false, DigitStart::Other}, // present but empty: no default
    };
    for (const Case& c : kCases) {
        const CardTemplate t = Parse(kGrid + c.line);
        EXPECT_EQ(t.examVertical, c.examVertical) << c.line;
        EXPECT_EQ(t.answersVertical, c.answersVertical) << c.line;
        EXPECT_EQ(t.digitStart, c.start) << c.line;
    }
}

TEST(CardTemplate, AdditionalItemsWithAllSlots)
{
    // ADD_IN=2 limits the items to two, so [ADD_IN_3] is never read.
    const CardTemplate t = Parse(kGrid +
                                 "ADD_IN=2\r\n"
                                 "[ADD_IN_1]\r\n"
                                 "NAME=Class\r\nFIELDS=2\r\nSINGLE=1\r\nTYPE2=N\r\nEVALUATION2=1\r\n"
                                 "option=3\r\naspect=1\r\n"
                                 "1X=4\r\n1Y=3\r\n2X=5\r\n2Y=3\r\n"
                                 "1=A\r\n2= B \r\n3=10\r\n"
                                 "[ADD_IN_2]\r\n"
                                 "NAME=Subject\r\nFIELDS=1\r\noption=2\r\naspect=0\r\nEVALUATION2=2.5\r\n"
                                 "1X=10\r\n1Y=1\r\n1=5\r\n2=7\r\n"
                                 "[ADD_IN_3]\r\nNAME=not counted\r\nFIELDS=1\r\n");
    ASSERT_EQ(t.items.size(), 2u);
    const AdditionalItem& first = t.items[0];
    EXPECT_EQ(first.name, "Class");
    EXPECT_EQ(first.fieldCount, 2);
    EXPECT_EQ(first.single, "1");
    EXPECT_EQ(first.type2, "N");
    // EVALUATION2 becomes combineRule, aspect=1 makes the options run down, and the labels follow
    // the keys 1, 2, 3 in order with " B " trimmed.
    EXPECT_EQ(first.combineRule, 1);
    EXPECT_EQ(first.optionCount, 3);
    EXPECT_TRUE(first.runsDown);
    EXPECT_EQ(first.labels, (std::vector<std::string>{"A", "B", "10"}));
    ASSERT_EQ(first.fields.size(), 2u);
    // fields[1].first is the position given by the keys 2X and 2Y.
    EXPECT_EQ(first.fields[1].first, (GridPos{5, 3}));
    const std::vector<std::string>& slots = first.fields[1].attributes;
    ASSERT_EQ(slots.size(), static_cast<std::size_t>(kItemSlotCount));
    // Each field carries kItemSlotCount texts: the item's settings in a fixed order, then this
    // field's own X and Y (5 and 3) in slots 7 and 8, then the labels from slot 10 on; slots 9 and
    // 13 stay empty here.
    const std::pair<int, const char*> kSlots[] = {{0, "Class"}, {1, "2"}, {2, "1"}, {3, "N"}, {4, "1"}, {5, "3"},
                                                  {6, "1"},     {7, "5"}, {8, "3"}, {9, ""},  {10, "A"}, {11, "B"},
                                                  {12, "10"},   {13, ""}};
    for (const auto& [slot, text] : kSlots)
        EXPECT_EQ(slots[static_cast<std::size_t>(slot)], text) << "slot " << slot;

    const AdditionalItem& second = t.items[1];
    EXPECT_EQ(second.combineRule, 2); // 2.5 rounds to even
    EXPECT_FALSE(second.runsDown);
    EXPECT_EQ(second.labels, (std::vector<std::string>{"5", "7"}));
}

// Templates beyond the model's limits are refused whole, with the reason.
TEST(CardTemplate, RefusesTemplatesBeyondLimits)
{
    const std::string grid = "[MAIN]\r\nSHUIPINGDANYUANGESHU=30\r\nCHUIZHIDANYUANGESHU=40\r\n";
    struct Case {
        const char* name;
        // A whole template text; most cases add keys to the valid grid above.
        std::string text;
        // A part of the message that the failure's detail must contain.
        const char* reason;
    };
    // The bounds at work: 2..100 columns, 0..20 header rows with rows plus header rows at most
    // 100, at most 50 items and 50 fields, 1..41 options per item, and every cell within -20..100
    // with its label cell counted. For example, a horizontal digit at 1X=92 needs columns 92..101,
    // and a question at 2X=-20 with four options has its label at -21.
    const Case kCases[] = {
        {"empty file", "", "horizontal cell count is 0"},
        {"one column", "[MAIN]\r\nSHUIPINGDANYUANGESHU=1\r\nCHUIZHIDANYUANGESHU=40\r\n", "horizontal cell count is 1"},
        {"one row", "[MAIN]\r\nSHUIPINGDANYUANGESHU=30\r\nCHUIZHIDANYUANGESHU=1\r\n", "vertical cell count is 1"},
        {"101 columns", "[MAIN]\r\nSHUIPINGDANYUANGESHU=101\r\nCHUIZHIDANYUANGESHU=40\r\n", "horizontal cell count is 101"},
        {"21 header rows", grid + "BIAOTOUHANGSHU=21\r\n", "header row count is 21"},
        {"negative header rows", grid + "BIAOTOUHANGSHU=-1\r\n", "header row count is -1"},
        {"rows and header past 100", "[MAIN]\r\nSHUIPINGDANYUANGESHU=30\r\nCHUIZHIDANYUANGESHU=90\r\nBIAOTOUHANGSHU=11\r\n",
         "plus 11 header rows"},
        {"51 items", grid + "ADD_IN=51\r\n", "additional item count is 51"},
        {"negative items", grid + "ADD_IN=-1\r\n", "additional item count is -1"},
        {"51 fields", grid + "ADD_IN=1\r\n[ADD_IN_1]\r\nFIELDS=51\r\noption=2\r\n", "item 1 field count is 51"},
        {"42 labels", grid + "ADD_IN=1\r\n[ADD_IN_1]\r\nFIELDS=1\r\noption=42\r\n1X=1\r\n1Y=1\r\n",
         "item 1 option count is 42"},
        {"field without options", grid + "ADD_IN=1\r\n[ADD_IN_1]\r\nFIELDS=1\r\n1X=1\r\n1Y=1\r\n",
         "item 1 option count is 0"},
        {"negative digits", grid + "KAOHAOWEISHU=-1\r\n", "exam-number digit count is -1"},
        {"negative questions", grid + "DTK_ZONGTISHU=-3\r\n", "question count is -3"},
        {"negative options", grid + "MEITIXUANXIANGSHU=-2\r\n", "options per question is -2"},
        {"digit cells past 100", grid + "KAOHAOWEISHU=1\r\n[KAOHAOWEIZHI]\r\n1X=92\r\n1Y=1\r\n",
         "exam-number digit 1: cells at row 1, columns 92..101"},
        {"vertical digit above -20", grid + "KAOHAOWEISHU=1\r\nKAOHAOFANGXIANG=CHUIZHI\r\n[KAOHAOWEIZHI]\r\n1X=3\r\n1Y=-21\r\n",
         "exam-number digit 1: cells at column 3, rows -21..-12"},
        {"question label cell at -21",
         grid + "DTK_ZONGTISHU=2\r\nMEITIXUANXIANGSHU=4\r\n[DAANWEIZHI]\r\n1X=1\r\n1Y=1\r\n2X=-20\r\n2Y=1\r\n",
         "question 2: cells at row 1, columns -21..-17"},
        {"question options past 100",
         grid + "DTK_ZONGTISHU=1\r\nMEITIXUANXIANGSHU=5\r\nDAANFANGXIANG=CHUIZHI\r\n[DAANWEIZHI]\r\n1X=2\r\n1Y=97\r\n",
         "question 1: cells at column 2, rows 96..101"},
        {"question row out of range", grid + "DTK_ZONGTISHU=1\r\nMEITIXUANXIANGSHU=2\r\n[DAANWEIZHI]\r\n1X=2\r\n1Y=300\r\n",
         "question 1: cells at row 300"},
        {"item label cell",
         grid + "ADD_IN=1\r\n[ADD_IN_1]\r\nFIELDS=2\r\noption=3\r\naspect=1\r\n1X=1\r\n1Y=1\r\n2X=1\r\n2Y=-20\r\n",
         "item 1 field 2: cells at column 1, rows -21..-18"},
        {"item options across", grid + "ADD_IN=1\r\n[ADD_IN_1]\r\nFIELDS=1\r\noption=10\r\n1X=95\r\n1Y=1\r\n",
         "item 1 field 1: cells at row 1, columns 94..104"},
        {"NaN position", grid + "KAOHAOWEISHU=1\r\n[KAOHAOWEIZHI]\r\n1X=3\r\n1Y=NaN\r\n",
         "[KAOHAOWEIZHI] 1Y 'NaN' is not a number"},
        {"10^12 questions", grid + "DTK_ZONGTISHU=1e12\r\n", "[MAIN] DTK_ZONGTISHU '1e12' is out of range"},
        {"questions without positions", grid + "DTK_ZONGTISHU=2\r\n",
         "no positions of its 2 questions (section [DAANWEIZHI] is missing)"},
        {"digits without positions", grid + "KAOHAOWEISHU=4\r\n",
         "no positions of its 4 exam-number digits (section [KAOHAOWEIZHI] is missing)"},
        {"16-bit overflow", grid + "DTK_ZONGTISHU=1\r\nMEITIXUANXIANGSHU=2\r\n[DAANWEIZHI]\r\n1X=70000\r\n1Y=1\r\n",
         "columns 32766..32768"},
    };
    // Each case is parsed on its own, so one refusal cannot hide another.
    for (const Case& c : kCases) {
        const auto parsed = ParseCardTemplate(c.text, "bad");
        ASSERT_FALSE(parsed) << c.name;
        // Every refusal here carries LimitExceeded, including NaN, a value of 10^12 and a count
        // without its positions section.
        EXPECT_EQ(parsed.error().code, FailureCode::LimitExceeded) << c.name;
        EXPECT_NE(parsed.error().detail.find(c.reason), std::string::npos) << c.name << ": " << parsed.error().detail;
        // Each refusal also names a language key, so the message can be shown in the user's
        // language.
        EXPECT_FALSE(parsed.error().languageKey.empty()) << c.name;
    }
}

TEST(CardTemplate, AcceptsTheLimitsThemselves)
{
    // Each value sits exactly at its limit: 100 columns, 80 rows plus 20 header rows, and digit 1
    // at 91 filling columns 91..100. Digit 2 runs from column -20 in row 100, and the question at
    // -19 puts its label cell at -20.
    std::string text = "[MAIN]\r\nSHUIPINGDANYUANGESHU=100\r\nCHUIZHIDANYUANGESHU=80\r\nBIAOTOUHANGSHU=20\r\n"
                       "KAOHAOWEISHU=2\r\nDTK_ZONGTISHU=1\r\nMEITIXUANXIANGSHU=7\r\nADD_IN=50\r\n"
                       "[KAOHAOWEIZHI]\r\n1X=91\r\n1Y=-19\r\n2X=-20\r\n2Y=100\r\n"
                       "[DAANWEIZHI]\r\n1X=-19\r\n1Y=100\r\n";
    // These fields have no position keys, so each reads 0, 0, well inside the allowed range.
    for (int i = 1; i <= 50; ++i)
        text += "[ADD_IN_" + std::to_string(i) + "]\r\nFIELDS=50\r\noption=41\r\n";
    text += "[ADD_IN_50]\r\n"; // a duplicate section is invisible
    const CardTemplate t = Parse(text);
    EXPECT_EQ(t.items.size(), 50u);
    EXPECT_EQ(t.items[49].fields.size(), 50u);
    EXPECT_EQ(t.items[49].labels.size(), 41u);
}

TEST(CardTemplate, LoadsByNameFromTheDataFolder)
{
    TempDir dir;
    fs::create_directories(dir / "datika");
    // The template is named Demo but is asked for below as "  Demo "; the other file is named
    // old.DTK but is asked for as "OLD". Both load, so the name is trimmed and matched regardless
    // of case, even on a case-sensitive file system.
    WriteFile(dir / "datika" / "Demo.dtk", kGrid + "DTK_ZONGTISHU=1\r\n[DAANWEIZHI]\r\n1X=2\r\n1Y=1\r\n");
    // A template from an older Chinese installation is GB18030.
    WriteFile(dir / "datika" / "old.DTK",
              Utf8ToGb18030(kGrid + "ADD_IN=1\r\n[ADD_IN_1]\r\nNAME=班级代码\r\nFIELDS=0\r\n"));

    auto demo = LoadCardTemplate(dir.path(), "  Demo ");
    ASSERT_TRUE(demo) << demo.error().detail;
    EXPECT_EQ(demo->name, "Demo");
    EXPECT_EQ(demo->questions, 1);

    auto old = LoadCardTemplate(dir.path(), "OLD");
    ASSERT_TRUE(old) << old.error().detail;
    ASSERT_EQ(old->items.size(), 1u);
    EXPECT_EQ(old->items[0].name, "班级代码");

    struct Case {
        const char* name;
        FailureCode code;
    };
    // Names with "..", a forward or back slash, or only blanks are refused as InvalidName; a clean
    // name with no file behind it is FileNotFound.
    const Case kCases[] = {
        {"missing", FailureCode::FileNotFound},  {"../datika/Demo", FailureCode::InvalidName},
        {"sub/Demo", FailureCode::InvalidName},  {"sub\\Demo", FailureCode::InvalidName},
        {"  ", FailureCode::InvalidName},
    };
    for (const Case& c : kCases) {
        const auto loaded = LoadCardTemplate(dir.path(), c.name);
        ASSERT_FALSE(loaded) << c.name;
        EXPECT_EQ(loaded.error().code, c.code) << c.name;
    }

    // 500 columns is past the limit of 100, so parsing this file must fail.
    WriteFile(dir / "datika" / "big.DTK", "[MAIN]\r\nSHUIPINGDANYUANGESHU=500\r\nCHUIZHIDANYUANGESHU=40\r\n");
    const auto big = LoadCardTemplateFile(dir / "datika" / "big.DTK");
    ASSERT_FALSE(big);
    // The file loader puts the file name and ": " before the parser's detail, so the message says
    // which file was refused.
    EXPECT_EQ(big.error().detail.rfind("big.DTK: ", 0), 0u) << big.error().detail;
}

} // namespace
} // namespace tallyon
