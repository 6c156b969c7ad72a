// Writes the workbook and the four documents of every report scenario with
// the shipped templates, for the read-back checks of check_reports.py:
//   report_fixture_writer OUTPUT_FOLDER
// gives OUTPUT_FOLDER/<scenario>.xlsx and <scenario>-1.docx .. -4.docx, and
// the blank-card workbook of the shipped templates as blank_cards.xlsx.

#include <cstdio>
#include <filesystem>

#include "report_fixtures.h"
#include "reports/blank_card_workbook.h"
#include "reports/document_export.h"
#include "reports/spreadsheet_export.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace tallyon;

// Exits with 2 on wrong usage. Exits with 1 on the first failed fill, template load or blank-card
// step, printing the scenario or template name with the failure detail; files after that point are
// not written.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: report_fixture_writer OUTPUT_FOLDER\n", stderr);
        return 2;
    }
    const fs::path out = argv[1];
    const fs::path templates = test::SourceDir() / "install" / "sys";
    const std::string workbookTemplate = test::ReadFile(templates / "Score.xltx");
    for (const test::ReportScenario& scenario : test::ReportScenarios()) {
        auto workbook = FillScoreWorkbook(workbookTemplate, scenario.data);
        if (!workbook) {
            std::fprintf(stderr, "%s: %s\n", scenario.name.c_str(), workbook.error().detail.c_str());
            return 1;
        }
        test::WriteFile(out / (scenario.name + ".xlsx"), *workbook);
        for (int document = 1; document <= kReportDocuments; ++document) {
            const std::string templateBytes =
                test::ReadFile(templates / ("score" + std::to_string(document) + ".dotx"));
            // Each scenario supplies its own band width for the documents, the value the document
            // dialog would pass.
            auto filled = FillScoreDocument(document, templateBytes, scenario.data, scenario.documentBandWidth);
            if (!filled) {
                std::fprintf(stderr, "%s-%d: %s\n", scenario.name.c_str(), document, filled.error().detail.c_str());
                return 1;
            }
            test::WriteFile(out / (scenario.name + "-" + std::to_string(document) + ".docx"), *filled);
        }
    }
    std::vector<CardTemplate> cardTemplates;
    // All three card templates must load from the install folder before the blank-card workbook is
    // written.
    for (const char* name : {"Exam50", "Exam100", "Quiz20"}) {
        auto loaded = LoadCardTemplate(test::SourceDir() / "install", name);
        if (!loaded) {
            std::fprintf(stderr, "%s: %s\n", name, loaded.error().detail.c_str());
            return 1;
        }
        cardTemplates.push_back(std::move(*loaded));
    }
    if (auto written = WriteBlankCardWorkbook(cardTemplates, out / "blank_cards.xlsx"); !written) {
        std::fprintf(stderr, "blank cards: %s\n", written.error().detail.c_str());
        return 1;
    }
    // The same workbook opening on the card of another key.
    std::filesystem::copy_file(out / "blank_cards.xlsx", out / "blank_cards_quiz.xlsx");
    // The key name is given in lower case, yet selection must still find the Quiz20 sheet;
    // otherwise the run fails.
    if (auto selected = SelectBlankCardSheet(out / "blank_cards_quiz.xlsx", "quiz20"); !selected) {
        std::fprintf(stderr, "blank cards, select: %s\n", selected.error().detail.c_str());
        return 1;
    }
    // A name with no matching sheet must make selection fail, so a success here is treated as an
    // error.
    if (SelectBlankCardSheet(out / "blank_cards_quiz.xlsx", "Exam7")) {
        std::fprintf(stderr, "blank cards: a missing sheet was selected\n");
        return 1;
    }
    return 0;
}
