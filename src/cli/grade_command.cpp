// tallyon-batch grade: grades card images against an answer key exactly as a
// folder run of the desktop program does, and prints what each card gave or
// the ranked results with their statistics.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/commands.h"
#include "cli/folder_watch.h"
#include "cli/json_output.h"
#include "common/text.h"
#include "grading/page_copies.h"
#include "grading/workbench.h"
#include "imaging/card_pages.h"
#include "shell/data_folder.h"
#include "shell/language.h"

namespace tallyon::cli {

namespace {

namespace fs = std::filesystem;

// Prints the message on standard error under the command's name and returns exit status 1.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "tallyon-batch grade: %s\n", message.c_str());
    return 1;
}

// Prints the message, a blank line and the help text, and returns the usage status 2.
int Usage(const std::string& message)
{
    std::fprintf(stderr, "tallyon-batch grade: %s\n\n%s", message.c_str(), GradeHelp());
    return 2;
}

// Messages go to standard error in the data folder's language; questions are
// answered No and input boxes cancelled, so nothing is ever overwritten.
class BatchPrompter : public Prompter {
public:
    // Only a reference to the table is kept, so the table must outlive the prompter; in RunGrade
    // both live in the same scope, with the language declared first.
    explicit BatchPrompter(const LanguageTable& language) : m_language(language) {}
    void showMessage(LangKey key, std::string_view suffix = {}) override { print(key, suffix); }
    // The question is printed like a message and the answer is always No, whatever default the
    // caller passes.
    bool askYesNo(LangKey key, std::string_view suffix = {}, bool = false) override
    {
        print(key, suffix);
        return false;
    }
    bool askYesNoLiteral(std::string_view, std::string_view) override { return false; }
    // Every input box counts as cancelled.
    std::optional<std::string> askText(LangKey, LangKey, std::string_view = {}) override { return std::nullopt; }
    void showNotice(LangKey) override {}

private:
    void print(LangKey key, std::string_view suffix)
    {
        // A key with no text in the table is printed by its raw key name, so the message is never
        // blank.
        std::string text = m_language.text(key);
        if (text.empty())
            text = std::string(key.key);
        // The suffix is a string_view, which need not end in a null byte, so it is printed with an
        // explicit length through %.*s.
        std::fprintf(stderr, "tallyon-batch grade: %s%.*s\n", text.c_str(), static_cast<int>(suffix.size()),
                     suffix.data());
    }
    const LanguageTable& m_language;
};

// Status texts of the data folder's language; a missing text falls back to its
// key, so the statuses stay distinct.
StatusTexts StatusTextsOf(const LanguageTable& language)
{
    // Each of the four statuses that is still empty after loading gets its own key as text; a
    // table without KAOHAOCHONGFU, for example, shows that word for duplicate exam numbers instead
    // of a blank that could not be told apart from other missing statuses.
    StatusTexts texts = LoadStatusTexts(language);
    const auto fill = [](std::string& text, const char* key) {
        if (text.empty())
            text = key;
    };
    fill(texts.normal, "ZHENGCHANG");
    fill(texts.unreadable, "WUFASHIBEI");
    fill(texts.duplicate, "KAOHAOCHONGFU");
    fill(texts.illegal, "KAOHAOBUHEFA");
    return texts;
}

// The list entry named `name`, with or without its extension (letter case
// ignored); 0 when there is none.
int EntryNamed(const FileList& list, const std::string& name, std::string_view extension)
{
    // The search starts at index 1, which leaves 0 free as the "none" result. Each entry is
    // compared with the name as given and with the extension appended, ignoring case, so "exam1",
    // "EXAM1" and "exam1.cho" all find "exam1.CHO"; the first match wins.
    for (int i = 1; i < list.count(); ++i) {
        const std::string& entry = list.entry(i);
        if (EqualsIgnoreCase(entry, name) || EqualsIgnoreCase(entry, name + std::string(extension)))
            return i;
    }
    return 0;
}


std::string JsonNumber(double value)
{
    char buffer[32];
    // %.15g keeps up to 15 significant digits and drops trailing zeros: 12.5 gives "12.5", 20.0
    // gives "20".
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

// What a card gave, kept until the exam-number check has run over all of them.
struct CardLine {
    // The grading list's image name for the row, as given or expanded, so a PDF page appears as
    // FILE#N.
    std::string image; // as given
    // Chooses between the "ok" fields and the "unreadable" reason when the line is formatted.
    bool recognised = false;
    // The failure detail, or the failure code's name when the detail is empty; printed only for an
    // unreadable card.
    std::string reason;
    std::string examNumber;
    std::vector<std::string> answers;
    std::vector<std::string> items;
};

// The line "read" prints for the card, plus its score and grading status.
std::string FormatCardLine(const CardLine& card, const Workbench& bench, int row)
{
    std::string out = "{\"image\": ";
    AppendJsonString(out, card.image);
    if (card.recognised) {
        out += ", \"status\": \"ok\", \"exam_number\": ";
        AppendJsonString(out, card.examNumber);
        out += ", \"answers\": ";
        AppendJsonArray(out, card.answers);
        out += ", \"items\": ";
        AppendJsonArray(out, card.items);
        // Doubt fields are added only to recognised cards, and only when the grading list recorded
        // a doubt for that row.
        if (const auto& doubt = bench.gradingList().card(row).doubt)
            AppendDoubtFields(out, *doubt);
    } else {
        out += ", \"status\": \"unreadable\", \"reason\": ";
        AppendJsonString(out, card.reason);
    }
    const GradedCard& graded = bench.gradingList().card(row);
    // A row without a score prints 0 instead of leaving the field out, so every line carries the
    // same fields.
    out += ", \"score\": " + JsonNumber(graded.score.value_or(0.0));
    out += ", \"status_text\": ";
    AppendJsonString(out, StatusText(graded, bench.statusTexts()));
    out += "}\n";
    return out;
}

// The columns a text takes on a terminal: East Asian wide and full-width
// characters take two, combining marks none, everything else one. Bytes that
// are not UTF-8 count one each.
std::size_t DisplayWidth(std::string_view text)
{
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length: below 0x80 one byte, 110xxxxx two, 1110xxxx
        // three, 11110xxx four; any other byte, a continuation byte included, gives 0.
        const int length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
        // An invalid lead byte, or a sequence cut off by the end of the text, counts one column
        // for that byte alone, and decoding resumes at the next byte.
        if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) {
            ++width;
            ++i;
            continue;
        }
        // The mask keeps the payload bits of the lead byte (0x1F, 0x0F or 0x07 for two, three or
        // four bytes), and each further byte adds six bits. For "中", bytes E4 B8 AD give 0x4, then
        // 0x138, then 0x4E2D, which lies in 0x4E00..0x9FFF and so counts two columns.
        char32_t code = length == 1 ? byte : byte & (0x3F >> (length - 1));
        for (int k = 1; k < length; ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3F);
        i += static_cast<std::size_t>(length);
        // Combining diacritical marks and the zero-width characters 0x200B..0x200F take no column.
        if ((code >= 0x0300 && code <= 0x036F) || (code >= 0x200B && code <= 0x200F))
            continue;
        const bool wide = (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0x303E)
                          || (code >= 0x3041 && code <= 0x33FF) || (code >= 0x3400 && code <= 0x4DBF)
                          || (code >= 0x4E00 && code <= 0x9FFF) || (code >= 0xA000 && code <= 0xA4CF)
                          || (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF)
                          || (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60)
                          || (code >= 0xFFE0 && code <= 0xFFE6) || (code >= 0x20000 && code <= 0x3FFFD);
        width += wide ? 2 : 1;
    }
    return width;
}

