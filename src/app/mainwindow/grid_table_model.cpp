/*
 * A Qt table model whose cells come from callbacks (row count, text, edit text, background, tool
 * tip, editability, commit). The callbacks see rows numbered from 1, while Qt's indexes are
 * 0-based. The header list fixes the column count, and setShown(false) makes the model report no
 * rows. freeze takes a snapshot of every cell's text and background, and the views keep showing
 * that snapshot without calling the callbacks until thaw. While frozen, no cell is editable.
 */
#include "mainwindow/grid_table_model.h"

namespace tallyon::app {

GridTableModel::GridTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void GridTableModel::setHeaders(const QStringList& headers)
{
    // A different column count changes the model's shape, so views must reset. New columns get
    // left, vertically centred alignment, and existing columns keep theirs. With the same count,
    // only the header text needs repainting.
    if (headers.size() != m_headers.size()) {
        beginResetModel();
        m_headers = headers;
        m_alignments.resize(static_cast<std::size_t>(headers.size()), Qt::AlignLeft | Qt::AlignVCenter);
        endResetModel();
        return;
    }
    m_headers = headers;
    if (!headers.isEmpty())
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, static_cast<int>(headers.size()) - 1);
}

void GridTableModel::setColumnAlignment(int column, Qt::Alignment alignment)
{
    // Alignments are sized by setHeaders, so this must come after it; columns out of range are
    // ignored.
    if (column >= 0 && static_cast<std::size_t>(column) < m_alignments.size())
        m_alignments[static_cast<std::size_t>(column)] = alignment;
}

void GridTableModel::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    beginResetModel();
    m_shown = shown;
    endResetModel();
}

void GridTableModel::refresh()
{
    // A full reset makes the views ask for the row count again after the callbacks' data changed.
    beginResetModel();
    endResetModel();
}

void GridTableModel::refreshRow(int row)
{
    // `row` is 1-based: refreshRow(1) redraws model row 0.
    if (row < 1 || row > rowCount() || m_headers.isEmpty())
        return;
    Q_EMIT dataChanged(index(row - 1, 0), index(row - 1, columnCount() - 1));
}

void GridTableModel::refreshCells()
{
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void GridTableModel::freeze()
{
    // A second freeze keeps the first snapshot; thaw must come before a new one can be taken.
    if (m_frozen)
        return;
    // Uses the live count, so a hidden model freezes with no rows.
    const int rows = liveRowCount();
    const int columns = columnCount();
    std::vector<FrozenCell> cells;
    cells.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
    // Cells are stored row by row at (row-1)*columns+column; with 3 columns, row 2, column 1 lands
    // at index 4.
    for (int row = 1; row <= rows; ++row)
        for (int column = 0; column < columns; ++column)
            cells.push_back({m_text ? m_text(row, column) : QString(),
                             m_background ? m_background(row, column) : QColor()});
    beginResetModel();
    m_frozenCells = std::move(cells);
    m_frozenRows = rows;
    m_frozen = true;
    endResetModel();
}

void GridTableModel::thaw()
{
    beginResetModel();
    m_frozen = false;
    m_frozenCells.clear();
    m_frozenRows = 0;
    endResetModel();
}

int GridTableModel::liveRowCount() const
{
    if (!m_shown || !m_rows)
        return 0;
    // A negative count from the callback is treated as 0.
    return std::max(0, m_rows());
}

int GridTableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return m_frozen ? m_frozenRows : liveRowCount();
}

int GridTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_headers.size());
}

QVariant GridTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row() + 1;
    const int column = index.column();
    if (m_frozen) {
        // The same layout as freeze; an index beyond the snapshot gives an empty value.
        const std::size_t at = static_cast<std::size_t>(index.row()) * static_cast<std::size_t>(columnCount())
                             + static_cast<std::size_t>(column);
        if (at >= m_frozenCells.size())
            return {};
        if (role == Qt::DisplayRole)
            return m_frozenCells[at].text;
        if (role == Qt::BackgroundRole && m_frozenCells[at].background.isValid())
            return m_frozenCells[at].background;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(m_alignments[static_cast<std::size_t>(column)]);
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return m_text ? m_text(row, column) : QString();
    case Qt::EditRole:
        // Without an edit-text callback, the editor starts from the display text.
        if (m_editText)
            return m_editText(row, column);
        return m_text ? m_text(row, column) : QString();
    case Qt::BackgroundRole: {
        if (!m_background)
            return {};
        const QColor colour = m_background(row, column);
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(m_alignments[static_cast<std::size_t>(column)]);
    case Qt::ToolTipRole: {
        if (!m_toolTip)
            return {};
        const QString tip = m_toolTip(row, column);
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    default:
        return {};
    }
}

bool GridTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Edits are refused while frozen, when no commit callback is set, or for cells the editability
    // callback rejects.
    if (!index.isValid() || role != Qt::EditRole || m_frozen || !m_commit || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const int row = index.row();
    m_commit(row + 1, index.column(), value.toString());
    // The commit may have redrawn the grid; redraw the row when it still exists.
    if (row < rowCount())
        Q_EMIT dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
    return true;
}

Qt::ItemFlags GridTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The editability callback gets a 1-based row and a 0-based column.
    if (!m_frozen && m_editable && m_editable(index.row() + 1, index.column()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant GridTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers[section];
    // Vertical headers number the rows from 1.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace tallyon::app
