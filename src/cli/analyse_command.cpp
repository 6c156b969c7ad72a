// tallyon-batch analyse: the item statistics of a saved results set as one
// JSON object.

#include <cstdio>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "cli/json_output.h"
#include "cli/results_loading.h"
#include "common/text.h"
#include "grading/statistics_inputs.h"

namespace tallyon::cli {

namespace {

namespace fs = std::filesystem;

// Prints the message followed by the full help text, and returns the usage exit code 2.
int Usage(const std::string& message)
{
    std::fprintf(stderr, "tallyon-batch analyse: %s\n\n%s", message.c_str(), AnalyseHelp());
    return 2;
}

// Option 1 gives "A" and option 4 gives "D".
std::string OptionLetter(int option) { return std::string(1, static_cast<char>('A' + option - 1)); }

// Builds one question's JSON object by string concatenation, covering only the first `options`
// options.
std::string QuestionJson(const QuestionStatistics& q, int options)
{
    std::string out = "{\"question\": " + std::to_string(q.question) + ", \"key\": ";
    AppendJsonString(out, OptionLetters(q.key));
    out += ", \"full_score\": " + JsonNumber(q.fullScore);
    out += ", \"p\": " + JsonNumber(q.difficulty);
    out += ", \"item_rest\": " + JsonNumber(q.itemRest);
    out += ", \"d\": " + JsonNumber(q.discrimination);
    out += ", \"options\": {";
    for (int k = 1; k <= options; ++k) {
        // Options are numbered from 1 but stored from index 0, so option k is read at k - 1.
        const OptionStatistics& o = q.options[static_cast<std::size_t>(k - 1)];
        out += (k > 1 ? ", " : "") + std::string("\"") + OptionLetter(k) + "\": {\"all\": " + std::to_string(o.all)
               + ", \"upper\": " + std::to_string(o.upper) + ", \"lower\": " + std::to_string(o.lower)
               + ", \"pbis\": " + JsonNumber(o.pointBiserial) + "}";
    }
    // Closes the options object, and then adds the blank and multi counts and the flag names as an
    // array.
    out += "}, \"blank\": " + std::to_string(q.blank) + ", \"multi\": " + std::to_string(q.multi) + ", \"flags\": ";
    std::vector<std::string> flags;
    for (ItemFlag flag : q.flags)
        flags.emplace_back(ItemFlagName(flag));
    AppendJsonArray(out, flags);
    out += ", \"suspect_option\": ";
    if (q.suspectOption)
        AppendJsonString(out, OptionLetter(*q.suspectOption));
    else
        out += "null";
    return out + "}";
}

} // namespace

const char* AnalyseHelp()
{
    return "Usage: tallyon-batch analyse --results NAME [--data DIR]\n"
           "\n"
           "Prints the item statistics of a saved results set as one JSON object, over\n"
           "the examinees who sat (a card merged), on each question's score under the\n"
           "key's grading standard; a total is the card score (no additional score):\n"
           "\n"
           "  examinees      N\n"
           "  reliability    {\"kind\": \"kr20\" or \"alpha\", \"value\": x}: KR-20 when every\n"
           "                 question is scored right or wrong, else Cronbach's alpha\n"
           "  sem            standard error of measurement, sd x sqrt(1 - reliability)\n"
           "  mean, sd       of the totals, sd over the population (divided by N)\n"
           "  median, q1, q3 quartiles by linear interpolation\n"
           "  questions      per question: key, full_score, p (mean score / full score),\n"
           "                 item_rest (correlation with the total without the question),\n"
           "                 d (upper minus lower 27 % group mean score / full score),\n"
           "                 options A.. (choices of all, upper and lower group, and the\n"
           "                 option's point-biserial with the rest score), blank, multi,\n"
           "                 flags (key_suspect, too_easy, too_hard,\n"
           "                 does_not_discriminate) and suspect_option, the option the\n"
           "                 strong examinees chose when the key looks wrong\n"
           "\n"
           "A correlation that does not exist (everybody or nobody right) is null.\n"
           "\n"
           "  --results NAME   the results set, with or without \".CHO\"\n"
           "  --data DIR       the data folder (default: beside the program, or the\n"
           "                   user's data folder)\n"
           "\n"
           "Exit status: 0 printed, 1 failure (message on standard error), 2 usage.\n";
}

int RunAnalyse(const Args& args)
{
    std::string results;
    std::optional<fs::path> data;
    // Arguments are read in option/value pairs, and --help or -h met before any error prints the
    // help and exits with 0.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(AnalyseHelp(), stdout);
            return 0;
        }
        // The last argument with nothing after it is rejected, whether it is a known option or
        // not.
        if (i + 1 >= args.size())
            return Usage("'" + arg + "' needs a value or is unknown");
        // The next argument is taken as the value even when it looks like an option, so "--results
        // --data" sets results to "--data".
        const std::string& value = args[++i];
        if (arg == "--results")
            results = value;
        else if (arg == "--data")
            data = fs::path(value);
        else
            return Usage("unknown option '" + arg + "'");
    }
    if (results.empty())
        return Usage("--results is required");
    std::string error;
    // On failure, error holds the message, which is printed with exit code 1.
    std::optional<OpenedSet> set = OpenResultsSet("analyse", results, data, error);
    if (!set) {
        std::fprintf(stderr, "tallyon-batch analyse: %s\n", error.c_str());
        return 1;
    }
    const TestStatistics t = WorkbenchItemStatistics(*set->bench);
    const int templateOptions = OptionsPerQuestion(*set->bench);
    // A template count outside 1..kItemOptions, such as 0, falls back to kItemOptions columns per
    // question.
    const int options = templateOptions >= 1 && templateOptions <= kItemOptions ? templateOptions : kItemOptions;

    // The top-level summary fields come first, and the questions array follows on the next line.
    std::string out = "{\"examinees\": " + std::to_string(t.examinees) + ", \"reliability\": {\"kind\": \""
                      + (t.reliabilityKind == ReliabilityKind::Kr20 ? "kr20" : "alpha")
                      + "\", \"value\": " + JsonNumber(t.reliability) + "}, \"sem\": " + JsonNumber(t.sem)
                      + ", \"mean\": " + JsonNumber(t.mean) + ", \"sd\": " + JsonNumber(t.sd)
                      + ", \"median\": " + JsonNumber(t.median) + ", \"q1\": " + JsonNumber(t.q1)
                      + ", \"q3\": " + JsonNumber(t.q3) + ",\n \"questions\": [";
    for (std::size_t i = 0; i < t.questions.size(); ++i)
        out += (i ? ",\n  " : "\n  ") + QuestionJson(t.questions[i], options);
    // Closes the array and the outer object, and ends the output with a newline.
    out += "]}\n";
    std::fputs(out.c_str(), stdout);
    return 0;
}

} // namespace tallyon::cli
