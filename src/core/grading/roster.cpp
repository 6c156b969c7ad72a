/*
 * Keeps the examinee roster as a table of 1-based rows, each an array indexed directly by column
 * number 1..5. Rows come from four sources: direct edits, tab-separated clipboard text (split by
 * SplitPastedRoster, then appended through appendPasted), quoted-record files (ParseRoster,
 * LoadRosterChecked) and NextExamNumber for inserted rows. Every path that adds rows goes through
 * appendRow, so the kMaxRosterRows limit holds everywhere. FormatRoster and SaveRoster write
 * columns 1..4 back as quoted records, and column 5 is never written.
 */
#include "grading/roster.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <utility>

#include "common/files.h"
#include "common/text.h"
#include "common/value_checks.h"
#include "grading/quoted_fields.h"

namespace tallyon {

namespace {

// Returned by reference for out-of-range reads, so it must outlive every caller.
const std::string kEmpty;

// Lines taken from one paste; more are left out.
constexpr int kMaxPastedLines = 10000;

// A pasted cell without the blanks, tabs and carriage return around it.
std::string TrimCell(std::string_view text)
{
    // Example: "  12\r" keeps "12", and a cell of only blanks gives "".
    const std::size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos)
        return {};
    const std::size_t end = text.find_last_not_of(" \t\r");
    return std::string(text.substr(begin, end - begin + 1));
}

} // namespace

// Index 0 of each row is unused, so the column number indexes the array directly. Row 0 also reads
// as "", which insertRow relies on when inserting before row 1.
const std::string& Roster::cell(int row, int column) const
{
    if (row < 1 || row > rowCount() || column < 1 || column > kRosterColumns)
        return kEmpty;
    return m_rows[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column)];
}

void Roster::setCell(int row, int column, std::string text)
{
    if (row < 1 || row > rowCount() || column < 1 || column > kRosterColumns)
        return;
    m_rows[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column)] = std::move(text);
}

// Column 5 starts blank, and a full roster refuses the row without changing anything.
bool Roster::appendRow(std::string examNumber, std::string name, std::string additional, std::string carried)
{
    if (rowCount() >= kMaxRosterRows)
        return false;
    Row row;
    row[kRosterExamNumber] = std::move(examNumber);
    row[kRosterName] = std::move(name);
    row[kRosterAdditional] = std::move(additional);
    row[kRosterCarried] = std::move(carried);
    m_rows.push_back(std::move(row));
    return true;
}

std::string NextExamNumber(std::string_view previous)
{
    // Example: "0312" gives 313 and prints as "0313", while 99999 + 1 prints all six digits,
    // "100000".
    const double next = ParseNumber(previous) + 1.0;
    // The "0000" pattern: the number rounded to an integer, at least four digits.
    const double rounded = RoundHalfEven(next);
    char buffer[64];
    // The sign is written separately so that the zero padding applies to the magnitude: -5 prints
    // as "-0005", not "-005".
    if (rounded < 0)
        std::snprintf(buffer, sizeof buffer, "-%04.0f", -rounded);
    else
        std::snprintf(buffer, sizeof buffer, "%04.0f", rounded);
    return buffer;
}

int Roster::insertRow(int afterRow, bool autoExamNumber)
{
    if (rowCount() >= kMaxRosterRows)
        return 0;
    // Clamping to 0..M means any afterRow inserts somewhere. Inserting at vector index afterRow
    // makes the new row number afterRow + 1, and the row above it, read for the exam number, has
    // not moved.
    afterRow = std::clamp(afterRow, 0, rowCount());
    m_rows.insert(m_rows.begin() + afterRow, Row{});
    if (autoExamNumber)
        setCell(afterRow + 1, kRosterExamNumber, NextExamNumber(cell(afterRow, kRosterExamNumber)));
    return afterRow + 1;
}

void Roster::deleteRows(int first, int count)
{
    // Example with 5 rows: first 4 and count 10 erase rows 4 and 5. A first beyond the last row,
    // or a count of zero or less, erases nothing.
    first = std::max(first, 1);
    count = std::min(count, rowCount() - first + 1);
    if (count <= 0)
        return;
    const auto begin = m_rows.begin() + (first - 1);
    m_rows.erase(begin, begin + count);
}

