/*
 * Builds the question-statistics panel from the workbench's figures. A QStandardItemModel sits
 * behind a QSortFilterProxyModel that sorts on Qt::UserRole, so each cell carries its own sort key
 * apart from the text it shows. reload recomputes m_statistics and calls fill, which rewrites the
 * summary line, the table rows, the column widths and the totals histogram, then selects a
 * question again. Every selection, whether the user's or selectQuestion's, reaches showQuestion,
 * which redraws the option chart only when the question changes; m_selected keeps that question
 * for openRegrade. applyCaptions reloads the captions and headers and then fills again.
 */
#include "mainwindow/item_statistics_view.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "common/text.h"
#include "mainwindow/regrade_dialog.h"
#include "mainwindow/statistics_charts.h"
#include "shell/app_context.h"
#include "shell/qt_text.h"

namespace tallyon::app {

namespace {

using C = StatisticsCaption;

// The table's columns.
enum Column : int { kNo, kKey, kFull, kP, kItemRest, kD, kBlank, kMulti, kStrongChose, kFlags, kColumns };

// Rows whose key looks wrong, in the colour of a grading row that needs a look;
// rows with advice only, pale yellow.
const QColor kSuspectColour(255, 128, 128);
const QColor kAdviceColour(255, 244, 200);

// Sort key of a value that does not exist: below every correlation.
constexpr double kMissingSortKey = -1e9;

// Fixed-point text with the given decimals, e.g. 0.4567 at 3 gives "0.457"; a missing value shows
// "-".
QString Figure(const std::optional<double>& value, int decimals = 3)
{
    return value ? QString::number(*value, 'f', decimals) : QStringLiteral("-");
}

// The shown text and the sort key are kept apart because the proxy sorts on Qt::UserRole, so a
// number column sorts by value and not as text. Every cell is read-only, and the model takes the
// item when the row is appended.
QStandardItem* Cell(const QString& text, const QVariant& sortKey, Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter)
{
    auto* item = new QStandardItem(text);
    item->setData(sortKey, Qt::UserRole);
    item->setTextAlignment(alignment);
    item->setEditable(false);
    return item;
}

QStandardItem* NumberCell(const std::optional<double>& value, int decimals = 3)
{
    // A missing value shows "-" but sorts as kMissingSortKey, so all missing values gather at one
    // end of the column.
    return Cell(Figure(value, decimals), value.value_or(kMissingSortKey));
}

} // namespace

ItemStatisticsView::ItemStatisticsView(const AppContext& context, Workbench& bench, QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_bench(bench),
      m_captions(LoadStatisticsCaptions(&context.language())),
      m_summary(new QLabel(this)),
      m_table(new QTableView(this)),
      m_model(new QStandardItemModel(this)),
      m_sorted(new QSortFilterProxyModel(this)),
      m_options(new OptionSharesChart(this)),
      m_totals(new TotalsHistogram(this)),
      m_regrade(new QPushButton(this))
{
    setObjectName(QStringLiteral("FrameTiMuTongJi"));
    m_summary->setObjectName(QStringLiteral("LabTiMuTongJi"));
    m_summary->setWordWrap(true);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_table->setObjectName(QStringLiteral("GridTiMuTongJi"));
    m_regrade->setObjectName(QStringLiteral("CmdChongXinPingFen"));

    m_sorted->setSourceModel(m_model);
    // Sorting reads the keys Cell stored, not the display text.
    m_sorted->setSortRole(Qt::UserRole);
    m_table->setModel(m_sorted);
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(kNo, Qt::AscendingOrder);
    m_table->verticalHeader()->hide();
    // Row height is the font's height plus 8 pixels.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 8);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // The row given is a proxy row. The question number is read back from that row's kNo key, so
    // it stays correct whatever order the table is sorted in.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    showQuestion(m_sorted->index(current.row(), kNo).data(Qt::UserRole).toInt());
            });
    connect(m_regrade, &QPushButton::clicked, this, &ItemStatisticsView::openRegrade);

    auto* left = new QVBoxLayout;
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(m_summary);
    left->addWidget(m_table, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_regrade);
    left->addLayout(buttons);

