/*
 * Shows the workbench's current results in three grids. The first lists examinees in the order
 * held by m_resultsOrder. The second is the item analysis, one row per question, cached in m_items
 * in the order of m_questionOrder. The third is a statistics panel built into left and right
 * label/value lines. The grid models read through lambdas set in the constructor, so a workbench
 * change shows once the models are refreshed. reloadAnalysis is the shared pass behind entering
 * the area, file changes and regrades: it rebuilds the cached rows, refreshes, hides unused option
 * columns and fits the widths. The file buttons call the workbench directly; the export buttons
 * only emit signals.
 */
#include "mainwindow/results_area.h"

#include <charconv>
#include <optional>

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "common/display_number.h"
#include "common/text.h"
#include "grading/statistics_inputs.h"
#include "mainwindow/area_widgets.h"
#include "mainwindow/grid_table_model.h"
#include "mainwindow/item_statistics_view.h"
#include "mainwindow/twips.h"
#include "shell/app_context.h"
#include "shell/qt_text.h"

namespace tallyon::app {

namespace {

// Results grid: exam number, name, total, rank, card score, additional score,
// then the items.
const QList<int> kResultsWidthsTwips{1200, 1500, 1440, 800, 1000, 1600};
// Width of each column past the stated lists, such as the additional-item columns of the results
// grid.
constexpr int kItemWidthTwips = 1000;
// Item-analysis grid: question, answer, score value, score rate, A..G.
const QList<int> kItemWidthsTwips{800, 1600, 600, 1000, 600, 600, 600, 600, 600, 600, 600};
constexpr int kStatisticsWidthTwips = 1800;
// Results grid columns shown as numbers: total, card score, additional score.
constexpr int kResultsTotalColumn = 2;
constexpr int kResultsRankColumn = 3;
constexpr int kResultsCardScoreColumn = 4;
constexpr int kResultsAdditionalColumn = 5;
// Item-analysis grid: the score value, then the score rate and the options'
// shares, whole percents.
constexpr int kItemScoreColumn = 2;
constexpr int kItemRateColumn = 3;
constexpr int kItemFirstOptionColumn = 4;
constexpr int kItemOptions = 7;

// The value of a cell that holds a number and nothing else.
std::optional<double> NumberIn(const std::string& cell)
{
    const std::string text = Trim(cell);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A number of a table as the window shows it: two decimals at most (the files
// keep every digit). A cell that is not a number (blank, a word) is shown as
// it is.
QString DisplayNumber(const std::string& cell)
{
    const std::optional<double> value = NumberIn(cell);
    return value ? ToQString(FormatDisplayNumber(*value)) : ToQString(cell);
}

QString DisplayPercent(const std::string& cell)
{
    const std::optional<double> value = NumberIn(cell);
    return value ? ToQString(FormatDisplayPercent(*value)) : ToQString(cell);
}

// Every column at least its stated width, wider when its header or the
// rows in view need it.
void FitColumns(QTableView* grid, const QList<int>& twips, int otherTwips)
{
    const QHeaderView* header = grid->horizontalHeader();
    for (int column = 0; column < header->count(); ++column) {
        if (grid->isColumnHidden(column))
            continue;
        const int stated = Twips(column < twips.size() ? twips[column] : otherTwips);
        grid->setColumnWidth(column, std::max({stated, header->sectionSizeHint(column),
                                               static_cast<QAbstractItemView*>(grid)->sizeHintForColumn(column)}));
    }
}

// Rows of roster examinees without a card.
const QColor kNoCardRow(215, 215, 215);

QTableView* MakeGrid(const char* name, QWidget* parent)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->verticalHeader()->hide();
    // A fixed row height, eight pixels above the font height, keeps every row equal whatever the
    // cell contents.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setWordWrap(false);
    grid->horizontalHeader()->setHighlightSections(false);
    return grid;
}

} // namespace

// Both orders are built over the workbench's live results and key; the models turn their positions
// into rows of those tables.
ResultsArea::ResultsArea(const AppContext& context, Workbench& bench, Prompter& prompter,
                         SharedSortDirection& sortDirection, QWidget* parent)
    : Area(QStringLiteral("FrameChengJi"), context, bench, prompter, parent),
      m_sortDirection(sortDirection),
      m_resultsOrder(bench.results()),
      m_questionOrder(bench.answerKey(), bench.results()),
      m_files(new QComboBox(this)),
      m_save(MakeButton("CmdChengJiBaoCun", this)),
      m_saveAs(MakeButton("CmdChengJiLingCunWei", this)),
      m_delete(MakeButton("CmdChengJiShanChu", this)),
      m_toSpreadsheet(MakeButton("CmdShuChuDaoExcel", this)),
      m_toDocument(MakeButton("CmdShuChuDaoWord", this)),
      m_toCsv(MakeButton("CmdShuChuCsv", this)),
      m_feedback(MakeButton("CmdFanKuiDan", this)),
      m_resultsGrid(MakeGrid("GridChengJi1", this)),
      m_itemGrid(MakeGrid("GridChengJi2", this)),
      m_statisticsGrid(MakeGrid("GridChengJi3", this)),
      m_resultsModel(new GridTableModel(this)),
      m_itemModel(new GridTableModel(this)),
      m_statisticsModel(new GridTableModel(this)),
      m_analysisTabs(new QTabWidget(this)),
      m_itemStatistics(new ItemStatisticsView(context, bench, this))
{
    m_files->setObjectName(QStringLiteral("CombChengJi"));
    m_files->setMinimumContentsLength(16);

    // Rows reach these lambdas through m_resultsOrder.mergedRow, so the grid shows the sorted
    // order without moving the results table. Grid column c reads results column c + 1.
    m_resultsModel->setRowCount([this] { return m_bench.results().rowCount(); });
    m_resultsModel->setText([this](int row, int column) {
        // A roster examinee without a card says so where the card score would be.
        const int merged = m_resultsOrder.mergedRow(row);
        if (column + 1 == kMergedCardScore && m_bench.results().withoutCard(merged))
            return m_context.text(LangKey{"main", "WUDATIKA"});
        const std::string& cell = m_bench.results().cell(merged, column + 1);
        switch (column) {
        case kResultsTotalColumn:
        case kResultsCardScoreColumn:
        case kResultsAdditionalColumn: return DisplayNumber(cell);
        default: return ToQString(cell);
        }
    });
    // Grey for examinees without a card, and an invalid QColor for every other row.
    m_resultsModel->setBackground([this](int row, int) {
        return m_bench.results().withoutCard(m_resultsOrder.mergedRow(row)) ? kNoCardRow : QColor();
    });
    m_resultsGrid->setModel(m_resultsModel);
    m_resultsGrid->horizontalHeader()->setSortIndicatorShown(true);
    // Results columns are offset by one, as in the text lambda. The shared direction object
    // decides the direction, and the arrow is then set to match it.
    connect(m_resultsGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        m_resultsOrder.sortBy(section + 1, m_sortDirection.reverse());
        m_resultsModel->refresh();
        m_resultsGrid->horizontalHeader()->setSortIndicator(section, sortOrder());
    });

