/*
 * Backs the results area's CSV and feedback-sheet commands. The Ask functions run a save dialog in
 * the data folder's results folder, suggesting the paper name as the file name; the Write
 * functions rebuild the report from the workbench at call time and write it to the given path.
 * Tell turns each write's Result into the saved or failed message and the returned bool. A
 * cancelled dialog yields an empty path, which callers must check for, since the Write functions
 * take any path they are given.
 */
#include "reports/result_files.h"

#include <QDir>
#include <QFileDialog>

#include "grading/workbench.h"
#include "reports/csv_export.h"
#include "reports/feedback_pdf.h"
#include "reports/feedback_sheets.h"
#include "reports/report_actions.h"
#include "reports/report_captions.h"
#include "reports/report_from_workbench.h"
#include "shell/prompter.h"

namespace tallyon::app {

namespace fs = std::filesystem;

namespace {

QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The paper name, or "results" when the tables have none.
std::string BaseName(const Workbench& bench)
{
    // The same ReportTitle call feeds Report, so the suggested file name matches the report's
    // title whenever there is one.
    const std::string title = ReportTitle(bench, true).value_or(std::string());
    return title.empty() ? std::string("results") : title;
}

ReportData Report(const Workbench& bench, const LanguageTable& language)
{
    return ReportFromWorkbench(bench, ReportTitle(bench, true).value_or(std::string()), TodayText(),
                               LoadReportCaptions(language));
}

// Returns true only when the file was written, after showing the matching message.
bool Tell(const ReportServices& services, const Result<void>& written)
{
    if (!written) {
        services.prompter.showMessage(LangKey{"main", "WENJIANBAOCUNSHIBAI"}, "\n\n" + written.error().detail);
        return false;
    }
    services.prompter.showMessage(LangKey{"main", "WENJIANYIBAOCUN"});
    return true;
}

QString WithSuffix(QString chosen, const QString& suffix)
{
    // An empty name stays empty, so a cancel can still be told apart; "x.CSV" is kept as it is.
    if (!chosen.isEmpty() && !chosen.endsWith(suffix, Qt::CaseInsensitive))
        chosen += suffix;
    return chosen;
}

} // namespace

fs::path AskCsvFile(QWidget* parent, const Workbench& bench, const LanguageTable& language, CsvForm& form)
{
    const QString results = QStringLiteral("CSV (*.csv)");
    const QString gradebook = FromUtf8(language.text(LangKey{"main", "CHENGJIDAN"})) + QStringLiteral(" CSV (*.csv)");
    // Starts on the results filter; the dialog overwrites it with whichever filter the user last
    // selected.
    QString filter = results;
    const QString folder = QString::fromStdString(bench.dataFolder().resolve(kResultsFolder).string());
    const QString chosen = QFileDialog::getSaveFileName(parent, FromUtf8(language.text(LangKey{"main", "SHUCHUDAOCSV"})),
                                                        QDir(folder).filePath(FromUtf8(BaseName(bench)) + ".csv"),
                                                        results + QStringLiteral(";;") + gradebook, &filter);
    // Any filter other than the gradebook one, a cancelled dialog included, gives the Results
    // form.
    form = filter == gradebook ? CsvForm::Gradebook : CsvForm::Results;
    return fs::path(WithSuffix(chosen, QStringLiteral(".csv")).toStdString());
}

fs::path AskFeedbackFile(QWidget* parent, const Workbench& bench, const LanguageTable& language)
{
    const QString folder = QString::fromStdString(bench.dataFolder().resolve(kResultsFolder).string());
    const QString chosen = QFileDialog::getSaveFileName(
        parent, FromUtf8(language.text(LangKey{"main", "FANKUIDAN"})),
        QDir(folder).filePath(FromUtf8(BaseName(bench)) + QStringLiteral(".pdf")), QStringLiteral("PDF (*.pdf)"));
    return fs::path(WithSuffix(chosen, QStringLiteral(".pdf")).toStdString());
}

bool WriteCsvFile(const Workbench& bench, const ReportServices& services, const fs::path& file, CsvForm form)
{
    const ReportData report = Report(bench, services.language);
    return Tell(services, form == CsvForm::Gradebook ? WriteGradebookCsv(report, file) : WriteResultsCsv(report, file));
}

bool WriteFeedbackFile(const Workbench& bench, const ReportServices& services, const fs::path& file)
{
    // Feedback pages need the card template to draw on, so without one a message is shown and
    // nothing is written.
    if (!bench.hasTemplate()) {
        services.prompter.showMessage(LangKey{"main", "QINGXIANXUANZEDATIKALEIXING"});
        return false;
    }
    const ReportData report = Report(bench, services.language);
    const FeedbackCaptions captions = LoadFeedbackCaptions(services.language);
    // Pages come from the rebuilt report and the answer key's thresholds; the card pictures are
    // attached next, matched against the template.
    std::vector<FeedbackPage> pages = BuildFeedbackPages(report, bench.answerKey().thresholds, captions);
    AttachCardPictures(pages, CardPicturesOf(bench), bench.cardTemplate());
    // The report's title also becomes the PDF's paper name, which goes into its document title and
    // every page.
    return Tell(services, WriteFeedbackPdf(pages, bench.cardTemplate(), captions, report.title, file));
}

} // namespace tallyon::app
