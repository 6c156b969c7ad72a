/*
 * Builds the roster area: a roster file list with save, save as and delete, an editable grid, and
 * the row and paste buttons. The grid's GridTableModel holds no data of its own; its callbacks
 * read from the bench's current roster and write through the roster collection on every refresh
 * and commit. Most handlers call finishEditing before acting so the text still in the edit box
 * reaches the roster first. Row operations return the row to select, and afterRowOperation reloads
 * and selects it. selectRosterFile puts the list back to the bench's position when the collection
 * refuses the chosen file.
 */
#include "mainwindow/roster_area.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/core_api.h"
#include "mainwindow/area_widgets.h"
#include "mainwindow/editable_grid.h"
#include "mainwindow/grid_table_model.h"
#include "shell/app_context.h"
#include "shell/qt_text.h"

namespace tallyon::app {

namespace {
// Widths of the exam number, name and additional score columns in twips, handed to the grid in
// applyCaptions.
const QList<int> kWidthsTwips{2000, 3400, 1800};
// Model columns 0..2 are the roster's columns 1..3, so every callback below adds one to the
// column.
constexpr int kColumns = 3; // roster columns 1..3
} // namespace

RosterArea::RosterArea(const AppContext& context, Workbench& bench, Prompter& prompter, QWidget* parent)
    : Area(QStringLiteral("FrameMingCe"), context, bench, prompter, parent),
      m_files(new QComboBox(this)),
      m_save(MakeButton("CmdMingCeBaoCun", this)),
      m_saveAs(MakeButton("CmdMingCeLingCunWei", this)),
      m_deleteFile(MakeButton("CmdMingCeShanChu", this)),
      m_moveUp(MakeButton("CmdMingCeShangYi", this)),
      m_moveDown(MakeButton("CmdMingCeXiaYi", this)),
      m_insert(MakeButton("CmdMingCeChaRu", this)),
      m_deleteRows(MakeButton("CmdMingCeShanChuHang", this)),
      m_paste(MakeButton("CmdMingCeExcel", this)),
      m_autoNumber(new QCheckBox(this)),
      m_grid(new EditableGrid(QStringLiteral("GridMingCe"), QStringLiteral("TextMingCe"), this)),
      m_model(new GridTableModel(this))
{
    m_files->setObjectName(QStringLiteral("CombMingCe"));
    m_files->setMinimumContentsLength(16);
    m_autoNumber->setObjectName(QStringLiteral("ChkZiDong"));

    m_model->setRowCount([this] { return m_bench.roster().rowCount(); });
    m_model->setText([this](int row, int column) { return ToQString(m_bench.roster().cell(row, column + 1)); });
    // Columns 0, 1 and 2 are editable; none beyond kColumns.
    m_model->setEditable([](int, int column) { return column < kColumns; });
    // A committed cell goes back through the roster collection with the same offset: model column
    // 0 is roster column 1.
    m_model->setCommit([this](int row, int column, const QString& text) {
        m_bench.rosters().setCell(row, column + 1, ToStdString(text));
    });
    m_grid->setModel(m_model);

    connect(m_files, &QComboBox::activated, this, &RosterArea::selectRosterFile);
    connect(m_save, &QPushButton::clicked, this, [this] {
        // Commits the cell being edited so the saved file includes it.
        m_grid->finishEditing();
        m_bench.rosters().save(m_prompter);
        refresh();
    });
    connect(m_saveAs, &QPushButton::clicked, this, [this] {
        m_grid->finishEditing();
        m_bench.rosters().saveAs(m_prompter);
        refresh();
    });
    connect(m_deleteFile, &QPushButton::clicked, this, [this] {
        m_bench.rosters().deleteFile(m_prompter);
        refresh();
    });
    connect(m_insert, &QPushButton::clicked, this, [this] {
        m_grid->finishEditing();
        // Inserts at the current row; the checkbox asks the collection to number the new row's
        // exam number. The returned row is selected afterwards.
        afterRowOperation(m_bench.rosters().insertRow(SelectedRows(m_grid).current, m_autoNumber->isChecked()));
    });
    connect(m_deleteRows, &QPushButton::clicked, this, [this] {
        m_grid->finishEditing();
        const RowSelection selection = SelectedRows(m_grid);
        // Deletes from the current row to the other end of the selection; the collection may ask
        // through the prompter.
        afterRowOperation(m_bench.rosters().deleteRows(selection.current, selection.otherEnd, m_prompter));
    });
    connect(m_moveUp, &QPushButton::clicked, this, [this] {
        m_grid->finishEditing();
        // Nothing moves when the current row is 0 or below.
        if (const int row = SelectedRows(m_grid).current; row > 0)
            afterRowOperation(m_bench.rosters().moveRowUp(row));
    });
    connect(m_moveDown, &QPushButton::clicked, this, [this] {
        m_grid->finishEditing();
        if (const int row = SelectedRows(m_grid).current; row > 0)
            afterRowOperation(m_bench.rosters().moveRowDown(row));
    });
    connect(m_paste, &QPushButton::clicked, this, &RosterArea::paste);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_files, 1);
    fileRow->addWidget(m_save);
    fileRow->addWidget(m_saveAs);
    fileRow->addWidget(m_deleteFile);

