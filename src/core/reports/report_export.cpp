/*
 * Runs the workbook and document exports: each reads its template bytes from the data folder,
 * fills them through the spreadsheet or document writer, and writes the result into the results
 * folder or a given target. Every failure on these paths passes through ExportFailure before it is
 * returned. Document file names are built from the captions and the paper title.
 */
#include "reports/report_export.h"

#include <system_error>

#include "common/files.h"
#include "reports/document_export.h"
#include "reports/export_files.h"
#include "reports/spreadsheet_export.h"

namespace tallyon {
namespace fs = std::filesystem;

namespace {

constexpr const char* kExportFailedKey = "GAIGONGNENGXUYAOANZHUANGexcel";

// Replaces only the language key, so the code and detail of the underlying failure reach the
// caller unchanged.
Failure ExportFailure(Failure failure)
{
    failure.languageKey = kExportFailedKey;
    return failure;
}

// The name is resolved against the data folder; a failed read keeps the read's own failure code
// and adds the full path to the detail.
Result<std::string> ReadTemplate(const DataFolder& data, std::string_view name)
{
    const fs::path file = data.resolve(name);
    auto bytes = ReadFileBytes(file);
    if (!bytes)
        return ExportFailure(MakeFailure(bytes.error().code, "template " + file.string() + " cannot be read: "
                                                                 + bytes.error().detail));
    return bytes;
}

// document must be 1..4, since it indexes names[document - 1]; for example, document 2 with an
// empty wrongAnswersHeading and title "Maths" gives "Maths - score2".
std::string DocumentStem(int document, const ReportData& report)
{
    const ReportCaptions& c = report.captions;
    const std::string* names[] = {&c.resultsHeading, &c.wrongAnswersHeading, &c.statisticsHeading,
                                  &c.questionsHeading};
    std::string name = *names[document - 1];
    if (name.empty())
        name = "score" + std::to_string(document);
    return report.title.empty() ? name : report.title + " - " + name;
}

} // namespace

std::string DocumentTemplateName(int document)
{
    return "sys/score" + std::to_string(document) + ".dotx";
}

// create_directories reports through error instead of throwing. Success is judged by whether the
// folder exists afterwards, so a folder that already exists passes.
Result<fs::path> ResultsFolder(const DataFolder& data)
{
    const fs::path folder = data.resolve(kResultsFolder);
    std::error_code error;
    fs::create_directories(folder, error);
    if (!fs::is_directory(folder))
        return ExportFailure(MakeFailure(FailureCode::WriteFailed, "the results folder " + folder.string()
                                                                       + " cannot be created: " + error.message()));
    return folder;
}

// The template is read before the folder is created, so a missing template fails without creating
// the results folder. WriteNewFileWith chooses a new file name from the title and hands it to the
// workbook writer.
Result<fs::path> ExportWorkbook(const DataFolder& data, const ReportData& report)
{
    auto templateBytes = ReadTemplate(data, kWorkbookTemplate);
    if (!templateBytes)
        return templateBytes.error();
    auto folder = ResultsFolder(data);
    if (!folder)
        return folder.error();
    auto written = WriteNewFileWith(*folder, report.title, ".xlsx", [&](const fs::path& file) {
        return WriteScoreWorkbook(*templateBytes, report, file);
    });
    if (!written)
        return ExportFailure(written.error());
    return written;
}

// The target is checked against the data root and the results folder first, so a rejected target
// fails before any template is read.
Result<void> ExportWorkbookTo(const DataFolder& data, const ReportData& report, const fs::path& file)
{
    if (auto target = CheckExportTarget(file, data.root(), kResultsFolder); !target)
        return ExportFailure(target.error());
    auto templateBytes = ReadTemplate(data, kWorkbookTemplate);
    if (!templateBytes)
        return templateBytes.error();
    if (auto written = WriteScoreWorkbook(*templateBytes, report, file); !written)
        return ExportFailure(written.error());
    return {};
}

// An empty folder means the results folder, created when needed; a given folder is used as it is.
Result<std::vector<fs::path>> ExportDocuments(const DataFolder& data, const ReportData& report,
                                              const DocumentChoice& documents, int bandWidth, const fs::path& folder)
{
    fs::path target = folder;
    if (target.empty()) {
        auto results = ResultsFolder(data);
        if (!results)
            return results.error();
        target = *results;
    }
    std::vector<fs::path> written;
    for (int document = 1; document <= kReportDocuments; ++document) {
        // Index 0 of the choice stands for document 1.
        if (!documents[static_cast<std::size_t>(document - 1)])
            continue;
        auto bytes = ReadTemplate(data, DocumentTemplateName(document));
        if (!bytes)
            return bytes.error();
        auto filled = FillScoreDocument(document, *bytes, report, bandWidth);
        if (!filled)
            return ExportFailure(filled.error());
        auto file = WriteNewFile(target, DocumentStem(document, report), ".docx", *filled);
        if (!file)
            return ExportFailure(file.error());
        written.push_back(*file);
    }
    return written;
}

} // namespace tallyon
