/*
 * Loads a worksheet part with pugixml and moves the children of its sheetData into an ordered map
 * of rows, where each template cell keeps its XML as a raw string until it is written; a comment
 * marker is left where the rows were. setText and setNumber turn cells into interned text or
 * numbers, and cellIn gives new cells a style from the prototype row or from the row itself. On
 * serialization the rest of the document is saved and split at the marker into a head and a tail.
 * Between them a RowCursor emits the held rows merged with a streamed block from a RowSource. The
 * cursor runs twice: a measuring pass fills in the dimension ref, then a writing pass emits rows
 * in pieces of about 64 KiB.
 */
#include "reports/worksheet.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <map>
#include <sstream>
#include <unordered_map>
#include <utility>
#include <vector>

#include "reports/xml_support.h"

namespace tallyon {
namespace {

// Text of the comment node that Parse leaves in sheetData; SheetSerializer searches for the first
// "<!--…-->" with this text in the saved document to know where the rows go.
constexpr std::string_view kSheetDataMarker = "tallyon-sheet-data";

// Blank writes an empty styled cell, Number a value element, Text an entry of Impl::texts, Raw the
// template's cell XML verbatim, and RowText a text owned by the streamed row being written.
enum class CellKind : std::uint8_t { Blank, Number, Text, Raw, RowText };

struct Cell {
    int column = 0;
    int style = -1;         // index of the cell format, -1 for none
    CellKind kind = CellKind::Blank;
    // writtenValue reports only cells with this flag; cells read from the template stay false.
    bool written = false;   // written by the export (not the template's own)
    std::uint32_t index = 0; // Text: into texts; Raw: into raws; RowText: into the streamed row's texts
    double number = 0;
};

struct Row {
    std::vector<std::pair<std::string, std::string>> attributes; // without r and spans
    // Strictly ascending: Parse rejects cells out of order, and cellIn's lower_bound searches
    // depend on it.
    std::vector<Cell> cells; // sorted by column
};

int ParseStyle(const pugi::xml_node& cell)
{
    // -1 when the cell has no s attribute, so no style is written back.
    const pugi::xml_attribute style = cell.attribute("s");
    return style ? style.as_int(-1) : -1;
}

std::string NumberText(double value)
{
    char buffer[32];
    // With no format given, to_chars writes the shortest text that reads back to the same double,
    // e.g. 12.5 gives "12.5"; 32 bytes holds the longest such form.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The used range of the rows written so far.
struct UsedRange {
    // Zero means nothing has been added yet. Rows arrive in ascending order, so the first row with
    // cells fixes minRow and the latest one sets maxRow; e.g. row 2 with cells B..D and row 5 with
    // A..C give A2:D5.
    int minRow = 0, maxRow = 0, minColumn = 0, maxColumn = 0;

    void add(int number, const Row& row)
    {
        // A row with attributes but no cells (e.g. only a height) does not widen the range.
        if (row.cells.empty())
            return;
        if (minRow == 0)
            minRow = number;
        maxRow = number;
        minColumn = minColumn == 0 ? row.cells.front().column : std::min(minColumn, row.cells.front().column);
        maxColumn = std::max(maxColumn, row.cells.back().column);
    }
};

bool InSheet(int row, int column)
{
    return row >= 1 && row <= Worksheet::kMaxRows && column >= 1 && column <= Worksheet::kMaxColumns;
}

// Serialized rows are handed out in pieces of about this size.
constexpr std::size_t kPieceBytes = 1 << 16;

} // namespace

struct Worksheet::Impl {
    pugi::xml_document document;
    std::string prefix; // namespace prefix of the sheet's elements ("" or "x:")
    // Keyed by row number, so iteration follows sheet order.
    std::map<int, Row> rows;
    std::vector<std::string> raws;
    // Points at the keys of textIndex; the map's nodes do not move on rehash, so the pointers stay
    // valid, and each text's position is its insertion order.
    std::vector<const std::string*> texts;
    std::unordered_map<std::string, std::uint32_t> textIndex;

    // Zero means no prototype row: cellIn then never copies attributes or styles from it.
    int prototypeRow = 0;
    Row prototype;

    // Rows written by a RowSource while the part is serialized.
    int streamFirst = 0;
    int streamCount = 0;
    RowSourceFactory streamOpen;