    auto* side = new QVBoxLayout;
    side->addWidget(m_paste);
    side->addWidget(m_autoNumber);
    side->addStretch(1);
    auto* rowButtons = new QGridLayout;
    rowButtons->addWidget(m_moveUp, 0, 0);
    rowButtons->addWidget(m_moveDown, 0, 1);
    rowButtons->addWidget(m_insert, 1, 0);
    rowButtons->addWidget(m_deleteRows, 1, 1);
    side->addLayout(rowButtons);

    auto* body = new QHBoxLayout;
    body->addWidget(m_grid, 1);
    body->addLayout(side);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(fileRow);
    layout->addLayout(body, 1);
}

void RosterArea::applyCaptions()
{
    // Delete file and delete rows share one caption key.
    m_save->setText(m_context.text(LangKey{"main", "BAOCUN"}));
    m_saveAs->setText(m_context.text(LangKey{"main", "LINGCUNWEI"}));
    m_deleteFile->setText(m_context.text(LangKey{"main", "SHANCHU"}));
    m_deleteRows->setText(m_context.text(LangKey{"main", "SHANCHU"}));
    m_moveUp->setText(m_context.text(LangKey{"main", "SHANGYI"}));
    m_moveDown->setText(m_context.text(LangKey{"main", "XIAYI"}));
    m_insert->setText(m_context.text(LangKey{"main", "CHARU"}));
    m_paste->setText(m_context.text(LangKey{"main", "CONGEXCELZHANTIE"}));
    m_autoNumber->setText(m_context.text(LangKey{"main", "ZIDONGTIANJIAKAOHAO"}));
    m_model->setHeaders({m_context.text(LangKey{"main", "KAOHAO"}), m_context.text(LangKey{"main", "XINGMING"}),
                         m_context.text(LangKey{"main", "FUJIACHENGJI"})});
    // Column 2, the additional score, is right-aligned.
    m_model->setColumnAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    m_grid->setColumnWidthsTwips(kWidthsTwips);
    // The file list is refilled here as well, so it matches the current captions.
    FillFileCombo(m_files, m_bench.rosters().files());
}

void RosterArea::applyToolTips()
{
    m_files->setToolTip(m_context.text(LangKey{"TOOLTIP", "MINGCECOMB"}));
    m_save->setToolTip(m_context.text(LangKey{"TOOLTIP", "MINGCESAVE"}));
    m_saveAs->setToolTip(m_context.text(LangKey{"TOOLTIP", "MINGCESAVEAS"}));
    m_deleteFile->setToolTip(m_context.text(LangKey{"TOOLTIP", "MINGCESANCHU"}));
    m_moveUp->setToolTip(m_context.text(LangKey{"TOOLTIP", "MINGCEMOVEUP"}));
    m_moveDown->setToolTip(m_context.text(LangKey{"TOOLTIP", "MINGCEMOVEDOWN"}));
    m_insert->setToolTip(m_context.text(LangKey{"TOOLTIP", "MINGCEINSERT"}));
    m_deleteRows->setToolTip(m_context.text(LangKey{"TOOLTIP", "MINGCEDELETE"}));
    m_paste->setToolTip(m_context.text(LangKey{"TOOLTIP", "MINGCEEXCEL"}));
    m_autoNumber->setToolTip(m_context.text(LangKey{"TOOLTIP", "MINGCEZIDONG"}));
    m_grid->setToolTip(m_context.text(LangKey{"TOOLTIP", "MINGCEGRID"}));
}

void RosterArea::enter()
{
    // Any half-typed cell is dropped, not committed, before the grid shows the current roster
    // again.
    m_grid->cancelEditing();
    m_model->setShown(true);
    m_model->refresh();
}

void RosterArea::refresh()
{
    // Cancels rather than finishes the edit, because the roster may have been saved, replaced or
    // deleted beneath the grid.
    m_grid->cancelEditing();
    FillFileCombo(m_files, m_bench.rosters().files());
    m_model->refresh();
}

void RosterArea::selectRosterFile(int entry)
{
    m_grid->finishEditing();
    // A refused choice keeps the roster as it was.
    if (!m_bench.rosters().chooseFile(entry, m_prompter)) {
        // The edits stay, and so does the list's selection.
        m_files->setCurrentIndex(m_bench.rosterListPosition());
        return;
    }
    // "Blank document" empties the grid; the table stays in memory.
    m_model->setShown(entry != 0);
    refresh();
    // Emitted only after a file was actually chosen.
    Q_EMIT tablesChanged();
}

void RosterArea::afterRowOperation(int selectRow)
{
    // Shows the grid again even after the blank entry hid it, since the roster now has rows to
    // show.
    m_model->setShown(true);
    m_model->refresh();
    SelectGridRow(m_grid, selectRow);
}

void RosterArea::paste()
{
    m_grid->finishEditing();
    // The whole clipboard text is passed in one piece; the collection parses it and may report
    // through the prompter.
    m_bench.rosters().paste(ToStdString(QApplication::clipboard()->text()), m_prompter);
    m_model->setShown(true);
    m_model->refresh();
}

} // namespace tallyon::app
