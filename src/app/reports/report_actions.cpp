/*
 * Links the results area's export buttons and the card commands to the writers: each function
 * gathers what it needs from the workbench or data folder, calls the writer and reports back
 * through the prompter. A writer's failure is shown with its detail under one message key. Written
 * files go to the services' open callback; when that callback is missing or returns false, the
 * user is told the folder and file names instead. ReportServices carries the language table, the
 * prompter and the two callbacks, so the desktop defaults from DesktopReportServices can be
 * swapped for others.
 */
#include "reports/report_actions.h"

#include "common/text.h"
#include "grading/workbench.h"
#include "reports/blank_card_workbook.h"
#include "reports/card_pdf.h"
#include "reports/document_export_dialog.h"
#include "reports/report_from_workbench.h"
#include "shell/prompter.h"
#include "shell/settings.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QUrl>

namespace tallyon::app {
namespace {

namespace fs = std::filesystem;

// Shown both when an export fails and when a written file cannot be opened.
constexpr LangKey kExportFailed{"main", "GAIGONGNENGXUYAOANZHUANGexcel"};
// Used by PrintBlankCards when the blank-card workbook cannot be made or opened.
constexpr LangKey kNoSpreadsheetProgram{"main", "MEIYOUANZHUANGEXCELCAOZUOWUXIAO"};
// Message boxes of the program carry this title.
constexpr const char* kMessageTitle = "提示信息";
// Some prompts are shown with two blanks after the text.
constexpr std::string_view kTwoBlanks = "  ";

// The explicit length keeps the whole byte string, embedded null bytes included.
QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void ShowFailure(const ReportServices& services, const Failure& failure)
{
    // With no detail the message gets no extra text; otherwise the detail follows after a blank
    // line.
    services.prompter.showMessage(kExportFailed, failure.detail.empty() ? std::string() : "\n\n" + failure.detail);
}

// The written files' folder and names, for a message that says where they
// are: the files are there even when no program opens them.
std::string WhereFilesAre(const std::vector<fs::path>& files, const ReportServices& services)
{
    // Example: files out/a.xlsx and out/b.docx give the heading, then "out", then "  a.xlsx" and "
    // b.docx" on lines of their own. The folder is taken from the first file only.
    std::string where = "\n\n" + services.language.text(LangKey{"main", "WENJIANWEIZHI"});
    if (!files.empty())
        where += "\n" + files.front().parent_path().string();
    for (const fs::path& file : files)
        where += "\n  " + file.filename().string();
    return where;
}

// Opens every written file; false (after one message naming all of them and
// their folder) when any cannot be opened.
bool OpenAll(const std::vector<fs::path>& files, const ReportServices& services)
{
    // Every file is tried even after one fails, and the single message lists all of them, the ones
    // that did open included.
    bool allOpened = true;
    for (const fs::path& file : files)
        if (!services.open || !services.open(file))
            allOpened = false;
    if (!allOpened)
        services.prompter.showMessage(kExportFailed, WhereFilesAre(files, services));
    return allOpened;
}

} // namespace

// open hands the file to QDesktopServices as a local-file URL; showHelp stays empty, so the Help
// button of PrintBlankCards does nothing.
ReportServices DesktopReportServices(const LanguageTable& language, Prompter& prompter)
{
    return ReportServices{
        language, prompter,
        [](const fs::path& file) {
            return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
        },
        {}};
}

void ExportToSpreadsheet(const Workbench& bench, const ReportServices& services)
{
    auto file = ExportResultsWorkbook(bench, services.language, TodayText());
    if (!file) {
        ShowFailure(services, file.error());
        return;
    }
    // The notice appears only when the workbook opened; otherwise OpenAll has already said where
    // the file is.
    if (OpenAll({*file}, services))
        services.prompter.showNotice(LangKey{"main", "CHENGJIYIJINGSHUCHUDAOEXCELZHONG"});
}

void ExportToDocuments(QWidget* parent, Workbench& bench, const ReportServices& services)
{
    // Kept to find out afterwards whether the dialog changed the band width.
    const int keyWidth = bench.answerKey().bandWidth;
    DocumentExportDialog dialog(
        services.language, SettingsFile(bench.dataFolder().root()), keyWidth, services.prompter,
        [&](const DocumentChoice& documents, int bandWidth) {
            // The export runs inside the dialog's callback, with the band width the dialog holds
            // at that moment rather than the key's stored one.
            auto files = ExportResultsDocuments(bench, services.language, documents, bandWidth, TodayText());
            if (!files) {
                ShowFailure(services, files.error());
                return;
            }
            OpenAll(*files, services);
        },
        parent);
    // Modal: any files are written and opened before this returns.
    dialog.exec();
    // The box edits the band width the results area counts with too.
    if (dialog.bandWidth() != keyWidth)
        bench.keys().setSetting(kSettingBandWidth, std::to_string(dialog.bandWidth()));
}

void PrintBlankCards(QWidget* parent, const DataFolder& data, const ReportServices& services, std::string_view cardName)
{
    QMessageBox box(QMessageBox::Information, QString::fromUtf8(kMessageTitle),
                    FromUtf8(services.language.text(LangKey{"main", "DAKAIEXCELDAYINDATIKADECAOZUO"}))
                        + QString::fromUtf8(kTwoBlanks.data(), kTwoBlanks.size()),
                    QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Help, parent);
    box.setObjectName(QStringLiteral("MsgDaYinDaTiKa"));
    box.setDefaultButton(QMessageBox::Ok);
    // Help closes the box too; the guide opens when a showHelp callback exists, and in either case
    // nothing more happens because only OK goes on.
    const int answer = box.exec();
    if (answer == QMessageBox::Help && services.showHelp)
        services.showHelp();
    if (answer != QMessageBox::Ok)
        return;
    // The workbook is created when it is missing.
    auto workbook = EnsureBlankCardWorkbook(data);
    if (!workbook) {
        // The message detail is the two blanks, a blank line and then the reason.
        services.prompter.showMessage(kNoSpreadsheetProgram, std::string(kTwoBlanks) + "\n\n" + workbook.error().detail);
        return;
    }
    // Open on the selected key's card. A workbook without that sheet (made
    // before the template was added) opens as it was.
    if (!cardName.empty())
        (void)SelectBlankCardSheet(*workbook, cardName);
    // A missing open callback counts as a failure, and the message then names the workbook's
    // folder and file.
    if (!services.open || !services.open(*workbook))
        services.prompter.showMessage(kNoSpreadsheetProgram, std::string(kTwoBlanks) + WhereFilesAre({*workbook}, services));
}

void ShowPrinterSetup(QWidget* parent)
{
    QPrinter printer;
    // One page and one copy, matched by the dialog's 1 to 1 page range, so the dialog offers no
    // page choice.
    printer.setFromTo(1, 1);
    printer.setCopyCount(1);
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(1, 1);
    // The printer object is destroyed on return, so the settings last only while the dialog is
    // open.
    dialog.exec(); // the choice is not read back: the dialog is for looking and setting up
}

void SaveBlankCardAsPdf(QWidget* parent, const Workbench& bench, const ReportServices& services)
{
    // Without a template there is no card to draw: a message is shown and no dialog opens.
    if (!bench.hasTemplate()) {
        services.prompter.showMessage(LangKey{"main", "QINGXIANXUANZEDATIKALEIXING"});
        return;
    }
    const CardTemplate& cardTemplate = bench.cardTemplate();
    // Suggested as the template's name with ".pdf" in the home folder.
    const QString suggested = QDir::home().filePath(FromUtf8(cardTemplate.name) + QStringLiteral(".pdf"));
    QString chosen = QFileDialog::getSaveFileName(
        parent, FromUtf8(services.language.text(LangKey{"main", "BAOCUNKONGBAIDATIKAPDF"})), suggested,
        QStringLiteral("PDF (*.pdf)"));
    if (chosen.isEmpty())
        return;
    // Case-insensitive check: "card" becomes "card.pdf", while "card.PDF" is kept as it is.
    if (!chosen.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        chosen += QStringLiteral(".pdf");
    // A failed write shows the failure's detail after a blank line, and the saved message is not
    // shown.
    if (auto written = WriteCardPdf(cardTemplate, fs::path(chosen.toStdString())); !written) {
        services.prompter.showMessage(LangKey{"main", "WENJIANBAOCUNSHIBAI"}, "\n\n" + written.error().detail);
        return;
    }
    services.prompter.showMessage(LangKey{"main", "WENJIANYIBAOCUN"});
}

} // namespace tallyon::app
