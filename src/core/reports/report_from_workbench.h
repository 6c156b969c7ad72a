#pragma once
// The report of the workbench's tables as the last analysis pass left them:
// the merged results in table order with each examinee's card answers and
// scores, the answer key with its item analysis, the statistics.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "grading/workbench.h"
#include "reports/report_data.h"
#include "reports/report_export.h"
#include "shell/language.h"

namespace tallyon {

// The paper name of the reports: the base name of the selected results entry
// when an entry other than "Blank document" is selected, else that of the
// selected answer-key entry. Without either: nullopt, or "" when `allowBlank`
// (the document export prints an empty name; the spreadsheet export refuses).
std::optional<std::string> ReportTitle(const Workbench& bench, bool allowBlank);

// Copies the tables into a report. `title`, `date` and `captions` are taken as
// given.
ReportData ReportFromWorkbench(const Workbench& bench, std::string title, std::string date, ReportCaptions captions);

// The exports of the results area, from the tables as they stand, captions
// from `language`, dated `date`:
// - the workbook into the results folder; without a paper name (no results
//   and no answer-key entry selected) it fails, like every other failure of
//   the export, with "GAIGONGNENGXUYAOANZHUANGexcel";
// - the chosen documents (an empty paper name is allowed), their score bands
//   counted with `bandWidth`, into `folder` (default: the results folder).
Result<std::filesystem::path> ExportResultsWorkbook(const Workbench& bench, const LanguageTable& language,
                                                    const std::string& date);
Result<std::vector<std::filesystem::path>> ExportResultsDocuments(const Workbench& bench, const LanguageTable& language,
                                                                  const DocumentChoice& documents, int bandWidth,
                                                                  const std::string& date,
                                                                  const std::filesystem::path& folder = {});

// Today's date in the local time zone, "2025-06-30".
std::string TodayText();

} // namespace tallyon
