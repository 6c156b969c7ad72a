/*
 * Checks how a worksheet parsed from template XML is filled in and written back. Prepared parses
 * the fixed sheet and makes row 6 the prototype row, so written cells take their look from that
 * row. The tests then check the XML from serialize by substring search. They cover the choice of
 * style for new cells, escaping and cleaning of text, number formatting, refusal of bad input, and
 * conversion of cell references in both directions.
 */
#include <gtest/gtest.h>

#include "reports/worksheet.h"

namespace tallyon {
namespace {

// A sheet as spreadsheet programs write them: a title, a caption row 5 with a
// shared-string cell, a prototype row 6 whose columns have styles 6, 7 and 8.
constexpr const char* kSheet =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<dimension ref="A1:C6"/><cols><col min="1" max="3" width="9"/></cols><sheetData>)"
    R"(<row r="2"><c r="A2" s="2" t="inlineStr"><is><t>Paper</t></is></c><c r="B2" s="3"/></row>)"
    R"(<row r="5" ht="30" customHeight="1"><c r="A5" s="5" t="s"><v>0</v></c><c r="C5" s="9"/></row>)"
    R"(<row r="6" ht="18" customHeight="1"><c r="A6" s="6"/><c r="B6" s="7"/><c r="C6" s="8"/></row>)"
    R"(</sheetData><pageSetup paperSize="9"/></worksheet>)";

// Parses kSheet and makes row 6 the prototype, whose cells give columns A, B and C the styles 6, 7
// and 8 and whose height is 18. EXPECT_TRUE is used because gtest's ASSERT macros only work in
// functions returning void. On failure, the parse error's detail is printed.
Worksheet Prepared()
{
    auto sheet = Worksheet::Parse(kSheet);
    EXPECT_TRUE(sheet) << (sheet ? "" : sheet.error().detail);
    sheet->setPrototypeRow(6);
    return std::move(*sheet);
}

// Plain substring search; the tests look for fragments and never parse the XML.
bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// setText and setNumber take (row, column), so (2, 2) is B2. Existing cells keep their style: B2
// keeps s=3. A new row 7 copies the prototype's height and column B's style 7. E8 lies past C, so
// it takes style 8. D5 takes s=9 from C5, the last cell of row 5. The dimension is recomputed from
// the cells that remain, giving A2:E9: the first row is 2 and the furthest cell is E9.
TEST(Worksheet, WrittenCellsTakeThePrototypeRowsLook)
{
    Worksheet sheet = Prepared();
    sheet.setText(2, 2, "class3");
    sheet.setText(6, 1, "2024001");
    sheet.setNumber(7, 2, 85.5);
    sheet.setNumber(8, 5, 3);      // beyond the prototype's last column: its style
    sheet.setText(5, 4, "No.2");   // caption row grows with its last cell's style
    sheet.setText(9, 3, "");       // an empty cell keeps its look
    const std::string xml = sheet.serialize();

    const char* kExpected[] = {
        R"(<c r="B2" s="3" t="inlineStr"><is><t>class3</t></is></c>)",
        R"(<c r="A6" s="6" t="inlineStr"><is><t>2024001</t></is></c>)",
        R"(<row r="7" ht="18" customHeight="1"><c r="B7" s="7"><v>85.5</v></c></row>)",
        R"(<c r="E8" s="8"><v>3</v></c>)",
        R"(<c r="D5" s="9" t="inlineStr">)",
        R"(<c r="C9" s="8"/>)",
        // Untouched template cells stay as they were, shared strings included.
        R"(<c r="A5" s="5" t="s"><v>0</v></c>)",
        R"(<c r="A2" s="2" t="inlineStr"><is><t>Paper</t></is></c>)",
        R"(<dimension ref="A2:E9"/>)",
        R"(<pageSetup paperSize="9"/>)",
    };
    // On failure, each missing fragment is printed together with the whole XML.
    for (const char* expected : kExpected)
        EXPECT_TRUE(Contains(xml, expected)) << expected << "\n" << xml;
    // Rows stay in order.
    EXPECT_LT(xml.find("<row r=\"5\""), xml.find("<row r=\"6\""));
    // Rows 8 and 9 are both new, so new rows must also be placed in order among themselves.
    EXPECT_LT(xml.find("<row r=\"8\""), xml.find("<row r=\"9\""));
}

// Covers XML escaping of &, <, > and ", repair of bytes that are not valid text, and the preserved
// leading space.
TEST(Worksheet, TextIsEscapedAndCleaned)
{
    Worksheet sheet = Prepared();
    sheet.setText(6, 2, "A&B <c> \"q\"");
    // The literal is split so that the hex escape \xFF does not absorb the following 'b', which is
    // a hex digit.
    sheet.setText(6, 3, std::string("bad\xFF" "byte\x01"));
    sheet.setText(6, 1, " lead");
    const std::string xml = sheet.serialize();
    EXPECT_TRUE(Contains(xml, "A&amp;B &lt;c&gt; &quot;q&quot;"));
    // The "<" right after "byte" shows that the \x01 control byte was dropped before the closing
    // tag. The split literal again keeps 'b' out of the hex escape.
    EXPECT_TRUE(Contains(xml, "bad\xEF\xBF\xBD" "byte<"));
    EXPECT_TRUE(Contains(xml, R"(<t xml:space="preserve"> lead</t>)"));
    // writtenValue gives back the stored text, not the escaped XML, with its leading blank intact.
    EXPECT_EQ(*sheet.writtenValue(6, 1), " lead");
}

// A text of control characters only (a roster name typed as one) cleans to
// nothing: the cell is written as an empty text.
TEST(Worksheet, TextCleanedToNothing)
{
    // Only the presence of cell B6 and the absence of the control byte are checked.
    Worksheet sheet = Prepared();
    sheet.setText(6, 2, "\x01");
    sheet.setText(6, 3, "\x02\x03");
    const std::string xml = sheet.serialize();
    EXPECT_TRUE(Contains(xml, "<c r=\"B6\"")) << xml;
    EXPECT_FALSE(Contains(xml, "\x01"));
}

// 66.66666666666667 comes back with exactly the digits needed to round-trip. 1e20 is written in
// exponent form. NaN becomes an empty value.
TEST(Worksheet, NumbersAreShortestAndFinite)
{
    Worksheet sheet = Prepared();
    sheet.setNumber(6, 1, 66.66666666666667);
    sheet.setNumber(6, 2, 1e20);
    sheet.setNumber(6, 3, 0.0 / 0.0);
    EXPECT_EQ(*sheet.writtenValue(6, 1), "66.66666666666667");
    EXPECT_EQ(*sheet.writtenValue(6, 2), "1e+20");
    EXPECT_EQ(*sheet.writtenValue(6, 3), "");
    // A NaN cell serializes like an empty one: style 8 from the prototype's column C, and no
    // value.
    EXPECT_TRUE(Contains(sheet.serialize(), R"(<c r="C6" s="8"/>)"));
}

// The refused inputs are: empty text, truncated XML, the wrong root element, a worksheet without
// sheetData, cells out of column order within a row (B1 before A1), and a column past the last
// allowed one. Each is expected to fail with BadFormat.
TEST(Worksheet, RefusesWhatIsNoWorksheet)
{
    const char* kInputs[] = {
        "", "<worksheet", "<workbook/>", "<worksheet><cols/></worksheet>",
        R"(<worksheet><sheetData><row r="1"><c r="B1"/><c r="A1"/></row></sheetData></worksheet>)",
        R"(<worksheet><sheetData><row r="1"><c r="ZZZZ1"/></row></sheetData></worksheet>)",
    };
    for (const char* input : kInputs) {
        auto sheet = Worksheet::Parse(input);
        // ASSERT ends the test at the first accepted input, so error() is only read for refused
        // ones.
        ASSERT_FALSE(sheet) << input;
        EXPECT_EQ(sheet.error().code, FailureCode::BadFormat);
    }
}

// A namespace prefix on the template's elements is reused for the row, cell and value elements
// created for row 7.
TEST(Worksheet, PrefixedElementsKeepTheirPrefix)
{
    auto sheet = Worksheet::Parse(
        R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
        R"(<x:sheetData><x:row r="6"><x:c r="A6" s="4"/></x:row></x:sheetData></x:worksheet>)");
    ASSERT_TRUE(sheet);
    sheet->setPrototypeRow(6);
    sheet->setNumber(7, 1, 2);
    EXPECT_TRUE(Contains(sheet->serialize(), R"(<x:row r="7"><x:c r="A7" s="4"><x:v>2</x:v></x:c></x:row>)"));
}

// Columns count from 1 with no zero digit. AA = 1·26+1 = 27, ZZ = 26·26+26 = 702 and XFD =
// 24·676+6·26+4 = 16384, the last column. 1048576 is the last row.
TEST(CellReference, ConvertsBothWays)
{
    struct Case { int row; int column; const char* reference; };
    const Case kCases[] = {{2, 2, "B2"}, {10, 26, "Z10"}, {10, 27, "AA10"}, {1, 702, "ZZ1"}, {5, 703, "AAA5"},
                           {1048576, 16384, "XFD1048576"}};
    for (const Case& c : kCases) {
        EXPECT_EQ(CellReference(c.row, c.column), c.reference);
        int row = 0, column = 0;
        ASSERT_TRUE(ParseCellReference(c.reference, row, column)) << c.reference;
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(column, c.column);
    }
    int row = 0, column = 0;
    // Absolute-reference dollar signs are accepted.
    EXPECT_TRUE(ParseCellReference("$C$7", row, column));
    // Rejected references: empty text, a reference without letters or without digits, row 0,
    // trailing text, column 16385 (XFE) and row 1048577.
    for (const char* bad : {"", "7", "C", "C0", "C7x", "XFE1", "A1048577"})
        EXPECT_FALSE(ParseCellReference(bad, row, column)) << bad;
}

} // namespace
} // namespace tallyon
