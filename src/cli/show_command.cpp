// tallyon-batch show: prints the grading list of a saved results set as JSON
// lines, one per card in list order, with each status as a fixed code beside
// its text in the data folder's language.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "cli/json_output.h"
#include "cli/results_loading.h"
#include "grading/hand_correction.h"
#include "grading/review_queue.h"
#include "grading/workbench.h"

namespace tallyon::cli {

namespace fs = std::filesystem;

namespace {

// Writes the message and then the help to standard error, and returns the usage status 2.
int Usage(const std::string& message)
{
    std::fprintf(stderr, "tallyon-batch show: %s\n\n%s", message.c_str(), ShowHelp());
    return 2;
}

} // namespace

const char* ShowHelp()
{
    return "Usage: tallyon-batch show --results NAME [--data DIR]\n"
           "\n"
           "Prints the grading list of a saved results set, one JSON object per card in\n"
           "the list's order:\n"
           "  {\"row\": 1, \"image\": ..., \"status\": \"normal\", \"status_text\": ...,\n"
           "   \"exam_number\": ..., \"review\": \"pending\", \"corrections\": [...],\n"
           "   \"answers\": [...], \"items\": [...], \"score\": 12.5}\n"
           "\"status\" is one of normal, corrected, unreadable, illegal_exam_number,\n"
           "duplicate_exam_number, not_on_roster, not_read, or unrecognised (a status\n"
           "text of no known language, also reported on standard error); \"status_text\"\n"
           "is the status in the data folder's language. A set saved in any shipped\n"
           "language shows the same statuses. \"review\" is not_measured, none (the\n"
           "reader was sure), pending (doubtful places left to review) or reviewed.\n"
           "\"corrections\" lists the hand corrections, oldest first:\n"
           "  {\"place\": \"q12\", \"read\": \"13\", \"corrected\": \"1\", \"time\": ...}\n"
           "with the place exam_number, q<question>, card, or card_score and\n"
           "item<number> (typed in the grading grid); answers as option digits, the\n"
           "time in UTC; an accepted reading has \"read\" equal to \"corrected\".\n"
           "\"score\" is null for a card without a score.\n"
           "\n"
           "  --results NAME   the results set, with or without \".CHO\"\n"
           "  --data DIR       the data folder (default: beside the program, or the\n"
           "                   user's data folder)\n"
           "\n"
           "Exit status: 0 shown, 1 failure (message on standard error), 2 usage.\n";
}

int RunShow(const Args& args)
{
    std::string results;
    std::optional<fs::path> data;
    // Only --results and --data are accepted, and each needs a value; a repeated option keeps its
    // last value.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(ShowHelp(), stdout);
            return 0;
        }
        if (arg != "--results" && arg != "--data")
            return Usage("unknown option '" + arg + "'");
        if (i + 1 >= args.size())
            return Usage("'" + arg + "' needs a value");
        const std::string& value = args[++i];
        if (arg == "--results")
            results = value;
        else
            data = fs::path(value);
    }
    if (results.empty())
        return Usage("--results is required");

    std::string error;
    std::optional<OpenedSet> set = OpenResultsSet("show", results, data, error);
    if (!set) {
        std::fprintf(stderr, "tallyon-batch show: %s\n", error.c_str());
        return 1;
    }
    // Read-only access: show only prints the loaded set and never saves it.
    const Workbench& bench = *set->bench;
    const GradingList& list = bench.gradingList();
    // The key's question count sets how many answers each row prints, taken from the bench's
    // answer table at (row, question), both counted from 1.
    const int questions = bench.answerKey().questionCount;
    std::string out;
    for (int row = 1; row <= list.rowCount(); ++row) {
        const GradedCard& card = list.card(row);
        // out is reset for every row, so each card is written as its own line.
        out = "{\"row\": " + std::to_string(row) + ", \"image\": ";
        AppendJsonString(out, card.image);
        out += ", \"status\": ";
        AppendJsonString(out, StatusCode(card.status));
        out += ", \"status_text\": ";
        AppendJsonString(out, StatusText(card, bench.statusTexts()));
        out += ", \"exam_number\": ";
        AppendJsonString(out, card.examNumber);
        out += ", \"review\": ";
        AppendJsonString(out, ReviewStateCode(card));
        out += ", \"corrections\": [";
        for (std::size_t i = 0; i < card.corrections.size(); ++i) {
            const HandCorrection& fix = card.corrections[i];
            // Separates corrections with a comma; the order is the order stored on the card.
            out += i == 0 ? "{\"place\": " : ", {\"place\": ";
            AppendJsonString(out, PlaceCode(fix.place));
            out += ", \"read\": ";
            AppendJsonString(out, fix.read);
            out += ", \"corrected\": ";
            AppendJsonString(out, fix.corrected);
            out += ", \"time\": ";
            AppendJsonString(out, fix.time);
            out += "}";
        }
        out += "]";
        std::vector<std::string> answers;
        for (int q = 1; q <= questions; ++q)
            answers.push_back(bench.answers().at(row, q));
        out += ", \"answers\": ";
        AppendJsonArray(out, answers);
        out += ", \"items\": ";
        AppendJsonArray(out, card.items);
        // A card without a score prints null, and so does a score JsonNumber cannot write as a
        // number.
        out += ", \"score\": " + JsonNumber(card.score) + "}\n";
        std::fputs(out.c_str(), stdout);
        // An unrecognised status is still printed with its code on standard output. It is also
        // named on standard error, and the exit status stays 0.
        if (card.status == GradingStatus::Unrecognised)
            std::fprintf(stderr, "tallyon-batch show: row %d: the status '%s' is not known in any language\n", row,
                         card.unrecognisedStatus.c_str());
    }
    return 0;
}

} // namespace tallyon::cli
