// Load benchmark: 10000 rendered cards of the 100-question template (A4 at
// 150 dpi) graded through "tallyon-batch grade --jobs 2", the results set it
// saves loaded back, one analysis pass over it and one save of it. Prints
// figures; asserts no time.
//
//   tallyon_load_bench [--cards N] [--jobs N] [--cache DIR] [--batch PATH]
//
// The cards are rendered once into the cache folder (default
// $TALLYON_LOAD_CACHE or /var/tmp/tallyon-load, about 2.3 GB for 10000 cards),
// outside the repository, and reused by later runs while the template file is
// the same. Each card has its own exam number and answers; every tenth lies
// upside down. The cache also holds the data folder the batch tool grades
// with: the shipped templates, an answer key and a roster of every examinee.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/files.h"
#include "grading/results_set.h"
#include "grading/workbench.h"
#include "imaging/image_loader.h"
#include "shell/data_folder.h"
#include "support/card_distortions.h"
#include "support/test_support.h"
#include "template/card_renderer.h"
#include "template/card_template.h"

namespace tallyon {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kDpi = 150;
constexpr int kJpegQuality = 85;
constexpr int kQuestions = 100;
constexpr const char* kTemplate = "Exam100";

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

std::string ExamNumber(int card) { return std::to_string(20260000 + card); }

// The correct answer of a question and what card `card` marked: mostly right,
// sometimes another option, two options or none.
std::string KeyAnswer(int question) { return std::to_string(1 + (question * 7) % 5); }

std::vector<std::string> CardAnswers(int card)
{
    std::mt19937 random(static_cast<unsigned>(card));
    std::vector<std::string> answers;
    for (int q = 1; q <= kQuestions; ++q) {
        const unsigned roll = random() % 100;
        if (roll < 70)
            answers.push_back(KeyAnswer(q));
        else if (roll < 90)
            answers.push_back(std::to_string(1 + random() % 5));
        else if (roll < 95)
            answers.push_back("24");
        else
            answers.push_back("");
    }
    return answers;
}

fs::path CardFile(const fs::path& cards, int card)
{
    char name[32];
    std::snprintf(name, sizeof name, "card%05d.jpg", card);
    return cards / name;
}

// Renders the cards missing from the cache on two threads.
bool RenderCards(const CardTemplate& cardTemplate, const fs::path& cards, int count)
{
    fs::create_directories(cards);
    std::atomic<int> next{1};
    std::atomic<bool> ok{true};
    auto work = [&] {
        for (int card = next++; card <= count && ok; card = next++) {
            const fs::path file = CardFile(cards, card);
            if (fs::exists(file))
                continue;
            CardMarks marks;
            marks.examNumber = ExamNumber(card);
            marks.answers = CardAnswers(card);
            RenderOptions options;
            options.dpi = kDpi;
            Image page = RenderCard(cardTemplate, marks, options);
            if (card % 10 == 0)
                page = test::Turn(page, 180);
            const auto jpeg = EncodeJpegPlatform(page.view(), kJpegQuality);
            if (!jpeg || !WriteFileAtomic(file, std::string_view(reinterpret_cast<const char*>(jpeg->data()), jpeg->size())))
                ok = false;
        }
    };
    std::thread other(work);
    work();
    other.join();
    return ok;
}

// The data folder the batch tool grades with.
void WriteDataFolder(const fs::path& data, int count)
{
    for (const char* folder : {"DaTiKa", "ShiJuan", "MingCe", "ChengJi", "Bmp", "sys"})
        fs::create_directories(data / folder);
    const fs::path install = test::SourceDir() / "install";
    for (const auto& entry : fs::directory_iterator(install / "DaTiKa"))
        fs::copy_file(entry.path(), data / "DaTiKa" / entry.path().filename(), fs::copy_options::overwrite_existing);
    fs::copy_file(install / "Language.en.txt", data / "Language.txt", fs::copy_options::overwrite_existing);

    std::string key = "[main]\r\nDATIKALEIXINGXUHAO=0\r\nDATIKALEIXING=" + std::string(kTemplate)
                      + "\r\nPINGFENBIAOZHUN= 0\r\nZONGTS= " + std::to_string(kQuestions)
                      + "\r\nMARK= 1\r\nGRADE_A= 90\r\nGRADE_B= 80\r\nGRADE_C= 70\r\nGRADE_D= 60\r\nFENSHUDUANJIANGE= 10\r\n[DATA]\r\n";
    for (int q = 1; q <= kQuestions; ++q)
        key += std::to_string(q) + "DA=" + KeyAnswer(q) + "\r\n";
    test::WriteFile(data / "ShiJuan" / "load.CHO", key);
    std::string roster;
    for (int card = 1; card <= count; ++card)
        roster += "\"" + ExamNumber(card) + "\",\"Examinee " + std::to_string(card) + "\",\"\",\"\"\r\n";
    test::WriteFile(data / "MingCe" / "load.TXT", roster);
}

struct ChildRun {
    int status = -1;
    double seconds = 0;
    long peakKb = 0;
};

// Runs a program with its standard output sent to `output`.
ChildRun Run(const std::vector<std::string>& argv, const fs::path& output)
{
    std::fflush(stdout); // or the child would print what is buffered again
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::FILE* out = std::freopen(output.c_str(), "w", stdout);
        if (!out)
            ::_exit(127);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ChildRun run;
    struct rusage usage {};
    int status = 0;
    ::wait4(pid, &status, 0, &usage);
    run.seconds = Seconds(start);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakKb = usage.ru_maxrss;
    return run;
}

long PeakKb()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int CountLines(const fs::path& file, const std::string& needle)
{
    std::ifstream in(file);
    int count = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find(needle) != std::string::npos)
            ++count;
    return count;
}

