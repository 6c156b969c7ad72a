#pragma once
// The results area's file exports beside the spreadsheet and the documents:
// "Export to CSV" (the merged results, or the two-column gradebook form) and
// "Feedback sheets" (one PDF page per examinee). The Ask functions show the
// save dialog; the Write functions write the chosen file from the tables as
// they stand and tell the user: "WENJIANYIBAOCUN" when written,
// "WENJIANBAOCUNSHIBAI" with the reason when not.

#include <filesystem>

class QWidget;

namespace tallyon {
class LanguageTable;
class Workbench;
} // namespace tallyon

namespace tallyon::app {

struct ReportServices;

enum class CsvForm { Results, Gradebook };

// The file to write, empty when cancelled; `form` is the kind chosen in the
// dialog's type list.
std::filesystem::path AskCsvFile(QWidget* parent, const Workbench& bench, const LanguageTable& language,
                                 CsvForm& form);
std::filesystem::path AskFeedbackFile(QWidget* parent, const Workbench& bench, const LanguageTable& language);

bool WriteCsvFile(const Workbench& bench, const ReportServices& services, const std::filesystem::path& file,
                  CsvForm form);
bool WriteFeedbackFile(const Workbench& bench, const ReportServices& services, const std::filesystem::path& file);

} // namespace tallyon::app
