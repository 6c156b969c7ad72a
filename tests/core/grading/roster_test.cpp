/*
 * Tests the roster: ParseRoster, FormatRoster, LoadRoster and SaveRoster read and write rows of
 * quoted, comma-separated fields, and the editing calls insert rows with automatic exam numbers,
 * delete, move and paste tab-separated clipboard text. Header detection, duplicate exam numbers
 * and the tolerant ParseRecords reader are tested on their own. Rows and columns are 1-based
 * throughout, and a missing field reads as an empty string.
 */
#include "grading/roster.h"

#include <gtest/gtest.h>

#include "grading/quoted_fields.h"
#include "support/test_support.h"

namespace tallyon {
namespace {

// Columns 1 to 4 of 1-based row r.
std::vector<std::string> Row(const Roster& roster, int r)
{
    return {roster.cell(r, 1), roster.cell(r, 2), roster.cell(r, 3), roster.cell(r, 4)};
}

TEST(RosterFile, ReadsQuotedFields)
{
    // The third line has a single field; its missing fields read as empty strings.
    const Roster roster = ParseRoster("\"0001\",\"Li\",\"5\",\"\"\r\n\"0002\",\"Wang, Jr\",\"\",\"x\"\r\n\"0003\"\r\n");
    ASSERT_EQ(roster.rowCount(), 3);
    EXPECT_EQ(Row(roster, 1), (std::vector<std::string>{"0001", "Li", "5", ""}));
    EXPECT_EQ(Row(roster, 2), (std::vector<std::string>{"0002", "Wang, Jr", "", "x"}));
    EXPECT_EQ(Row(roster, 3), (std::vector<std::string>{"0003", "", "", ""}));
}

TEST(RosterFile, QuotesInsideFieldsRoundTrip)
{
    Roster roster;
    // The padded exam number is written trimmed, and the quotes inside the name are doubled in the
    // text.
    roster.appendRow(" 0001 ", "Li \"Xiao\" Ming", "2.5", "kept");
    roster.appendRow("0002", "Zhao", "", "");
    const std::string text = FormatRoster(roster);
    EXPECT_EQ(text, "\"0001\",\"Li \"\"Xiao\"\" Ming\",\"2.5\",\"kept\"\r\n\"0002\",\"Zhao\",\"\",\"\"\r\n");
    const Roster back = ParseRoster(text);
    ASSERT_EQ(back.rowCount(), 2);
    EXPECT_EQ(Row(back, 1), (std::vector<std::string>{"0001", "Li \"Xiao\" Ming", "2.5", "kept"}));
    EXPECT_EQ(Row(back, 2), (std::vector<std::string>{"0002", "Zhao", "", ""}));
}

TEST(RosterFile, FilesWithoutQuotesInsideStayByteIdentical)
{
    test::TempDir dir;
    const std::string text = "\"0001\",\"李明\",\"5\",\"\"\r\n\"0002\",\"Wang\",\"\",\"c4\"\r\n";
    test::WriteFile(dir / "a.TXT", text);
    ASSERT_TRUE(SaveRoster(LoadRoster(dir / "a.TXT"), dir / "b.TXT"));
    // Source text is saved back byte for byte, so the non-ASCII name must come back in the same
    // encoding.
    EXPECT_EQ(test::ReadFile(dir / "b.TXT"), text);
}

TEST(RosterFile, OlderChineseFileIsRead)
{
    test::TempDir dir;
    test::WriteFile(dir / "gb.TXT", "\"1\",\"\xC0\xEE\xC3\xF7\",\"\",\"\"\r\n"); // 李明 in GB18030
    EXPECT_EQ(LoadRoster(dir / "gb.TXT").cell(1, kRosterName), "李明");
    // A missing file gives an empty roster rather than an error.
    EXPECT_EQ(LoadRoster(dir / "missing.TXT").rowCount(), 0);
}

TEST(RosterEditing, AutomaticExamNumbers)
{
    struct Case { const char* previous; const char* next; };
    // A numeric previous number is incremented and keeps its width ("0312" becomes "0313"), with
    // at least four digits ("7" becomes "0008"), and it grows past its width ("99999" becomes
    // "100000"). An empty or non-numeric number restarts at "0001".
    const Case kCases[] = {{"7", "0008"}, {"1203", "1204"}, {"99999", "100000"}, {"", "0001"}, {"0312", "0313"},
                           {"A12", "0001"}};
    for (const Case& c : kCases)
        EXPECT_EQ(NextExamNumber(c.previous), c.next) << c.previous;

    Roster roster;
    roster.appendRow("0310", "", "");
    roster.appendRow("0311", "", "");
    roster.appendRow("0312", "", "");
    // insertRow(after, automatic) returns the new row's index; here that is row 4, numbered from
    // row 3's "0312".
    EXPECT_EQ(roster.insertRow(3, true), 4);
    EXPECT_EQ(roster.cell(4, kRosterExamNumber), "0313");
    // No row precedes the insertion point, so numbering starts at "0001".
    EXPECT_EQ(roster.insertRow(0, true), 1);
    EXPECT_EQ(roster.cell(1, kRosterExamNumber), "0001");
    EXPECT_EQ(roster.insertRow(1, false), 2);
    EXPECT_EQ(roster.cell(2, kRosterExamNumber), "");
    EXPECT_EQ(roster.rowCount(), 6);
    // Before this call the rows are 0001, blank, 0310, 0311, 0312, 0313. Removing the two rows
    // from row 2 leaves 0311 as row 2.
    roster.deleteRows(2, 2);
    EXPECT_EQ(roster.cell(2, kRosterExamNumber), "0311");
    // Row 2 swaps with row 1.
    EXPECT_TRUE(roster.moveUp(2));
    EXPECT_EQ(roster.cell(1, kRosterExamNumber), "0311");
}

TEST(RosterEditing, PasteFromSpreadsheet)
{
    struct Case {
        const char* name;
        const char* clipboard;
        std::vector<std::vector<std::string>> rows;
    };
    // Fields are split by tabs and lines by CRLF or LF. An additional score is normalised ("2.50"
    // becomes "2.5") and a non-numeric one becomes "0", while a blank or space-only score stays
    // empty.
    const Case kCases[] = {
        {"three lines", "1001\tWang\t3\r\n1002\tZhao\r\n1003\r\n",
         {{"1001", "Wang", "3", ""}, {"1002", "Zhao", "", ""}, {"1003", "", "", ""}}},
        {"numbers normalised", "7\tLi\t2.50\r\n8\tMa\tabc\r\n", {{"7", "Li", "2.5", ""}, {"8", "Ma", "0", ""}}},
        {"line feeds only", "1\tWang\t3\n2\tZhao\n", {{"1", "Wang", "3", ""}, {"2", "Zhao", "", ""}}},
        {"no final line end", "1\tA\r\n2\tB", {{"1", "A", "", ""}, {"2", "B", "", ""}}},
        // A blank score cell is no score, not a score of 0.
        {"blank score stays blank", "1\tA\t\r\n2\tB\t \r\n3\tC\t0\r\n",
         {{"1", "A", "", ""}, {"2", "B", "", ""}, {"3", "C", "0", ""}}},
    };
    for (const Case& c : kCases) {
        Roster roster;
        // A row placed beforehand shows that paste appends after it, which is why the rows are
        // checked from row 2.
        roster.appendRow("0", "existing", "");
        int appended = 0;
        ASSERT_TRUE(roster.paste(c.clipboard, &appended)) << c.name;
        EXPECT_EQ(appended, static_cast<int>(c.rows.size())) << c.name;
        ASSERT_EQ(roster.rowCount(), 1 + static_cast<int>(c.rows.size())) << c.name;
        for (std::size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(Row(roster, static_cast<int>(i) + 2), c.rows[i]) << c.name << " row " << i;
    }
}

TEST(RosterEditing, HeaderRowsAndDuplicates)
{
    // A first line counts as a header when its exam-number field or its score field holds a word.
    // Letters mixed with digits in the exam number, a decimal score or an empty exam number do not
    // make a header.
    const struct {
        const char* clipboard;
        bool header;
    } kCases[] = {
        {"考号\t姓名\t附加成绩\r\n1001\tWang\t3\r\n", true},
        {"Exam number\tName\r\n1001\tWang\r\n", true},
        {"1001\tWang\tBonus\r\n", true}, // a score column headed by a word
        {"1001\tWang\t3\r\n", false},
        {"A1001\tWang\r\n", false}, // exam numbers may carry letters
        {"1001\tWang\t2.5\r\n", false},
        {"\tWang\t\r\n", false},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(LooksLikeRosterHeader(c.clipboard), c.header) << c.clipboard;

    Roster roster;
    roster.appendRow("1001", "Wang", "");
    // " 1001" counts as a duplicate of the existing 1001 once its space is trimmed, and 1002 is
    // pasted twice. The two rows with blank exam numbers are not reported.
    ASSERT_TRUE(roster.paste("1002\tZhao\r\n 1001\tLi\r\n1003\r\n1002\tMa\r\n\tBlank\r\n\tBlank2\r\n"));
    EXPECT_EQ(roster.duplicateExamNumbers(), (std::vector<std::string>{"1001", "1002"}));
}

TEST(RosterEditing, SingleCellIsNoPaste)
{
    Roster roster;
    // A lone cell, with no tab and no line end, is refused and adds no row.
    EXPECT_FALSE(roster.paste("1001"));
    EXPECT_EQ(roster.rowCount(), 0);
}

TEST(QuotedFields, TolerantReading)
{
    // A doubled quote becomes one quote, and spaces around a quoted field and trailing spaces
    // after an unquoted one are dropped. A quoted field may span a CRLF, the empty line gives one
    // empty field, and a final line without a line end is still a record.
    const auto records = ParseRecords("\"a\"\"b\",  \"c\" ,d ,\"multi\r\nline\"\r\n\r\nlast");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], (std::vector<std::string>{"a\"b", "c", "d", "multi\r\nline"}));
    EXPECT_EQ(records[1], (std::vector<std::string>{""}));
    EXPECT_EQ(records[2], (std::vector<std::string>{"last"}));
    EXPECT_TRUE(ParseRecords("").empty());
    // An unterminated quote takes the rest of the input as its field.
    EXPECT_EQ(ParseRecords("\"unterminated").at(0).at(0), "unterminated");
}

} // namespace
} // namespace tallyon
