#pragma once
// "export --feedback-pdf": the feedback sheets of a results set as one PDF,
// drawn with the desktop program's Qt libraries (a build without them fails
// with a message that says so).

#include <filesystem>
#include <string>

#include "common/result.h"
#include "grading/workbench.h"
#include "reports/report_data.h"
#include "shell/language.h"

namespace tallyon::cli {

Result<void> ExportFeedbackPdf(const Workbench& bench, const ReportData& report, const LanguageTable& language,
                               const std::filesystem::path& file);

} // namespace tallyon::cli
