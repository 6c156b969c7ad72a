#pragma once
// Small pieces the areas share: named buttons, file drop-downs filled from the
// workbench's file lists, and the selected rows of a grid.

#include <QList>
#include <QString>

class QComboBox;
class QPushButton;
class QTableView;
class QWidget;

namespace tallyon {
class FileList;
}

namespace tallyon::app {

class AppContext;

QPushButton* MakeButton(const char* objectName, QWidget* parent);

// Fills a file drop-down with the list's entries and selects its selected entry
// (none when the list has no selection).
void FillFileCombo(QComboBox* combo, const FileList& list);

// The selected rows of a grid, 1-based: the current row (0 when there is none)
// and the other end of the selection (the current row when one row is selected).
struct RowSelection {
    int current = 0;
    int otherEnd = 0;
};
RowSelection SelectedRows(const QTableView* grid);

// Sets the widths of a grid's columns from `twips` (column 0 on), each at least
// as wide as its header text, so no caption is cut in any language.
void SetColumnWidthsTwips(QTableView* grid, const QList<int>& twips);

// Makes grid row `row` (1-based; 0 or out of range clears) current and selected.
void SelectGridRow(QTableView* grid, int row, int column = 0);

} // namespace tallyon::app