    // The same text always gets the same index: "a", "b", "a" intern as 0, 1, 0.
    std::uint32_t internText(std::string_view text)
    {
        const auto [it, inserted] = textIndex.try_emplace(std::string(text), static_cast<std::uint32_t>(texts.size()));
        if (inserted)
            texts.push_back(&it->first);
        return it->second;
    }

    // Exact column gives that cell's style; a column beyond the last cell gives the last cell's
    // style; a gap inside the row gives -1. With cells at columns 2 (style 4) and 5 (style 7):
    // column 5 → 7, column 9 → 7, column 3 → -1.
    static int StyleFromRow(const Row& row, int column)
    {
        if (row.cells.empty())
            return -1;
        const auto it = std::lower_bound(row.cells.begin(), row.cells.end(), column,
                                         [](const Cell& cell, int col) { return cell.column < col; });
        if (it != row.cells.end() && it->column == column)
            return it->style;
        return column > row.cells.back().column ? row.cells.back().style : -1;
    }

    Cell& cellAt(int rowNumber, int column)
    {
        // try_emplace makes an empty row when the number is absent, and newRow tells cellIn it was
        // just made.
        auto [rowIt, newRow] = rows.try_emplace(rowNumber);
        return cellIn(rowIt->second, newRow, rowNumber, column);
    }

    // The cell of `row` (row number `rowNumber`) at `column`, made when
    // missing; `newRow` when this write makes the row.
    Cell& cellIn(Row& row, bool newRow, int rowNumber, int column) const
    {
        const bool fromPrototype = prototypeRow > 0 && rowNumber >= prototypeRow;
        // Only a row made by this write copies the prototype's attributes (such as its height); an
        // existing row keeps its own.
        if (newRow && fromPrototype)
            row.attributes = prototype.attributes;
        // Appending past the last cell is the cheap case. Outside the prototype zone the row's own
        // last cell lends its style, and an empty row gives -1.
        if (row.cells.empty() || row.cells.back().column < column) {
            Cell cell;
            cell.column = column;
            cell.style = fromPrototype ? StyleFromRow(prototype, column) : StyleFromRow(row, column);
            row.cells.push_back(cell);
            return row.cells.back();
        }
        auto it = std::lower_bound(row.cells.begin(), row.cells.end(), column,
                                   [](const Cell& cell, int col) { return cell.column < col; });
        if (it != row.cells.end() && it->column == column)
            return *it;
        Cell cell;
        cell.column = column;
        // A new cell inside a gap above the prototype row gets no style, unlike one appended past
        // the end.
        cell.style = fromPrototype ? StyleFromRow(prototype, column) : -1;
        return *row.cells.insert(it, cell);
    }

    // The r attribute is always written from `number`; spans was dropped at parse and is not
    // written, as it may no longer match the cells.
    void appendRow(std::string& out, int number, const Row& row, const std::vector<std::string>* rowTexts) const
    {
        out += '<';
        out += prefix;
        out += "row r=\"";
        out += std::to_string(number);
        out += '"';
        for (const auto& [name, value] : row.attributes) {
            out += ' ';
            out += name;
            out += "=\"";
            AppendEscaped(out, value);
            out += '"';
        }
        if (row.cells.empty()) {
            out += "/>";
            return;
        }
        out += '>';
        for (const Cell& cell : row.cells)
            appendCell(out, number, cell, rowTexts);
        out += "</";
        out += prefix;
        out += "row>";
    }

