// tallyon-batch export: the workbook and the report documents of a saved
// results set, written without opening them.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "cli/results_loading.h"
#include "cli/feedback_export.h"
#include "common/files.h"
#include "common/text.h"
#include "grading/answer_key.h"
#include "grading/workbench.h"
#include "reports/csv_export.h"
#include "reports/report_captions.h"
#include "reports/report_export.h"
#include "reports/report_from_workbench.h"
#include "reports/report_texts.h"
#include "shell/data_folder.h"
#include "shell/language.h"
#include "shell/prompter.h"

namespace tallyon::cli {

namespace {

namespace fs = std::filesystem;

// Reports the failure on standard error under the command's name and gives exit status 1, so each
// caller can return the result directly.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "tallyon-batch export: %s\n", message.c_str());
    return 1;
}

// Like Fail, but the message is followed by a blank line and the full help text, and the result is
// the usage status 2.
int Usage(const std::string& message)
{
    std::fprintf(stderr, "tallyon-batch export: %s\n\n%s", message.c_str(), ExportHelp());
    return 2;
}

// "1,2,3,4" -> all four; each number 1..4 once at most.
std::optional<DocumentChoice> ParseTables(const std::string& text)
{
    // Each comma-separated item, blanks trimmed, must be a single digit 1..4, and digit d turns on
    // choice[d-1]: "1, 3" turns on the first and third documents. An empty text, an empty item
    // such as the one after the comma in "1,", or "12" gives nullopt.
    DocumentChoice choice{};
    bool any = false;
    std::size_t start = 0;
    // The loop runs while start <= size so that the text after the last comma is still checked;
    // once no comma is left, end becomes the size and start moves one past it, which ends the
    // loop.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string item = Trim(text.substr(start, end - start));
        if (item.size() != 1 || item[0] < '1' || item[0] > '4')
            return std::nullopt;
        choice[static_cast<std::size_t>(item[0] - '1')] = true;
        any = true;
        start = end + 1;
    }
    return any ? std::optional<DocumentChoice>(choice) : std::nullopt;
}

} // namespace

const char* ExportHelp()
{
    return "Usage: tallyon-batch export --results NAME [--data DIR] --xlsx FILE\n"
           "       tallyon-batch export --results NAME [--data DIR] --docx TABLES --out-dir DIR\n"
           "       tallyon-batch export --results NAME [--data DIR] --csv FILE --gradebook FILE\n"
           "\n"
           "Writes the reports of a saved results set (ChengJi/NAME.CHO and its companion\n"
           "files) as the desktop program's exports write them, without opening them:\n"
           "the set is loaded and analysed exactly as it was saved, names and additional\n"
           "scores included.\n"
           "\n"
           "  --results NAME   the results set, with or without \".CHO\"\n"
           "  --xlsx FILE      the workbook of the seven result sheets (replaced when it\n"
           "                   exists)\n"
           "  --docx TABLES    report documents to write, numbers 1..4 separated by\n"
           "                   commas: 1 results, 2 wrong answers, 3 score analysis,\n"
           "                   4 paper analysis\n"
           "  --out-dir DIR    where the documents go (\"NAME - <report>.docx\"; an older\n"
           "                   file is never replaced, a number is added instead)\n"
           "  --csv FILE       the merged results as CSV (UTF-8 with a byte-order mark):\n"
           "                   exam number, name, total, rank, score, additional score,\n"
           "                   the additional items, then each question's answer and\n"
           "                   each question's score\n"
           "  --gradebook FILE the two columns a learning platform's grade import takes:\n"
           "                   exam number and total, as CSV\n"
           "  --feedback-pdf FILE  one PDF page per examinee, in the results' order: name,\n"
           "                   exam number, total, rank and grade, the card with each\n"
           "                   question marked right or wrong, the wrong answers with the\n"
           "                   correct ones\n"
           "  --band-width N   score-band width of document 3 (default: the set's own)\n"
           "  --date TEXT      the date printed on the reports (default: today)\n"
           "  --data DIR       the data folder (default: beside the program, or the\n"
           "                   user's data folder)\n"
           "\n"
           "Any of --xlsx, --docx, --csv, --gradebook and --feedback-pdf may be given\n"
           "together. Written files are listed on standard output.\n"
           "\n"
           "Exit status: 0 written, 1 failure (message on standard error), 2 usage.\n";
}

