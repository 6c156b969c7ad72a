#pragma once
// One worksheet part of a workbook (xl/worksheets/sheetN.xml), as a table of
// cells that the spreadsheet export fills. Cells of the template keep their
// XML until they are written; written text becomes an inline string, written
// numbers plain numbers. Everything outside the cell table (column widths,
// page set-up, frozen panes) is kept as the template had it.
//
// Formatting of new cells: from the prototype row down (row 6 of the report
// sheets), a cell the template did not have takes the style of the prototype
// row's cell in the same column, or of its last cell when the column lies
// beyond it; a new row takes the prototype row's height. Above the prototype
// row, a cell beyond the last one of its row takes the style of that last
// cell (a header row grows to the right with its own look).
//
// Rows and columns are 1-based, as the spreadsheet numbers them.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "reports/ooxml_package.h"

namespace tallyon {

// The cells of one streamed row (see Worksheet::streamRows), by the rules of
// Worksheet::setText and setNumber.
class RowWriter {
public:
    virtual ~RowWriter() = default;
    virtual void setText(int column, std::string_view text) = 0;
    virtual void setNumber(int column, double value) = 0;
};

// Writes the rows of a streamed block: row(k, writer) for k = 0, 1, ... in
// order, once per pass over the block.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual void row(int index, RowWriter& writer) = 0;
};
using RowSourceFactory = std::function<std::unique_ptr<RowSource>()>;

class Worksheet {
public:
    static constexpr int kMaxRows = 1048576;
    static constexpr int kMaxColumns = 16384;

    // BadFormat when the text is not a worksheet part.
    static Result<Worksheet> Parse(std::string_view xml);

    Worksheet(Worksheet&&) noexcept;
    Worksheet& operator=(Worksheet&&) noexcept;
    ~Worksheet();

    // Rows from `row` down copy their formatting from that row (see above).
    void setPrototypeRow(int row);

    // Writes a cell. Text "" leaves the cell empty (keeping its formatting).
    // A number that is not finite leaves it empty too. Positions outside the
    // sheet's limits are ignored.
    void setText(int row, int column, std::string_view text);
    void setNumber(int row, int column, double value);

    // Rows first .. first + count - 1 are written by a fresh source from
    // `open` while the part is serialized, and never held: a sheet of
    // millions of cells costs the memory of one row. The source runs twice per
    // serialization, once to measure the used range that heads the part and
    // once to write; it must write the same cells both times. Its cells go on
    // top of what the sheet holds for those rows (the template's, setText's).
    void streamRows(int first, int count, RowSourceFactory open);

    // The written value of a cell, for tests: text, or a number as text
    // ("12.5"); nullopt for a cell not written by this object (streamed rows
    // are not held).
    std::optional<std::string> writtenValue(int row, int column) const;

    // The worksheet part as text.
    std::string serialize() const;
    // The same text piece by piece. The worksheet must outlive the stream.
    std::unique_ptr<PartStream> serializer() const;

    struct Impl; // internal to worksheet.cpp

private:
    explicit Worksheet(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// "B2" for row 2, column 2; "AA10" for row 10, column 27.
std::string CellReference(int row, int column);
// Reads "B2"; false when the text is not a cell reference ("$" signs allowed).
bool ParseCellReference(std::string_view reference, int& row, int& column);

} // namespace tallyon