    m_itemModel->setRowCount([this] { return static_cast<int>(m_items.size()); });
    // The lambdas index m_items with row - 1, so rows arrive counted from 1. Column 3 reads
    // percentages[0], the score rate, and column 4 onward reads the options: column 6 gives
    // percentages[3], option C.
    m_itemModel->setText([this](int row, int column) -> QString {
        const ItemAnalysisRow& line = m_items[static_cast<std::size_t>(row - 1)];
        switch (column) {
        case 0: return QString::number(line.question);
        case 1: return ToQString(line.answerLetters);
        case kItemScoreColumn: return DisplayNumber(line.scoreValue);
        default: return DisplayPercent(line.percentages[static_cast<std::size_t>(column - kItemRateColumn)]);
        }
    });
    m_itemGrid->setModel(m_itemModel);
    m_itemGrid->horizontalHeader()->setSortIndicatorShown(true);
    // m_items is a snapshot taken in question order, so it must be rebuilt before the model
    // refresh or the old order would show.
    connect(m_itemGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        m_questionOrder.sortBy(section, m_sortDirection.reverse());
        fillItems();
        m_itemModel->refresh();
        m_itemGrid->horizontalHeader()->setSortIndicator(section, sortOrder());
    });

    // The statistics as a panel of two pairs of columns: each figure beside
    // its label on the left, the score bands with their counts on the right.
    m_statisticsModel->setRowCount(
        [this] { return static_cast<int>(std::max(m_statisticsLeft.size(), m_statisticsRight.size())); });
    // The shorter side yields blank cells in rows past its end; the row count is the longer side's
    // size.
    m_statisticsModel->setText([this](int row, int column) {
        const auto& side = column < 2 ? m_statisticsLeft : m_statisticsRight;
        if (static_cast<std::size_t>(row) > side.size())
            return QString();
        const StatisticsLine& line = side[static_cast<std::size_t>(row - 1)];
        return column % 2 == 0 ? line.label : line.value;
    });
    m_statisticsGrid->setModel(m_statisticsModel);
    m_statisticsGrid->setSelectionMode(QAbstractItemView::NoSelection);