// `text` padded with blanks to `width` display columns, on the right (left
// aligned) or on the left.
std::string Pad(const std::string& text, std::size_t width, bool alignLeft)
{
    const std::size_t shown = DisplayWidth(text);
    // A text as wide as or wider than `width` gets no blanks and is never cut, so a width that is
    // too narrow only spoils the alignment; "张三" (four columns) padded to 6 gets two blanks.
    const std::string blanks(shown < width ? width - shown : 0, ' ');
    return alignLeft ? text + blanks : blanks + text;
}

void PrintTable(const Workbench& bench, const LanguageTable& language)
{
    const auto caption = [&](const char* section, const char* key, const char* fallback) {
        const std::string text = language.text(section, key);
        return text.empty() ? std::string(fallback) : text;
    };
    // Columns sized to their widest cell by display width, so that Chinese
    // headers and names line up: text columns left aligned, numbers right.
    constexpr std::size_t kColumns = 6;
    const bool alignLeft[kColumns] = {true, true, true, false, false, false};
    std::vector<std::array<std::string, kColumns>> lines;
    lines.push_back({caption("main", "MINGCI", "Rank"), caption("main", "KAOHAO", "Exam number"),
                     caption("main", "XINGMING", "Name"), caption("main", "ZONGCHENGJI", "Total"),
                     caption("main", "CHENGJI", "Score"), caption("main", "FUJIACHENGJI", "Additional")});
    // Rows are visited by rank position: rowAtRank(p), from 1, maps each position to its
    // merged-results row, so the table comes out in rank order. Cells are trimmed so that stored
    // padding does not widen a column.
    for (int p = 1; p <= bench.results().rowCount(); ++p) {
        const auto cell = [&](int column) { return Trim(bench.results().cell(bench.results().rowAtRank(p), column)); };
        lines.push_back({cell(kMergedRank), cell(kMergedExamNumber), cell(kMergedName), cell(kMergedTotal),
                         cell(kMergedCardScore), cell(kMergedAdditional)});
    }
    // Widths are taken over the header line too, so a caption wider than every value sets its
    // column's width.
    std::size_t widths[kColumns] = {};
    for (const auto& line : lines)
        for (std::size_t c = 0; c < kColumns; ++c)
            widths[c] = std::max(widths[c], DisplayWidth(line[c]));
    for (const auto& line : lines) {
        std::string out;
        // A right-aligned last column, as here, is still padded so that its numbers line up under
        // each other.
        for (std::size_t c = 0; c < kColumns; ++c) {
            if (c > 0)
                out += "  ";
            // The last column needs no blanks after it.
            out += c + 1 == kColumns && alignLeft[c] ? line[c] : Pad(line[c], widths[c], alignLeft[c]);
        }
        std::printf("%s\n", out.c_str());
    }
    std::printf("\n");
    // statisticsGrid gives the statistics for the key's band width as one flat list of cells; the
    // layout below reads it by position as label/value pairs.
    const std::vector<StatisticsCell> cells = bench.resultsDesk().statisticsGrid(bench.answerKey().bandWidth);
    const auto text = [&](const StatisticsCell& cell) { return StatisticsCellText(cell, language); };
    // Labels stand above their values: rows 0..23 in pairs, the band heading in
    // row 25, then each band's limits above its count.
    std::size_t labelWidth = 0;
    // The label column is as wide as the widest label of every pair except the one starting at 24;
    // labels from row 26 on count two more because they are printed after a two-blank indent.
    for (std::size_t row = 0; row + 1 < cells.size(); row += 2)
        if (row != 24)
            labelWidth = std::max(labelWidth, DisplayWidth(text(cells[row])) + (row >= 26 ? 2 : 0));
    // The first twelve pairs, rows 0..23, print label then value, stopping early if the grid is
    // shorter; cell 24 is never printed.
    for (std::size_t row = 0; row + 1 < 24 && row + 1 < cells.size(); row += 2)
        std::printf("%s %s\n", Pad(text(cells[row]), labelWidth, true).c_str(), text(cells[row + 1]).c_str());
    if (cells.size() > 25)
        std::printf("%s\n", text(cells[25]).c_str());
    // Band lines are padded to labelWidth - 2 after their indent, so their values start in the
    // same column as the pairs above. labelWidth is at least 2 whenever this loop runs, because
    // each label from row 26 added 2. A 30-cell grid prints pairs (0,1)..(22,23), cell 25, then
    // (26,27) and (28,29).
    for (std::size_t row = 26; row + 1 < cells.size(); row += 2)
        std::printf("  %s %s\n", Pad(text(cells[row]), labelWidth - 2, true).c_str(), text(cells[row + 1]).c_str());
}

} // namespace

