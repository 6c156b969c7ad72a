// The filled workbook, part by part, equals a stored copy: the demo cards
// graded with the shipped key and roster, and the forty-examinee class of the
// report fixtures. Every cell, style, row and sheet of the export is pinned,
// so a change in how the workbook is written cannot change what it holds.
//
// After a deliberate change of the workbook's content, write the stored
// copies afresh with
//   TALLYON_UPDATE_GOLDEN=1 tallyon_reports_tests --gtest_filter='WorkbookGolden*'
// and review the difference of their parts.

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/grading/bench_fixture.h"
#include "report_fixtures.h"
#include "reports/ooxml_package.h"
#include "reports/report_captions.h"
#include "reports/report_from_workbench.h"
#include "reports/spreadsheet_export.h"
#include "support/demo_card_list.h"

namespace tallyon {
namespace {

namespace fs = std::filesystem;
using namespace tallyon::test;

fs::path GoldenFile(const std::string& name)
{
    return SourceDir() / "tests" / "core" / "reports" / "golden" / (name + ".xlsx");
}

// The Exam50 demo cards graded with the shipped Exam50 key and demo roster.
ReportData DemoReport()
{
    DataDir data;
    FakeReader fake;
    Workbench bench{data.folder(), TestStatusTexts(), fake.reader()};
    ScriptedPrompter prompter;
    fs::copy_file(SourceDir() / "install/ShiJuan/Exam50.CHO", data / "ShiJuan/Exam50.CHO");
    fs::copy_file(SourceDir() / "install/MingCe/Demo.TXT", data / "MingCe/Demo.TXT");
    bench.initialiseFileLists("1", "1", prompter);
    auto cards = ReadDemoCardList(SourceDir() / "demo" / "demo_cards.tsv");
    EXPECT_TRUE(cards) << cards.error().detail;
    std::vector<fs::path> files;
    for (const DemoCard& card : cards ? *cards : std::vector<DemoCard>{}) {
        if (card.templateName != "Exam50" || card.distortion == "blank")
            continue;
        FakeCard fakeCard;
        fakeCard.examNumber = card.marks.examNumber;
        fakeCard.answers = card.marks.answers;
        fake.cards[card.file] = fakeCard;
        WriteFile(data / ("cards/" + card.file), "image");
        files.push_back(data / ("cards/" + card.file));
    }
    bench.gradeFiles(files);
    bench.enterResultsArea();
    return ReportFromWorkbench(bench, "Exam50", "2025-06-30", EnglishReportCaptions());
}

ReportData ClassReport()
{
    for (ReportScenario& scenario : ReportScenarios())
        if (scenario.name == "class")
            return std::move(scenario.data);
    ADD_FAILURE() << "no class scenario";
    return {};
}

void ExpectSameParts(const std::string& actual, const std::string& expected)
{
    auto a = OoxmlPackage::Open(actual);
    auto e = OoxmlPackage::Open(expected);
    ASSERT_TRUE(a && e);
    EXPECT_EQ(a->partNames(), e->partNames());
    for (const std::string& name : e->partNames()) {
        SCOPED_TRACE(name);
        const std::string* part = a->part(name);
        ASSERT_NE(part, nullptr);
        EXPECT_TRUE(*part == *e->part(name)) << "the part differs from the stored copy";
    }
}

TEST(WorkbookGolden, DemoCardsAndClassEqualTheStoredWorkbooks)
{
    const std::string templateBytes = ReadFile(SourceDir() / "install" / "sys" / "Score.xltx");
    const std::pair<std::string, ReportData> kReports[] = {{"demo", DemoReport()}, {"class", ClassReport()}};
    for (const auto& [name, report] : kReports) {
        SCOPED_TRACE(name);
        ASSERT_GT(report.examinees.size(), 10u);
        auto filled = FillScoreWorkbook(templateBytes, report);
        ASSERT_TRUE(filled) << filled.error().detail;
        if (std::getenv("TALLYON_UPDATE_GOLDEN")) {
            WriteFile(GoldenFile(name), *filled);
            continue;
        }
        ExpectSameParts(*filled, ReadFile(GoldenFile(name)));
    }
}

} // namespace
} // namespace tallyon
