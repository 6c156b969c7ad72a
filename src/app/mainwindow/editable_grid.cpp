/*
 * Runs the grid's own edit box: a QLineEdit child of the viewport, hidden until a click or
 * editCell lays it over a cell, and tied to that cell by the persistent index m_editing. The box's
 * keys and focus loss reach eventFilter, which turns movement keys into moveEditor steps. Each
 * step commits the text through setData, works out the next row or editable column, and reopens
 * the box there through editCell. placeEditor keeps the box over its cell after scrolls, resizes
 * and model changes, and a model change that removes the cell closes the box.
 */
#include "mainwindow/editable_grid.h"

#include <algorithm>

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>

#include "mainwindow/area_widgets.h"
#include "shell/wheel_forwarder.h"

namespace tallyon::app {

// The box is a child of the viewport, so the viewport coordinates of visualRect place it directly.
// The view's own editors are switched off (NoEditTriggers), and the filter on the box sends its
// keys and focus loss to eventFilter.
EditableGrid::EditableGrid(const QString& gridName, const QString& editorName, QWidget* parent)
    : QTableView(parent), m_editor(new QLineEdit(viewport()))
{
    setObjectName(gridName);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    // Long texts (image paths) keep both ends: the folder's start and the name.
    setTextElideMode(Qt::ElideMiddle);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    m_editor->setObjectName(editorName);
    m_editor->setProperty(kPagesByWheel, true);
    m_editor->setFrame(false);
    m_editor->hide();
    m_editor->installEventFilter(this);
}

void EditableGrid::setModel(QAbstractItemModel* model)
{
    // The old model's connections are dropped first, so its signals no longer reach this grid
    // after the switch.
    if (this->model())
        disconnect(this->model(), nullptr, this, nullptr);
    QTableView::setModel(model);
    if (!model)
        return;
    // A redisplay that removes the cell under the box hides the box.
    auto check = [this] {
        // A persistent index turns invalid when its row goes away, so a shown box with an invalid
        // index has lost its cell; otherwise the cell may only have moved, and the box follows it.
        if (m_editor->isVisible() && !m_editing.isValid())
            cancelEditing();
        else
            placeEditor();
    };
    connect(model, &QAbstractItemModel::modelReset, this, check);
    connect(model, &QAbstractItemModel::rowsRemoved, this, check);
    connect(model, &QAbstractItemModel::layoutChanged, this, check);
}

bool EditableGrid::isEditing() const
{
    // A model change can invalidate m_editing while the box is still shown; that case does not
    // count as editing.
    return m_editor->isVisible() && m_editing.isValid();
}

void EditableGrid::setColumnWidthsTwips(const QList<int>& twips)
{
    SetColumnWidthsTwips(this, twips);
}

void EditableGrid::editCell(const QModelIndex& index)
{
    if (!index.isValid() || !(index.flags() & Qt::ItemIsEditable))
        return;
    const int row = index.row();
    const int column = index.column();
    if (isEditing() && m_editing != QPersistentModelIndex(index))
        commit();
    // The commit may have redisplayed the grid: take the cell afresh.
    const QModelIndex target = model()->index(row, column);
    if (!target.isValid())
        return;
    m_editing = target;
    setCurrentIndex(target);
    scrollTo(target);
    // The box starts with the cell's edit-role text, selected in full below, so typing replaces
    // it.
    m_editor->setText(target.data(Qt::EditRole).toString());
    placeEditor();
    m_editor->show();
    // raise keeps the box above the viewport's other children, and the focus sends its keys
    // through eventFilter.
    m_editor->raise();
    m_editor->setFocus();
    m_editor->selectAll();
}

void EditableGrid::finishEditing()
{
    // The commit is skipped when the box is not over a live cell; cancelEditing then hides the box
    // and clears m_editing in every case.
    if (isEditing())
        commit();
    cancelEditing();
}

void EditableGrid::cancelEditing()
{
    m_editing = QPersistentModelIndex();
    // The focus goes back to the grid only when the box held it, so hiding the box after the focus
    // moved elsewhere does not pull the focus back.
    const bool hadFocus = m_editor->hasFocus();
    m_editor->hide();
    if (hadFocus)
        setFocus();
}

// Returns true only when the text differs from the cell's current edit-role text and the model
// accepts it. Unchanged text writes nothing and emits no cellCommitted.
bool EditableGrid::commit()
{
    if (!m_editing.isValid())
        return false;
    const QModelIndex index = m_editing;
    const QString text = m_editor->text();
    if (text == index.data(Qt::EditRole).toString())
        return false;
    if (!model()->setData(index, text, Qt::EditRole))
        return false;
    Q_EMIT cellCommitted(index);
    return true;
}

int EditableGrid::nextEditableColumn(int row, int column, int direction) const
{
    // Starts at the column beside `column` and steps by `direction` (+1 or -1), returning the
    // first editable column in `row`, or -1 at the grid's edge. For example, from column 2 going
    // left with only column 0 editable, it checks 1, then 0, and returns 0.
    for (int c = column + direction; c >= 0 && c < model()->columnCount(); c += direction)
        if (model()->index(row, c).flags() & Qt::ItemIsEditable)
            return c;
    return -1;
}

void EditableGrid::moveEditor(int rowDelta, int columnDirection)
{
    if (!m_editing.isValid())
        return;
    // The position is read before the commit, because setData can change the model under
    // m_editing.
    int row = m_editing.row();
    int column = m_editing.column();
    commit();
    const int rows = model()->rowCount();
    if (rowDelta != 0) {
        // With 10 rows, Page Down from row 8 gives 8 + 4 = 12, clamped to 9. An empty model gives
        // row 0.
        const int target = std::clamp(row + rowDelta, 0, std::max(rows - 1, 0));
        row = target;
    }
    if (columnDirection != 0) {
        const int target = nextEditableColumn(row, column, columnDirection);
        // With no editable column that way, the column stays, so at the edge the box keeps its
        // place.
        if (target >= 0)
            column = target;
    }
    const QModelIndex index = model()->index(row, column);
    // An invalid cell here (for example, the model emptied by the commit) closes the box.
    if (!index.isValid()) {
        cancelEditing();
        return;
    }
    if (QPersistentModelIndex(index) == m_editing) {
        // At the edge: the text is committed and the box stays; refresh it in
        // case the model shows the committed value differently.
        m_editor->setText(index.data(Qt::EditRole).toString());
        m_editor->selectAll();
        return;
    }
    editCell(index);
}

void EditableGrid::placeEditor()
{
    if (!m_editing.isValid())
        return;
    const QRect cell = visualRect(m_editing);
    m_editor->setGeometry(cell);
}

// Scrolling moves the cells but not the box, a child of the viewport, so the box is placed again
// after each scroll.
void EditableGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    placeEditor();
}

void EditableGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    placeEditor();
}

void EditableGrid::mousePressEvent(QMouseEvent* event)
{
    // The cell is found before the base handler runs. A press on another cell, or outside any
    // cell, commits and closes the box first.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (isEditing() && index != QModelIndex(m_editing))
        finishEditing();
    QTableView::mousePressEvent(event);
    // Only a plain left click opens the box, so Shift or Ctrl clicks only change the selection
    // through the base class.
    if (event->button() == Qt::LeftButton && index.isValid() && (index.flags() & Qt::ItemIsEditable)
        && event->modifiers() == Qt::NoModifier)
        editCell(index);
}

bool EditableGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_editor)
        return QTableView::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut) {
        // Losing the focus commits but leaves the box shown; returning false lets the line edit
        // handle the focus change as usual.
        commit();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool keypad = key->modifiers() & Qt::KeypadModifier;
    switch (key->key()) {
    case Qt::Key_PageUp:
        // Returning true keeps the line edit from acting on a movement key as well.
        moveEditor(-kPageRows, 0);
        return true;
    case Qt::Key_PageDown:
        moveEditor(kPageRows, 0);
        return true;
    case Qt::Key_Up:
        moveEditor(-1, 0);
        return true;
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        moveEditor(1, 0);
        return true;
    case Qt::Key_Comma:
        // The keypad's separator key moves on; a comma of the main keyboard is
        // typed (and so is the keypad's decimal point, for scores like 2.5).
        if (!keypad)
            return false;
        moveEditor(1, 0);
        return true;
    case Qt::Key_Left:
        moveEditor(0, -1);
        return true;
    case Qt::Key_Right:
        moveEditor(0, 1);
        return true;
    case Qt::Key_Escape:
        cancelEditing();
        return true;
    default:
        return false;
    }
}

} // namespace tallyon::app
