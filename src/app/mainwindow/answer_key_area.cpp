/*
 * Builds the answer-key page and ties its two grids to the workbench through callback-driven table
 * models. The key model reads each row from the workbench's key, commits typed score values, and a
 * click in an option column toggles that option. The settings model shows six fixed rows with
 * translated labels. Buttons and drop-downs call the workbench's key operations with the prompter,
 * and refresh() then refills the lists and both models. The total label follows every reset, data
 * change, insert or removal in the key model, and the settings grid's fixed size is recomputed in
 * applyCaptions for the current language.
 */
#include "mainwindow/answer_key_area.h"

#include <algorithm>

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "shell/core_api.h"
#include "common/display_number.h"
#include "mainwindow/area_widgets.h"
#include "mainwindow/editable_grid.h"
#include "mainwindow/grid_table_model.h"
#include "shell/app_context.h"
#include "shell/qt_text.h"

namespace tallyon::app {

namespace {

// Answer-key grid: question, score value, options A..G.
constexpr int kScoreColumn = 1;
// Option columns 2..8 hold A..G: the column minus this value gives the 0-based option index, and
// adding 1 gives the option number sent to the workbench.
constexpr int kFirstOptionColumn = 2;
constexpr int kOptionColumns = 7;
// Nine widths in twips, one per key column: question, score, then A..G.
const QList<int> kKeyWidthsTwips{1000, 1200, 600, 600, 600, 600, 600, 600, 600};
const QList<int> kSettingsWidthsTwips{1800, 1100};

constexpr LangKey kOptionHeaders[kOptionColumns] = {
    LangKey{"main", "A"}, LangKey{"main", "B"}, LangKey{"main", "C"}, LangKey{"main", "D"},
    LangKey{"main", "E"}, LangKey{"main", "F"}, LangKey{"main", "G"},
};
// Labels of settings rows 1..6.
constexpr LangKey kSettingLabels[] = {
    LangKey{"main", "MORENFENZHI"}, LangKey{"main", "YOUXIU"}, LangKey{"main", "LIANGHAO"},
    LangKey{"main", "ZHONGDENG"},   LangKey{"main", "JIGE"},   LangKey{"main", "FENSHUDUANJIANGE"},
};
// Must match the number of kSettingLabels entries, since the text callback indexes that array with
// row - 1 for rows 1..6.
constexpr int kSettingRows = 6;

} // namespace

AnswerKeyArea::AnswerKeyArea(const AppContext& context, Workbench& bench, Prompter& prompter, QWidget* parent)
    : Area(QStringLiteral("FrameShiJuan"), context, bench, prompter, parent),
      m_keyFiles(new QComboBox(this)),
      m_templates(new QComboBox(this)),
      m_standards(new QComboBox(this)),
      m_save(MakeButton("CmdShiJuanBaoCun", this)),
      m_saveAs(MakeButton("CmdShiJuanLingCunWei", this)),
      m_deleteFile(MakeButton("CmdShiJuanShanChu", this)),
      m_moveUp(MakeButton("CmdShiJuanShangYi", this)),
      m_moveDown(MakeButton("CmdShiJuanXiaYi", this)),
      m_insert(MakeButton("CmdShiJuanChaRu", this)),
      m_deleteRows(MakeButton("CmdShiJuanShanChuHang", this)),
      m_templateLabel(new QLabel(this)),
      m_standardLabel(new QLabel(this)),
      m_defaultScoreNote(new QLabel(this)),
      m_totalLabel(new QLabel(this)),
      m_keyGrid(new EditableGrid(QStringLiteral("GridShiJuan"), QStringLiteral("TextShiJuan"), this)),
      m_settingsGrid(new EditableGrid(QStringLiteral("GridShiJuan2"), QStringLiteral("TextShiJuan2"), this)),
      m_keyModel(new GridTableModel(this)),
      m_settingsModel(new GridTableModel(this))
{
    m_keyFiles->setObjectName(QStringLiteral("CombShiJuan"));
    m_templates->setObjectName(QStringLiteral("CombDaTiKa"));
    m_standards->setObjectName(QStringLiteral("CombPingFenBiaoZhun"));
    m_templateLabel->setObjectName(QStringLiteral("LabDaTiKaLeiXing"));
    m_standardLabel->setObjectName(QStringLiteral("LabPingFenBiaoZhun"));
    m_defaultScoreNote->setObjectName(QStringLiteral("LabMoRenFenZhi"));
    m_defaultScoreNote->setWordWrap(true);
    m_totalLabel->setObjectName(QStringLiteral("LabZongFen"));
    // Minimum contents lengths keep the drop-downs from shrinking below that many characters.
    m_keyFiles->setMinimumContentsLength(16);
    m_templates->setMinimumContentsLength(10);
    m_standards->setMinimumContentsLength(12);
    m_templateLabel->setBuddy(m_templates);
    m_standardLabel->setBuddy(m_standards);

    // Answer-key grid.
    m_keyModel->setRowCount([this] { return m_bench.answerKey().questionCount; });
    // Column 0 shows the question number, column 1 the score text, and each option column shows
    // "v" when that option is set in the key.
    m_keyModel->setText([this](int row, int column) -> QString {
        const KeyGridRow line = m_bench.keys().gridRow(row);
        if (column == 0)
            return QString::number(line.question);
        if (column == kScoreColumn)
            return ToQString(line.scoreValue);
        // Column 2 maps to options[0] (A) and column 8 to options[6] (G).
        return line.options[static_cast<std::size_t>(column - kFirstOptionColumn)] ? QStringLiteral("v") : QString();
    });
    // Only the score column opens the edit box; option cells change by click instead.
    m_keyModel->setEditable([](int, int column) { return column == kScoreColumn; });
    m_keyModel->setCommit([this](int row, int, const QString& text) { m_bench.keys().setScoreText(row, ToStdString(text)); });
    m_keyGrid->setModel(m_keyModel);
    // Every click reaches toggleOption, which ignores the question and score columns.
    connect(m_keyGrid, &QTableView::clicked, this, &AnswerKeyArea::toggleOption);
    // Whatever changes the grid (a score typed, rows inserted, deleted, another
    // key, the default score) changes the total with it.
    connect(m_keyModel, &QAbstractItemModel::modelReset, this, &AnswerKeyArea::updateTotal);
    connect(m_keyModel, &QAbstractItemModel::dataChanged, this, &AnswerKeyArea::updateTotal);
    connect(m_keyModel, &QAbstractItemModel::rowsInserted, this, &AnswerKeyArea::updateTotal);
    connect(m_keyModel, &QAbstractItemModel::rowsRemoved, this, &AnswerKeyArea::updateTotal);

    // Settings grid: labels and values of rows 1..6.
    m_settingsModel->setRowCount([] { return kSettingRows; });
    // Column 0 is the translated label; column 1 is the workbench's text for that setting row.
    m_settingsModel->setText([this](int row, int column) -> QString {
        if (column == 0)
            return m_context.text(kSettingLabels[row - 1]);
        return ToQString(m_bench.keys().settingText(row));
    });
    m_settingsModel->setEditable([](int, int column) { return column == 1; });
    m_settingsModel->setCommit([this](int row, int, const QString& text) {
        m_bench.keys().setSetting(row, ToStdString(text));
        if (row == kSettingDefaultScore)
            m_keyModel->refreshCells(); // the score column shows the default score
    });
    m_settingsGrid->setModel(m_settingsModel);
    // Both scroll bars stay off because applyCaptions sizes this grid to hold all six rows and
    // both columns exactly.
    m_settingsGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_settingsGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    connect(m_keyFiles, &QComboBox::activated, this, &AnswerKeyArea::selectKeyFile);
    connect(m_templates, &QComboBox::activated, this, &AnswerKeyArea::chooseTemplate);
    connect(m_standards, &QComboBox::activated, this, &AnswerKeyArea::chooseStandard);
    // finishEditing runs first so that a score still in the edit box is committed into the key
    // before it is saved.
    connect(m_save, &QPushButton::clicked, this, [this] {
        m_keyGrid->finishEditing();
        m_bench.keys().save(m_prompter);
        refresh();
    });
    connect(m_saveAs, &QPushButton::clicked, this, [this] {
        m_keyGrid->finishEditing();
        m_bench.keys().saveAs(m_prompter);
        refresh();
    });
    // Each file operation is followed by refresh, because the current key and the file list may
    // both have changed.
    connect(m_deleteFile, &QPushButton::clicked, this, [this] {
        m_bench.keys().deleteFile(m_prompter);
        refresh();
    });
    connect(m_insert, &QPushButton::clicked, this, &AnswerKeyArea::insertQuestion);
    connect(m_deleteRows, &QPushButton::clicked, this, &AnswerKeyArea::deleteQuestions);
    connect(m_moveUp, &QPushButton::clicked, this, &AnswerKeyArea::moveUp);
    connect(m_moveDown, &QPushButton::clicked, this, &AnswerKeyArea::moveDown);

    // Layout: file row, lists row, then the two grids with the row buttons.
    auto* fileRow = new QHBoxLayout;
    // The drop-down takes the spare width, while the buttons keep their own size.
    fileRow->addWidget(m_keyFiles, 1);
    fileRow->addWidget(m_save);
    fileRow->addWidget(m_saveAs);
    fileRow->addWidget(m_deleteFile);

    auto* listRow = new QHBoxLayout;
    listRow->addWidget(m_templateLabel);
    listRow->addWidget(m_templates, 1);
    listRow->addSpacing(12);
    listRow->addWidget(m_standardLabel);
    listRow->addWidget(m_standards, 1);

    auto* rowButtons = new QGridLayout;
    rowButtons->addWidget(m_moveUp, 0, 0);
    rowButtons->addWidget(m_moveDown, 0, 1);
    rowButtons->addWidget(m_insert, 1, 0);
    rowButtons->addWidget(m_deleteRows, 1, 1);

    auto* side = new QVBoxLayout;
    side->addWidget(m_settingsGrid);
    side->addWidget(m_defaultScoreNote);
    side->addWidget(m_totalLabel);
    side->addStretch(1);
    side->addLayout(rowButtons);

    auto* body = new QHBoxLayout;
    // The key grid takes the spare width; the side column is as wide as the fixed-width settings
    // grid.
    body->addWidget(m_keyGrid, 1);
    body->addLayout(side);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(fileRow);
    layout->addLayout(listRow);
    layout->addLayout(body, 1);
}

void AnswerKeyArea::applyCaptions()
{
    m_save->setText(m_context.text(LangKey{"main", "BAOCUN"}));
    m_saveAs->setText(m_context.text(LangKey{"main", "LINGCUNWEI"}));
    m_deleteFile->setText(m_context.text(LangKey{"main", "SHANCHU"}));
    // The delete-file and delete-rows buttons share one caption.
    m_deleteRows->setText(m_context.text(LangKey{"main", "SHANCHU"}));
    m_moveUp->setText(m_context.text(LangKey{"main", "SHANGYI"}));
    m_moveDown->setText(m_context.text(LangKey{"main", "XIAYI"}));
    m_insert->setText(m_context.text(LangKey{"main", "CHARU"}));
    m_templateLabel->setText(m_context.text(LangKey{"main", "DATIKALEIXING"}));
    m_standardLabel->setText(m_context.text(LangKey{"main", "PINGFENBIAOZHUN"}));
    m_defaultScoreNote->setText(m_context.text(LangKey{"main", "MORENFENZHISHOUMING"}) + QStringLiteral("  "));

    QStringList keyHeaders{m_context.text(LangKey{"main", "TIHAO"}), m_context.text(LangKey{"main", "FENZHI"})};
    for (const LangKey& key : kOptionHeaders)
        keyHeaders << m_context.text(key);
    m_keyModel->setHeaders(keyHeaders);
    m_keyModel->setColumnAlignment(0, Qt::AlignCenter);
    m_keyModel->setColumnAlignment(kScoreColumn, Qt::AlignRight | Qt::AlignVCenter);
    for (int column = kFirstOptionColumn; column < kFirstOptionColumn + kOptionColumns; ++column)
        m_keyModel->setColumnAlignment(column, Qt::AlignCenter);
    m_keyGrid->setColumnWidthsTwips(kKeyWidthsTwips);

    m_settingsModel->setHeaders({m_context.text(LangKey{"main", "XIANGMU"}), m_context.text(LangKey{"main", "ZHI"})});
    m_settingsModel->setColumnAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    m_settingsGrid->setColumnWidthsTwips(kSettingsWidthsTwips);
    // The labels may be longer than the stated width in some languages.
    m_settingsGrid->setColumnWidth(0, std::max(m_settingsGrid->columnWidth(0), static_cast<QAbstractItemView*>(m_settingsGrid)->sizeHintForColumn(0)));
    // The fixed height fits the header, exactly six rows and both frame edges. For example, a
    // 24-pixel header, 22-pixel rows and a 1-pixel frame give 24 + 132 + 2 = 158 pixels.
    const int rowHeight = m_settingsGrid->verticalHeader()->defaultSectionSize();
    const int frame = 2 * m_settingsGrid->frameWidth();
    m_settingsGrid->setFixedHeight(m_settingsGrid->horizontalHeader()->sizeHint().height() + rowHeight * kSettingRows + frame);
    // The width is the two columns plus both frame edges, so nothing needs a horizontal scroll
    // while the scroll bars are off.
    m_settingsGrid->setFixedWidth(m_settingsGrid->columnWidth(0) + m_settingsGrid->columnWidth(1) + frame);
    // The note wraps at the settings grid's width, which was set just above.
    m_defaultScoreNote->setFixedWidth(m_settingsGrid->width());
    // The lists are refilled because the grading-standard entries are translated text.
    fillLists();
}

void AnswerKeyArea::applyToolTips()
{
    m_keyFiles->setToolTip(m_context.text(LangKey{"TOOLTIP", "SHIJUANCOMB"}));
    m_save->setToolTip(m_context.text(LangKey{"TOOLTIP", "SHIJUANSAVE"}));
    m_saveAs->setToolTip(m_context.text(LangKey{"TOOLTIP", "SHIJUANSAVEAS"}));
    m_deleteFile->setToolTip(m_context.text(LangKey{"TOOLTIP", "SHIJUANSANCHU"}));
    m_moveUp->setToolTip(m_context.text(LangKey{"TOOLTIP", "SHIJUANMOVEUP"}));
    m_moveDown->setToolTip(m_context.text(LangKey{"TOOLTIP", "SHIJUANMOVEDOWN"}));
    m_insert->setToolTip(m_context.text(LangKey{"TOOLTIP", "SHIJUANINSERT"}));
    m_deleteRows->setToolTip(m_context.text(LangKey{"TOOLTIP", "SHIJUANDELETE"}));
    m_keyGrid->setToolTip(m_context.text(LangKey{"TOOLTIP", "SHIJUANGRID"}));
    m_settingsGrid->setToolTip(m_context.text(LangKey{"TOOLTIP", "SHIJUANGRID2"}));
}

void AnswerKeyArea::enter()
{
    // Any edit box left open in either grid is cancelled rather than committed when the area is
    // shown again.
    m_keyGrid->cancelEditing();
    m_settingsGrid->cancelEditing();
}

// Undoes the hiding done when "Blank document" was chosen, since the key itself stayed in memory.
void AnswerKeyArea::showKey()
{
    m_keyModel->setShown(true);
    updateTotal();
}

QString AnswerKeyArea::totalText() const { return m_totalLabel->text(); }

void AnswerKeyArea::updateTotal()
{
    // Nothing while "Blank document" hides the key.
    if (m_keyModel->rowCount() == 0) {
        m_totalLabel->clear();
        return;
    }
    // The translated text carries a placeholder, which is filled with the key's total formatted
    // for display.
    m_totalLabel->setText(m_context.text(LangKey{"main", "SHIJUANZONGFEN"})
                              .arg(ToQString(FormatDisplayNumber(m_bench.answerKey().totalScore()))));
}

void AnswerKeyArea::fillLists()
{
    FillFileCombo(m_keyFiles, m_bench.keys().files());

    // Blocking signals keeps the clear and the re-selection from emitting the combo box's change
    // signals while the list is rebuilt.
    const QSignalBlocker templateBlocker(m_templates);
    m_templates->clear();
    for (const std::string& name : m_bench.templateNames())
        m_templates->addItem(ToQString(name));
    m_templates->setCurrentIndex(m_bench.templatePosition());

    const QSignalBlocker standardBlocker(m_standards);
    m_standards->clear();
    m_standards->addItem(m_context.text(LangKey{"main", "PINGFENBIAOZHUN1"}));
    m_standards->addItem(m_context.text(LangKey{"main", "PINGFENBIAOZHUN2"}));
    m_standards->addItem(m_context.text(LangKey{"main", "PINGFENBIAOZHUN3"}));
    const int standard = m_bench.answerKey().standard;
    // A stored standard outside 0..2 leaves the drop-down with no selection instead of showing a
    // wrong entry.
    m_standards->setCurrentIndex(standard >= 0 && standard < m_standards->count() ? standard : -1);
}

void AnswerKeyArea::refresh()
{
    // Open edits are cancelled, not committed, before the lists and models are reloaded from the
    // workbench.
    m_keyGrid->cancelEditing();
    m_settingsGrid->cancelEditing();
    fillLists();
    m_keyModel->refresh();
    m_settingsModel->refresh();
}

void AnswerKeyArea::selectKeyFile(int entry)
{
    m_keyGrid->finishEditing();
    // chooseFile may ask through the prompter and returns false when the change does not go ahead;
    // the drop-down is then put back to the workbench's position.
    if (!m_bench.keys().chooseFile(entry, m_prompter)) {
        // The edits stay, and so does the list's selection.
        m_keyFiles->setCurrentIndex(m_bench.keyListPosition());
        return;
    }
    // "Blank document" empties the grid; the key stays in memory.
    m_keyModel->setShown(entry != 0);
    refresh();
    Q_EMIT tablesChanged();
}

void AnswerKeyArea::chooseTemplate(int position)
{
    // The workbench may prompt here, so the lists are refilled from whatever template it kept.
    m_bench.selectTemplate(position, m_prompter);
    fillLists();
    Q_EMIT tablesChanged();
}

void AnswerKeyArea::chooseStandard(int standard)
{
    // No refresh follows, because the standard drop-down already shows the choice just made.
    m_bench.keys().setGradingStandard(standard);
}

void AnswerKeyArea::toggleOption(const QModelIndex& index)
{
    // A click in the question or score column, or outside any cell, changes nothing.
    if (!index.isValid() || index.column() < kFirstOptionColumn)
        return;
    // Model rows are 0-based and questions 1-based. For example, a click on row 0, column 4
    // toggles option 3 (C) of question 1.
    const int question = index.row() + 1;
    m_bench.keys().toggleOption(question, index.column() - kFirstOptionColumn + 1);
    m_keyModel->refreshRow(question);
}

void AnswerKeyArea::afterRowOperation(int selectRow)
{
    // Each row operation shows the key again, even after "Blank document", reloads the grid and
    // selects the row the workbench returned; 0 clears the selection.
    m_keyModel->setShown(true);
    m_keyModel->refresh();
    SelectGridRow(m_keyGrid, selectRow);
}

void AnswerKeyArea::insertQuestion()
{
    m_keyGrid->finishEditing();
    // The current row (0 when none) is passed to the workbench, and its result is the row to
    // select afterwards.
    afterRowOperation(m_bench.keys().insertQuestion(SelectedRows(m_keyGrid).current, m_prompter));
}

void AnswerKeyArea::deleteQuestions()
{
    m_keyGrid->finishEditing();
    const RowSelection selection = SelectedRows(m_keyGrid);
    // Both ends of the selected run are passed, current first. Rows 3..5 selected from row 3 give
    // (3, 5); selected from row 5 they give (5, 3).
    afterRowOperation(m_bench.keys().deleteQuestions(selection.current, selection.otherEnd, m_prompter));
}

void AnswerKeyArea::moveUp()
{
    m_keyGrid->finishEditing();
    const int row = SelectedRows(m_keyGrid).current;
    // Row 0 means no current row, so nothing is moved; moveDown applies the same check.
    if (row > 0)
        afterRowOperation(m_bench.keys().moveQuestionUp(row));
}

void AnswerKeyArea::moveDown()
{
    m_keyGrid->finishEditing();
    const int row = SelectedRows(m_keyGrid).current;
    if (row > 0)
        afterRowOperation(m_bench.keys().moveQuestionDown(row));
}

} // namespace tallyon::app