const char* GradeHelp()
{
    return "Usage: tallyon-batch grade --key NAME [OPTIONS] FILE-or-FOLDER...\n"
           "       tallyon-batch grade --key NAME [OPTIONS] --watch FOLDER\n"
           "\n"
           "Grades answer-card images against an answer key of the data folder, as\n"
           "the desktop program's folder run does: a folder gives its .jpg files,\n"
           "then its .bmp files, each group in name order, then the pages of its .pdf\n"
           "and .tif files in name order; files are taken as given. A page of a PDF or\n"
           "TIFF file is named FILE#N (N from 1).\n"
           "\n"
           "  --key NAME            answer key in the data folder's ShiJuan folder\n"
           "                        (\"exam1\" or \"exam1.CHO\"); it names the card template\n"
           "  --roster NAME         roster in the MingCe folder, merged into the results\n"
           "  --data DIR            the data folder (default: beside the program, or the\n"
           "                        user's data folder)\n"
           "  --jobs N              cards read at once (default: the number of cores);\n"
           "                        the results do not depend on it\n"
           "  --save NAME           save a results set NAME in the ChengJi folder, which\n"
           "                        the desktop program then opens (an existing set of\n"
           "                        that name is replaced); each page of a PDF or TIFF\n"
           "                        file is also kept as a JPEG file in the Bmp folder,\n"
           "                        so the set shows it after the file is moved\n"
           "  --watch FOLDER        grade every card file that arrives in FOLDER (the\n"
           "                        files already there first), until stopped with\n"
           "                        Ctrl+C or SIGTERM; a file is read once it has stopped\n"
           "                        growing and is complete; each set of files that\n"
           "                        arrive together is one batch, and --save saves the\n"
           "                        set after every batch\n"
           "  --settle SECONDS      how long a file must stay unchanged before it is\n"
           "                        read (default 1)\n"
           "  --idle-exit SECONDS   end the watch when nothing arrived for that long\n"
           "  --format jsonl|table  jsonl (default): one JSON object per card, in the\n"
           "                        order read:\n"
           "                          {\"image\": ..., \"status\": \"ok\"|\"unreadable\",\n"
           "                           \"reason\": (only when unreadable), \"exam_number\": ...,\n"
           "                           \"answers\": [...], \"items\": [...], \"score\": 12.5,\n"
           "                           \"status_text\": (the grading list's status)}\n"
           "                        table: the ranked results and the statistics\n"
           "\n"
           "Exit status: 0 graded (unreadable cards included), 1 failure (message on\n"
           "standard error), 2 usage.\n";
}

