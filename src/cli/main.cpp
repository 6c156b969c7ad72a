// tallyon-batch: the command-line tool over the same core as the desktop
// program: read cards, render cards, grade folders, export results.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/commands.h"
#include "common/files.h"
#include "common/text.h"
#include "grading/answer_key.h"
#include "grading/results_set.h"
#include "grading/roster.h"
#include "shell/data_folder.h"
#include "shell/single_instance.h"

namespace {

const char* kUsage =
    "Usage: tallyon-batch COMMAND [OPTIONS] ...\n"
    "\n"
    "Commands:\n"
    "  read     read card images and print one JSON line per image\n"
    "  card     render a blank or filled answer card as an image or PDF\n"
    "  grade    grade card images against an answer key\n"
    "  export   write the spreadsheet or documents of a saved results set\n"
    "  show     print the grading list of a saved results set\n"
    "  analyse  print the item statistics of a saved results set as JSON\n"
    "  regrade  preview or apply another answer key on a saved results set\n"
    "\n"
    "Every command reads its options the same way: an option's value is never\n"
    "another option, and -- ends the options (for file names that start with a\n"
    "dash).\n"
    "\n"
    "  tallyon-batch COMMAND --help   shows the options of a command\n"
    "  tallyon-batch --version        shows the version\n";

// The options of each command: those that stand alone and those that take
// the next argument as their value.
struct CommandOptions {
    std::vector<std::string_view> flags;
    std::vector<std::string_view> valued;
};

std::optional<CommandOptions> OptionsOf(const std::string& command)
{
    if (command == "read")
        return CommandOptions{{"--help", "-h", "--timing"}, {"--template", "--data", "--jobs", "--grid"}};
    if (command == "card")
        return CommandOptions{{"--help", "-h", "--colour", "--color", "--grey", "--gray"},
                              {"--template", "--out", "--marks", "--data", "--dpi", "--darkness", "--quality", "--pdf"}};
    if (command == "grade")
        return CommandOptions{{"--help", "-h"}, {"--key", "--roster", "--data", "--save", "--format", "--jobs"}};
    if (command == "export")
        return CommandOptions{{"--help", "-h"},
                              {"--results", "--xlsx", "--docx", "--out-dir", "--data", "--date", "--band-width"}};
    return std::nullopt;
}

bool Contains(const std::vector<std::string_view>& list, std::string_view item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

int UsageError(const std::string& command, const std::string& message)
{
    std::fprintf(stderr, "tallyon-batch %s: %s (see tallyon-batch %s --help)\n", command.c_str(), message.c_str(),
                 command.c_str());
    return 2;
}

// Longest results-set name (see SaveResultsSet).
constexpr std::size_t kMaxSetName = tallyon::kMaxResultsSetName;

// The arguments as every command reads them, checked the same way for all:
//  - "--" ends the options: every argument after it is a file, also one that
//    starts with a dash (it is passed on as "./-name" so that no command takes
//    it for an option);
//  - an option that takes a value never takes the next option as its value
//    ("--template --data DIR" is a usage error, not a template named "--data");
//  - before "--", an argument with a single dash that is no known option is a
//    usage error in every command (a file named "-x" is given after "--");
//  - --data names an existing folder;
//  - a --save name is checked before the run starts.
// Returns the arguments, or the exit code when the command must not run.
std::variant<tallyon::cli::Args, int> CheckArguments(const std::string& command, const tallyon::cli::Args& args)
{
    const std::optional<CommandOptions> options = OptionsOf(command);
    if (!options)
        return args;
    tallyon::cli::Args out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            for (std::size_t k = i + 1; k < args.size(); ++k)
                out.push_back(args[k].size() > 1 && args[k][0] == '-' ? "./" + args[k] : args[k]);
            break;
        }
        if (arg.size() < 2 || arg[0] != '-' || Contains(options->flags, arg)) {
            out.push_back(arg);
            continue;
        }
        if (!Contains(options->valued, arg)) {
            if (arg.compare(0, 2, "--") != 0)
                return UsageError(command, "unknown option '" + arg + "' (give a file whose name starts with a dash "
                                                                       "after --)");
            out.push_back(arg); // the command names the unknown option
            continue;
        }
        if (i + 1 >= args.size())
            return UsageError(command, "'" + arg + "' needs a value");
        const std::string& value = args[i + 1];
        if (value.size() > 1 && value.compare(0, 2, "--") == 0)
            return UsageError(command, "'" + arg + "' needs a value, not the option '" + value + "'");
        if (arg == "--data") {
            std::error_code error;
            if (!std::filesystem::is_directory(value, error)) {
                std::fprintf(stderr, "tallyon-batch %s: the data folder does not exist: %s\n", command.c_str(),
                             value.c_str());
                return 1;
            }
        }
        if (command == "grade" && arg == "--save") {
            const std::string name = tallyon::Trim(value);
            if (!tallyon::IsPlainFileName(name) || name.find_first_of("\\/:.") != std::string::npos
                || !tallyon::IsValidUtf8(name) || name.size() > kMaxSetName)
                return UsageError(command, "--save needs a plain name of at most " + std::to_string(kMaxSetName)
                                               + " bytes of UTF-8 text, without a dot, slash or colon, not '" + value
                                               + "'");
        }
        out.push_back(arg);
        out.push_back(value);
        ++i;
    }
    return out;
}

