// The review queue and hand corrections through the window: the queue's
// order, accepting a reading and typing a correction from the keyboard, and
// the scores, ranks and statistics that follow; the answer panel's
// corrections; roster rows without a card in the results.

#include <map>
#include <mutex>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "app_fixture.h"
#include "mainwindow/editable_grid.h"
#include "mainwindow/grading_area.h"
#include "mainwindow/main_window.h"
#include "mainwindow/results_area.h"
#include "mainwindow/review_queue_dialog.h"
#include "shell/app_context.h"
#include "shell/core_api.h"
#include "support/review_doubt.h"

using namespace tallyon;
using namespace tallyon::app;
namespace fs = std::filesystem;

namespace {

using test::FakeCardReader;

// Four questions of 5 points, answer A each; limits 20, 15, 15 and a pass
// mark of 10. Roster 3001 Li, 3002 Wang, 3003 Zhao, 3004 Ma (additional 3).
struct Files {
    explicit Files(const test::DataFolderCopy& data)
    {
        test::WriteFile(data.root() / "ShiJuan/review.CHO",
                        "[main]\r\nDATIKALEIXINGXUHAO=2\r\nDATIKALEIXING=Quiz20\r\nPINGFENBIAOZHUN= 0\r\nZONGTS= 4\r\n"
                        "MARK= 5\r\nGRADE_A= 20\r\nGRADE_B= 15\r\nGRADE_C= 15\r\nGRADE_D= 10\r\nFENSHUDUANJIANGE= 5\r\n"
                        "[DATA]\r\n1DA=1\r\n2DA=1\r\n3DA=1\r\n4DA=1\r\n");
        test::WriteFile(data.root() / "MingCe/review.TXT", "\"3001\",\"Li\",\"\",\"\"\r\n\"3002\",\"Wang\",\"\",\"\"\r\n"
                                                           "\"3003\",\"Zhao\",\"\",\"\"\r\n\"3004\",\"Ma\",\"3\",\"\"\r\n");
    }
};

struct Fixture {
    explicit Fixture(CardReader reader)
        : data(true),
          files(data),
          context(DataFolder(data.root()), LanguageTable(data.root() / "Language.txt")),
          bench(context.data(), LoadStatusTexts(context.language()), std::move(reader)),
          window(context, bench, prompter)
    {
        window.load(data.root() / "no-hand-over-key.txt");
        window.applyCaptions(QLocale(QLocale::English, QLocale::UnitedStates));
        window.applyToolTips();
        window.show();
        select(bench.keys().files().entries(), "review.CHO", [this](int e) { bench.keys().selectFile(e, prompter); });
        select(bench.rosters().files().entries(), "review.TXT",
               [this](int e) { bench.rosters().selectFile(e, prompter); });
        window.refreshAll();
    }
    static void select(const std::vector<std::string>& entries, const std::string& name,
                       const std::function<void(int)>& choose)
    {
        const auto found = std::find(entries.begin(), entries.end(), name);
        QVERIFY2(found != entries.end(), name.c_str());
        choose(static_cast<int>(found - entries.begin()));
    }
    void grade(const std::vector<std::string>& names)
    {
        std::vector<fs::path> files;
        for (const std::string& name : names) {
            test::WriteFile(data.root() / name, "x");
            files.push_back(data.root() / name);
        }
        bench.gradeFiles(files);
        window.refreshAll();
        window.showArea(MainWindow::AreaId::Grading);
    }
    QString text(const char* key) const { return context.text(LangKey{"main", key}); }
    // Results grid by exam number: total, rank, card score.
    std::map<QString, QStringList> results()
    {
        window.showArea(MainWindow::AreaId::Results);
        QTableView* grid = window.resultsArea()->resultsGrid();
        std::map<QString, QStringList> rows;
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            const auto cell = [&](int column) { return grid->model()->index(row, column).data().toString(); };
            rows[cell(0)] = {cell(2), cell(3), cell(4)};
        }
        return rows;
    }
    QStringList statistics()
    {
        QStringList cells;
        QTableView* grid = window.resultsArea()->statisticsGrid();
        // Each figure stands beside its label: "label value".
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            cells << grid->model()->index(row, 0).data().toString() + QStringLiteral(" ")
                         + grid->model()->index(row, 1).data().toString();
        return cells;
    }

    test::DataFolderCopy data;
    Files files;
    AppContext context;
    test::ScriptedPrompter prompter;
    Workbench bench;
    MainWindow window;
};

QString Cell(const QTableView* grid, int row, int column)
{
    return grid->model()->index(row - 1, column).data().toString();
}

