#pragma once
// The "Question statistics" worksheet of the spreadsheet export: the item
// statistics of the class (reliability, standard error, mean, spread,
// quartiles) and one row per question (difficulty, item-rest correlation,
// upper-lower index, blanks, multiple marks, flags, the option the strong
// examinees chose when the key looks wrong, and for each option A..G how many
// of all, the upper and the lower group chose it with its point-biserial).
//
// The sheet's rows are made by one function from the statistics alone, and
// added to the workbook after the template's sheets by another, so the seven
// sheets of the template are never touched.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/result.h"
#include "grading/item_statistics.h"
#include "reports/report_data.h"
#include "reports/statistics_captions.h"

namespace tallyon {

class OoxmlPackage;

// The worksheet's name in the workbook.
inline constexpr std::string_view kQuestionStatisticsSheetName = "Question statistics";

// One cell: empty (a correlation that does not exist), text or number.
using SheetCell = std::variant<std::monostate, std::string, double>;
using SheetRows = std::vector<std::vector<SheetCell>>;

// The sheet's rows, from row 1: heading; paper name in "B2" and date in "B3"
// as on every sheet of the workbook; the test figures as caption/value pairs
// in columns A and B; an empty row; the caption row of the question table and
// one row per question with options A..G.
SheetRows QuestionStatisticsRows(const TestStatistics& statistics, const StatisticsCaptions& captions,
                                 const std::string& paperCaption, const std::string& title,
                                 const std::string& dateCaption, const std::string& date);

// The item statistics of a report: the examinees with a card, their question
// scores, answers and card scores, under the report's key answers and score
// values.
TestStatistics ReportItemStatistics(const ReportData& data);

// The hook of the spreadsheet export: the "Question statistics" sheet of
// `data` added after the template's sheets.
Result<void> AppendQuestionStatisticsSheet(OoxmlPackage& package, const std::string& workbookPart,
                                           const ReportData& data);

// Adds a worksheet named `name` holding `rows` after the last sheet of the
// workbook part `workbookPart`: the part, its relationship, its entry in the
// sheet list and its content type. BadFormat when the workbook is malformed.
Result<void> AppendWorksheet(OoxmlPackage& package, const std::string& workbookPart, std::string_view name,
                             const SheetRows& rows);

} // namespace tallyon
