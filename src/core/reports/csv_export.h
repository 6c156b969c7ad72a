#pragma once
// The merged results as CSV files for spreadsheets and learning platforms.
//
// Both files are UTF-8 with a byte-order mark (so spreadsheet programs on
// every platform take Chinese names as UTF-8), fields separated by commas,
// records ended by CR LF, and a field quoted when it holds a comma, a double
// quote, a CR or an LF, its quotes doubled (RFC 4180). Numbers are written
// with "." as the decimal point and a zero before it ("0.5"), whatever the
// locale.
//
// Results CSV, one record per merged row, in table order:
//   exam number, name, total, rank, card score, additional score,
//   additional items 1..D, the answers to questions 1..Q (option digits as
//   the answers matrix holds them, "13" = A and C), the scores of questions
//   1..Q. An examinee without a card has empty answers and scores.
// Gradebook CSV: two columns, the exam number (the identifier a grade import
// matches) and the total.
// Header captions come from ReportCaptions (the language file).
//
// A text cell (names, exam numbers, items, answers, captions) that starts
// with "=", "+", "-", "@", a tab or a CR would be taken by a spreadsheet as a
// formula, so it is written with a single quote before it, the form
// spreadsheets show as the text itself; text that is a plain number ("-12")
// is left as it is. Number cells are never changed (a negative total stays a
// number).

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"
#include "reports/report_data.h"

namespace tallyon {

// One field, quoted when RFC 4180 needs it.
std::string CsvField(std::string_view text);

// A text cell made safe from being run as a formula (see above).
std::string CsvText(std::string_view text);

// A number text of the tables ("  85", " .5", "") as the CSV writes it
// ("85", "0.5", "").
std::string CsvNumber(std::string_view text);

// The whole file's bytes, byte-order mark included.
std::string ResultsCsv(const ReportData& data);
std::string GradebookCsv(const ReportData& data);

// Write the files crash-safely, replacing `file`.
Result<void> WriteResultsCsv(const ReportData& data, const std::filesystem::path& file);
Result<void> WriteGradebookCsv(const ReportData& data, const std::filesystem::path& file);

} // namespace tallyon