    void appendCell(std::string& out, int rowNumber, const Cell& cell, const std::vector<std::string>* rowTexts) const
    {
        if (cell.kind == CellKind::Raw) {
            // Template XML is written as read, including its r attribute, which Parse filled in
            // when the template lacked it.
            out += raws[cell.index];
            return;
        }
        out += '<';
        out += prefix;
        out += "c r=\"";
        out += CellReference(rowNumber, cell.column);
        out += '"';
        if (cell.style >= 0) {
            out += " s=\"";
            out += std::to_string(cell.style);
            out += '"';
        }
        switch (cell.kind) {
        case CellKind::Blank:
            out += "/>";
            return;
        case CellKind::Number:
            out += "><";
            out += prefix;
            out += "v>";
            out += NumberText(cell.number);
            out += "</";
            out += prefix;
            out += "v></";
            out += prefix;
            out += "c>";
            return;
        case CellKind::Text:
        case CellKind::RowText: {
            // rowTexts is non-null only for streamed rows; only StreamRowWriter makes RowText
            // cells, on its own copy of the row.
            const std::string& text = cell.kind == CellKind::Text ? *texts[cell.index] : (*rowTexts)[cell.index];
            out += " t=\"inlineStr\"><";
            out += prefix;
            out += "is><";
            out += prefix;
            // Blanks at the ends and line breaks survive only when marked.
            // The text can be empty: CleanXmlText drops characters XML cannot
            // hold, all of a text made only of control characters.
            const bool keepSpace = (!text.empty() && (text.front() == ' ' || text.back() == ' ')) ||
                                   text.find_first_of("\t\n\r") != std::string::npos;
            out += keepSpace ? "t xml:space=\"preserve\">" : "t>";
            AppendEscaped(out, text);
            out += "</";
            out += prefix;
            out += "t></";
            out += prefix;
            out += "is></";
            out += prefix;
            out += "c>";
            return;
        }
        case CellKind::Raw:
            break;
        }
    }
};

Worksheet::Worksheet(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
Worksheet::Worksheet(Worksheet&&) noexcept = default;
Worksheet& Worksheet::operator=(Worksheet&&) noexcept = default;
Worksheet::~Worksheet() = default;

// Reads each row and cell of sheetData into the map, fills in the references the template left
// implicit, checks ranges and order, and then empties sheetData, leaving only the marker.
Result<Worksheet> Worksheet::Parse(std::string_view xml)
{
    auto impl = std::make_unique<Impl>();
    if (auto loaded = LoadXml(xml, impl->document); !loaded)
        return loaded.error();
    pugi::xml_node root = impl->document.document_element();
    if (LocalName(root) != "worksheet")
        return MakeFailure(FailureCode::BadFormat, std::string("not a worksheet part (root element ") + root.name() + ")");
    pugi::xml_node sheetData;
    // When there are several sheetData elements, the last one is used.
    for (pugi::xml_node child : root.children())
        if (LocalName(child) == "sheetData")
            sheetData = child;
    if (!sheetData)
        return MakeFailure(FailureCode::BadFormat, "worksheet without a cell table (sheetData)");
    // New cells and rows are written with the same prefix as sheetData, so they stay in its
    // namespace.
    impl->prefix = QualifiedName(sheetData, "");

    int rowNumber = 0;
    for (pugi::xml_node rowNode : sheetData.children()) {
        if (LocalName(rowNode) != "row")
            continue;
        const pugi::xml_attribute r = rowNode.attribute("r");
        // A row without r follows the previous one: r=3, then no r, gives 4. An r that does not
        // read as a number becomes 0 and is rejected.
        rowNumber = r ? r.as_int(0) : rowNumber + 1;
        if (rowNumber < 1 || rowNumber > kMaxRows)
            return MakeFailure(FailureCode::BadFormat, "worksheet row number out of range");
        Row& row = impl->rows[rowNumber];
        for (pugi::xml_attribute attribute : rowNode.attributes()) {
            const std::string_view name = attribute.name();
            // r is written again from the map key on output; spans is dropped because writes can
            // change the row's extent.
            if (name != "r" && name != "spans")
                row.attributes.emplace_back(name, attribute.value());
        }
        // The column carries over within the row, so a cell without r comes right after the
        // previous cell.
        int column = 0;
        for (pugi::xml_node cellNode : rowNode.children()) {
            if (LocalName(cellNode) != "c")
                continue;
            int cellRow = rowNumber;
            const pugi::xml_attribute ref = cellNode.attribute("r");
            if (ref) {
                if (!ParseCellReference(ref.value(), cellRow, column) || cellRow != rowNumber)
                    return MakeFailure(FailureCode::BadFormat, std::string("bad cell reference ") + ref.value());
            } else {
                ++column;
                // The reference is added to the node before it is printed, so the raw XML keeps
                // its position once it stands alone.
                SetAttribute(cellNode, "r", CellReference(rowNumber, column));
            }
            if (!row.cells.empty() && row.cells.back().column >= column)
                return MakeFailure(FailureCode::BadFormat, "worksheet cells out of order in row " + std::to_string(rowNumber));
            Cell cell;
            cell.column = column;
            cell.style = ParseStyle(cellNode);
            cell.kind = CellKind::Raw;
            cell.index = static_cast<std::uint32_t>(impl->raws.size());
            std::ostringstream raw;
            // format_raw prints without indentation or new lines, exactly one cell element.
            cellNode.print(raw, "", pugi::format_raw);
            impl->raws.push_back(raw.str());
            row.cells.push_back(cell);
        }
    }
    // From here on the rows live only in the map; the document holds just the marker inside
    // sheetData.
    while (sheetData.first_child())
        sheetData.remove_child(sheetData.first_child());
    sheetData.append_child(pugi::node_comment).set_value(std::string(kSheetDataMarker).c_str());
    return Worksheet(std::move(impl));
}

void Worksheet::setPrototypeRow(int row)
{
    m_impl->prototypeRow = row;
    const auto it = m_impl->rows.find(row);
    // A copy is taken now, so later writes to that row do not change the prototype. A missing row
    // gives an empty prototype: new rows get no attributes and new cells style -1. Rows made
    // before this call are not updated.
    m_impl->prototype = it == m_impl->rows.end() ? Row{} : it->second;
}

void Worksheet::setText(int row, int column, std::string_view text)
{
    if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns)
        return;
    Cell& cell = m_impl->cellAt(row, column);
    cell.written = true;
    // The cell stays in the row with its style and is written as an empty cell.
    if (text.empty()) {
        cell.kind = CellKind::Blank;
        return;
    }
    cell.kind = CellKind::Text;
    // The text is cleaned before it is interned, so two inputs that clean to the same text share
    // one entry.
    cell.index = m_impl->internText(CleanXmlText(text));
}

void Worksheet::setNumber(int row, int column, double value)
{
    if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns)
        return;
    Cell& cell = m_impl->cellAt(row, column);
    cell.written = true;
    // NaN and infinities cannot be written as a value, so the cell is left blank.
    if (!std::isfinite(value)) {
        cell.kind = CellKind::Blank;
        return;
    }
    cell.kind = CellKind::Number;
    cell.number = value;
}

std::optional<std::string> Worksheet::writtenValue(int row, int column) const
{
    const auto rowIt = m_impl->rows.find(row);
    if (rowIt == m_impl->rows.end())
        return std::nullopt;
    // Linear scan of the row; a written blank cell reports "" through the default case.
    for (const Cell& cell : rowIt->second.cells) {
        if (cell.column != column || !cell.written)
            continue;
        switch (cell.kind) {
        case CellKind::Number: return NumberText(cell.number);
        case CellKind::Text: return *m_impl->texts[cell.index];
        default: return std::string();
        }
    }
    return std::nullopt;
}

void Worksheet::streamRows(int first, int count, RowSourceFactory open)
{
    m_impl->streamFirst = first;
    // A null factory turns streaming off, and a negative count becomes 0; a second call replaces
    // the first block.
    m_impl->streamCount = open ? std::max(count, 0) : 0;
    m_impl->streamOpen = std::move(open);
}

namespace {

// The cells one streamed row receives, on a copy of what the sheet holds for
// that row. When measuring, texts are not kept: only where cells are counts.
class StreamRowWriter final : public RowWriter {
public:
    StreamRowWriter(const Worksheet::Impl& impl, bool measuring) : m_impl(impl), m_measuring(measuring) {}

