// Benchmarks of the workbench's records at full size: 10000 graded cards of 500
// questions. They print figures; none asserts a time.
//   matrices memory   bytes of the answers and score matrices
//   analysis pass     merge, rank, item analysis, statistics
//   exam-number check over 1250..10000 cards (linear, not quadratic)
//   results set       save and load of the five files
//   answer key        save of a 500-question key, new and over an existing file

#include <benchmark/benchmark.h>

#include <random>
#include <sys/resource.h>

#include "common/text.h"
#include "grading/item_analysis.h"
#include "grading/results_set.h"
#include "grading/workbench.h"
#include "support/test_support.h"
#include "support/list_text.h"

namespace tallyon {
namespace {

namespace fs = std::filesystem;

// The full size of every benchmark that uses FullRecords, and also the largest card count of the
// exam-number check.
constexpr int kCards = 10000;
constexpr int kQuestions = 500;

// Holds one complete set of grading records: key, roster, grading list, answer and score matrices
// and merged results; tables() bundles them for saving and loading, and analyse() fills `merged`
// from the others.
struct Records {
    AnswerKey key;
    Roster roster;
    GradingList list;
    AnswerMatrix answers;
    ScoreMatrix scores;
    MergedResults merged;

    explicit Records(int cards)
    {
        // A fixed seed makes every run build the same records.
        std::mt19937 random(7);
        key.questionCount = kQuestions;
        key.defaultScore = 2;
        key.thresholds = {90, 80, 70, 60};
        for (int q = 1; q <= kQuestions; ++q)
            key.setSlot(q, kAnswerSlot, OptionDigits(static_cast<std::uint8_t>(1u << (random() % 4))));
        const float kScores[] = {0.0f, 2.0f, 1.0f, 0.5f};
        for (int c = 1; c <= cards; ++c) {
            const std::string examNumber = std::to_string(20260000 + c);
            roster.appendRow(examNumber, "Examinee " + std::to_string(c), c % 10 == 0 ? "5" : "");
            const int row = list.appendRow("/home/teacher/cards/class 3/card_" + std::to_string(c) + ".jpg");
            test::SetListCell(list, row, kStatusColumn, "Normal");
            test::SetListCell(list, row, kExamNumberColumn, examNumber);
            double total = 0;
            for (int q = 1; q <= kQuestions; ++q) {
                // Any of the 16 subsets of four options is drawn, including none.
                answers.set(row, q, OptionDigits(static_cast<std::uint8_t>(random() % 16)));
                // Each question scores one of these four values, so a card's total lies between 0
                // and 1000 for 500 questions.
                const float score = kScores[random() % 4];
                scores.set(row, q, score);
                total += score;
            }
            // The score column holds the sum of the scores just stored in the matrix for this row.
            test::SetListCell(list, row, kCardScoreColumn, FormatGeneral(total));
        }
    }

    ResultsTables tables() { return ResultsTables{merged, key, answers, scores, list, test::TestStatusTexts()}; }

