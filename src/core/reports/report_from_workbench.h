#pragma once
// The report of the workbench's tables as the last analysis pass left them:
// the merged results in table order with each examinee's card answers and
// scores, the answer key with its item analysis, the statistics.

#include <optional>
#include <string>

#include "grading/workbench.h"
#include "reports/report_data.h"

namespace tallyon {

// The paper name of the reports: the base name of the selected results entry
// when an entry other than "Blank document" is selected, else that of the
// selected answer-key entry. Without either: nullopt, or "" when `allowBlank`
// (the document export prints an empty name; the spreadsheet export refuses).
std::optional<std::string> ReportTitle(const Workbench& bench, bool allowBlank);

// Copies the tables into a report. `title`, `date` and `captions` are taken as
// given.
ReportData ReportFromWorkbench(const Workbench& bench, std::string title, std::string date, ReportCaptions captions);

// Today's date in the local time zone, "2025-06-30".
std::string TodayText();

} // namespace tallyon
