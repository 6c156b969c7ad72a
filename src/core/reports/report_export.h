#pragma once
// The exports as the program runs them: the templates come from the data
// folder's "sys" folder, the filled files go into its results folder
// ("ChengJi") under the paper name, never over an older export.
//
// Every failure (a template missing or damaged, the folder not writable)
// carries the language key "GAIGONGNENGXUYAOANZHUANGexcel", the message the
// exports show, and the reason in its detail.

#include <array>
#include <filesystem>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "reports/report_data.h"
#include "shell/data_folder.h"

namespace tallyon {

inline constexpr std::string_view kWorkbookTemplate = "sys/Score.xltx";
// Document template n (1..4) is "sys/score<n>.dotx".
std::string DocumentTemplateName(int document);

// Which of the four report documents to write (index 0 = document 1).
using DocumentChoice = std::array<bool, 4>;

// The workbook, as "<results folder>/<title>.xlsx" (or "<title> (2).xlsx" ...).
Result<std::filesystem::path> ExportWorkbook(const DataFolder& data, const ReportData& report);
// The workbook written to `file`, replacing it (the batch tool's --xlsx).
Result<void> ExportWorkbookTo(const DataFolder& data, const ReportData& report, const std::filesystem::path& file);

// The chosen documents in the order 1..4, as "<folder>/<title> - <report
// name>.docx" (numbered when taken); `folder` defaults to the results folder.
// `bandWidth` counts the bands of document 3. Stops at the first failure;
// documents written before it stay.
Result<std::vector<std::filesystem::path>> ExportDocuments(const DataFolder& data, const ReportData& report,
                                                           const DocumentChoice& documents, int bandWidth,
                                                           const std::filesystem::path& folder = {});

// The results folder of a data folder, created when it is missing.
Result<std::filesystem::path> ResultsFolder(const DataFolder& data);

} // namespace tallyon