    auto* charts = new QVBoxLayout;
    charts->setContentsMargins(0, 0, 0, 0);
    charts->addWidget(m_options, 1);
    charts->addWidget(m_totals, 1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(left, 2);
    layout->addLayout(charts, 1);
}

void ItemStatisticsView::applyCaptions()
{
    m_captions = LoadStatisticsCaptions(&m_context.language());
    // The header order below must match the Column enum from kNo to kFlags, one caption for each
    // column before kColumns.
    m_regrade->setText(m_context.text(LangKey{"frmItemStatistics", "CHONGXINPINGFEN"}));
    QStringList headers;
    for (C caption : {C::Question, C::Key, C::FullScore, C::Difficulty, C::ItemRest, C::Discrimination, C::Blank,
                      C::Multi, C::SuspectOption, C::Flags})
        headers << ToQString(m_captions[caption]);
    m_model->setHorizontalHeaderLabels(headers);
    // Filling again puts the new captions into the summary line and the flags text.
    fill();
}

int ItemStatisticsView::optionCount() const
{
    const int options = OptionsPerQuestion(m_bench);
    // Any count outside 1..kItemOptions, e.g. 0, falls back to kItemOptions.
    return options >= 1 && options <= kItemOptions ? options : kItemOptions;
}

void ItemStatisticsView::reload()
{
    m_statistics = WorkbenchItemStatistics(m_bench);
    fill();
}

void ItemStatisticsView::fill()
{
    const TestStatistics& t = m_statistics;
    const QString separator = QStringLiteral("    ");
    const auto pair = [&](C caption, const QString& value) {
        return ToQString(m_captions[caption]) + QStringLiteral(": ") + value;
    };
    m_summary->setText(QStringList{
        pair(C::Examinees, QString::number(t.examinees)),
        pair(t.reliabilityKind == ReliabilityKind::Kr20 ? C::Kr20 : C::Alpha, Figure(t.reliability)),
        pair(C::Sem, Figure(t.sem, 2)),
        pair(C::Mean, Figure(t.mean, 2)),
        pair(C::Sd, Figure(t.sd, 2)),
        pair(C::Median, Figure(t.median, 2)),
        pair(C::Q1, Figure(t.q1, 2)),
        pair(C::Q3, Figure(t.q3, 2)),
    }.join(separator));

    // The rows are dropped and rebuilt from t.questions on each fill.
    m_model->removeRows(0, m_model->rowCount());
    for (const QuestionStatistics& q : t.questions) {
        QList<QStandardItem*> row;
        row << Cell(QString::number(q.question), q.question);
        const QString key = ToQString(OptionLetters(q.key));
        row << Cell(key, key, Qt::AlignLeft | Qt::AlignVCenter);
        row << Cell(ToQString(Trim(FormatNumber(q.fullScore))), q.fullScore);
        row << NumberCell(q.difficulty) << NumberCell(q.itemRest) << NumberCell(q.discrimination);
        row << Cell(QString::number(q.blank), q.blank) << Cell(QString::number(q.multi), q.multi);
        // The suspect option is 1-based, so 1 gives "A" and 3 gives "C"; no option gives an empty
        // cell.
        const QString strong = q.suspectOption ? QString(QChar(u'A' + *q.suspectOption - 1)) : QString();
        row << Cell(strong, strong, Qt::AlignCenter);
        const QString flags = ToQString(FlagsText(q, m_captions));
        row << Cell(flags, flags, Qt::AlignLeft | Qt::AlignVCenter);
        // A tool tip holds the whole flags text in case the column is too narrow for it.
        row.back()->setToolTip(flags);
        // A key-suspect row takes the suspect colour even when it has other flags; a row with no
        // flags gets an invalid colour and keeps the default background.
        const QColor colour = q.has(ItemFlag::KeySuspect) ? kSuspectColour
                              : q.flags.empty()           ? QColor()
                                                          : kAdviceColour;
        if (colour.isValid())
            for (QStandardItem* item : row)
                item->setBackground(colour);
        m_model->appendRow(row);
    }
    // Each column as narrow as its caption and values allow, so the flags
    // (the last column, stretched) keep the room their words need; a caption
    // keeps room for the sort arrow.
    const QFontMetrics header(m_table->horizontalHeader()->font());
    // The flags column is skipped because it stretches. Each other column takes the wider of its
    // content hint and its caption plus 30 pixels. The cast reaches the public sizeHintForColumn
    // of QAbstractItemView, which QTableView declares protected.
    for (int column = 0; column < kColumns - 1; ++column)
        m_table->setColumnWidth(column, std::max(static_cast<QAbstractItemView*>(m_table)->sizeHintForColumn(column),
                                                 header.horizontalAdvance(m_model->headerData(column, Qt::Horizontal)
                                                                              .toString())
                                                     + 30));

    const std::vector<double> totals = SatCardScores(m_bench);
    const QStringList limitNames{m_context.text(LangKey{"main", "YOUXIU"}), m_context.text(LangKey{"main", "LIANGHAO"}),
                                 m_context.text(LangKey{"main", "ZHONGDENG"}), m_context.text(LangKey{"main", "JIGE"})};
    m_totals->show(totals, m_bench.answerKey().bandWidth, m_bench.answerKey().thresholds, limitNames,
                   ToQString(m_captions[C::TotalsHistogram]), m_context.text(LangKey{"frmItemStatistics", "RENSHU"}));

    // The old selection is kept while it is still a question number; otherwise question 1, or 0
    // when there are no questions. E.g. 12 selected with 10 questions gives 1.
    const int wanted = m_selected >= 1 && m_selected <= static_cast<int>(t.questions.size()) ? m_selected
                       : t.questions.empty()                                                ? 0
                                                                                            : 1;
    // Clearing m_selected stops showQuestion from returning early when wanted equals the old
    // selection, so the chart is redrawn from the new statistics.
    m_selected = 0;
    selectQuestion(wanted);
    m_regrade->setEnabled(!t.questions.empty());
}

void ItemStatisticsView::selectQuestion(int question)
{
    // Setting the current index fires currentRowChanged and so showQuestion. The direct call below
    // still draws the chart when no row matches, e.g. for 0; it returns at once if the signal has
    // already shown this question.
    for (int row = 0; row < m_sorted->rowCount(); ++row)
        if (m_sorted->index(row, kNo).data(Qt::UserRole).toInt() == question) {
            m_table->selectRow(row);
            m_table->setCurrentIndex(m_sorted->index(row, kNo));
        }
    showQuestion(question);
}

void ItemStatisticsView::showQuestion(int question)
{
    // Question 0 is never skipped, so clearing the selection always redraws an empty chart.
    if (question == m_selected && question != 0)
        return;
    m_selected = question;
    // Question n is taken as the n-th entry of m_statistics.questions; out of range gives no
    // question and an untitled chart.
    const QuestionStatistics* shown =
        question >= 1 && question <= static_cast<int>(m_statistics.questions.size())
            ? &m_statistics.questions[static_cast<std::size_t>(question - 1)]
            : nullptr;
    const QString title = ToQString(m_captions[C::OptionShares])
                          + (shown ? QStringLiteral(" - ") + ToQString(m_captions[C::Question]) + QStringLiteral(" ")
                                         + QString::number(question)
                                   : QString());
    m_options->show(shown, m_statistics.groupSize, optionCount(), title, ToQString(m_captions[C::Upper]),
                    ToQString(m_captions[C::Lower]));
}

void ItemStatisticsView::openRegrade()
{
    if (m_statistics.questions.empty())
        return;
    // With nothing selected, the dialog opens on question 1.
    const int question = m_selected >= 1 ? m_selected : 1;
    const QuestionStatistics& shown = m_statistics.questions[static_cast<std::size_t>(question - 1)];
    RegradeDialog dialog(m_context, m_bench, question, shown.suspectOption, this);
    // regraded is emitted only when the dialog is accepted; this view does not reload on its own.
    if (dialog.exec() == QDialog::Accepted)
        Q_EMIT regraded();
}

} // namespace tallyon::app
