// tallyon-batch export: the workbook and the report documents of a saved
// results set, written without opening them.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "common/files.h"
#include "common/text.h"
#include "grading/answer_key.h"
#include "grading/workbench.h"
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

int Fail(const std::string& message)
{
    std::fprintf(stderr, "tallyon-batch export: %s\n", message.c_str());
    return 1;
}

int Usage(const std::string& message)
{
    std::fprintf(stderr, "tallyon-batch export: %s\n\n%s", message.c_str(), ExportHelp());
    return 2;
}

// Loading a set asks nothing; whatever it would tell the user goes to the
// error stream in the user's language.
class StderrPrompter : public Prompter {
public:
    explicit StderrPrompter(const LanguageTable& language) : m_language(language) {}
    void showMessage(LangKey key, std::string_view suffix) override
    {
        print(key, suffix);
        if (key.key == "WENJIANSUNHUAI")
            refused = true;
    }
    bool refused = false; // the set was refused as damaged
    bool askYesNo(LangKey key, std::string_view suffix, bool) override
    {
        print(key, suffix);
        return false;
    }
    bool askYesNoLiteral(std::string_view, std::string_view text) override
    {
        std::fprintf(stderr, "tallyon-batch export: %.*s\n", static_cast<int>(text.size()), text.data());
        return false;
    }
    std::optional<std::string> askText(LangKey, LangKey, std::string_view) override { return std::nullopt; }
    void showNotice(LangKey) override {}

private:
    void print(LangKey key, std::string_view suffix)
    {
        std::fprintf(stderr, "tallyon-batch export: %s%.*s\n", m_language.text(key).c_str(),
                     static_cast<int>(suffix.size()), suffix.data());
    }
    const LanguageTable& m_language;
};

// "1,2,3,4" -> all four; each number 1..4 once at most.
std::optional<DocumentChoice> ParseTables(const std::string& text)
{
    DocumentChoice choice{};
    bool any = false;
    std::size_t start = 0;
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
           "  --band-width N   score-band width of document 3 (default: the set's own)\n"
           "  --date TEXT      the date printed on the reports (default: today)\n"
           "  --data DIR       the data folder (default: beside the program, or the\n"
           "                   user's data folder)\n"
           "\n"
           "Both --xlsx and --docx may be given. Written files are listed on standard\n"
           "output.\n"
           "\n"
           "Exit status: 0 written, 1 failure (message on standard error), 2 usage.\n";
}

int RunExport(const Args& args)
{
    std::string results, xlsx, tables, outDir, date = TodayText();
    std::optional<fs::path> data;
    std::optional<int> bandWidth;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(ExportHelp(), stdout);
            return 0;
        }
        if (i + 1 >= args.size())
            return Usage("'" + arg + "' needs a value or is unknown");
        const std::string& value = args[++i];
        if (arg == "--results") {
            results = value;
        } else if (arg == "--xlsx") {
            xlsx = value;
        } else if (arg == "--docx") {
            tables = value;
        } else if (arg == "--out-dir") {
            outDir = value;
        } else if (arg == "--data") {
            data = fs::path(value);
        } else if (arg == "--date") {
            date = value;
        } else if (arg == "--band-width") {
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
    if (xlsx.empty() && tables.empty())
        return Usage("give --xlsx FILE, --docx TABLES --out-dir DIR, or both");
    std::optional<DocumentChoice> documents;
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
    if (!xlsx.empty())
        if (auto target = CheckExportTarget(xlsx, folder.root(), kResultsFolder); !target)
            return Fail(target.error().detail);
    const LanguageTable language(folder.resolve(kLanguageFile));
    StderrPrompter prompter(language);
    Workbench bench(folder, LoadStatusTexts(language));
    bench.initialiseFileLists("-1", "-1", prompter);

    const std::string wanted = PaperNameOfEntry(results);
    int entry = -1;
    for (int i = 1; i < bench.resultsFiles().count(); ++i)
        if (EqualsIgnoreCase(PaperNameOfEntry(bench.resultsFiles().entry(i)), wanted))
            entry = i;
    if (entry < 0)
        return Fail("no results set '" + wanted + "' in " + folder.resolve(kResultsFolder).string());
    // The merge reads the exam-number digits of the card template, so the set
    // is analysed with the template its key names, as the program had it
    // loaded when the set was saved.
    AnswerKey setKey;
    const std::string setBase = PaperNameOfEntry(bench.resultsFiles().entry(entry));
    const KeyReadOutcome outcome =
        LoadAnswerKey(folder.resolve(std::string(kResultsFolder) + "/" + bench.resultsFiles().entry(entry)), setKey);
    int position = setKey.templatePosition;
    if (!outcome.templateName.empty()) {
        const auto& names = bench.templateNames();
        const auto found = std::find_if(names.begin(), names.end(), [&](const std::string& name) {
            return EqualsIgnoreCase(name, outcome.templateName);
        });
        if (found != names.end())
            position = static_cast<int>(found - names.begin());
    }
    if (!bench.selectTemplate(position, prompter))
        std::fprintf(stderr, "tallyon-batch export: warning: the card template of '%s' (position %d) is missing; "
                             "cards are merged as if they carried no exam number\n",
                     setBase.c_str(), position);
    bench.selectResultsFile(entry, prompter);
    if (prompter.refused)
        return Fail("the results set '" + setBase + "' was not exported");

    const ReportData report = ReportFromWorkbench(bench, setBase, date, LoadReportCaptions(language));
    if (!xlsx.empty()) {
        if (auto written = ExportWorkbookTo(folder, report, xlsx); !written)
            return Fail(written.error().detail);
        std::printf("%s\n", xlsx.c_str());
    }
    if (documents) {
        auto written = ExportDocuments(folder, report, *documents,
                                       bandWidth.value_or(report.statistics.bandWidth), outDir);
        if (!written)
            return Fail(written.error().detail);
        for (const fs::path& file : *written)
            std::printf("%s\n", file.string().c_str());
    }
    return 0;
}

} // namespace tallyon::cli
