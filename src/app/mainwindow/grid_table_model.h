#pragma once
// The table model behind every grid of the main window: a thin adapter that
// reads the workbench's tables through functions the area gives it, so a grid
// of 10000 graded cards costs nothing until a row is painted.
//
// Rows are numbered from 1 as the workbench numbers them (model row i is grid
// row i + 1); columns from 0 as the grids number them. The header row is the
// view's horizontal header.
//
// While a run over many cards changes the tables on another thread, the grid
// is frozen: it shows a copy of what it showed when the run began, and reads
// nothing until it is thawed.

#include <functional>
#include <vector>

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>

namespace tallyon::app {

class GridTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using RowCountFn = std::function<int()>;
    using TextFn = std::function<QString(int row, int column)>;
    using ColourFn = std::function<QColor(int row, int column)>; // invalid: the default colour
    using EditableFn = std::function<bool(int row, int column)>;
    using CommitFn = std::function<void(int row, int column, const QString& text)>;

    explicit GridTableModel(QObject* parent = nullptr);

    void setHeaders(const QStringList& headers);
    const QStringList& headers() const { return m_headers; }
    void setRowCount(RowCountFn rows) { m_rows = std::move(rows); }
    void setText(TextFn text) { m_text = std::move(text); }
    // The text an edit box starts with (default: the shown text).
    void setEditText(TextFn text) { m_editText = std::move(text); }
    void setBackground(ColourFn colour) { m_background = std::move(colour); }
    // The tool tip of a cell (empty: none); not kept while frozen.
    void setToolTip(TextFn toolTip) { m_toolTip = std::move(toolTip); }
    void setEditable(EditableFn editable) { m_editable = std::move(editable); }
    void setCommit(CommitFn commit) { m_commit = std::move(commit); }
    void setColumnAlignment(int column, Qt::Alignment alignment);

    // A hidden grid shows its header row only; the table behind it stays.
    void setShown(bool shown);
    bool isShown() const { return m_shown; }

    // Redraws the whole grid (the table's rows may have changed).
    void refresh();
    // Redraws one row (1-based).
    void refreshRow(int row);
    // Redraws every cell without changing the rows (an edit box stays open).
    void refreshCells();

    // Freezing keeps what the grid shows now; thawing redraws from the tables.
    void freeze();
    void thaw();
    bool isFrozen() const { return m_frozen; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    int liveRowCount() const;

    QStringList m_headers;
    std::vector<Qt::Alignment> m_alignments;
    RowCountFn m_rows;
    TextFn m_text;
    TextFn m_editText;
    ColourFn m_background;
    TextFn m_toolTip;
    EditableFn m_editable;
    CommitFn m_commit;
    bool m_shown = true;

    struct FrozenCell {
        QString text;
        QColor background;
    };
    bool m_frozen = false;
    int m_frozenRows = 0;
    std::vector<FrozenCell> m_frozenCells; // row-major
};

} // namespace tallyon::app
