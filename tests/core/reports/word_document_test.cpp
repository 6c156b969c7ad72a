/*
 * Tests WordDocument on small hand-built document XML. Body wraps content in a document and body
 * that carry the WordprocessingML namespace, and TextRun builds one run with optional run
 * properties. Placeholder replacement must work across any split into runs and proofing marks, and
 * must survive serialize followed by a new parse. Table editing copies the data row, ignores
 * out-of-range requests, and rewrites cells while keeping paragraph alignment and run look. Input
 * that is no document fails with BadFormat.
 */
#include <gtest/gtest.h>

#include "reports/word_document.h"

namespace tallyon {
namespace {

std::string Body(const std::string& content)
{
    return R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)" + content
           + "</w:body></w:document>";
}

std::string TextRun(const std::string& text, const std::string& look = "")
{
    // An empty look leaves out the w:rPr element entirely.
    return "<w:r>" + (look.empty() ? "" : "<w:rPr>" + look + "</w:rPr>") + "<w:t>" + text + "</w:t></w:r>";
}

TEST(WordDocument, FindsThePlaceholderWhereverTheRunsSplitIt)
{
    struct Case { const char* name; std::string paragraph; const char* text; int count; };
    // The count is the number of replacements made. The "missing" case has a space in place of the
    // underscore, so nothing matches and the text stays as it was.
    const Case kCases[] = {
        {"one run", TextRun("[PAPER_NAME]"), "class3", 1},
        {"with text around", TextRun("Paper: [PAPER_NAME]!"), "Paper: class3!", 1},
        {"split in two", TextRun("[PAPER_") + TextRun("NAME]"), "class3", 1},
        {"split in three with spell marks", TextRun("x[PA") + "<w:proofErr w:type=\"spellStart\"/>" + TextRun("PER_NA", "<w:b/>")
             + "<w:proofErr w:type=\"spellEnd\"/>" + TextRun("ME]y"), "xclass3y", 1},
        {"one character per run", TextRun("[") + TextRun("P") + TextRun("APER_NAME") + TextRun("]"), "class3", 1},
        {"twice", TextRun("[PAPER_NAME] and [PAPER_") + TextRun("NAME]"), "class3 and class3", 2},
        {"missing", TextRun("[PAPER NAME]"), "[PAPER NAME]", 0},
        {"empty runs between", TextRun("[PAPER_") + "<w:r><w:t></w:t></w:r>" + TextRun("NAME]"), "class3", 1},
    };
    for (const Case& c : kCases) {
        auto doc = WordDocument::Parse(Body("<w:p>" + c.paragraph + "</w:p>"));
        ASSERT_TRUE(doc) << c.name;
        EXPECT_EQ(doc->replaceText("[PAPER_NAME]", "class3"), c.count) << c.name;
        // plainText ends each paragraph with "\n", hence the appended newline.
        EXPECT_EQ(doc->plainText(), std::string(c.text) + "\n") << c.name;
        // What the word processor reads back is the same text.
        auto again = WordDocument::Parse(doc->serialize());
        ASSERT_TRUE(again);
        EXPECT_EQ(again->plainText(), doc->plainText()) << c.name;
    }
}

TEST(WordDocument, ReplacementKeepsTheLookOfTheFirstRun)
{
    auto doc = WordDocument::Parse(Body("<w:p>" + TextRun("[PAPER", "<w:b/>") + TextRun("_NAME]", "<w:i/>") + "</w:p>"));
    ASSERT_TRUE(doc);
    doc->replaceText("[PAPER_NAME]", "A&B");
    const std::string xml = doc->serialize();
    // The replacement takes the first run's bold, drops the second run's italic, escapes "&" and
    // marks its text to keep spaces.
    EXPECT_NE(xml.find(R"(<w:rPr><w:b/></w:rPr><w:t xml:space="preserve">A&amp;B</w:t>)"), std::string::npos) << xml;
}

// A two-row table: a bold caption row, and a data row whose second cell has a right-aligned
// paragraph with a size in its paragraph mark, followed by a stale second paragraph.
const char* kTable =
    "<w:tbl><w:tr><w:tc><w:p>" "<w:r><w:rPr><w:b/></w:rPr><w:t>Exam no.</w:t></w:r>" "</w:p></w:tc><w:tc><w:p/></w:tc></w:tr>"
    "<w:tr><w:tc><w:p><w:pPr><w:jc w:val=\"left\"/></w:pPr></w:p></w:tc>"
    "<w:tc><w:p><w:pPr><w:jc w:val=\"right\"/><w:rPr><w:sz w:val=\"18\"/></w:rPr></w:pPr></w:p>"
    "<w:p><w:r><w:t>old second line</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";

TEST(WordDocument, GrowsATableByCopiesOfItsDataRow)
{
    auto doc = WordDocument::Parse(Body(std::string("<w:p/>") + kTable + "<w:p/>" + kTable));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->tableCount(), 2);
    // Tables and rows are counted from 1. Three copies of row 2 go below it, while a row past the
    // end and a count of 0 change nothing. Table 1 therefore grows from 2 to 5 rows, and table 2
    // keeps its 2.
    doc->insertRowsBelow(1, 2, 3);
    doc->insertRowsBelow(1, 9, 3); // no such row
    doc->insertRowsBelow(1, 2, 0);
    EXPECT_EQ(doc->rowCount(1), 5);
    EXPECT_EQ(doc->rowCount(2), 2);
    EXPECT_TRUE(doc->setCellText(1, 5, 2, "95"));
    // Setting text on a row past the table's end, or on a table that does not exist, returns
    // false.
    EXPECT_FALSE(doc->setCellText(1, 6, 1, "x"));
    EXPECT_FALSE(doc->setCellText(3, 1, 1, "x"));
    EXPECT_EQ(doc->cellText(1, 5, 2), "95");
    EXPECT_EQ(doc->cellText(1, 1, 1), "Exam no.");
    // Removing row 3 leaves four rows.
    doc->removeRow(1, 3);
    EXPECT_EQ(doc->rowCount(1), 4);
    // A caption written over a caption keeps its bold.
    EXPECT_TRUE(doc->setCellText(1, 1, 1, "Number"));

    // The cell keeps its alignment, takes the paragraph mark's look, and
    // loses the stale second paragraph.
    const std::string xml = doc->serialize();
    // Cell (1, 5, 2), a copy of the data row, keeps its right alignment and gains a run sized like
    // its paragraph mark; its second paragraph is gone.
    EXPECT_NE(xml.find(R"(<w:p><w:pPr><w:jc w:val="right"/><w:rPr><w:sz w:val="18"/></w:rPr></w:pPr>)"
                       R"(<w:r><w:rPr><w:sz w:val="18"/></w:rPr><w:t xml:space="preserve">95</w:t></w:r></w:p></w:tc>)"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find(R"(<w:r><w:rPr><w:b/></w:rPr><w:t xml:space="preserve">Number</w:t></w:r>)"), std::string::npos);
}

TEST(WordDocument, RefusesWhatIsNoDocument)
{
    // Empty text, unclosed XML, a document element with another namespace and no body, and a root
    // that is not a document all fail.
    for (const char* input : {"", "<w:document", "<w:document xmlns:w=\"x\"/>", "<html/>"}) {
        auto doc = WordDocument::Parse(input);
        ASSERT_FALSE(doc) << input;
        EXPECT_EQ(doc.error().code, FailureCode::BadFormat);
    }
}

} // namespace
} // namespace tallyon