    // Starts row `number`; false when the sheet holds nothing for it.
    void begin(int number)
    {
        m_number = number;
        m_texts.clear();
        const auto held = m_impl.rows.find(number);
        m_exists = held != m_impl.rows.end();
        if (m_exists) {
            // The held row is copied on each begin, so streamed writes never change what the sheet
            // holds, and m_texts restarts so RowText indexes count from 0 for each row.
            m_row = held->second;
        } else {
            m_row.attributes.clear();
            m_row.cells.clear();
        }
    }
    bool exists() const { return m_exists; }
    const Row& row() const { return m_row; }
    const std::vector<std::string>& texts() const { return m_texts; }

    void setText(int column, std::string_view text) override
    {
        if (!InSheet(m_number, column))
            return;
        Cell& cell = take(column);
        cell.written = true;
        if (text.empty()) {
            cell.kind = CellKind::Blank;
            return;
        }
        cell.kind = CellKind::RowText;
        cell.index = 0;
        // While measuring, the text is neither cleaned nor kept and the index stays 0; that pass
        // only reads cell positions and never serializes a cell.
        if (!m_measuring) {
            cell.index = static_cast<std::uint32_t>(m_texts.size());
            m_texts.push_back(CleanXmlText(text));
        }
    }

    void setNumber(int column, double value) override
    {
        if (!InSheet(m_number, column))
            return;
        Cell& cell = take(column);
        cell.written = true;
        if (!std::isfinite(value)) {
            cell.kind = CellKind::Blank;
            return;
        }
        cell.kind = CellKind::Number;
        cell.number = value;
    }

private:
    Cell& take(int column)
    {
        // The first write to a row the sheet does not hold marks it new, so cellIn copies the
        // prototype's attributes once; m_exists then stays true for the row's later cells.
        const bool newRow = !m_exists;
        m_exists = true;
        return m_impl.cellIn(m_row, newRow, m_number, column);
    }

