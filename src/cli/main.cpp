// tallyon-batch: the command-line tool over the same core as the desktop
// program: read cards, render cards, grade folders, export results.

#include <cstdio>
#include <cstring>
#include <string>

#include "cli/commands.h"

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
    "  tallyon-batch COMMAND --help   shows the options of a command\n"
    "  tallyon-batch --version        shows the version\n";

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
    Args args(argv + 2, argv + argc);
    if (command == "read") return RunRead(args);
    if (command == "card") return RunCard(args);
    if (command == "grade") return RunGrade(args);
    if (command == "export") return RunExport(args);
    if (command == "show") return RunShow(args);
    if (command == "analyse") return RunAnalyse(args);
    if (command == "regrade") return RunRegrade(args);
    std::fprintf(stderr, "tallyon-batch: unknown command '%s'\n\n%s", command.c_str(), kUsage);
    return 2;
}
