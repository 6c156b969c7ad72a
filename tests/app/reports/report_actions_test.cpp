// The document-export dialog and the report actions of the main window
// (Qt Test, offscreen): tick boxes kept in the settings file, the band-width
// rule, the messages, and files handed to the desktop.

#include "core/reports/report_bench.h"
#include "reports/document_export_dialog.h"
#include "reports/ooxml_package.h"
#include "reports/report_actions.h"
#include "shell/settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace tallyon::app {
namespace {

namespace fs = std::filesystem;

// Clicks `button` of the next modal message box once it is shown.
void AnswerNextMessageBox(QMessageBox::StandardButton button)
{
    // The zero-delay timer fires only once the caller's modal box runs its own event loop, so this
    // must be called before the call that opens the box. A failing QVERIFY here returns from the
    // lambda alone, and the click is skipped.
    QTimer::singleShot(0, [button] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        box->button(button)->click();
    });
}

} // namespace

// Each slot builds its own temporary folder, prompter and widgets, so no state carries from one
// test to the next.
class ReportActionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dialogKeepsTheTicksInTheSettingsFile()
    {
        test::TempDir dir;
        fs::create_directories(dir / "sys");
        const fs::path settings = dir / "sys/sys.cho";
        // The settings file is seeded in its CRLF "key= value" form: tick 1 off, tick 2 on, and no
        // key at all for ticks 3 and 4, which therefore start unchecked.
        test::WriteFile(settings, "[FrmToWORD]\r\nBIOAOGE1= 0\r\nBIOAOGE2= 1\r\n");
        test::ScriptedPrompter prompter;
        int exports = 0;
        DocumentExportDialog dialog(LanguageTable(), settings, 0, prompter,
                                    [&](const DocumentChoice&, int) { ++exports; });
        QCOMPARE(dialog.objectName(), QStringLiteral("frmToWord"));
        auto tick = [&](int n) { return dialog.findChild<QCheckBox*>(QStringLiteral("ChkBiao%1").arg(n)); };
        QVERIFY(!tick(1)->isChecked());
        QVERIFY(tick(2)->isChecked());
        QVERIFY(!tick(3)->isChecked());
        tick(2)->setChecked(false);
        tick(4)->setChecked(true);
        // The dialog is cancelled rather than accepted, yet the ticks are still saved. Key 4 did
        // not exist before and is added in the file's own "BIOAOGE4= 1\r\n" form, as the raw read
        // below checks.
        dialog.reject();
        QCOMPARE(exports, 0);
        QCOMPARE(ReadKey("FrmToWORD", "BIOAOGE2", settings), std::string("0"));
        QCOMPARE(ReadKey("FrmToWORD", "BIOAOGE4", settings), std::string("1"));
        QVERIFY(test::ReadFile(settings).find("BIOAOGE4= 1\r\n") != std::string::npos);
    }

    void okWithoutATickAsksForOneAndStaysOpen()
    {
        test::TempDir dir;
        test::ScriptedPrompter prompter;
        std::optional<std::pair<DocumentChoice, int>> exported;
        // The settings file does not exist here, and the band width 25 is passed in directly.
        DocumentExportDialog dialog(LanguageTable(), dir / "sys.cho", 25, prompter,
                                    [&](const DocumentChoice& choice, int width) { exported.emplace(choice, width); });
        dialog.show();
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("CmdQueDing"));
        ok->click();
        // The prompter logs each call as "kind:KEY". With no box ticked, OK yields exactly one
        // message, and the export callback never runs.
        QCOMPARE(prompter.calls, std::vector<std::string>{"message:TISHIYAOXUANZEBIAOGE"});
        QVERIFY(dialog.isVisible());
        QVERIFY(!exported);

        dialog.findChild<QCheckBox*>(QStringLiteral("ChkBiao3"))->setChecked(true);
        ok->click();
        QVERIFY(exported);
        // The choice holds one flag per tick box, in box order, so only the third is true. The
        // width comes back unchanged as 25.
        QCOMPARE(exported->first, (DocumentChoice{false, false, true, false}));
        QCOMPARE(exported->second, 25);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void bandWidthBoxRule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("width");
        // Zero, non-numeric and empty input all fall back to the default of 10.
        QTest::newRow("zero") << "0" << 10;
        QTest::newRow("text") << "ten" << 10;
        QTest::newRow("empty") << "" << 10;
        // Halves round to even: 6.5 gives 6 but 7.5 gives 8.
        QTest::newRow("half to even") << "6.5" << 6;
        QTest::newRow("rounded") << "7.5" << 8;
        QTest::newRow("no upper limit") << "150" << 150;
    }

    void bandWidthBoxRule()
    {
        QFETCH(QString, typed);
        QFETCH(int, width);
        test::TempDir dir;
        test::ScriptedPrompter prompter;
        DocumentExportDialog dialog(LanguageTable(), dir / "sys.cho", 0, prompter, {});
        auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("TextJianGe"));
        // The dialog was built with width 0, and any width below 1 shows as 10.
        QCOMPARE(box->text(), QStringLiteral("10")); // a width below 1 shows 10
        dialog.show();
        box->setFocus();
        box->setText(typed);
        // Return commits the typed text, and both the stored width and the box text then show the
        // normalised value.
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(dialog.bandWidth(), width);
        QCOMPARE(box->text(), QString::number(width));
    }

    void spreadsheetExportOpensTheFileAndShowsTheNotice()
    {
        test::ReportBench b;
        b.installTemplates();
        test::ScriptedPrompter prompter;
        std::vector<fs::path> opened;
        const LanguageTable language;
        // The open callback records the path. Returning true stands for a program having opened
        // the file, which leads to the notice rather than a message.
        ReportServices services{language, prompter, [&](const fs::path& file) {
                                    opened.push_back(file);
                                    return true;
                                }, {}};
        ExportToSpreadsheet(b.bench, services);
        QCOMPARE(opened, std::vector<fs::path>{b.data / "ChengJi/quiz.xlsx"});
        QCOMPARE(prompter.calls, std::vector<std::string>{"notice:CHENGJIYIJINGSHUCHUDAOEXCELZHONG"});

        // No program to open it: the message, with the file to look for.
        prompter.calls.clear();
        // quiz.xlsx already exists from the first export, so the second is written as "quiz
        // (2).xlsx". The open callback now reports failure.
        services.open = [](const fs::path&) { return false; };
        ExportToSpreadsheet(b.bench, services);
        QCOMPARE(prompter.calls.size(), size_t(1));
        // rfind at position 0 is a prefix test. The message key is followed by its arguments after
        // a "|".
        QVERIFY(prompter.calls[0].rfind("message:GAIGONGNENGXUYAOANZHUANGexcel|", 0) == 0);
        QVERIFY(prompter.calls[0].find("quiz (2).xlsx") != std::string::npos);
        // It says where the file is: its folder, then its name.
        QVERIFY(prompter.calls[0].find("\n" + (b.data / "ChengJi").string() + "\n  quiz (2).xlsx")
                != std::string::npos);

        // A missing template: the same message with the reason.
        prompter.calls.clear();
        // With the spreadsheet template gone, the export fails and the message names the template
        // file.
        fs::remove(b.data / "sys/Score.xltx");
        ExportToSpreadsheet(b.bench, services);
        QVERIFY(prompter.calls[0].find("Score.xltx") != std::string::npos);
    }

    void printBlankCardsAsksFirstAndMakesTheWorkbook()
    {
        test::ReportBench b;
        test::ScriptedPrompter prompter;
        std::vector<fs::path> opened;
        const LanguageTable language;
        ReportServices services{language, prompter, [&](const fs::path& file) {
                                    opened.push_back(file);
                                    return true;
                                }, {}};
        // The confirmation is a modal QMessageBox, not a prompter call, so its answer must be
        // queued before the blocking call.
        AnswerNextMessageBox(QMessageBox::Cancel);
        // After Cancel, nothing is written and nothing is opened.
        PrintBlankCards(nullptr, b.data.folder(), services);
        QVERIFY(opened.empty());
        QVERIFY(!fs::exists(b.data / "Test_form.xlsx"));

        AnswerNextMessageBox(QMessageBox::Ok);
        PrintBlankCards(nullptr, b.data.folder(), services);
        QCOMPARE(opened, std::vector<fs::path>{b.data / "Test_form.xlsx"});
        // The size check only shows that a real workbook was written.
        QVERIFY(fs::file_size(b.data / "Test_form.xlsx") > 1000);
        QVERIFY(prompter.calls.empty());
        // Asked for a card type, the workbook opens on its sheet; a name it
        // lacks leaves it as it was.
        AnswerNextMessageBox(QMessageBox::Ok);
        // Naming a card type sets a non-zero activeTab in workbook.xml, so the workbook opens on
        // that sheet.
        PrintBlankCards(nullptr, b.data.folder(), services, "Quiz20");
        const std::string selected = test::ReadFile(b.data / "Test_form.xlsx");
        const auto package = OoxmlPackage::Open(selected);
        QVERIFY(package && package->part("xl/workbook.xml"));
        QVERIFY(package->part("xl/workbook.xml")->find("activeTab=\"0\"") == std::string::npos);
        QVERIFY(package->part("xl/workbook.xml")->find("activeTab=") != std::string::npos);
        AnswerNextMessageBox(QMessageBox::Ok);
        // An unknown card name leaves the file byte for byte as before, yet it is still opened,
        // which is why three opens are counted.
        PrintBlankCards(nullptr, b.data.folder(), services, "NoSuchCard");
        QCOMPARE(test::ReadFile(b.data / "Test_form.xlsx"), selected);
        QCOMPARE(opened.size(), std::size_t(3));

        // No template to print and no workbook: the message.
        fs::remove(b.data / "Test_form.xlsx");
        // With both the card folder and the workbook removed, there is nothing to print from, so
        // the prompter gets a single message. That message starts with its key and two spaces.
        fs::remove_all(b.data / "DaTiKa");
        AnswerNextMessageBox(QMessageBox::Ok);
        PrintBlankCards(nullptr, b.data.folder(), services);
        QCOMPARE(prompter.calls.size(), size_t(1));
        QVERIFY(prompter.calls[0].rfind("message:MEIYOUANZHUANGEXCELCAOZUOWUXIAO|  ", 0) == 0);
    }
};

} // namespace tallyon::app

// QTEST_MAIN creates the QApplication that the widgets and the modal boxes need.
QTEST_MAIN(tallyon::app::ReportActionsTest)
#include "report_actions_test.moc"
