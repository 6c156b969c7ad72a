/*
 * Tests that filling the shipped workbook and document templates fails cleanly on damaged or
 * mismatched templates, and that successful output is typed as a document rather than a template.
 * The helpers Without and Replaced open a template, drop or overwrite one part, and rebuild the
 * bytes, so each case damages a single part. Every failure must carry BadFormat and a detail that
 * contains the expected reason text.
 */
#include <gtest/gtest.h>

#include "report_fixtures.h"
#include "reports/document_export.h"
#include "reports/ooxml_package.h"
#include "reports/spreadsheet_export.h"
#include "support/test_support.h"

namespace tallyon {
namespace {

std::string Template(const std::string& name)
{
    return test::ReadFile(test::SourceDir() / "install" / "sys" / name);
}

// Rebuilds the package with the named part removed, for the missing-part cases.
std::string Without(const std::string& package, const std::string& part)
{
    auto opened = OoxmlPackage::Open(package);
    EXPECT_TRUE(opened);
    opened->removePart(part);
    return *opened->toBytes();
}

// Rebuilds the package with one part's content replaced, used here to plant XML that does not
// parse.
std::string Replaced(const std::string& package, const std::string& part, const std::string& content)
{
    auto opened = OoxmlPackage::Open(package);
    EXPECT_TRUE(opened);
    opened->setPart(part, content);
    return *opened->toBytes();
}

// A damaged or foreign template ends the export with a reason, never with a
// half-made file or a crash.
TEST(ReportExport, BrokenTemplatesAreRefusedWithAReason)
{
    const ReportData data = test::ReportScenarios().front().data;
    const std::string workbook = Template("Score.xltx");
    const std::string document = Template("score3.dotx");
    struct Case { const char* name; std::string bytes; bool workbook; const char* reason; };
    // Each case names which fill to run, the damaged bytes, and a fragment that must appear in the
    // failure detail. For example, the document template passed as a workbook must report "it has
    // 0 worksheets".
    const Case kCases[] = {
        {"not a package", "plain text", true, "not an office file"},
        {"a document as workbook", document, true, "it has 0 worksheets"},
        {"sheet 7 missing", Without(workbook, "xl/worksheets/sheet7.xml"), true, "worksheet 7 is missing"},
        {"sheet 2 not XML", Replaced(workbook, "xl/worksheets/sheet2.xml", "<worksheet"), true, "worksheet 2"},
        {"a workbook as document", workbook, false, "no document part"},
        {"document not XML", Replaced(document, "word/document.xml", "<w:document><w:body>"), false, "malformed XML"},
        {"one table only", Template("score1.dotx"), false, "it has 1 tables"},
    };
    for (const Case& c : kCases) {
        // Document cases fill document 3 with band width 10. The one-table case therefore expects
        // document 3 to refuse score1.dotx because it has only 1 table.
        auto filled = c.workbook ? FillScoreWorkbook(c.bytes, data) : FillScoreDocument(3, c.bytes, data, 10);
        ASSERT_FALSE(filled) << c.name;
        EXPECT_EQ(filled.error().code, FailureCode::BadFormat) << c.name;
        EXPECT_NE(filled.error().detail.find(c.reason), std::string::npos) << c.name << ": " << filled.error().detail;
    }
}

TEST(ReportExport, WorkbookWithFewerSheetsIsRefused)
{
    auto package = OoxmlPackage::Open(Template("Score.xltx"));
    ASSERT_TRUE(package);
    std::string workbook = *package->part("xl/workbook.xml");
    // Deletes the last sheet entry of the workbook part, from "<sheet " to its closing "/>". The
    // workbook then lists one sheet fewer while the sheet parts stay in the package.
    const std::size_t last = workbook.rfind("<sheet ");
    workbook.erase(last, workbook.find("/>", last) + 2 - last);
    package->setPart("xl/workbook.xml", workbook);
    auto filled = FillScoreWorkbook(*package->toBytes(), test::ReportScenarios().front().data);
    ASSERT_FALSE(filled);
    EXPECT_NE(filled.error().detail.find("it has 6 worksheets"), std::string::npos) << filled.error().detail;
}

TEST(ReportExport, OutputsAreDocumentsNotTemplates)
{
    const ReportData data = test::ReportScenarios().front().data;
    auto workbook = FillScoreWorkbook(Template("Score.xltx"), data);
    ASSERT_TRUE(workbook);
    const std::string types = *OoxmlPackage::Open(*workbook)->part("[Content_Types].xml");
    EXPECT_NE(types.find("spreadsheetml.sheet.main+xml"), std::string::npos);
    // Templates are numbered score1 to score<kReportDocuments>. Each filled document's content
    // types must name the main document type and contain no template type.
    for (int n = 1; n <= kReportDocuments; ++n) {
        auto filled = FillScoreDocument(n, Template("score" + std::to_string(n) + ".dotx"), data, 10);
        ASSERT_TRUE(filled) << n;
        const std::string docTypes = *OoxmlPackage::Open(*filled)->part("[Content_Types].xml");
        EXPECT_NE(docTypes.find("wordprocessingml.document.main+xml"), std::string::npos) << n;
        EXPECT_EQ(docTypes.find("template.main"), std::string::npos) << n;
    }
}

} // namespace
} // namespace tallyon