    connect(m_files, &QComboBox::activated, this, &ResultsArea::selectResultsFile);
    // Refreshing afterwards redraws the file list and the grids.
    connect(m_save, &QPushButton::clicked, this, [this] {
        m_bench.saveResults(m_prompter);
        refresh();
    });
    // The list of result sets grows only when a new set was actually saved; a cancelled save keeps
    // the count, so no signal is emitted.
    connect(m_saveAs, &QPushButton::clicked, this, [this] {
        const int before = m_bench.resultsFiles().count();
        m_bench.saveResultsAs(m_prompter);
        // A new set is selected, which loads it back.
        if (m_bench.resultsFiles().count() != before) {
            Q_EMIT tablesChanged();
            Q_EMIT resultsLoaded();
        }
        refresh();
    });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        m_bench.resultsDesk().deleteFile(m_prompter);
        refresh();
    });
    connect(m_toSpreadsheet, &QPushButton::clicked, this, &ResultsArea::exportToSpreadsheetRequested);
    connect(m_toDocument, &QPushButton::clicked, this, &ResultsArea::exportToDocumentRequested);
    connect(m_toCsv, &QPushButton::clicked, this, &ResultsArea::exportToCsvRequested);
    connect(m_feedback, &QPushButton::clicked, this, &ResultsArea::feedbackSheetsRequested);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_files, 1);
    fileRow->addWidget(m_save);
    fileRow->addWidget(m_saveAs);
    fileRow->addWidget(m_delete);
    fileRow->addSpacing(12);
    fileRow->addWidget(m_toSpreadsheet);
    fileRow->addWidget(m_toDocument);
    fileRow->addWidget(m_toCsv);
    fileRow->addWidget(m_feedback);

    // Under the results grid, two tabs: the item analysis with the statistics,
    // and the question statistics.
    auto* analysis = new QWidget(this);
    auto* lower = new QHBoxLayout(analysis);
    lower->setContentsMargins(0, 0, 0, 0);
    lower->addWidget(m_itemGrid, 1);
    lower->addWidget(m_statisticsGrid);
    m_analysisTabs->setObjectName(QStringLiteral("TabChengJiFenXi"));
    m_analysisTabs->addTab(analysis, QString());
    m_analysisTabs->addTab(m_itemStatistics, QString());
    // A regrade changes scores and ranks, so the analysis is rebuilt and the arrows return to rank
    // order.
    connect(m_itemStatistics, &ItemStatisticsView::regraded, this, [this] {
        reloadAnalysis();
        resetSortArrows();
        Q_EMIT tablesChanged();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(fileRow);
    layout->addWidget(m_resultsGrid, 3);
    layout->addWidget(m_analysisTabs, 2);
}

void ResultsArea::applyCaptions()
{
    m_save->setText(m_context.text(LangKey{"main", "BAOCUN"}));
    m_saveAs->setText(m_context.text(LangKey{"main", "LINGCUNWEI"}));
    m_delete->setText(m_context.text(LangKey{"main", "SHANCHU"}));
    m_toSpreadsheet->setText(m_context.text(LangKey{"main", "SHUCHUDAOEXCEL"}));
    m_toDocument->setText(m_context.text(LangKey{"main", "SHUCHUDAOWORD"}));
    m_toCsv->setText(m_context.text(LangKey{"main", "SHUCHUDAOCSV"}));
    m_feedback->setText(m_context.text(LangKey{"main", "FANKUIDAN"}));
    m_itemModel->setHeaders({m_context.text(LangKey{"main", "TIHAO"}), m_context.text(LangKey{"main", "DAAN"}),
                             m_context.text(LangKey{"main", "FENZHI"}), m_context.text(LangKey{"main", "DEFENLV"}),
                             m_context.text(LangKey{"main", "A"}), m_context.text(LangKey{"main", "B"}),
                             m_context.text(LangKey{"main", "C"}), m_context.text(LangKey{"main", "D"}),
                             m_context.text(LangKey{"main", "E"}), m_context.text(LangKey{"main", "F"}),
                             m_context.text(LangKey{"main", "G"})});
    for (int column = 0; column < m_itemModel->columnCount(); ++column)
        m_itemModel->setColumnAlignment(column, column == 1 ? Qt::AlignLeft | Qt::AlignVCenter
                                                            : Qt::AlignRight | Qt::AlignVCenter);
    SetColumnWidthsTwips(m_itemGrid, kItemWidthsTwips);
    m_statisticsModel->setHeaders({m_context.text(LangKey{"main", "TONGJIXIANGMU"}),
                                   m_context.text(LangKey{"main", "SHUZHI"}),
                                   m_context.text(LangKey{"main", "FENSHUDUAN"}),
                                   m_context.text(LangKey{"main", "RENSHU"})});
    for (int column : {1, 3})
        m_statisticsModel->setColumnAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    // The width depends on the header captions set just above, so it is fitted after them.
    fitStatisticsWidth();
    m_analysisTabs->setTabText(0, m_context.text(LangKey{"main", "SHIJUANFENXI"}));
    m_analysisTabs->setTabText(1, m_context.text(LangKey{"frmItemStatistics", "TIMUTONGJI"}));
    m_itemStatistics->applyCaptions();
    updateHeaders();
    FillFileCombo(m_files, m_bench.resultsFiles());
}

void ResultsArea::applyToolTips()
{
    m_files->setToolTip(m_context.text(LangKey{"TOOLTIP", "CHENGJICOMB"}));
    m_save->setToolTip(m_context.text(LangKey{"TOOLTIP", "CHENGJISAVE"}));
    m_saveAs->setToolTip(m_context.text(LangKey{"TOOLTIP", "CHENGJISAVEAS"}));
    m_delete->setToolTip(m_context.text(LangKey{"TOOLTIP", "CHENGJIDELETE"}));
    m_toSpreadsheet->setToolTip(m_context.text(LangKey{"TOOLTIP", "CHENGJITOEXCEL"}));
    m_toDocument->setToolTip(m_context.text(LangKey{"TOOLTIP", "CHENGJITOWORD"}));
    m_toCsv->setToolTip(m_context.text(LangKey{"TOOLTIP", "CHENGJITOCSV"}));
    m_feedback->setToolTip(m_context.text(LangKey{"TOOLTIP", "CHENGJIFANKUIDAN"}));
    m_resultsGrid->setToolTip(m_context.text(LangKey{"TOOLTIP", "CHENGJIGRID1"}));
    m_itemGrid->setToolTip(m_context.text(LangKey{"TOOLTIP", "CHENGJIGRID2"}));
    m_statisticsGrid->setToolTip(m_context.text(LangKey{"TOOLTIP", "CHENGJIGRID3"}));
}

// Six fixed headers come first, then one per additional item named by the workbench.
void ResultsArea::updateHeaders()
{
    QStringList headers{m_context.text(LangKey{"main", "KAOHAO"}),      m_context.text(LangKey{"main", "XINGMING"}),
                        m_context.text(LangKey{"main", "ZONGCHENGJI"}), m_context.text(LangKey{"main", "MINGCI"}),
                        m_context.text(LangKey{"main", "CHENGJI"}),     m_context.text(LangKey{"main", "FUJIACHENGJI"})};
    const int items = m_bench.additionalItemCount();
    for (int item = 1; item <= items; ++item)
        headers << ToQString(m_bench.additionalItemName(item));
    m_resultsModel->setHeaders(headers);
    for (int column : {kResultsTotalColumn, kResultsRankColumn, kResultsCardScoreColumn, kResultsAdditionalColumn})
        m_resultsModel->setColumnAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
}

void ResultsArea::reloadAnalysis()
{
    fillItems();
    // The band width of the current key decides how the score bands are cut.
    fillStatistics(m_bench.resultsDesk().statisticsGrid(m_bench.answerKey().bandWidth));
    updateHeaders();
    // The models are refreshed before the columns are fitted, because sizeHintForColumn measures
    // the rows now in view.
    m_resultsModel->refresh();
    m_itemModel->refresh();
    m_statisticsModel->refresh();
    // Options the card does not have (E to G on a card of four) are hidden.
    const int options = OptionsPerQuestion(m_bench);
    // With options = 4, k = 4..6 hides columns 8 to 10, which are E to G. A count outside
    // 1..kItemOptions leaves every option column shown.
    for (int k = 0; k < kItemOptions; ++k)
        m_itemGrid->setColumnHidden(kItemFirstOptionColumn + k, options >= 1 && options <= kItemOptions && k >= options);
    FitColumns(m_resultsGrid, kResultsWidthsTwips, kItemWidthTwips);
    FitColumns(m_itemGrid, kItemWidthsTwips, kItemWidthTwips);
    fitStatisticsWidth();
    m_itemStatistics->reload();
}

void ResultsArea::fillStatistics(const std::vector<StatisticsCell>& cells)
{
    // The grid of the statistics holds each label above its value; here each
    // value goes beside its label. A label followed by another label is the
    // heading of the score bands: the bands go to the right-hand pair, whose
    // column headers say what they are.
    m_statisticsLeft.clear();
    m_statisticsRight.clear();
    // Band cells count as labels even without a key. A cell that is neither a label nor carries
    // text is skipped.
    const auto isLabel = [](const StatisticsCell& cell) { return !cell.label.key.empty() || cell.bandUpper != 0; };
    const auto isBlank = [&](const StatisticsCell& cell) { return !isLabel(cell) && cell.text.empty(); };
    bool bands = false;
    // Trace: "average" then "71.25" gives a left line; a heading label followed by a band label is
    // unpaired and switches to bands; each band label with its count then goes right. A final
    // label with nothing after it also counts as the heading.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const StatisticsCell& label = cells[i];
        if (isBlank(label))
            continue;
        // A label that carries its own figure ("of whom without a card").
        if (!label.label.key.empty() && !label.text.empty()) {
            // The figure is formatted on its own, and the label is rendered from a copy that
            // carries only the label.
            StatisticsLine line{ToQString(StatisticsCellText(StatisticsCell{label.label, {}, 0, 0}, m_context.language())),
                                DisplayNumber(label.text)};
            (bands ? m_statisticsRight : m_statisticsLeft).push_back(std::move(line));
            continue;
        }
        const bool paired = i + 1 < cells.size() && !isLabel(cells[i + 1]);
        if (!paired) {
            bands = true; // the heading: the column headers stand for it
            continue;
        }
        const StatisticsCell& value = cells[++i];
        StatisticsLine line{ToQString(StatisticsCellText(label, m_context.language())), QString()};
        // This key's figure is shown as a percent; every other figure is shown as a number.
        if (label.label.key == "JIGELV")
            line.value = DisplayPercent(value.text);
        else
            line.value = DisplayNumber(value.text);
        (bands || label.bandUpper != 0 ? m_statisticsRight : m_statisticsLeft).push_back(std::move(line));
    }
}

