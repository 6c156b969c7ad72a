#include "mainwindow/results_area.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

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
constexpr int kResultsFixedColumns = 6;
constexpr int kItemWidthTwips = 1000;
// Item-analysis grid: question, answer, score value, score rate, A..G.
const QList<int> kItemWidthsTwips{800, 1600, 600, 1000, 600, 600, 600, 600, 600, 600, 600};
constexpr int kStatisticsWidthTwips = 1800;
// Rows of roster examinees without a card.
const QColor kNoCardRow(215, 215, 215);

QTableView* MakeGrid(const char* name, QWidget* parent)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setWordWrap(false);
    grid->horizontalHeader()->setHighlightSections(false);
    return grid;
}

} // namespace

ResultsArea::ResultsArea(const AppContext& context, Workbench& bench, Prompter& prompter, QWidget* parent)
    : Area(QStringLiteral("FrameChengJi"), context, bench, prompter, parent),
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

    m_resultsModel->setRowCount([this] { return m_bench.results().rowCount(); });
    m_resultsModel->setText([this](int row, int column) {
        // A roster examinee without a card says so where the card score would be.
        if (column + 1 == kMergedCardScore && m_bench.results().withoutCard(m_bench.results().rowAtRank(row)))
            return m_context.text(LangKey{"main", "WUDATIKA"});
        return ToQString(m_bench.resultsGridCell(row, column + 1));
    });
    m_resultsModel->setBackground([this](int row, int) {
        return m_bench.results().withoutCard(m_bench.results().rowAtRank(row)) ? kNoCardRow : QColor();
    });
    m_resultsGrid->setModel(m_resultsModel);
    connect(m_resultsGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        m_bench.sortResultsByHeader(section + 1);
        m_resultsModel->refresh();
    });

    m_itemModel->setRowCount([this] { return static_cast<int>(m_items.size()); });
    m_itemModel->setText([this](int row, int column) -> QString {
        const ItemAnalysisRow& line = m_items[static_cast<std::size_t>(row - 1)];
        switch (column) {
        case 0: return QString::number(line.question);
        case 1: return ToQString(line.answerLetters);
        case 2: return ToQString(line.scoreValue);
        default: return ToQString(line.percentages[static_cast<std::size_t>(column - 3)]);
        }
    });
    m_itemGrid->setModel(m_itemModel);
    connect(m_itemGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        m_bench.sortItemAnalysisByHeader(section);
        m_items = m_bench.itemAnalysisRows();
        m_itemModel->refresh();
    });

    m_statisticsModel->setRowCount([this] { return static_cast<int>(m_statistics.size()); });
    m_statisticsModel->setText([this](int row, int) {
        const StatisticsCell& cell = m_statistics[static_cast<std::size_t>(row - 1)];
        return ToQString(StatisticsCellText(cell, m_context.language()));
    });
    m_statisticsGrid->setModel(m_statisticsModel);
    m_statisticsGrid->horizontalHeader()->hide();
    m_statisticsGrid->setSelectionMode(QAbstractItemView::NoSelection);

    connect(m_files, &QComboBox::activated, this, &ResultsArea::selectResultsFile);
    connect(m_save, &QPushButton::clicked, this, [this] {
        m_bench.saveResults(m_prompter);
        refresh();
    });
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
        m_bench.deleteResultsFile(m_prompter);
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
    connect(m_itemStatistics, &ItemStatisticsView::regraded, this, [this] {
        reloadAnalysis();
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
    m_statisticsModel->setHeaders({QString()});
    m_statisticsGrid->horizontalHeader()->setStretchLastSection(true);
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

void ResultsArea::updateHeaders()
{
    QStringList headers{m_context.text(LangKey{"main", "KAOHAO"}),      m_context.text(LangKey{"main", "XINGMING"}),
                        m_context.text(LangKey{"main", "ZONGCHENGJI"}), m_context.text(LangKey{"main", "MINGCI"}),
                        m_context.text(LangKey{"main", "CHENGJI"}),     m_context.text(LangKey{"main", "FUJIACHENGJI"})};
    const int items = m_bench.additionalItemCount();
    for (int item = 1; item <= items; ++item)
        headers << ToQString(m_bench.additionalItemName(item));
    const bool columnsChanged = headers.size() != m_resultsModel->headers().size();
    m_resultsModel->setHeaders(headers);
    for (int column : {2, 3, 4, 5})
        m_resultsModel->setColumnAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    if (columnsChanged) {
        SetColumnWidthsTwips(m_resultsGrid, kResultsWidthsTwips);
        for (int column = kResultsFixedColumns; column < headers.size(); ++column)
            m_resultsGrid->setColumnWidth(column, Twips(kItemWidthTwips));
    }
}

void ResultsArea::reloadAnalysis()
{
    m_items = m_bench.itemAnalysisRows();
    m_statistics = m_bench.statisticsGrid();
    updateHeaders();
    m_resultsModel->refresh();
    m_itemModel->refresh();
    m_statisticsModel->refresh();
    fitStatisticsWidth();
    m_itemStatistics->reload();
}

void ResultsArea::fitStatisticsWidth()
{
    // At least the stated width; wider when a label or a value needs it.
    const int contents = static_cast<QAbstractItemView*>(m_statisticsGrid)->sizeHintForColumn(0);
    m_statisticsGrid->setFixedWidth(std::max(Twips(kStatisticsWidthTwips), contents)
                                    + m_statisticsGrid->verticalScrollBar()->sizeHint().width()
                                    + 2 * m_statisticsGrid->frameWidth());
}

void ResultsArea::enter()
{
    m_bench.enterResultsArea();
    reloadAnalysis();
}

void ResultsArea::refresh()
{
    FillFileCombo(m_files, m_bench.resultsFiles());
    reloadAnalysis();
}

void ResultsArea::selectResultsFile(int entry)
{
    if (entry == 0)
        return;
    m_bench.selectResultsFile(entry, m_prompter);
    refresh();
    Q_EMIT tablesChanged();
    Q_EMIT resultsLoaded();
}

} // namespace tallyon::app
