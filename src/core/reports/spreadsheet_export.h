#pragma once
// The spreadsheet export: the workbook template's seven worksheets filled
// with a report, returned as the bytes of a normal workbook (.xlsx).
//
//  sheet 1  results in merged-table order: exam number, name (text), total,
//           rank, card score, additional score (numbers), additional items (text)
//  sheet 2  statistics in B6:B16, percentages in B17:B22 when anyone sat,
//           score bands from row 6: label in column D, count in column E
//  sheet 3  one row per question: number, answer letters, score value,
//           score rate, percentages of options A..G
//  sheet 4  answers of every examinee, one column per question ("No.1" ...),
//           then the additional items
//  sheet 5  exam number, name, total and the list of wrongly marked options
//  sheet 6  scores of every examinee, one column per question
//  sheet 7  per question (column q), the examinees who answered it wrongly
// Every sheet gets the paper name in "B2" and the date in "B3"; data rows
// start at row 6, their captions stand in row 5.

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"
#include "reports/report_data.h"

namespace tallyon {

// Number of worksheets the template must have.
constexpr int kScoreWorkbookSheets = 7;

// Fills the template. BadFormat (detail says why) when the template is not a
// workbook with seven worksheets.
Result<std::string> FillScoreWorkbook(std::string_view templateBytes, const ReportData& data);

// The filled workbook written to `file` (replaced crash-safely). BadFormat as
// above; WriteFailed when the file cannot be written.
Result<void> WriteScoreWorkbook(std::string_view templateBytes, const ReportData& data,
                                const std::filesystem::path& file);

} // namespace tallyon