QColor Background(const QTableView* grid, int row, int column)
{
    return grid->model()->index(row - 1, column).data(Qt::BackgroundRole).value<QColor>();
}

} // namespace

class ReviewQueueTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The queue puts first the cards whose doubtful places could carry them
    // across a limit, the farther first; it is worked from the keyboard, and
    // each settled place changes the scores, ranks and statistics at once.
    void theQueueInOrderFromTheKeyboard()
    {
        FakeCardReader fake;
        fake.add("a.jpg", {"3001", {"1", "1", "2", "2"}, test::ReviewDoubt({3}, 0.6)});      // 10: could reach 15
        fake.add("b.jpg", {"3002", {"1", "1", "1", "1"}, test::ReviewDoubt({1, 2}, 0.9)});   // 20: could fall to 10
        fake.add("c.jpg", {"3003", {"2", "2", "2", "1"}, test::ReviewDoubt({1}, 0.3)});      // 5: could reach the pass mark
        fake.add("d.jpg", {"3005", {"1", "1", "1", "2"}, test::ReviewDoubt({}, 0.2, {4})});  // 15, exam number unclear
        Fixture f(fake.reader());
        f.grade({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
        GradingArea* area = f.window.gradingArea();
        QCOMPARE(area->reviewButton()->text(), f.text("FUHEDUILIE") + QStringLiteral(" (4)"));

        // Before: Ma has no card, and 3005 is not on the roster.
        auto results = f.results();
        QCOMPARE(results[QStringLiteral("3004")], (QStringList{"3", "5", f.text("WUDATIKA")}));
        QCOMPARE(Background(f.window.resultsArea()->resultsGrid(), 5, 0), QColor(215, 215, 215));
        QCOMPARE(Background(f.window.resultsArea()->resultsGrid(), 1, 0), QColor());
        QVERIFY(f.statistics().contains(f.text("QIZHONGWUDATIKA") + QStringLiteral(" 1")));
        f.window.showArea(MainWindow::AreaId::Grading);

        ReviewQueueDialog* queue = area->openReviewQueue();
        QVERIFY(queue && queue->isVisible());
        QStringList order;
        for (int row = 1; row <= 4; ++row)
            order << Cell(queue->queueGrid(), row, 0) + QStringLiteral("|") + Cell(queue->queueGrid(), row, 2);
        const QString crosses = f.text("FUHEKEGAIDENGJI");
        QCOMPARE(order, (QStringList{"3002|" + crosses, "3003|" + crosses, "3001|" + crosses, "3005|"}));

        // b, question 1: read as A; Enter accepts it.
        QLineEdit* edit = queue->valueEdit();
        QCOMPARE(queue->currentRow(), 2);
        QCOMPARE(queue->currentPlace(), 1);
        QCOMPARE(edit->text(), QStringLiteral("A"));
        QCOMPARE(edit->selectedText(), QStringLiteral("A"));
        QVERIFY(queue->readLabel()->text().endsWith(QStringLiteral(": A")));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(f.bench.gradingList().card(2).corrections.size(), std::size_t(1));
        // The status says which places are still open.
        QCOMPARE(Cell(area->gradingGrid(), area->gridOrder().gridRow(2), 1),
                 f.text("ZHENGCHANG") + QStringLiteral(" (") + f.text("FUHETIHAO") + QStringLiteral(" 2)"));

        // b, question 2 follows: typed C corrects it; b falls to 15.
        QCOMPARE(queue->currentPlace(), 2);
        QTest::keyClicks(edit, QStringLiteral("c"));
        QCOMPARE(edit->text(), QStringLiteral("C"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(f.bench.answers().at(2, 2), std::string("3"));
        const int bRow = area->gridOrder().gridRow(2);
        QCOMPARE(Cell(area->gradingGrid(), bRow, 1), f.text("YIXIUZHENG"));
        QCOMPARE(Cell(area->gradingGrid(), bRow, 3), QStringLiteral(" 15"));
        QCOMPARE(Background(area->gradingGrid(), bRow, 0), QColor(190, 220, 255));

        // c, question 1: letters the card has no option for are refused with a
        // message and the place stays; A corrects it to the pass mark.
        QCOMPARE(queue->currentRow(), 3);
        QTest::keyClicks(edit, QStringLiteral("h"));
        QCOMPARE(edit->text(), QStringLiteral("B")); // the box takes letters A..G only
        edit->setText(QStringLiteral("G"));
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(f.prompter.asked("main/DAANWUXIAO"));
        QCOMPARE(queue->currentRow(), 3);
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("a"));
        QTest::keyClick(edit, Qt::Key_Return);

        // Page Down passes a place by, Page Up comes back to it.
        QCOMPARE(queue->currentRow(), 1);
        QTest::keyClick(edit, Qt::Key_PageDown);
        QCOMPARE(queue->currentRow(), 4);
        QCOMPARE(queue->currentPlace(), kExamNumberPlace);
        QTest::keyClick(edit, Qt::Key_PageUp);
        QCOMPARE(queue->currentRow(), 1);
        QTest::keyClicks(edit, QStringLiteral("d"));
        QTest::keyClick(edit, Qt::Key_Space); // a keeps its reading, whatever was typed
        QCOMPARE(f.bench.answers().at(1, 3), std::string("2"));

        // d: the exam number, typed whole.
        QCOMPARE(edit->text(), QStringLiteral("3005"));
        QTest::keyClicks(edit, QStringLiteral("3004"));
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(queue->finished());
        QCOMPARE(queue->placeLabel()->text(), f.text("FUHEWANCHENG"));
        QCOMPARE(f.bench.grading().cardsToReview(), 0);
        QCOMPARE(area->reviewButton()->text(), f.text("FUHEDUILIE"));

        // What follows: b 15, c 10, Ma's card 15 + 3; ranks and statistics.
        results = f.results();
        QCOMPARE(results[QStringLiteral("3004")], (QStringList{"18", "1", "15"}));
        QCOMPARE(results[QStringLiteral("3002")], (QStringList{"15", "2", "15"}));
        QCOMPARE(results[QStringLiteral("3001")], (QStringList{"10", "3", "10"}));
        QCOMPARE(results[QStringLiteral("3003")], (QStringList{"10", "3", "10"}));
        QVERIFY(!results.contains(QStringLiteral("3005")));
        const QStringList statistics = f.statistics();
        QVERIFY(statistics.contains(f.text("PINGJUNFEN") + QStringLiteral(" 13.25")));
        QVERIFY(statistics.contains(f.text("SHIJICANKAORENSHU") + QStringLiteral(" 4")));
        QVERIFY(statistics.contains(f.text("QIZHONGWUDATIKA") + QStringLiteral(" 0")));
    }

    // The answer panel corrects the card shown: an answer typed over its
    // cell, and the exam number, whose whole old value a click selects.
    void theAnswerPanelCorrectsAnyCard()
    {
        FakeCardReader fake;
        fake.add("a.jpg", {"3001", {"1", "2", "", "1"}});
        Fixture f(fake.reader());
        f.grade({"a.jpg"});
        GradingArea* area = f.window.gradingArea();
        area->selectGridRow(1);
        QTableView* answers = area->answersGrid();
        answers->setFocus();
        answers->setCurrentIndex(answers->model()->index(1, 1));
        QTest::keyClicks(answers, QStringLiteral("a"));
        QLineEdit* cell = answers->findChild<QLineEdit*>();
        QVERIFY(cell);
        QCOMPARE(cell->text(), QStringLiteral("a"));
        QTest::keyClick(cell, Qt::Key_Return);
        QTRY_COMPARE(Cell(answers, 2, 1), QStringLiteral("A"));
        QCOMPARE(Cell(area->gradingGrid(), 1, 3), QStringLiteral(" 15"));
        QCOMPARE(Cell(area->gradingGrid(), 1, 1), f.text("YIXIUZHENG"));

        QLineEdit* exam = area->examNumberEdit();
        QCOMPARE(exam->text(), QStringLiteral("3001"));
        QTest::mouseClick(exam, Qt::LeftButton, {}, QPoint(exam->width() - 4, exam->height() / 2));
        QTRY_COMPARE(exam->selectedText(), QStringLiteral("3001"));
        QTest::keyClicks(exam, QStringLiteral("3009"));
        QTest::keyClick(exam, Qt::Key_Return);
        QCOMPARE(Cell(area->gradingGrid(), 1, 2), QStringLiteral("3009"));
        QCOMPARE(Cell(area->gradingGrid(), 1, 1), f.text("BUZAIMINGCE"));
        QCOMPARE(Background(area->gradingGrid(), 1, 0), QColor(255, 128, 128));
        const auto& audit = f.bench.gradingList().card(1).corrections;
        QCOMPARE(audit.size(), std::size_t(2));
        QCOMPARE(audit[1].read, std::string("3001"));
        QCOMPARE(audit[1].corrected, std::string("3009"));

        // A number typed in the grading grid shows in the panel at once.
        QAbstractItemModel* grid = area->gradingGrid()->model();
        QVERIFY(grid->setData(grid->index(0, 2), QStringLiteral("3002")));
        QCOMPARE(exam->text(), QStringLiteral("3002"));
    }
};

QTEST_MAIN(ReviewQueueTest)
#include "review_queue_test.moc"