bool Roster::moveUp(int row)
{
    // Row 1 has no row above it, so it cannot move up.
    if (row < 2 || row > rowCount())
        return false;
    std::swap(m_rows[static_cast<std::size_t>(row - 1)], m_rows[static_cast<std::size_t>(row - 2)]);
    return true;
}

bool Roster::moveDown(int row)
{
    if (row < 1 || row >= rowCount())
        return false;
    std::swap(m_rows[static_cast<std::size_t>(row - 1)], m_rows[static_cast<std::size_t>(row)]);
    return true;
}

std::optional<std::vector<PastedRosterRow>> SplitPastedRoster(std::string_view text)
{
    // A single cell copied without a line feed is refused here, and paste then leaves the roster
    // unchanged.
    if (text.find('\n') == std::string_view::npos)
        return std::nullopt;

    // Lines end at line feeds; taking stops after the line whose remainder is blank.
    std::vector<std::string_view> lines;
    std::string_view rest = text;
    while (static_cast<int>(lines.size()) < kMaxPastedLines) {
        const std::size_t feed = rest.find('\n');
        if (feed == std::string_view::npos) {
            lines.push_back(rest);
            break;
        }
        lines.push_back(rest.substr(0, feed));
        rest = rest.substr(feed + 1);
        // This drops the trailing line break a spreadsheet adds, so "1\tLi\r\n" gives one row
        // rather than a blank second one. A blank line in the middle is still kept as an empty
        // row.
        if (rest.find_first_not_of(" \t\r\n") == std::string_view::npos)
            break;
    }

    std::vector<PastedRosterRow> rows;
    rows.reserve(lines.size());
    for (std::string_view line : lines) {
        PastedRosterRow row;
        // With no tab, the whole line is the exam number and name and score stay blank.
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) {
            row.examNumber = TrimCell(line);
        } else {
            row.examNumber = Trim(line.substr(0, tab));
            std::string_view after = line.substr(tab + 1);
            // A line copied from a spreadsheet ends in a carriage return; clipboards
            // here may end lines in a line feed alone, so only a CR is dropped.
            if (!after.empty() && after.back() == '\r')
                after.remove_suffix(1);
            const std::size_t second = after.find('\t');
            // Without a second tab, or when the remainder is only blanks and tabs, everything
            // after the first tab is the name. Example: "1\tLi\t2.50" gives exam number "1", name
            // "Li" and score "2.5".
            if (second != std::string_view::npos && !Trim(after).empty()) {
                row.name = Trim(after.substr(0, second));
                const std::string score = TrimCell(after.substr(second + 1));
                if (!score.empty())
                    row.additional = FormatNumber(ParseNumber(score));
            } else {
                row.name = Trim(after);
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

bool LooksLikeRosterHeader(std::string_view text)
{
    // The first line's raw cells: the split rows carry the score as a number.
    const std::string_view line = text.substr(0, text.find('\n'));
    std::vector<std::string> cells;
    std::size_t start = 0;
    // At most three cells are read. The loop pushes before it checks for a tab, so cells[0] always
    // exists, even for an empty line.
    while (cells.size() < 3) {
        const std::size_t tab = line.find('\t', start);
        cells.push_back(TrimCell(line.substr(start, tab == std::string_view::npos ? line.npos : tab - start)));
        if (tab == std::string_view::npos)
            break;
        start = tab + 1;
    }
    const std::string& examNumber = cells[0];
    if (!examNumber.empty() && examNumber.find_first_of("0123456789") == std::string::npos)
        return true;
    if (cells.size() >= 3 && !cells[2].empty()) {
        const std::string& score = cells[2];
        // Example: "2.5" or "-1e2" counts as numeric and "Bonus" does not. A cell of only "+-."
        // has no digit, so it also reads as a header.
        const bool numeric = score.find_first_of("0123456789") != std::string::npos
                             && score.find_first_not_of("0123456789.+-eE ") == std::string::npos;
        return !numeric;
    }
    return false;
}

int Roster::appendPasted(const std::vector<PastedRosterRow>& rows)
{
    int added = 0;
    for (const PastedRosterRow& row : rows) {
        // Stops at the first refused row, so a roster that fills up keeps the leading part of the
        // paste. The carried column stays blank.
        if (!appendRow(row.examNumber, row.name, row.additional))
            break;
        ++added;
    }
    return added;
}

bool Roster::paste(std::string_view text, int* appended)
{
    // Zeroed first so that a caller sees 0 appended when the text is refused.
    if (appended)
        *appended = 0;
    const std::optional<std::vector<PastedRosterRow>> rows = SplitPastedRoster(text);
    if (!rows)
        return false;
    const int added = appendPasted(*rows);
    if (appended)
        *appended = added;
    return true;
}

std::vector<std::string> Roster::duplicateExamNumbers() const
{
    std::vector<std::string> duplicates;
    std::unordered_map<std::string, int> seen;
    for (const Row& row : m_rows) {
        const std::string number = Trim(row[kRosterExamNumber]);
        // A number is added when its second row is reached, so the list follows the order of those
        // second rows. Rows A, B, B, A give [B, A], and a third copy adds nothing more.
        if (!number.empty() && ++seen[number] == 2)
            duplicates.push_back(number);
    }
    return duplicates;
}

Roster ParseRoster(std::string_view text)
{
    Roster roster;
    for (auto& fields : ParseRecords(text)) {
        // Resizing to four fields blanks any missing field and drops the extra ones. A roster that
        // fills up silently drops the remaining records.
        fields.resize(4);
        if (!roster.appendRow(std::move(fields[0]), std::move(fields[1]), std::move(fields[2]), std::move(fields[3])))
            break;
    }
    return roster;
}

std::string FormatRoster(const Roster& roster)
{
    std::string out;
    for (int r = 1; r <= roster.rowCount(); ++r) {
        // Only the exam number is trimmed on the way out, and column 5 is not written.
        const std::string examNumber = Trim(roster.cell(r, kRosterExamNumber));
        AppendQuotedRecord(out, {examNumber, roster.cell(r, kRosterName), roster.cell(r, kRosterAdditional),
                                 roster.cell(r, kRosterCarried)});
    }
    return out;
}

Result<Roster> LoadRosterChecked(const std::filesystem::path& file)
{
    auto text = ReadTextFile(file, FileKind::Roster);
    if (!text)
        return text.error();
    auto records = ParseRecords(*text);
    // The row count is checked before any score, so appendRow below cannot refuse a record.
    if (records.size() > static_cast<std::size_t>(kMaxRosterRows))
        return MakeFailure(FailureCode::BadFormat, file.string() + ": holds " + std::to_string(records.size())
                                                       + " rows; a roster holds at most "
                                                       + std::to_string(kMaxRosterRows));
    for (std::size_t r = 0; r < records.size(); ++r) {
        // Records with fewer than three fields have no score to check. The first bad score rejects
        // the whole file and names its 1-based record number.
        if (records[r].size() < 3)
            continue;
        if (const std::string problem = NumberProblem(records[r][2], -kMaxAdditionalScore, kMaxAdditionalScore);
            !problem.empty())
            return MakeFailure(FailureCode::BadFormat,
                               file.string() + ": row " + std::to_string(r + 1) + ", additional score " + problem);
    }
    Roster roster;
    for (auto& fields : records) {
        fields.resize(4);
        if (!roster.appendRow(std::move(fields[0]), std::move(fields[1]), std::move(fields[2]), std::move(fields[3])))
            break;
    }
    return roster;
}

Roster LoadRoster(const std::filesystem::path& file)
{
    auto roster = LoadRosterChecked(file);
    // Every failure, including a missing file, gives an empty roster with no message.
    return roster ? std::move(*roster) : Roster();
}

Result<void> SaveRoster(const Roster& roster, const std::filesystem::path& file)
{
    return WriteFileAtomic(file, FormatRoster(roster));
}

} // namespace tallyon
