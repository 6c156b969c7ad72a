#pragma once
// The results area: the results file list with save, save as and delete; the
// exports to a spreadsheet, to a document, to CSV and to feedback sheets; the results grid in rank order,
// the item-analysis grid in question order (header clicks sort both) and the
// statistics grid. Showing the area runs the analysis pass.

#include <vector>

#include <QString>

#include "shell/core_api.h"
#include "mainwindow/area.h"
#include "mainwindow/grid_orders.h"

class QComboBox;
class QPushButton;
class QTableView;
class QTabWidget;

namespace tallyon::app {

class GridTableModel;
class ItemStatisticsView;

class ResultsArea : public Area {
    Q_OBJECT
public:
    // `sortDirection` is shared with the grading grid and outlives the area.
    ResultsArea(const AppContext& context, Workbench& bench, Prompter& prompter, SharedSortDirection& sortDirection,
                QWidget* parent = nullptr);

    void applyCaptions() override;
    void applyToolTips() override;
    // Runs the analysis pass (which sets the results modified flag) and shows it.
    void enter() override;
    void refresh() override;

    QTableView* resultsGrid() const { return m_resultsGrid; }
    QTableView* itemGrid() const { return m_itemGrid; }
    QTableView* statisticsGrid() const { return m_statisticsGrid; }
    // The question-statistics view, on the second tab under the results grid.
    ItemStatisticsView* itemStatisticsView() const { return m_itemStatistics; }
    QTabWidget* analysisTabs() const { return m_analysisTabs; }

Q_SIGNALS:
    // The chosen results set was loaded: the window shows this area (the load
    // has run the analysis pass already).
    void resultsLoaded();
    void exportToSpreadsheetRequested();
    void exportToDocumentRequested();
    void exportToCsvRequested();
    void feedbackSheetsRequested();

private:
    void selectResultsFile(int entry);
    void updateHeaders();
    void reloadAnalysis();
    void fitStatisticsWidth();
    void fillStatistics(const std::vector<StatisticsCell>& cells);
    // The item-analysis rows in the grid's question order.
    void fillItems();
    // The order of the shared sort-direction flag.
    Qt::SortOrder sortOrder() const;
    void resetSortArrows();

    SharedSortDirection& m_sortDirection;
    ResultsGridOrder m_resultsOrder;
    QuestionGridOrder m_questionOrder;

    QComboBox* m_files;
    QPushButton* m_save;
    QPushButton* m_saveAs;
    QPushButton* m_delete;
    QPushButton* m_toSpreadsheet;
    QPushButton* m_toDocument;
    QPushButton* m_toCsv;
    QPushButton* m_feedback;
    QTableView* m_resultsGrid;
    QTableView* m_itemGrid;
    QTableView* m_statisticsGrid;
    GridTableModel* m_resultsModel;
    GridTableModel* m_itemModel;
    GridTableModel* m_statisticsModel;
    QTabWidget* m_analysisTabs;
    ItemStatisticsView* m_itemStatistics;
    std::vector<ItemAnalysisRow> m_items;
    // One line of the statistics panel: a label and its value.
    struct StatisticsLine {
        QString label;
        QString value;
    };
    std::vector<StatisticsLine> m_statisticsLeft;  // the figures
    std::vector<StatisticsLine> m_statisticsRight; // the score bands
};

} // namespace tallyon::app