int RunGrade(const Args& args)
{
    std::string keyName, rosterName, saveName, format = "jsonl";
    std::optional<fs::path> data, watch;
    WatchOptions watchOptions;
    int jobs = 0;
    std::vector<std::string> inputs;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(GradeHelp(), stdout);
            return 0;
        }
        // Any word not starting with "--" is an image file or folder, "-" alone included; only
        // "-h" was caught before this point.
        if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            inputs.push_back(arg);
            continue;
        }
        // Every "--" word takes the next word as its value, even an unknown one, so an unknown
        // option at the very end is reported as needing a value.
        if (i + 1 >= args.size())
            return Usage("'" + arg + "' needs a value or is unknown");
        const std::string& value = args[++i];
        if (arg == "--key") {
            keyName = value;
        } else if (arg == "--roster") {
            rosterName = value;
        } else if (arg == "--data") {
            data = fs::path(value);
        } else if (arg == "--save") {
            saveName = value;
        } else if (arg == "--watch") {
            watch = fs::path(value);
        } else if (arg == "--settle" || arg == "--idle-exit") {
            char* end = nullptr;
            // strtod must consume the whole value, and the negated range test also refuses NaN.
            // Seconds become whole milliseconds by truncation: "1.5" gives 1500 ms, "0.0004" gives
            // 0.
            const double seconds = std::strtod(value.c_str(), &end);
            if (value.empty() || *end != '\0' || !(seconds >= 0 && seconds <= 86400))
                return Usage(arg + " needs a number of seconds from 0 to 86400, not '" + value + "'");
            const auto duration = std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
            if (arg == "--settle")
                watchOptions.arrivals.settle = duration;
            else
                watchOptions.idleExit = duration;
        } else if (arg == "--format") {
            if (value != "jsonl" && value != "table")
                return Usage("--format is jsonl or table, not '" + value + "'");
            format = value;
        } else if (arg == "--jobs") {
            char* end = nullptr;
            // Base 10 and the full-consumption check refuse "4x" and an empty value; when --jobs
            // is not given, jobs stays 0 and the workbench keeps its own thread count.
            const long n = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || n < 1 || n > 256)
                return Usage("--jobs needs a whole number from 1 to 256, not '" + value + "'");
            jobs = static_cast<int>(n);
        } else {
            return Usage("unknown option '" + arg + "'");
        }
    }
    // The checks run in order: a key is required, then some input, then not both inputs and
    // --watch, then an existing watch folder; the first one that fails decides the message.
    if (keyName.empty())
        return Usage("--key is required");
    if (inputs.empty() && !watch)
        return Usage("no image file or folder given");
    if (watch && !inputs.empty())
        return Usage("--watch takes no other image files or folders");
    if (watch && !fs::is_directory(*watch))
        return Fail("no such folder to watch: " + watch->string());

    // The images first: a wrong path ends the run before anything is read.
    std::vector<fs::path> images;
    // All inputs are resolved, in the order given, before the data folder is opened. The
    // error_code overloads make an unreadable path count as missing instead of throwing; a folder
    // contributes ListCardImages' list and a file the pages from ExpandCardPages.
    for (const std::string& input : inputs) {
        std::error_code error;
        if (fs::is_directory(input, error)) {
            for (auto& image : ListCardImages(input))
                images.push_back(std::move(image));
        } else if (fs::is_regular_file(input, error)) {
            for (auto& page : ExpandCardPages(input))
                images.push_back(std::move(page));
        } else {
            return Fail("no such image file or folder: " + input);
        }
    }

    if (!saveName.empty() && images.empty() && !watch) // a run of no card never replaces a saved set
        return Fail("no card image to grade; the results set '" + saveName + "' was not saved");
    const fs::path program = ProgramFile();
    const DataFolder folder = DataFolder::Locate(program, data, InstalledSkeleton(program));
    const LanguageTable language = LoadLanguage(folder, InstalledSkeleton(program));
    BatchPrompter prompter(language);
    // StatusTextsOf makes sure no status shows as blank in the output.
    Workbench bench(folder, StatusTextsOf(language));
    if (jobs > 0)
        bench.setReadThreads(jobs);
    bench.initialiseFileLists("-1", "-1", prompter);

    // The key must be selected before any roster and before grading, because the key names the
    // card template that hasTemplate then checks.
    const int keyEntry = EntryNamed(bench.keys().files(), keyName, ".CHO");
    if (keyEntry == 0)
        return Fail("no answer key '" + keyName + "' in " + folder.resolve(kKeysFolder).string());
    bench.keys().selectFile(keyEntry, prompter);
    if (!bench.hasTemplate())
        return Fail("the card template of answer key '" + keyName + "' cannot be loaded");
    if (!rosterName.empty()) {
        const int rosterEntry = EntryNamed(bench.rosters().files(), rosterName, ".TXT");
        if (rosterEntry == 0)
            return Fail("no roster '" + rosterName + "' in " + folder.resolve(kRostersFolder).string());
        bench.rosters().selectFile(rosterEntry, prompter);
    }

    // One batch of images: graded, printed and, with --save, saved. A watch
    // runs it for every set of files that arrive together.
    const auto gradeBatch = [&](const std::vector<fs::path>& batch) -> int {
        std::map<int, CardLine> lines;
        // The callback fills one CardLine per grading-list row. The map keeps the lines ordered by
        // row, so jsonl output follows the rows whatever order the readings are reported in.
        const RunSummary summary = bench.gradeFiles(batch, {}, {}, [&](int row, const CardReading& reading) {
            CardLine& line = lines[row];
            line.image = bench.gradingList().card(row).image;
            line.recognised = reading.success;
            // An empty failure detail falls back to the failure code's name, so an unreadable card
            // always has a reason.
            line.reason = reading.failure.detail.empty() ? FailureCodeName(reading.failure.code) : reading.failure.detail;
            line.examNumber = reading.examNumber;
            line.answers = reading.answers;
            line.items = reading.items;
        });
        // Cards beyond kMaxGradingRows are left out; the batch still counts as graded, with this
        // warning on standard error.
        if (summary.skipped > 0)
            std::fprintf(stderr, "tallyon-batch grade: %d images left out: the grading list holds at most %d cards\n",
                         summary.skipped, kMaxGradingRows);

        // The analysis pass runs only when the table is printed or the set is saved; jsonl output
        // alone does not run it.
        if (format == "table" || !saveName.empty())
            bench.runAnalysisPass();
        if (format == "jsonl") {
            for (const auto& [row, line] : lines)
                std::fputs(FormatCardLine(line, bench, row).c_str(), stdout);
        } else {
            PrintTable(bench, language);
        }
        // Flushed after every batch, so whatever reads a watch's output sees each batch as soon as
        // it is graded.
        std::fflush(stdout);

        if (!saveName.empty()) {
            const Result<void> saved = bench.saveResultsNamed(saveName);
            // kPageCopiesMissingKey marks a save that was written while some pages had no picture
            // copy in the images folder; the message says the set was saved and lists those pages
            // from the detail.
            if (!saved && saved.error().languageKey == kPageCopiesMissingKey)
                return Fail("the results set '" + saveName + "' was saved, but these pages have no copy of their "
                            "picture in " + folder.resolve(kImagesFolder).string() + ":\n" + saved.error().detail);
            if (!saved)
                return Fail("the results set '" + saveName + "' was not saved: " + saved.error().detail);
        }
        return 0;
    };
    if (watch) {
        int status = 0;
        // A failing batch does not stop the watch. The run returns the status of the last batch
        // that failed, or 0 when none did, unless the watch itself failed.
        const Result<void> watched = WatchFolder(*watch, watchOptions, [&](const std::vector<fs::path>& batch) {
            if (const int batchStatus = gradeBatch(batch); batchStatus != 0)
                status = batchStatus;
        });
        if (!watched)
            return Fail(watched.error().detail);
        return status;
    }
    // Without --watch, the expanded images form a single batch.
    return gradeBatch(images);
}

} // namespace tallyon::cli
