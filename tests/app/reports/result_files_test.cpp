// The results area's CSV and feedback-sheet files (Qt Test, offscreen): what
// is written from the tables as they stand, and what the user is told.

#include "core/reports/report_bench.h"
#include "reports/report_actions.h"
#include "reports/result_files.h"

#include <QtTest>

#include <cstdlib>

namespace tallyon::app {

namespace fs = std::filesystem;

class ResultFilesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void csvFilesOfBothForms()
    {
        test::ReportBench b;
        const LanguageTable language;
        ReportServices services{language, b.prompter, {}, {}};
        test::TempDir out;
        QVERIFY(WriteCsvFile(b.bench, services, out / "class.csv", CsvForm::Results));
        QVERIFY(WriteCsvFile(b.bench, services, out / "grades.csv", CsvForm::Gradebook));
        QCOMPARE(b.prompter.calls.back(), std::string("message:WENJIANYIBAOCUN"));
        const std::string results = test::ReadFile(out / "class.csv");
        QVERIFY(results.rfind("\xEF\xBB\xBF" "Exam no.,Name,Total,Rank,", 0) == 0);
        QVERIFY(results.find("\r\n2024001,Alice,5,1,3,2,03,B,1,2,34,1,1,1\r\n") != std::string::npos);
        QCOMPARE(test::ReadFile(out / "grades.csv"),
                 std::string("\xEF\xBB\xBF" "Exam no.,Total\r\n2024001,5\r\n2024002,0\r\n2024003,5\r\n2024009,1\r\n"));
        // A folder that is not there: the file is not written and the user is told why.
        QVERIFY(!WriteCsvFile(b.bench, services, out / "missing/class.csv", CsvForm::Results));
        QVERIFY(b.prompter.calls.back().rfind("message:WENJIANBAOCUNSHIBAI|", 0) == 0);
    }

    void feedbackSheetsOnePagePerExaminee()
    {
        test::ReportBench b;
        const LanguageTable language;
        ReportServices services{language, b.prompter, {}, {}};
        test::TempDir out;
        QVERIFY(WriteFeedbackFile(b.bench, services, out / "feedback.pdf"));
        QCOMPARE(b.prompter.calls.back(), std::string("message:WENJIANYIBAOCUN"));
        const std::string command = "pdfinfo '" + (out / "feedback.pdf").string() + "' > '" + (out / "info.txt").string()
                                    + "' 2>&1";
        if (std::system(command.c_str()) != 0)
            QSKIP("pdfinfo (poppler-utils) is needed");
        QVERIFY(test::ReadFile(out / "info.txt").find("Pages:           4\n") != std::string::npos);
    }
};

} // namespace tallyon::app

QTEST_MAIN(tallyon::app::ResultFilesTest)
#include "result_files_test.moc"
