#pragma once
// The captions of the reports in the user's language: column captions, sheet
// and document headings, the statistics rows. Each comes from the language
// file; a key the file lacks falls back to the English caption, so a report is
// never printed with an empty heading.

#include "reports/report_data.h"
#include "shell/language.h"

namespace tallyon {

ReportCaptions LoadReportCaptions(const LanguageTable& language);

// The English captions (what the shipped templates print by themselves).
ReportCaptions EnglishReportCaptions();

} // namespace tallyon
