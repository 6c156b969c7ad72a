// The question-statistics view of the results area and the regrade dialog,
// over a generated class with two key entries wrong.

#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

#include "app_fixture.h"
#include "common/text.h"
#include "generated_class.h"
#include "mainwindow/item_statistics_view.h"
#include "mainwindow/main_window.h"
#include "mainwindow/regrade_dialog.h"
#include "mainwindow/results_area.h"
#include "shell/app_context.h"
#include "shell/core_api.h"

using namespace tallyon;
using namespace tallyon::app;
namespace fs = std::filesystem;

namespace {

// Light red that the view paints behind column 0 of a question flagged key suspect; the loop below
// checks every row's background against it, so both suspect and normal rows must keep a colour
// different from this.
const QColor kSuspect(255, 128, 128);

// Members are built in declaration order, not initializer order, so `prompter` (declared before
// `bench` and `window`) already exists when the window takes it, and `context` exists before
// `bench` reads its data and language.
struct Fixture {
    explicit Fixture(bool english = true)
        : data(english),
          context(DataFolder(data.root()), LanguageTable(data.root() / "Language.txt")),
          bench(context.data(), LoadStatusTexts(context.language())),
          window(context, bench, prompter)
    {
        window.load(data.root() / "no-hand-over-key.txt");
        window.applyCaptions(english ? QLocale(QLocale::English, QLocale::UnitedStates)
                                     : QLocale(QLocale::Chinese, QLocale::China));
        window.show();
        // The key is picked by its position in the list of answer-key files, and `refreshAll` then
        // makes the window show it before grading starts.
        const auto& entries = bench.keys().files().entries();
        const auto found = std::find(entries.begin(), entries.end(), "Exam50.CHO");
        bench.keys().selectFile(static_cast<int>(found - entries.begin()), prompter);
        window.refreshAll();
        // The `{7, 23}` list names the questions whose key entry is wrong, and `trueOptions`
        // follows that order: index 0 holds question 7's option and index 1 holds question 23's.
        generated = test::GradeGeneratedClass(bench, 90, {7, 23}, 2024);
        window.showArea(MainWindow::AreaId::Results);
        // The view belongs to the window's results area, so the pointer is valid only while
        // `window` lives.
        view = window.resultsArea()->itemStatisticsView();
    }

    // Question number of table row `row` (0-based, display order) and a cell.
    int question(int row) const { return view->table()->model()->index(row, 0).data(Qt::UserRole).toInt(); }
    // Reads through the view's model in display order, so after a sort the same row number can
    // hold a different question.
    QVariant cell(int row, int column, int role = Qt::DisplayRole) const
    {
        return view->table()->model()->index(row, column).data(role);
    }

    test::DataFolderCopy data;
    AppContext context;
    test::ScriptedPrompter prompter;
    Workbench bench;
    MainWindow window;
    test::GeneratedClassResult generated;
    ItemStatisticsView* view = nullptr;
};

} // namespace

class ItemStatisticsViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void colouresTheKeySuspectRowsAndSortsByAnyColumn()
    {
        Fixture f;
        QTableView* table = f.view->table();
        // One row per question of Exam50.CHO.
        QCOMPARE(table->model()->rowCount(), 50);
        QCOMPARE(f.window.resultsArea()->analysisTabs()->tabText(1), QStringLiteral("Question statistics"));
        QCOMPARE(table->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Item-rest r"));
        for (int row = 0; row < 50; ++row) {
            const int q = f.question(row);
            const bool suspect = q == 7 || q == 23;
            // A row's flag shows twice, as the colour of column 0 and as the hint text of column
            // 9, and both must agree with the question number.
            QCOMPARE(f.cell(row, 0, Qt::BackgroundRole).value<QColor>() == kSuspect, suspect);
            QCOMPARE(f.cell(row, 9).toString().contains(QStringLiteral("Key suspect")), suspect);
            if (suspect) {
                const int option = f.generated.trueOptions[q == 7 ? 0 : 1];
                // Options are 1-based, so option 1 shows as "A" and option 3 as 'A' + 2 = "C".
                QCOMPARE(f.cell(row, 8).toString(), QString(QChar(u'A' + option - 1)));
            }
        }
        // A header click sorts by that column, numbers by value; another click reverses.
        for (int column : {3, 4, 5, 6}) {
            // Setting the indicator makes the view sort. The UserRole values are compared as
            // doubles because a text order would put "10" before "9".
            table->horizontalHeader()->setSortIndicator(column, Qt::AscendingOrder);
            for (int row = 1; row < 50; ++row)
                QVERIFY(f.cell(row - 1, column, Qt::UserRole).toDouble() <= f.cell(row, column, Qt::UserRole).toDouble());
            table->horizontalHeader()->setSortIndicator(column, Qt::DescendingOrder);
            for (int row = 1; row < 50; ++row)
                QVERIFY(f.cell(row - 1, column, Qt::UserRole).toDouble() >= f.cell(row, column, Qt::UserRole).toDouble());
        }
        // Selecting a row shows that question in the option chart.
        const int q = f.question(10);
        // The question is read before the selection. Row 10 is taken in the order left by the last
        // descending sort.
        table->selectRow(10);
        table->setCurrentIndex(table->model()->index(10, 0));
        QCOMPARE(f.view->selectedQuestion(), q);
    }

    // Question 7 is one of the two with a wrong key, so the dialog opened on it has changes to
    // preview.
    void regradePreviewCancelAndApply()
    {
        Fixture f;
        const AnswerKey before = f.bench.answerKey();
        const int option = f.generated.trueOptions[0];
        {
            // Opened on a suspect question, the dialog offers the option the
            // strong examinees chose; Cancel changes nothing.
            RegradeDialog dialog(f.context, f.bench, 7, option, f.view);
            // The changed key stores the option as a digit string; option 2 gives "2", not "B".
            QCOMPARE(dialog.changedKey().answer(7), std::to_string(option));
            QVERIFY(!dialog.preview().changes.empty());
            // The dialog's table has exactly one row per previewed change.
            QCOMPARE(dialog.table()->rowCount(), static_cast<int>(dialog.preview().changes.size()));
            // The inner block ends this dialog before a second one is opened on the same
            // workbench.
            dialog.reject();
            QCOMPARE(f.bench.answerKey().answer(7), before.answer(7));
        }
        RegradeDialog dialog(f.context, f.bench, 7, option, f.view);
        // The preview is copied before Apply because applying rewrites the results that it
        // describes.
        const RegradePreview preview = dialog.preview();
        QTest::mouseClick(dialog.applyButton(), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(f.bench.answerKey().answer(7), std::to_string(option));
        // The results now hold the previewed totals.
        int checked = 0;
        for (const RegradeChange& change : preview.changes) {
            // Each change's index is offset by one to give the results row it is compared against.
            const int row = static_cast<int>(change.index) + 1;
            QCOMPARE(f.bench.results().cell(row, kMergedExamNumber), change.examNumber);
            QCOMPARE(ParseNumber(f.bench.results().cell(row, kMergedTotal)), *change.after.total);
            QCOMPARE(f.bench.results().cell(row, kMergedRank), std::to_string(change.after.rank));
            ++checked;
        }
        // Guards against an empty preview that would make the loop check nothing.
        QVERIFY(checked > 0);
        // `reload` recomputes the statistics from the regraded results; without it the old flags
        // would remain.
        f.view->reload();
        // The questions vector is 0-based: [6] is question 7 and [22] is question 23, whose key is
        // still wrong.
        const QuestionStatistics& fixed = f.view->statistics().questions[6];
        QVERIFY(!fixed.has(ItemFlag::KeySuspect));
        QVERIFY(f.view->statistics().questions[22].has(ItemFlag::KeySuspect));
    }

    void chineseCaptions()
    {
        // Passing false gives the Chinese data copy and locale.
        Fixture f(false);
        QCOMPARE(f.window.resultsArea()->analysisTabs()->tabText(1), QStringLiteral("题目统计"));
        QCOMPARE(f.view->table()->model()->headerData(9, Qt::Horizontal).toString(), QStringLiteral("提示"));
    }
};

QTEST_MAIN(ItemStatisticsViewTest)
#include "item_statistics_view_test.moc"