    const Worksheet::Impl& m_impl;
    const bool m_measuring;
    int m_number = 0;
    bool m_exists = false;
    Row m_row;
    std::vector<std::string> m_texts;
};

// Walks the rows of the part in order: the rows the sheet holds, with the
// streamed block in its place (a held row inside the block is the base of the
// streamed row of that number).
class RowCursor {
public:
    // The factory is called once per cursor, so once for the measuring pass and once for the
    // writing pass.
    RowCursor(const Worksheet::Impl& impl, bool measuring)
        : m_impl(impl), m_held(impl.rows.begin()), m_writer(impl, measuring)
    {
        if (impl.streamCount > 0)
            m_source = impl.streamOpen();
    }

    // The next row; false after the last.
    bool next(int& number, const Row*& row, const std::vector<std::string>*& texts)
    {
        // Without a source the block is empty (end equals first), and held rows in its numbers are
        // emitted as held rows.
        const int first = m_impl.streamFirst, end = m_impl.streamFirst + (m_source ? m_impl.streamCount : 0);
        for (;;) {
            // Held rows inside the block are not emitted as such; StreamRowWriter::begin uses them
            // as the base of the streamed row.
            while (m_held != m_impl.rows.end() && m_held->first >= first && m_held->first < end)
                ++m_held;
            const long long held = m_held != m_impl.rows.end() ? m_held->first : LLONG_MAX;
            const long long streamed = first + m_index < end ? first + m_index : LLONG_MAX;
            if (held == LLONG_MAX && streamed == LLONG_MAX)
                return false;
            // Merges by row number: held rows 1, 2 and 10 with a block first = 3, count = 4 give
            // 1, 2, 3, 4, 5, 6, 10.
            if (held < streamed) {
                number = m_held->first;
                row = &m_held->second;
                texts = nullptr;
                ++m_held;
                return true;
            }
            number = static_cast<int>(streamed);
            m_writer.begin(number);
            m_source->row(m_index++, m_writer);
            // A streamed row that is not held and gets no writes is skipped, so the source may
            // leave rows of the block empty.
            if (!m_writer.exists())
                continue; // nothing held and nothing written: no row
            // These pointers refer to the reused writer and stay valid only until the next call.
            row = &m_writer.row();
            texts = &m_writer.texts();
            return true;
        }
    }

private:
    const Worksheet::Impl& m_impl;
    std::map<int, Row>::const_iterator m_held;
    StreamRowWriter m_writer;
    std::unique_ptr<RowSource> m_source;
    int m_index = 0;
};

class SheetSerializer final : public PartStream {
public:
    explicit SheetSerializer(const Worksheet::Impl& impl) : m_impl(impl)
    {
        // The used range heads the part, before the cells: a first pass over
        // the rows measures it.
        UsedRange range;
        {
            RowCursor measure(impl, true);
            int number = 0;
            const Row* row = nullptr;
            const std::vector<std::string>* texts = nullptr;
            while (measure.next(number, row, texts))
                range.add(number, *row);
        }
        // The dimension ref is written into the held document, which is why a const sheet is
        // changed here.
        pugi::xml_document& document = const_cast<pugi::xml_document&>(impl.document);
        for (pugi::xml_node child : document.document_element().children()) {
            if (LocalName(child) != "dimension")
                continue;
            // With no cells at all the ref is "A1"; otherwise it spans the measured corners, e.g.
            // "A2:D5".
            const std::string ref = range.minRow == 0 ? std::string("A1")
                                                      : CellReference(range.minRow, range.minColumn) + ":"
                                                            + CellReference(range.maxRow, range.maxColumn);
            SetAttribute(child, "ref", ref);
        }
        m_head = SaveXml(impl.document);
        const std::string marker = "<!--" + std::string(kSheetDataMarker) + "-->";
        const std::size_t at = m_head.find(marker);
        // When the marker is not found there is no cursor: the whole text goes out as the head and
        // no rows are written.
        if (at != std::string::npos) {
            m_tail = m_head.substr(at + marker.size());
            m_head.resize(at);
            m_cursor = std::make_unique<RowCursor>(impl, false);
        }
    }

