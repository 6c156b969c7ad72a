#pragma once
// The question-statistics view of the results area: the class figures
// (reliability, standard error, mean, spread, quartiles) on one line; a table
// of the questions (difficulty, item-rest correlation, upper-lower index,
// blanks, multiple marks, the option the strong examinees chose, flags) that
// sorts by any column and colours the key-suspect rows; for the selected
// question a chart of each option's share in the upper and lower groups; a
// histogram of the totals with the grade limits; and the regrade dialog for
// the selected question.

#include <QWidget>

#include "grading/statistics_inputs.h"
#include "reports/statistics_captions.h"

class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

namespace tallyon {
class Prompter;
}

namespace tallyon::app {

class AppContext;
class OptionSharesChart;
class TotalsHistogram;

class ItemStatisticsView : public QWidget {
    Q_OBJECT
public:
    ItemStatisticsView(const AppContext& context, Workbench& bench, QWidget* parent = nullptr);

    void applyCaptions();
    // Recomputes the statistics from the workbench's results as they stand.
    void reload();

    QTableView* table() const { return m_table; }
    const TestStatistics& statistics() const { return m_statistics; }
    // The question shown in the option chart (0 none).
    int selectedQuestion() const { return m_selected; }
    void selectQuestion(int question);

Q_SIGNALS:
    // The key was changed and every card re-scored.
    void regraded();

private:
    void fill();
    void showQuestion(int question);
    void openRegrade();
    int optionCount() const;

    const AppContext& m_context;
    Workbench& m_bench;
    StatisticsCaptions m_captions;
    TestStatistics m_statistics;
    int m_selected = 0;

    QLabel* m_summary;
    QTableView* m_table;
    QStandardItemModel* m_model;
    QSortFilterProxyModel* m_sorted;
    OptionSharesChart* m_options;
    TotalsHistogram* m_totals;
    QPushButton* m_regrade;
};

} // namespace tallyon::app
