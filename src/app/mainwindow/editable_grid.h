#pragma once
// A grid of the main window: a table view whose row 0 is the header, with an
// edit box of its own laid over the current cell while editing.
//
// A click on an editable cell (the model's ItemIsEditable flag) lays the edit
// box over it with the cell's text. The box commits its text to the model
// (setData) when it moves, on Enter and when it loses the focus; Escape drops
// the typed text. Keys in the box:
//   Page Up / Page Down       the box moves 4 rows up / down (never above the
//                             first row, never below the last) and the grid
//                             scrolls with it;
//   Up / Down, Enter, the keypad separator (Enter and the separator go down)
//                             one row;
//   Left / Right              to the previous / next editable column;
// at the first or last row or column the key commits and the box stays.
// The box pages by the mouse wheel as by Page Up / Page Down (see
// WheelForwarder), without the grid scrolling a second time.

#include <QPersistentModelIndex>
#include <QTableView>

class QLineEdit;

namespace tallyon::app {

class EditableGrid : public QTableView {
    Q_OBJECT
public:
    // `editorName` is the object name of the edit box ("TextShiJuan", ...).
    EditableGrid(const QString& gridName, const QString& editorName, QWidget* parent = nullptr);

    // Rows the box moves on Page Up / Page Down.
    static constexpr int kPageRows = 4;

    QLineEdit* editor() const { return m_editor; }
    bool isEditing() const;
    // The cell the box lies over (invalid while it is hidden).
    QModelIndex editingIndex() const { return m_editing; }

    // Lays the box over `index` with the cell's text (commits a box open elsewhere
    // first). Does nothing for a cell that is not editable.
    void editCell(const QModelIndex& index);
    // Commits the box and hides it.
    void finishEditing();
    // Hides the box, dropping what was typed.
    void cancelEditing();

    // Sets the widths of the columns in twips, from column 0 on.
    void setColumnWidthsTwips(const QList<int>& twips);

    void setModel(QAbstractItemModel* model) override;

Q_SIGNALS:
    // The box's text was written to the model at `index`.
    void cellCommitted(const QModelIndex& index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool commit();
    void moveEditor(int rowDelta, int columnDirection);
    void placeEditor();
    int nextEditableColumn(int row, int column, int direction) const;

    QLineEdit* m_editor;
    QPersistentModelIndex m_editing;
};

} // namespace tallyon::app