    // Appends one piece to `out` per call: the head first, then rows until a piece reaches
    // kPieceBytes. A piece that stays below it means the cursor ran out, so the tail goes with it.
    // Returns false only once everything has been appended.
    bool next(std::string& out) override
    {
        switch (m_phase) {
        case Phase::Head:
            out += m_head;
            // Frees the head's memory after it has been handed out.
            m_head = std::string();
            m_phase = m_cursor ? Phase::Rows : Phase::Done;
            return true;
        case Phase::Rows: {
            const std::size_t start = out.size();
            int number = 0;
            const Row* row = nullptr;
            const std::vector<std::string>* texts = nullptr;
            while (out.size() - start < kPieceBytes && m_cursor->next(number, row, texts))
                m_impl.appendRow(out, number, *row, texts);
            if (out.size() - start < kPieceBytes) {
                out += m_tail;
                m_phase = Phase::Done;
                m_cursor.reset();
            }
            return true;
        }
        case Phase::Done: return false;
        }
        return false;
    }

private:
    enum class Phase { Head, Rows, Done };
    const Worksheet::Impl& m_impl;
    std::string m_head, m_tail;
    std::unique_ptr<RowCursor> m_cursor;
    Phase m_phase = Phase::Head;
};

} // namespace

std::unique_ptr<PartStream> Worksheet::serializer() const
{
    return std::make_unique<SheetSerializer>(*m_impl);
}

std::string Worksheet::serialize() const
{
    std::string text;
    const auto stream = serializer();
    // Every piece is appended to the same string, giving the whole part.
    while (stream->next(text)) {
    }
    return text;
}

// Bijective base 26: column 28 → (27 % 26) = 1 gives 'B', then 27 / 26 = 1 → (0 % 26) gives 'A',
// so "AB". A column below 1 gives only the row digits.
std::string CellReference(int row, int column)
{
    std::string letters;
    while (column > 0) {
        const int digit = (column - 1) % 26;
        letters.insert(letters.begin(), static_cast<char>('A' + digit));
        column = (column - 1) / 26;
    }
    return letters + std::to_string(row);
}

// Letters may be in either case and each part may have a "$" before it: "$b$7" gives row 7, column
// 2.
bool ParseCellReference(std::string_view reference, int& row, int& column)
{
    std::size_t i = 0;
    if (i < reference.size() && reference[i] == '$')
        ++i;
    long long col = 0;
    const std::size_t lettersStart = i;
    while (i < reference.size()) {
        char c = reference[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z')
            break;
        col = col * 26 + (c - 'A' + 1);
        // Checking the limit at each letter keeps col from overflowing: "XFD" (16384) passes,
        // while "XFE" fails.
        if (col > Worksheet::kMaxColumns)
            return false;
        ++i;
    }
    if (i == lettersStart)
        return false;
    if (i < reference.size() && reference[i] == '$')
        ++i;
    long long number = 0;
    const std::size_t digitsStart = i;
    while (i < reference.size() && reference[i] >= '0' && reference[i] <= '9') {
        number = number * 10 + (reference[i] - '0');
        if (number > Worksheet::kMaxRows)
            return false;
        ++i;
    }
    // The reference needs digits with nothing after them and a row of at least 1, so "A0", "A" and
    // "A1x" fail.
    if (i == digitsStart || i != reference.size() || number < 1)
        return false;
    row = static_cast<int>(number);
    column = static_cast<int>(col);
    return true;
}

} // namespace tallyon
