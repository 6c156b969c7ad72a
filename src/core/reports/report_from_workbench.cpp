/*
 * Copies the workbench's results rows, answer key, per-card answers and scores, hand corrections
 * and statistics into a ReportData. It also picks the paper title and provides the two export
 * entry points. The title comes from the selected results entry, else from the selected answer-key
 * entry; the workbook export refuses when neither exists, while the document export goes on with
 * an empty name. Item and question counts are clamped to the report limits, so every examinee gets
 * the same number of item cells and, with a card, the same number of answers and scores.
 */
#include "reports/report_from_workbench.h"

#include <algorithm>
#include <ctime>

#include "reports/report_captions.h"
#include "reports/report_texts.h"

namespace tallyon {
namespace {

// Merged columns 7..20 hold the additional items, so at most 14 of them.
constexpr int kMaxReportItems = kMergedColumns - kMergedFirstItem + 1;

// A selection of 0 or one past the end counts as no choice; otherwise the name is the entry's text
// cut before ".CHO".
std::optional<std::string> SelectedBaseName(const FileList& list)
{
    if (list.selected() <= 0 || list.selected() >= list.count())
        return std::nullopt;
    return PaperNameOfEntry(list.entry(list.selected()));
}

} // namespace

// A selected results entry wins over a selected answer-key entry.
std::optional<std::string> ReportTitle(const Workbench& bench, bool allowBlank)
{
    if (auto results = SelectedBaseName(bench.resultsFiles()))
        return results;
    if (auto key = SelectedBaseName(bench.keys().files()))
        return key;
    return allowBlank ? std::optional<std::string>(std::string()) : std::nullopt;
}

ReportData ReportFromWorkbench(const Workbench& bench, std::string title, std::string date, ReportCaptions captions)
{
    ReportData report;
    report.title = std::move(title);
    report.date = std::move(date);
    report.captions = std::move(captions);

    // Clamped to 0..kMaxReportItems; for example, 20 additional items give 14 names and 14 item
    // cells per examinee.
    const int items = std::clamp(bench.additionalItemCount(), 0, kMaxReportItems);
    for (int item = 1; item <= items; ++item)
        report.itemNames.push_back(bench.additionalItemName(item));

    const AnswerKey& key = bench.answerKey();
    // This clamp also bounds how many answers and scores each card contributes, keeping them
    // aligned with report.questions.
    const int questions = std::clamp<int>(key.questionCount, 0, kMaxQuestions);
    report.defaultQuestionScore = key.defaultScore;
    for (int q = 1; q <= questions; ++q) {
        ReportQuestion question;
        question.answer = key.slot(q, kAnswerSlot);
        question.scoreValue = key.slot(q, kScoreTextSlot);
        question.scoreRate = key.slot(q, kScoreRateSlot);
        // The option slots are consecutive from kOptionASlot, so option i (0 = A) reads slot
        // kOptionASlot + i.
        for (int option = 0; option < 7; ++option)
            question.optionPercents[static_cast<std::size_t>(option)] = key.slot(q, kOptionASlot + option);
        report.questions.push_back(std::move(question));
    }

    const MergedResults& results = bench.results();
    report.examinees.reserve(static_cast<std::size_t>(results.rowCount()));
    for (int row = 1; row <= results.rowCount(); ++row) {
        ReportExaminee examinee;
        examinee.examNumber = results.cell(row, kMergedExamNumber);
        examinee.name = results.cell(row, kMergedName);
        examinee.total = results.cell(row, kMergedTotal);
        examinee.rank = results.cell(row, kMergedRank);
        examinee.cardScore = results.cell(row, kMergedCardScore);
        examinee.additionalScore = results.cell(row, kMergedAdditional);
        for (int item = 1; item <= items; ++item)
            examinee.items.push_back(results.cell(row, kMergedFirstItem + item - 1));
        // A link above 0 names the card merged into this row; 0 or below leaves hasCard false with
        // empty answers and scores.
        const int card = results.cardLink(row);
        if (card > 0) {
            examinee.hasCard = true;
            examinee.scores.reserve(static_cast<std::size_t>(questions));
            for (int q = 1; q <= questions; ++q) {
                examinee.answers.append(bench.answers().at(card, q));
                examinee.scores.push_back(bench.scores().at(card, q));
            }
            // Only corrections whose changes() is true are kept, in the card's own order.
            for (const HandCorrection& fix : bench.gradingList().card(card).corrections)
                if (fix.changes())
                    examinee.corrections.push_back(fix);
        }
        report.examinees.push_back(std::move(examinee));
    }

    const Statistics& s = bench.statistics();
    ReportStatistics& out = report.statistics;
    out.count = s.count;
    out.sum = s.sum;
    out.average = s.average;
    out.highest = s.highest;
    out.lowest = s.lowest;
    out.excellent = s.excellent;
    out.good = s.good;
    out.medium = s.medium;
    out.passBand = s.passBand;
    out.fail = s.fail;
    out.passTotal = s.passTotal;
    // A key band width below 1 becomes 1, and statistics without bands get a single zero band, so
    // both rules of ReportStatistics hold.
    out.bandWidth = std::max<int>(1, key.bandWidth);
    out.bandCounts = s.bandCounts;
    if (out.bandCounts.empty())
        out.bandCounts.push_back(0);
    return report;
}

Result<std::filesystem::path> ExportResultsWorkbook(const Workbench& bench, const LanguageTable& language,
                                                    const std::string& date)
{
    // The workbook needs a file name, so the title is asked for without allowBlank.
    const std::optional<std::string> title = ReportTitle(bench, false);
    if (!title)
        return MakeFailure(FailureCode::Other, "no results file and no answer key is selected to name the export",
                           "GAIGONGNENGXUYAOANZHUANGexcel");
    return ExportWorkbook(bench.dataFolder(), ReportFromWorkbench(bench, *title, date, LoadReportCaptions(language)));
}

Result<std::vector<std::filesystem::path>> ExportResultsDocuments(const Workbench& bench, const LanguageTable& language,
                                                                  const DocumentChoice& documents, int bandWidth,
                                                                  const std::string& date,
                                                                  const std::filesystem::path& folder)
{
    // With allowBlank true, nothing selected gives an empty title instead of a failure.
    const ReportData report = ReportFromWorkbench(bench, ReportTitle(bench, true).value_or(std::string()), date,
                                                  LoadReportCaptions(language));
    return ExportDocuments(bench.dataFolder(), report, documents, bandWidth, folder);
}

// localtime_r is the POSIX reentrant form; the 16-byte buffer holds the ten characters of a
// four-digit-year date plus the terminator.
std::string TodayText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

} // namespace tallyon