void ResultsArea::fillItems()
{
    m_items.clear();
    // Positions in m_questionOrder count from 1.
    for (int i = 1; i <= m_questionOrder.count(); ++i)
        m_items.push_back(MakeItemAnalysisRow(m_bench.answerKey(), m_questionOrder.question(i)));
}

Qt::SortOrder ResultsArea::sortOrder() const
{
    return m_sortDirection.descending() ? Qt::DescendingOrder : Qt::AscendingOrder;
}

void ResultsArea::resetSortArrows()
{
    // After an analysis pass the results stand in rank order, the questions
    // in their own order.
    m_resultsGrid->horizontalHeader()->setSortIndicator(kResultsRankColumn, Qt::AscendingOrder);
    m_itemGrid->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
}

void ResultsArea::fitStatisticsWidth()
{
    // Each column as wide as its texts; the labels at least the stated width.
    FitColumns(m_statisticsGrid, {kStatisticsWidthTwips, 0, 0, 0}, 0);
    int width = 0;
    for (int column = 0; column < m_statisticsModel->columnCount(); ++column)
        width += m_statisticsGrid->columnWidth(column);
    // A fixed width, the columns plus a scroll bar and both frame edges, keeps the panel from
    // stretching, so the item grid beside it takes the rest of the row.
    m_statisticsGrid->setFixedWidth(width + m_statisticsGrid->verticalScrollBar()->sizeHint().width()
                                    + 2 * m_statisticsGrid->frameWidth());
}

void ResultsArea::enter()
{
    // The workbench prepares the results before the grids read them.
    m_bench.enterResultsArea();
    reloadAnalysis();
    resetSortArrows();
}

// Unlike enter and selectResultsFile, this keeps the current sort arrows.
void ResultsArea::refresh()
{
    FillFileCombo(m_files, m_bench.resultsFiles());
    reloadAnalysis();
}

void ResultsArea::selectResultsFile(int entry)
{
    // Entry 0 does nothing.
    if (entry == 0)
        return;
    m_bench.selectResultsFile(entry, m_prompter);
    refresh();
    resetSortArrows();
    Q_EMIT tablesChanged();
    Q_EMIT resultsLoaded();
}

} // namespace tallyon::app
