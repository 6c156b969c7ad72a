// tallyon-batch regrade: whose total, rank and grade band a changed answer
// key would change in a saved results set, and with --apply the set
// re-scored from its stored answers under that key.

#include <cstdio>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "cli/json_output.h"
#include "cli/results_loading.h"
#include "common/text.h"
#include "grading/page_copies.h"
#include "grading/statistics_inputs.h"

namespace tallyon::cli {

namespace {

namespace fs = std::filesystem;

// Writes the message and then the help to standard error, and returns the usage status 2.
int Usage(const std::string& message)
{
    std::fprintf(stderr, "tallyon-batch regrade: %s\n\n%s", message.c_str(), RegradeHelp());
    return 2;
}

// A failure after the arguments were accepted: only the message is printed, and the status is 1.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "tallyon-batch regrade: %s\n", message.c_str());
    return 1;
}

// The total goes through JsonNumber, so a total it cannot write as a number prints as null.
std::string ValuesJson(const RegradeValues& values)
{
    std::string out = "{\"total\": " + JsonNumber(values.total) + ", \"rank\": " + std::to_string(values.rank)
                      + ", \"band\": ";
    AppendJsonString(out, values.band);
    return out + "}";
}

} // namespace

const char* RegradeHelp()
{
    return "Usage: tallyon-batch regrade --results NAME --key NAME [--apply] [--data DIR]\n"
           "\n"
           "Previews a saved results set scored under another answer key\n"
           "(ShiJuan/NAME.CHO: its answers, score values, grading standard and grade\n"
           "limits), from the answers stored with the set; no image is read. Prints\n"
           "one JSON line per examinee whose total, rank or grade band changes:\n"
           "\n"
           "  {\"exam_number\": \"...\", \"old\": {\"total\": x, \"rank\": n, \"band\": \"A\"},\n"
           "   \"new\": {\"total\": x, \"rank\": n, \"band\": \"B\"}}\n"
           "\n"
           "Bands: A excellent, B good, C medium, D pass, E fail; \"\" and a null total\n"
           "for an examinee who did not sit. The counts go to standard error.\n"
           "\n"
           "  --results NAME   the results set, with or without \".CHO\"\n"
           "  --key NAME       the answer key in the ShiJuan folder, with or without \".CHO\"\n"
           "  --apply          also save the set re-scored under that key\n"
           "  --data DIR       the data folder (default: beside the program, or the\n"
           "                   user's data folder)\n"
           "\n"
           "Exit status: 0 printed (and saved), 1 failure (message on standard error),\n"
           "2 usage.\n";
}

int RunRegrade(const Args& args)
{
    std::string results, keyName;
    std::optional<fs::path> data;
    bool apply = false;
    // --apply is the only flag. Every other argument takes the next one as its value before its
    // name is checked, so an unknown option also consumes the argument after it. An unknown option
    // in last place is reported as "needs a value or is unknown".
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(RegradeHelp(), stdout);
            return 0;
        }
        if (arg == "--apply") {
            apply = true;
            continue;
        }
        if (i + 1 >= args.size())
            return Usage("'" + arg + "' needs a value or is unknown");
        const std::string& value = args[++i];
        if (arg == "--results")
            results = value;
        else if (arg == "--key")
            keyName = value;
        else if (arg == "--data")
            data = fs::path(value);
        else
            return Usage("unknown option '" + arg + "'");
    }
    // Checked after the loop, so the options may come in any order; a repeated option keeps its
    // last value.
    if (results.empty())
        return Usage("--results is required");
    if (keyName.empty())
        return Usage("--key is required");
    std::string error;
    std::optional<OpenedSet> set = OpenResultsSet("regrade", results, data, error);
    if (!set)
        return Fail(error);
    Workbench& bench = *set->bench;

    std::string keyFile;
    const std::string wanted = Trim(keyName);
    // The scan starts at index 1 and compares case-blind against the trimmed name with and without
    // ".CHO"; with several matches the last one wins. Example: " Final " finds "FINAL.CHO".
    for (int i = 1; i < bench.keys().files().count(); ++i) {
        const std::string& entry = bench.keys().files().entry(i);
        if (EqualsIgnoreCase(entry, wanted) || EqualsIgnoreCase(entry, wanted + ".CHO"))
            keyFile = entry;
    }
    if (keyFile.empty())
        return Fail("no answer key '" + wanted + "' in " + set->folder.resolve(kKeysFolder).string());
    // The key file's fields over the set's key, as selecting it in the program
    // reads it over the key in memory.
    AnswerKey changed = bench.answerKey();
    LoadAnswerKey(set->folder.resolve(std::string(kKeysFolder) + "/" + keyFile), changed);

    // The preview is computed before anything changes. It lists only examinees whose total, rank
    // or band differs and counts each kind of change.
    const RegradePreview preview = PreviewWorkbenchRegrade(bench, changed);
    // All lines are collected first and written with one call.
    std::string out;
    for (const RegradeChange& change : preview.changes) {
        out += "{\"exam_number\": ";
        AppendJsonString(out, change.examNumber);
        out += ", \"old\": " + ValuesJson(change.before) + ", \"new\": " + ValuesJson(change.after) + "}\n";
    }
    std::fputs(out.c_str(), stdout);
    std::fprintf(stderr, "tallyon-batch regrade: %zu examinees change: %d totals, %d ranks, %d grade bands\n",
                 preview.changes.size(), preview.totals, preview.ranks, preview.bands);
    // Without --apply nothing is written, and the run ends with 0.
    if (!apply)
        return 0;
    // The re-scored set is saved under its own base name. Both save outcomes exit 1: the
    // page-copies key means the set was saved but some pages lack a picture copy, and any other
    // error means it was not saved.
    bench.applyRegrade(changed);
    if (auto saved = bench.saveResultsNamed(set->base); !saved)
        return Fail(std::string(saved.error().languageKey == kPageCopiesMissingKey
                                    ? "the set was saved, but these pages have no copy of their picture:\n"
                                    : "the set could not be saved: ")
                    + saved.error().detail);
    std::fprintf(stderr, "tallyon-batch regrade: saved %s re-scored\n", set->base.c_str());
    return 0;
}

} // namespace tallyon::cli