    void analyse()
    {
        // The steps run on `merged` in this order; DoNotOptimize keeps the statistics from being
        // discarded as unused.
        merged.merge(roster, list, 8, 0);
        merged.rank();
        AnalyseItems(merged, answers, 8, key);
        benchmark::DoNotOptimize(ComputeStatistics(merged, key));
    }
};

Records& FullRecords()
{
    // The function-local static is built once, on the first call, and shared by every benchmark
    // that calls FullRecords; that call comes before each timing loop, so the build is never
    // timed.
    static Records records(kCards);
    return records;
}

long PeakResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in kilobytes; the counter divides by 1e3 to get megabytes.
    return usage.ru_maxrss;
}

void BM_MatricesMemory(benchmark::State& state)
{
    Records& records = FullRecords();
    // The loop only reads sizes; the counters below are the figures of interest.
    for (auto _ : state)
        benchmark::DoNotOptimize(records.answers.memoryBytes() + records.scores.memoryBytes());
    state.counters["answers_MB"] = static_cast<double>(records.answers.memoryBytes()) / 1e6;
    state.counters["scores_MB"] = static_cast<double>(records.scores.memoryBytes()) / 1e6;
    state.counters["matrices_MB"] =
        static_cast<double>(records.answers.memoryBytes() + records.scores.memoryBytes()) / 1e6;
    state.counters["process_peak_MB"] = static_cast<double>(PeakResidentKilobytes()) / 1e3;
}
// One iteration is enough, because the figures are sizes, not times.
BENCHMARK(BM_MatricesMemory)->Iterations(1);

void BM_AnalysisPass(benchmark::State& state)
{
    Records& records = FullRecords();
    for (auto _ : state)
        records.analyse();
    state.counters["sat"] = records.merged.rowCount();
}
BENCHMARK(BM_AnalysisPass)->Unit(benchmark::kMillisecond);

// A workbench holding `cards` graded cards (loaded as a results set), a third
// of them sharing their exam number with another card.
void BM_ExamNumberCheck(benchmark::State& state)
{
    // RangeMultiplier(2) with Range(1250, kCards) gives 1250, 2500, 5000 and 10000 cards.
    const int cards = static_cast<int>(state.range(0));
    test::TempDir data;
    for (const char* folder : {"ChengJi", "ShiJuan", "MingCe", "DaTiKa"})
        fs::create_directories(data / folder);
    {
        // Records(0) has an answer key of 500 questions and an empty roster, list and matrices.
        Records records(0);
        for (int c = 1; c <= cards; ++c) {
            const int row = records.list.appendRow("c.jpg");
            test::SetListCell(records.list, row, kStatusColumn, "Normal");
            // When c is a multiple of 3 it takes the number of card c - 1: for example cards 2 and
            // 3 both get 1002, so a third of the cards share a number.
            test::SetListCell(records.list, row, kExamNumberColumn, std::to_string(1000 + (c % 3 == 0 ? c - 1 : c)));
        }
        (void)SaveResultsSet(ResultsPaths(DataFolder(data.path()), "set"), records.tables());
    }
    // Every prompt is answered with no, or with no text, so nothing waits for input.
    struct Silent : Prompter {
        void showMessage(LangKey, std::string_view) override {}
        bool askYesNo(LangKey, std::string_view, bool) override { return false; }
        bool askYesNoLiteral(std::string_view, std::string_view) override { return false; }
        std::optional<std::string> askText(LangKey, LangKey, std::string_view) override { return std::nullopt; }
        void showNotice(LangKey) override {}
    } prompter;
    Workbench bench(DataFolder(data.path()), StatusTexts{"Normal", "Unreadable", "Duplicate", "Illegal"});
    bench.initialiseFileLists("-1", "-1", prompter);
    bench.selectResultsFile(1, prompter);
    for (auto _ : state)
        bench.checkExamNumbers();
    // SetComplexityN together with Complexity() lets the library fit the growth of the check time
    // over the card counts.
    state.SetComplexityN(cards);
}
BENCHMARK(BM_ExamNumberCheck)->RangeMultiplier(2)->Range(1250, kCards)->Complexity()->Unit(benchmark::kMicrosecond);

void BM_SaveResultsSet(benchmark::State& state)
{
    Records& records = FullRecords();
    // The save includes whatever analyse() fills into the merged results and the key.
    records.analyse();
    test::TempDir dir;
    const ResultsSetPaths paths{dir / "b.CHO", dir / "b.txt", dir / "b.DAN", dir / "b.FEN", dir / "b.JAN", dir / "b.REV"};
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveResultsSet(paths, records.tables()).has_value());
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        bytes += entry.file_size();
    state.counters["files_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_SaveResultsSet)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadResultsSet(benchmark::State& state)
{
    Records& records = FullRecords();
    records.analyse();
    test::TempDir dir;
    const ResultsSetPaths paths{dir / "b.CHO", dir / "b.txt", dir / "b.DAN", dir / "b.FEN", dir / "b.JAN", dir / "b.REV"};
    (void)SaveResultsSet(paths, records.tables());
    for (auto _ : state) {
        // A fresh, empty Records on each iteration means every load starts from empty tables;
        // building it is part of the timed loop.
        Records loaded(0);
        LoadResultsSet(paths, loaded.tables());
        benchmark::DoNotOptimize(loaded.list.rowCount());
    }
}
BENCHMARK(BM_LoadResultsSet)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveAnswerKey(benchmark::State& state)
{
    Records& records = FullRecords();
    records.analyse(); // the key's statistics slots are filled
    test::TempDir dir;
    const bool existing = state.range(0) != 0;
    for (auto _ : state) {
        // Only the save is timed; with Arg(0) the file is removed each time, so every save writes
        // a new file, while with Arg(1) every save after the first one overwrites an existing
        // file.
        state.PauseTiming();
        if (!existing)
            fs::remove(dir / "k.CHO");
        state.ResumeTiming();
        benchmark::DoNotOptimize(SaveAnswerKey(records.key, dir / "k.CHO").has_value());
    }
}
BENCHMARK(BM_SaveAnswerKey)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace tallyon

// Supplies main, which runs every registered benchmark.
BENCHMARK_MAIN();
