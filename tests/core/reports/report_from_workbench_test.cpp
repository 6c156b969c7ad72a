/*
 * Tests ReportFromWorkbench and the workbench exports on ReportBench, whose merged table has four
 * rows: three rostered examinees plus the unrostered card 2024009. The report must copy answers,
 * items, totals, ranks and statistics in merged order and carry hand corrections. The title must
 * come from the selected results or key entry. Exports must write into the ChengJi folder without
 * overwriting earlier files. A failed export reports a language key and, when a template is
 * missing, names that file in its detail.
 */
#include <gtest/gtest.h>

#include "core/reports/report_bench.h"
#include "reports/ooxml_package.h"
#include "reports/report_captions.h"
#include "reports/report_from_workbench.h"

namespace tallyon {
namespace {

// A card's hand corrections travel to its examinee; an accepted reading is no
// correction.
TEST(ReportFromWorkbench, CarriesTheHandCorrections)
{
    test::ReportBench b;
    // Corrects row 2, place 2, giving a letter. The report records it as "2", replacing the read
    // "3".
    ASSERT_TRUE(b.bench.correctAnswer(2, 2, "b"));
    // Accepting a reading the reader was already sure of fails and adds no correction.
    ASSERT_FALSE(b.bench.acceptReading(2, 1)) << "the reader was sure of every place";
    const ReportData report = ReportFromWorkbench(b.bench, "class3", "2025-06-30", EnglishReportCaptions());
    ASSERT_EQ(report.examinees[1].examNumber, "2024002");
    ASSERT_EQ(report.examinees[1].corrections.size(), 1u);
    // Only the changed place is listed, so Bob has a single correction, and Alice, who was not
    // touched, has none.
    EXPECT_EQ(report.examinees[1].corrections[0].read, "3");
    EXPECT_EQ(report.examinees[1].corrections[0].corrected, "2");
    EXPECT_TRUE(report.examinees[0].corrections.empty());
}

TEST(ReportFromWorkbench, CopiesTheTablesInMergedOrder)
{
    test::ReportBench b;
    const ReportData report = ReportFromWorkbench(b.bench, "class3", "2025-06-30", EnglishReportCaptions());
    EXPECT_EQ(report.itemNames, (std::vector<std::string>{"Class", "Subject"}));
    ASSERT_EQ(report.questionCount(), 3);
    EXPECT_EQ(report.questions[2].answer, "34");
    EXPECT_EQ(report.questions[0].scoreRate, "50"); // 2 of the 4 who sat marked A alone
    EXPECT_EQ(report.defaultQuestionScore, 1);

    struct Row { const char* number; const char* name; const char* total; const char* rank; const char* additional;
                 bool card; const char* answer2; std::vector<std::string> items; };
    // Alice and Chen both total 5 and share rank 1, so the next rank is 3 and Bob, with 0, is 4.
    // Chen's total is his additional score alone, and his answers are blank.
    const Row kRows[] = {
        {"2024001", "Alice", "5", "1", "2", true, "2", {"03", "B"}},
        {"2024002", "Bob", "0", "4", "", true, "3", {"07", "A"}},
        {"2024003", "Chen", "5", "1", "5", false, "", {"", ""}},
        {"2024009", "", "1", "3", "", true, "", {"", ""}},
    };
    ASSERT_EQ(report.examinees.size(), std::size(kRows));
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        const ReportExaminee& e = report.examinees[i];
        const Row& row = kRows[i];
        EXPECT_EQ(e.examNumber, row.number);
        EXPECT_EQ(e.name, row.name);
        EXPECT_EQ(e.total, row.total) << row.number;
        EXPECT_EQ(e.rank, row.rank) << row.number;
        EXPECT_EQ(e.additionalScore, row.additional) << row.number;
        EXPECT_EQ(e.hasCard, row.card) << row.number;
        EXPECT_EQ(e.answer(2), row.answer2) << row.number;
        EXPECT_EQ(e.items, row.items) << row.number;
    }
    // An examinee without a card scores 0 on every question.
    EXPECT_EQ(report.examinees[0].score(3), 1.0f);
    EXPECT_EQ(report.examinees[2].score(1), 0.0f);
    // The statistics count all four rows, Bob's 0 included. With width 10, every total from 0 to 5
    // lands in band 0, which gives the single band of 4.
    EXPECT_EQ(report.statistics.count, 4);
    EXPECT_EQ(report.statistics.highest, 5);
    EXPECT_EQ(report.statistics.bandWidth, 10);
    EXPECT_EQ(report.statistics.bandCounts, (std::vector<int>{4}));
}

TEST(ReportFromWorkbench, TitleFromTheResultsOrTheKeyEntry)
{
    test::ReportBench b;
    // The flag selects the document form of the title. With false, the workbook form, the title
    // can be absent.
    EXPECT_EQ(ReportTitle(b.bench, false), "quiz"); // no results set selected: the key's name
    ASSERT_TRUE(b.bench.saveResultsNamed("class3"));
    // The file lists are built again so that the saved results set appears and can be selected as
    // entry 1.
    b.bench.initialiseFileLists("1", "1", b.prompter);
    b.bench.selectResultsFile(1, b.prompter);
    EXPECT_EQ(ReportTitle(b.bench, false), "class3");

    // Entry 0 in both lists: no title for the workbook, an empty one for documents.
    b.bench.selectResultsFile(0, b.prompter);
    // With entry 0 chosen in the key list too, nothing is left to name the title.
    b.bench.keys().selectFile(0, b.prompter);
    EXPECT_EQ(ReportTitle(b.bench, false), std::nullopt);
    EXPECT_EQ(ReportTitle(b.bench, true), "");
    b.installTemplates();
    // With no workbook title the export refuses, even with templates installed, using the same
    // language key as a missing template.
    auto refused = ExportResultsWorkbook(b.bench, LanguageTable(), "2025-06-30");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().languageKey, "GAIGONGNENGXUYAOANZHUANGexcel");
}