int RunExport(const Args& args)
{
    // date starts as today's text, so --date only has to override it.
    std::string results, xlsx, tables, outDir, date = TodayText();
    std::string csv, gradebook, feedback;
    std::optional<fs::path> data;
    std::optional<int> bandWidth;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // --help is recognised only where an option is expected; the same word right after an
        // option is taken as that option's value.
        if (arg == "--help" || arg == "-h") {
            std::fputs(ExportHelp(), stdout);
            return 0;
        }
        // Every other word takes the next word as its value, so a last word with nothing after it
        // is refused here, whether or not it is a known option.
        if (i + 1 >= args.size())
            return Usage("'" + arg + "' needs a value or is unknown");
        const std::string& value = args[++i];
        if (arg == "--results") {
            results = value;
        } else if (arg == "--xlsx") {
            xlsx = value;
        } else if (arg == "--docx") {
            tables = value;
        } else if (arg == "--csv") {
            csv = value;
        } else if (arg == "--gradebook") {
            gradebook = value;
        } else if (arg == "--feedback-pdf") {
            feedback = value;
        } else if (arg == "--out-dir") {
            outDir = value;
        } else if (arg == "--data") {
            data = fs::path(value);
        } else if (arg == "--date") {
            date = value;
        } else if (arg == "--band-width") {
            // The value must be nonblank and lie within 1..32767 before RoundHalfEven makes it
            // whole, which keeps the stored width in that range; "0.5" or "40000" is a usage
            // error.
            const double width = ParseNumber(value);
            if (Trim(value).empty() || width < 1 || width > 32767)
                return Usage("--band-width needs a number from 1 to 32767, not '" + value + "'");
            bandWidth = static_cast<int>(RoundHalfEven(width));
        } else {
            return Usage("unknown option '" + arg + "'");
        }
    }
    if (results.empty())
        return Usage("--results is required");
    // At least one output must be requested; --out-dir or --band-width alone does not count.
    if (xlsx.empty() && tables.empty() && csv.empty() && gradebook.empty() && feedback.empty())
        return Usage("give --xlsx FILE, --docx TABLES --out-dir DIR, --csv FILE, --gradebook FILE or "
                     "--feedback-pdf FILE");
    std::optional<DocumentChoice> documents;
    // The table numbers are checked, and the output folder must already exist, before the data
    // folder or the results set is touched.
    if (!tables.empty()) {
        documents = ParseTables(tables);
        if (!documents)
            return Usage("--docx needs table numbers 1..4 separated by commas, not '" + tables + "'");
        if (outDir.empty())
            return Usage("--docx needs --out-dir DIR");
        if (!fs::is_directory(outDir))
            return Fail("the output folder does not exist: " + outDir);
    }

    const fs::path program = ProgramFile();
    const DataFolder folder = DataFolder::Locate(program, data, InstalledSkeleton(program));
    // Each requested output file is checked by CheckExportTarget against the data folder's root
    // and its results folder before anything is loaded; the first refusal ends the run with status
    // 1 and nothing written.
    for (const std::string* target : {&xlsx, &csv, &gradebook, &feedback})
        if (!target->empty())
            if (auto checked = CheckExportTarget(*target, folder.root(), kResultsFolder); !checked)
                return Fail(checked.error().detail);
    const LanguageTable language = LoadLanguage(folder, InstalledSkeleton(program));
    StderrPrompter prompter(language, "tallyon-batch export");
    Workbench bench(folder, LoadStatusTexts(language));
    // SelectResultsSet finds the set by NAME and loads it into the workbench, reporting through
    // the prompter on standard error; its result is the base name the report is built from.
    const Result<std::string> opened = SelectResultsSet(bench, results, prompter, "export");
    if (!opened)
        return Fail(opened.error().detail);
    const std::string& setBase = *opened;

    // One ReportData, built once from the loaded set and dated with --date or today, feeds every
    // output below.
    const ReportData report = ReportFromWorkbench(bench, setBase, date, LoadReportCaptions(language));
    // Outputs are written in a fixed order: workbook, CSV, gradebook, feedback PDF, then
    // documents. A failure stops the run with status 1, but the files written before it stay and
    // have already been listed.
    if (!xlsx.empty()) {
        if (auto written = ExportWorkbookTo(folder, report, xlsx); !written)
            return Fail(written.error().detail);
        std::printf("%s\n", xlsx.c_str());
    }
    if (!csv.empty()) {
        if (auto written = WriteResultsCsv(report, csv); !written)
            return Fail(written.error().detail);
        std::printf("%s\n", csv.c_str());
    }
    if (!gradebook.empty()) {
        if (auto written = WriteGradebookCsv(report, gradebook); !written)
            return Fail(written.error().detail);
        std::printf("%s\n", gradebook.c_str());
    }
    if (!feedback.empty()) {
        if (auto written = ExportFeedbackPdf(bench, report, language, feedback); !written)
            return Fail(written.error().detail);
        std::printf("%s\n", feedback.c_str());
    }
    if (documents) {
        // Without --band-width, document 3 uses the band width stored in the set's statistics.
        auto written = ExportDocuments(folder, report, *documents,
                                       bandWidth.value_or(report.statistics.bandWidth), outDir);
        if (!written)
            return Fail(written.error().detail);
        // ExportDocuments returns the paths it actually wrote, which carry an added number when a
        // file of that name already existed, so these paths are printed rather than names built
        // here.
        for (const fs::path& file : *written)
            std::printf("%s\n", file.string().c_str());
    }
    return 0;
}

} // namespace tallyon::cli