// The value of an option in checked arguments, before any "--".
std::optional<std::string> OptionValue(const tallyon::cli::Args& args, std::string_view option)
{
    std::optional<std::string> found;
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == option)
            found = args[++i];
    return found;
}

// The answer key and roster of a grading run, checked before the run: a file
// that is no key or roster ends the run with its reason instead of grading
// every card against nothing. Names as the grade command takes them ("exam1"
// or "exam1.CHO", letter case ignored).
std::optional<std::string> RefusedGradeInput(const tallyon::cli::Args& args, const tallyon::DataFolder& folder)
{
    const auto find = [&](std::string_view subfolder, std::string_view extension,
                          const std::string& name) -> std::optional<std::filesystem::path> {
        for (const std::string& entry : folder.list(subfolder, extension.substr(1)))
            if (tallyon::EqualsIgnoreCase(entry, name) || tallyon::EqualsIgnoreCase(entry, name + std::string(extension)))
                return folder.resolve(std::string(subfolder) + "/" + entry);
        return std::nullopt;
    };
    if (const auto key = OptionValue(args, "--key"))
        if (const auto file = find(tallyon::kKeysFolder, ".CHO", *key)) {
            tallyon::AnswerKey scratch;
            if (const auto outcome = tallyon::LoadAnswerKey(*file, scratch); outcome.refused)
                return "the answer key cannot be used: " + outcome.refused->detail;
        }
    if (const auto roster = OptionValue(args, "--roster"))
        if (const auto file = find(tallyon::kRostersFolder, ".TXT", *roster))
            if (auto loaded = tallyon::LoadRosterChecked(*file); !loaded)
                return "the roster cannot be used: " + loaded.error().detail;
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace tallyon::cli;
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        if (argc >= 3) {
            const std::string topic = argv[2];
            if (topic == "read") { std::fputs(ReadHelp(), stdout); return 0; }
            if (topic == "card") { std::fputs(CardHelp(), stdout); return 0; }
            if (topic == "grade") { std::fputs(GradeHelp(), stdout); return 0; }
            if (topic == "export") { std::fputs(ExportHelp(), stdout); return 0; }
            if (topic == "show") { std::fputs(ShowHelp(), stdout); return 0; }
            if (topic == "analyse") { std::fputs(AnalyseHelp(), stdout); return 0; }
            if (topic == "regrade") { std::fputs(RegradeHelp(), stdout); return 0; }
        }
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == "--version" || command == "-V") {
        std::printf("tallyon-batch %d.%d\n", TALLYON_VERSION_MAJOR, TALLYON_VERSION_MINOR);
        return 0;
    }
    auto checked = CheckArguments(command, Args(argv + 2, argv + argc));
    if (const int* code = std::get_if<int>(&checked))
        return *code;
    const Args& args = std::get<Args>(checked);
    if (command == "read") return RunRead(args);
    if (command == "card") return RunCard(args);
    if (command == "grade") {
        {
            const auto data = OptionValue(args, "--data");
            const std::filesystem::path program = tallyon::ProgramFile();
            const tallyon::DataFolder folder = tallyon::DataFolder::Locate(
                program, data ? std::optional<std::filesystem::path>(*data) : std::nullopt,
                tallyon::InstalledSkeleton(program));
            if (const auto refused = RefusedGradeInput(args, folder)) {
                std::fprintf(stderr, "tallyon-batch grade: %s\n", refused->c_str());
                return 1;
            }
        }
        // A saving run writes the data folder: it holds the folder's lock, the
        // desktop program's, for the whole run, so that two writers never mix
        // a results set. Another batch save of the folder is waited for.
        std::optional<tallyon::InstanceLock> lock;
        if (OptionValue(args, "--save")) {
            const auto data = OptionValue(args, "--data");
            const std::filesystem::path program = tallyon::ProgramFile();
            const tallyon::DataFolder folder = tallyon::DataFolder::Locate(
                program, data ? std::optional<std::filesystem::path>(*data) : std::nullopt,
                tallyon::InstalledSkeleton(program));
            lock = tallyon::InstanceLock::AcquireWaiting(folder.root(), std::chrono::seconds(60));
            if (lock->anotherInstanceRuns()) {
                std::fprintf(stderr, "tallyon-batch grade: the data folder %s is in use by the desktop program or "
                                     "another save; nothing was saved\n",
                             folder.root().string().c_str());
                return 1;
            }
        }
        return RunGrade(args);
    }
    if (command == "export") return RunExport(args);
    if (command == "show") return RunShow(args);
    if (command == "analyse") return RunAnalyse(args);
    if (command == "regrade") return RunRegrade(args);
    std::fprintf(stderr, "tallyon-batch: unknown command '%s'\n\n%s", command.c_str(), kUsage);
    return 2;
}