TEST(ReportFromWorkbench, ExportsIntoTheResultsFolderWithoutReplacingOlderFiles)
{
    test::ReportBench b;
    b.installTemplates();
    const LanguageTable language(test::SourceDir() / "install/Language.en.txt");
    auto first = ExportResultsWorkbook(b.bench, language, "2025-06-30");
    auto second = ExportResultsWorkbook(b.bench, language, "2025-06-30");
    ASSERT_TRUE(first) << first.error().detail;
    ASSERT_TRUE(second);
    // The workbook is named after the key, "quiz". A second export adds " (2)" before the
    // extension instead of replacing the first file.
    EXPECT_EQ(*first, b.data / "ChengJi/quiz.xlsx");
    EXPECT_EQ(*second, b.data / "ChengJi/quiz (2).xlsx");

    // The flags pick documents 1 and 3, with band width 5. Each file name adds that document's
    // caption from the language table to the title.
    auto documents = ExportResultsDocuments(b.bench, language, {true, false, true, false}, 5, "2025-06-30");
    ASSERT_TRUE(documents) << documents.error().detail;
    EXPECT_EQ(*documents, (std::vector<std::filesystem::path>{b.data / "ChengJi/quiz - Examinee results.docx",
                                                              b.data / "ChengJi/quiz - Score statistics.docx"}));

    // A missing template ends the export with the reason; nothing is written.
    std::filesystem::remove(b.data / "sys/score4.dotx");
    auto missing = ExportResultsDocuments(b.bench, language, {false, false, false, true}, 5, "2025-06-30");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().languageKey, "GAIGONGNENGXUYAOANZHUANGexcel");
    EXPECT_NE(missing.error().detail.find("score4.dotx"), std::string::npos);
}

} // namespace
} // namespace tallyon
