#pragma once
// The roster: the examinees who were expected, one row each with exam number,
// name and additional score. Kept as "<name>.TXT" in the data folder's "MingCe"
// folder: one line per row, four fields each enclosed in double quotes and
// separated by commas, lines ending in CR LF:
//   "0001","Li","5",""
// Field 1 (exam number) is written trimmed, the others as they are. A double
// quote inside a field is written as two double quotes and read back as one.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tallyon {

// The row count is a 16-bit count in the model.
constexpr int kMaxRosterRows = 32767;

// Roster columns (1-based, as the grid and the files number them).
enum RosterColumn : int {
    kRosterExamNumber = 1,
    kRosterName = 2,
    kRosterAdditional = 3, // additional score, decimal text; blank counts as 0
    kRosterCarried = 4,    // read from the file and written back unchanged; not shown
    kRosterSpare = 5,      // moves with its row; never stored
};
constexpr int kRosterColumns = 5;

// One line of a paste from a spreadsheet, split into the roster's cells.
struct PastedRosterRow {
    std::string examNumber;
    std::string name;
    std::string additional; // bare decimal text, or blank when the cell was blank
};

// Splits rows copied from a spreadsheet: one line per row (lines split at line
// feeds, at most 10000, ending after the line whose remainder is blank), cells
// separated by tabs: exam number, name, additional score. The additional score
// is its numeric value as bare decimal text ("2.50" -> "2.5", "abc" -> "0");
// a blank cell stays blank, so "no score" is never made a score of 0. Empty
// optional when the text holds no line feed (a single cell is no paste).
std::optional<std::vector<PastedRosterRow>> SplitPastedRoster(std::string_view clipboardText);

// Whether the first line of a paste reads as the spreadsheet's header row
// rather than an examinee: its exam-number cell holds text but no digit
// ("考号", "Exam number"), or its additional-score cell holds text that is not
// a number ("附加分", "Bonus").
bool LooksLikeRosterHeader(std::string_view clipboardText);

class Roster {
public:
    int rowCount() const { return static_cast<int>(m_rows.size()); }

    // Cell of row 1..M, column 1..5. Out-of-range reads give "".
    const std::string& cell(int row, int column) const;
    // Sets a cell of an existing row; out-of-range writes are ignored.
    void setCell(int row, int column, std::string text);

    void clear() { m_rows.clear(); }
    // Appends a row (columns 1..4; column 5 blank). False when the roster is full.
    bool appendRow(std::string examNumber, std::string name, std::string additional,
                   std::string carried = {});

    // Inserts a blank row after `afterRow` (0 inserts a new row 1). With
    // `autoExamNumber` the new row's exam number is the numeric value of the exam
    // number of row `afterRow` plus 1, with at least four digits ("0312" ->
    // "0313", "" -> "0001", "99999" -> "100000"). Returns the new row's number,
    // or 0 when the roster is full.
    int insertRow(int afterRow, bool autoExamNumber);
    // Deletes rows first..first+count-1 (clamped to 1..M).
    void deleteRows(int first, int count);
    // Swap row `row` with its neighbour; false when there is none.
    bool moveUp(int row);
    bool moveDown(int row);

    // Appends rows copied from a spreadsheet: one line per row (lines split at
    // line feeds, at most 10000, ending after the line whose remainder is
    // blank), cells separated by tabs: exam number, name, additional score (its
    // numeric value as bare decimal text: "2.5", "0" for non-numeric text).
    // False, and nothing changes, when the text holds no line feed. Returns the
    // number of rows appended through `appended`.
    bool paste(std::string_view clipboardText, int* appended = nullptr);
    // Appends split rows; returns how many fitted.
    int appendPasted(const std::vector<PastedRosterRow>& rows);

    // The exam numbers (trimmed, not blank) that more than one row holds, each
    // once, in the order of their first row.
    std::vector<std::string> duplicateExamNumbers() const;

private:
    using Row = std::array<std::string, kRosterColumns + 1>; // index 0 unused
    std::vector<Row> m_rows; // row r at index r-1
};

// The roster file's text (UTF-8) as a table; tolerant of anything: a missing
// field is blank, extra fields are ignored, a quoted field may span lines.
Roster ParseRoster(std::string_view text);
// The file's bytes for a roster (UTF-8, CR LF).
std::string FormatRoster(const Roster& roster);

// Reads a roster file (UTF-8, or GB18030 when not valid UTF-8). A missing file
// reads as an empty roster; so does one LoadRosterChecked refuses.
Roster LoadRoster(const std::filesystem::path& file);

// Largest additional score, of either sign, that a roster may hold: the
// documents print totals of card score plus additional score.
inline constexpr double kMaxAdditionalScore = 1e6;

// Reads a roster file, refusing (BadFormat / TooLarge / ReadFailed, detail
// naming the file and what is wrong) what cannot be a roster: a file that is
// not text (binary, UTF-16 without a byte-order mark; UTF-16 with one is
// read), more than kMaxRosterRows rows, an additional score of "NaN" or "inf"
// or beyond +-kMaxAdditionalScore. A missing file is FileNotFound. Blank and
// non-numeric additional scores stay as they are (they count as 0).
Result<Roster> LoadRosterChecked(const std::filesystem::path& file);
// Writes a roster file crash-safely.
Result<void> SaveRoster(const Roster& roster, const std::filesystem::path& file);

// The automatic exam number after `previous`: its numeric value plus 1 with at
// least four digits.
std::string NextExamNumber(std::string_view previous);

} // namespace tallyon
