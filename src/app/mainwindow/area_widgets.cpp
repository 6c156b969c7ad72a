/*
 * Helpers the areas share for Qt widgets: buttons that are never auto-default, file drop-downs
 * refilled from a FileList with signals blocked, and conversion between a table view's 0-based
 * model rows and the 1-based rows the workbench uses, both when reading a selection and when
 * making a row current.
 */
#include "mainwindow/area_widgets.h"

#include <algorithm>

#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>

#include "mainwindow/twips.h"
#include "shell/core_api.h"
#include "shell/qt_text.h"

namespace tallyon::app {

QPushButton* MakeButton(const char* objectName, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(objectName));
    // With auto-default off, the button never becomes the dialog's default button.
    button->setAutoDefault(false);
    return button;
}

void FillFileCombo(QComboBox* combo, const FileList& list)
{
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (const std::string& entry : list.entries())
        combo->addItem(ToQString(entry));
    // A selected index at or beyond the entry count leaves the drop-down with nothing selected.
    combo->setCurrentIndex(list.selected() < list.count() ? list.selected() : -1);
}

RowSelection SelectedRows(const QTableView* grid)
{
    const QModelIndex current = grid->currentIndex();
    if (!current.isValid())
        return {};
    RowSelection selection{current.row() + 1, current.row() + 1};
    const QItemSelection selected = grid->selectionModel()->selection();
    for (const QItemSelectionRange& range : selected) {
        if (range.top() <= current.row() && current.row() <= range.bottom()) {
            // The other end is the far edge of the range that holds the current cell: the bottom
            // when the current row is the top, otherwise the top. For example, 0-based current row
            // 2 in range 2..4 gives (3, 5).
            selection.otherEnd = (range.top() == current.row() ? range.bottom() : range.top()) + 1;
            break;
        }
    }
    return selection;
}

void SetColumnWidthsTwips(QTableView* grid, const QList<int>& twips)
{
    QHeaderView* header = grid->horizontalHeader();
    for (int column = 0; column < twips.size() && column < header->count(); ++column)
        grid->setColumnWidth(column, std::max(Twips(twips[column]), header->sectionSizeHint(column)));
}

void SelectGridRow(QTableView* grid, int row, int column)
{
    QAbstractItemModel* model = grid->model();
    if (!model || row < 1 || row > model->rowCount()) {
        grid->selectionModel()->clear();
        return;
    }
    // The column is clamped into range, and to 0 for a model with no columns.
    const QModelIndex index = model->index(row - 1, std::clamp(column, 0, std::max(model->columnCount() - 1, 0)));
    grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    grid->scrollTo(index);
}

} // namespace tallyon::app
