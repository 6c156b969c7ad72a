// The grids' own row orders follow their tables: appended cards go to the end,
// a table whose rows were removed or replaced starts again in its natural
// order, and an analysis pass puts the results back in rank order.

#include <QtTest>

#include "mainwindow/grid_orders.h"
#include "shell/core_api.h"

using namespace tallyon;
using namespace tallyon::app;

namespace {

void AddCard(GradingList& list, const char* examNumber, GradingStatus status)
{
    GradedCard& card = list.card(list.appendRow(std::string(examNumber) + ".jpg"));
    card.examNumber = examNumber;
    card.status = status;
}

std::vector<int> Shown(const GradingGridOrder& order, int rows)
{
    std::vector<int> shown;
    for (int r = 1; r <= rows + 1; ++r) // one beyond the end reads 0
        shown.push_back(order.listRow(r));
    return shown;
}

} // namespace

class GridOrdersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void gradingOrderFollowsItsList()
    {
        GradingList list;
        AddCard(list, "3", GradingStatus::Normal);
        AddCard(list, "1", GradingStatus::Unreadable);
        AddCard(list, "2", GradingStatus::Normal);
        GradingGridOrder order(list);
        QCOMPARE(Shown(order, 3), (std::vector<int>{1, 2, 3, 0}));

        order.sortBy(kExamNumberColumn, true);
        QCOMPARE(Shown(order, 3), (std::vector<int>{1, 3, 2, 0}));
        QCOMPARE(order.gridRow(2), 3);

        // A card read next comes at the end, after the sorted rows.
        AddCard(list, "0", GradingStatus::Normal);
        QCOMPARE(Shown(order, 4), (std::vector<int>{1, 3, 2, 4, 0}));
        order.sortByStatus();
        QCOMPARE(order.rows(), (std::vector<int>{2, 1, 3, 4}));

        // A removed card renumbers the rows below it: list order again.
        list.removeRow(1);
        QCOMPARE(Shown(order, 3), (std::vector<int>{1, 2, 3, 0}));
        order.sortBy(kExamNumberColumn, false);
        QCOMPARE(order.rows(), (std::vector<int>{3, 1, 2}));
        // A loaded set of as many cards is another list.
        std::vector<GradedCard> loaded(3);
        list.assign(std::move(loaded));
        QCOMPARE(order.rows(), (std::vector<int>{1, 2, 3}));
        list.clear();
        QCOMPARE(Shown(order, 0), (std::vector<int>{0}));
        QCOMPARE(order.gridRow(1), 0);
    }

    void resultsAndQuestionsStartAgainAfterAnAnalysisPass()
    {
        Roster roster;
        roster.appendRow("1", "Li", "70");
        roster.appendRow("2", "Wang", "90");
        roster.appendRow("3", "Zhao", "80");
        MergedResults results;
        results.merge(roster, GradingList(), 1, 0);
        results.rank();
        AnswerKey key;
        key.questionCount = 3;

        ResultsGridOrder rows(results);
        QuestionGridOrder questions(key, results);
        QCOMPARE(rows.mergedRow(1), 2); // rank order: 90, 80, 70
        QCOMPARE(rows.mergedRow(3), 1);
        QCOMPARE(rows.mergedRow(4), 0);
        rows.sortBy(kMergedExamNumber, true);
        QCOMPARE(rows.mergedRow(1), 3);
        questions.sortBy(0, true);
        QCOMPARE(questions.question(1), 3);

        results.merge(roster, GradingList(), 1, 0);
        results.rank();
        QCOMPARE(rows.mergedRow(1), 2);
        QCOMPARE(questions.question(1), 1);
        // A key of more questions shows them all, in order.
        questions.sortBy(0, true);
        key.questionCount = 4;
        QCOMPARE(questions.count(), 4);
        QCOMPARE(questions.question(4), 4);
    }

    void theDirectionIsShared()
    {
        SharedSortDirection direction;
        QVERIFY(direction.descending());
        QVERIFY(!direction.reverse()); // the first click sorts ascending
        QVERIFY(direction.reverse());
        QVERIFY(direction.descending());
    }
};

QTEST_GUILESS_MAIN(GridOrdersTest)
#include "grid_orders_test.moc"