class QuietPrompter : public Prompter {
public:
    void showMessage(LangKey key, std::string_view = {}) override { std::fprintf(stderr, "message %s\n", key.key.data()); }
    bool askYesNo(LangKey, std::string_view = {}, bool = false) override { return false; }
    bool askYesNoLiteral(std::string_view, std::string_view) override { return false; }
    std::optional<std::string> askText(LangKey, LangKey, std::string_view = {}) override { return std::nullopt; }
    void showNotice(LangKey) override {}
};

int Main(int argc, char** argv)
{
    int count = 10000;
    int jobs = 2;
    const char* cacheEnv = std::getenv("TALLYON_LOAD_CACHE");
    fs::path cache = cacheEnv ? cacheEnv : "/var/tmp/tallyon-load";
    fs::path batch = fs::path(ProgramFile()).parent_path() / "tallyon-batch";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--cards")
            count = std::atoi(argv[i + 1]);
        else if (option == "--jobs")
            jobs = std::atoi(argv[i + 1]);
        else if (option == "--cache")
            cache = argv[i + 1];
        else if (option == "--batch")
            batch = argv[i + 1];
    }
    if (count < 1 || count > kMaxGradingRows || jobs < 1) {
        std::fprintf(stderr, "usage: tallyon_load_bench [--cards 1..10000] [--jobs N] [--cache DIR] [--batch PATH]\n");
        return 2;
    }
    const auto cardTemplate = LoadCardTemplateFile(test::SourceDir() / "install/DaTiKa" / (std::string(kTemplate) + ".DTK"));
    if (!cardTemplate) {
        std::fprintf(stderr, "cannot load %s: %s\n", kTemplate, cardTemplate.error().detail.c_str());
        return 1;
    }
    const fs::path cards = cache / "cards";
    // Cards rendered from another version of the template are rendered again.
    const fs::path templateFile = test::SourceDir() / "install/DaTiKa" / (std::string(kTemplate) + ".DTK");
    const fs::path stamp = cache / "template.DTK";
    if (!fs::exists(stamp) || test::ReadFile(stamp) != test::ReadFile(templateFile)) {
        std::error_code ignored;
        fs::remove_all(cards, ignored);
        fs::create_directories(cache);
        fs::copy_file(templateFile, stamp, fs::copy_options::overwrite_existing);
    }
    auto start = Clock::now();
    if (!RenderCards(*cardTemplate, cards, count)) {
        std::fprintf(stderr, "cannot write the cards into %s\n", cards.c_str());
        return 1;
    }
    std::printf("cards           %d of %s at %.0f dpi in %s (ready in %.1f s)\n", count, kTemplate, kDpi, cards.c_str(),
                Seconds(start));
    const fs::path data = cache / "data";
    WriteDataFolder(data, count);

    // The batch tool takes the files as given; the first `count` of the cache.
    std::vector<std::string> command = {batch.string(), "grade", "--data", data.string(), "--key", "load",
                                        "--roster", "load", "--jobs", std::to_string(jobs), "--save", "load"};
    for (int card = 1; card <= count; ++card)
        command.push_back(CardFile(cards, card).string());
    const fs::path lines = cache / "grade.jsonl";
    const ChildRun graded = Run(command, lines);
    if (graded.status != 0) {
        std::fprintf(stderr, "tallyon-batch grade ended with %d\n", graded.status);
        return 1;
    }
    const int recognised = CountLines(lines, "\"status\": \"ok\"");
    std::printf("grade           %.1f s for %d cards: %.1f cards/s with --jobs %d, %d recognised\n", graded.seconds, count,
                count / graded.seconds, jobs, recognised);
    std::printf("grade memory    %.1f MB peak (tallyon-batch, results set saved)\n", graded.peakKb / 1024.0);

    // The saved set, as the desktop program opens it.
    Workbench bench{DataFolder(data), LoadStatusTexts(LanguageTable(data / "Language.txt"))};
    QuietPrompter prompter;
    bench.initialiseFileLists("0", "0", prompter);
    int entry = 0;
    for (int i = 1; i < bench.resultsFiles().count(); ++i)
        if (bench.resultsFiles().entry(i) == "load.CHO")
            entry = i;
    if (entry == 0) {
        std::fprintf(stderr, "the results set load.CHO was not saved\n");
        return 1;
    }
    start = Clock::now();
    bench.selectResultsFile(entry, prompter); // load and one analysis pass
    const double loadAndAnalysis = Seconds(start);
    start = Clock::now();
    bench.runAnalysisPass();
    const double analysis = Seconds(start);
    start = Clock::now();
    const auto saved = bench.saveResultsNamed("load-again");
    const double save = Seconds(start);
    std::printf("results set     %d cards, %d merged rows: load + analysis %.2f s, analysis pass %.2f s, save %.2f s%s\n",
                bench.gradingList().rowCount(), bench.results().rowCount(), loadAndAnalysis, analysis, save,
                saved ? "" : " (save FAILED)");
    std::printf("loaded memory   %.1f MB peak (this process, the set loaded and analysed)\n", PeakKb() / 1024.0);
    return saved && bench.gradingList().rowCount() == count ? 0 : 1;
}

} // namespace
} // namespace tallyon

int main(int argc, char** argv) { return tallyon::Main(argc, argv); }
