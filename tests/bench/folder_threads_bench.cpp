// A mixed folder graded through the workbench's ordered reader on 1 and 2
// threads, in this process, runs taken in turn (1, 2, 1, 2, ...). The folder:
// Exam50 cards at 300 and 150 dpi, flat, photographed at an angle and a few
// turned upside down, among pages that cannot be read (blank paper, a card of
// another template). Prints the median wall time of each and their ratio, then
// where the 2-thread runs lose time against a perfect split, from a record of
// every read:
//   reads on the applying thread  cards read again there because their reading
//                                 depended on the orientation carried in
//   workers held by the window    a worker done with its card, waiting to be
//                                 allowed further ahead
//   tail                          one worker idle at the end while the other
//                                 finishes
// and the CPU time of all reads on one thread and on two: reads that cost more
// when the other core is busy too (shared caches and memory) cap the
// speed-up, whatever the schedule.
// On a machine busy with other work the wall-clock figures say little, so the
// tool also replays the reader's schedule from each card's own CPU time
// (measured on one thread): two workers taking the next card while it lies
// within the read-ahead window of the card being applied, the applying thread
// reading again the cards it read again in the real runs. It prints the
// speed-up that schedule gives with the reader's window (2 cards per thread
// ahead) and with wider ones, and with the second reads done by a worker.
// Goal: 2 threads at least 1.9x faster than 1.
//
// Usage: tallyon_folder_threads_bench [cards] [rounds]   (default 120 and 5)

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../core/recognition/shipped_cards.h"
#include "common/files.h"
#include "grading/workbench.h"
#include "imaging/image_loader.h"
#include "recognition/card_file_reader.h"
#include "shell/data_folder.h"
#include "support/card_distortions.h"
#include "support/test_support.h"
#include "template/card_renderer.h"

namespace {

using namespace tallyon;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

class QuietPrompter : public Prompter {
public:
    void showMessage(LangKey, std::string_view = {}) override {}
    bool askYesNo(LangKey, std::string_view = {}, bool = false) override { return false; }
    bool askYesNoLiteral(std::string_view, std::string_view) override { return false; }
    std::optional<std::string> askText(LangKey, LangKey, std::string_view = {}) override { return std::nullopt; }
    void showNotice(LangKey) override {}
};

double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Read {
    std::thread::id thread;
    Clock::time_point start, end;
    std::string file;
    double cpuMs = 0;
};

// Every read of a run, by thread.
struct Recorder {
    std::mutex mutex;
    std::vector<Read> reads;

    CardReader reader()
    {
        return [this](const fs::path& image, const CardTemplate& t, const ReadOptions& options, Orientation previous) {
            Read read{std::this_thread::get_id(), Clock::now(), {}, image.filename().string(), 0};
            const double cpu = ThreadCpuMs();
            CardReading reading = ReadCardFile(image, t, options, previous);
            read.cpuMs = ThreadCpuMs() - cpu;
            read.end = Clock::now();
            std::lock_guard lock(mutex);
            reads.push_back(read);
            return reading;
        };
    }
};

void WriteJpeg(const Image& image, const fs::path& file)
{
    auto jpeg = EncodeJpegPlatform(image.view(), 85);
    if (jpeg)
        test::WriteFile(file, std::string(jpeg->begin(), jpeg->end()));
}

// The mixed folder; file names sort in the order they are made.
void MakeFolder(const fs::path& folder, int count)
{
    fs::create_directories(folder);
    const CardTemplate exam50 = test::ShippedTemplate("Exam50");
    const CardTemplate exam100 = test::ShippedTemplate("Exam100");
    for (int k = 0; k < count; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "card%04d.jpg", k);
        const CardMarks marks = test::SampleMarks(exam50, k + 1);
        RenderOptions options;
        options.dpi = k % 4 == 1 ? 150 : 300;
        Image page;
        if (k % 17 == 5) {
            page = Image(2480, 3508, PixelFormat::Grey8); // blank paper
            std::fill(page.row(0), page.row(0) + page.rowStride() * page.height(), 235);
        } else if (k % 23 == 11) {
            page = RenderCard(exam100, test::SampleMarks(exam100, k), options);
        } else {
            page = RenderCard(exam50, marks, options);
            if (k % 5 == 3)
                page = test::Perspective(page, 0.12);
        }
        if (k % 13 >= 9)
            page = test::Turn(page, 180); // a run of upside-down cards
        WriteJpeg(page, folder / name);
    }
}

struct RunFigures {
    std::vector<Read> reads;
    double ms = 0;
    double mainReadsMs = 0;
    int mainReads = 0;
    double windowWaitMs = 0;
    double tailMs = 0;
    double busyMs = 0;
};

RunFigures Run(const fs::path& data, const std::vector<fs::path>& images, int threads)
{
    Recorder recorder;
    Workbench bench(DataFolder(data), StatusTexts{"Normal", "Unreadable", "Duplicate", "Illegal"}, recorder.reader());
    QuietPrompter prompter;
    bench.initialiseFileLists("1", "0", prompter);
    bench.setReadThreads(threads);
    const std::thread::id main = std::this_thread::get_id();
    const auto start = Clock::now();
    bench.gradeFiles(images);
    const auto end = Clock::now();

    RunFigures f;
    f.reads = recorder.reads;
    f.ms = Ms(start, end);
    std::map<std::thread::id, std::vector<Read>> byThread;
    for (const Read& read : recorder.reads) {
        f.busyMs += Ms(read.start, read.end);
        if (read.thread == main && threads > 1) {
            ++f.mainReads;
            f.mainReadsMs += Ms(read.start, read.end);
        } else {
            byThread[read.thread].push_back(read);
        }
    }
    for (auto& [thread, reads] : byThread) {
        std::sort(reads.begin(), reads.end(), [](const Read& a, const Read& b) { return a.start < b.start; });
        for (std::size_t i = 1; i < reads.size(); ++i)
            f.windowWaitMs += Ms(reads[i - 1].end, reads[i].start);
    }
    // Idle time of the workers after each one's last read, until the run ends.
    for (auto& [thread, reads] : byThread)
        f.tailMs += Ms(reads.back().end, end);
    return f;
}

// The reader's schedule replayed on `cost[i]` ms per card. Card i may start
// once card i - window has been applied (the read-ahead window), on the worker
// free first; card i is applied when it is done and card i - 1 is applied,
// after the applying thread reads it again itself when again[i] (or, with
// `againOnWorker`, the worker reads it twice). Returns the time the last card
// is applied.
double Replay(const std::vector<double>& cost, const std::vector<bool>& again, int workers, std::size_t window,
              bool againOnWorker)
{
    const std::size_t n = cost.size();
    std::vector<double> applied(n, 0), free(static_cast<std::size_t>(workers), 0);
    double last = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double admitted = i >= window ? applied[i - window] : 0;
        auto worker = std::min_element(free.begin(), free.end());
        const double start = std::max(*worker, admitted);
        const double done = start + cost[i] * (againOnWorker && again[i] ? 2 : 1);
        *worker = done;
        last = std::max(last, done) + (!againOnWorker && again[i] ? cost[i] : 0);
        applied[i] = last;
    }
    return last;
}

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::max(8, std::atoi(argv[1])) : 120;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    test::TempDir dir;
    const fs::path data = dir / "data";
    for (const char* folder : {"DaTiKa", "ShiJuan", "MingCe", "ChengJi", "Bmp"})
        fs::create_directories(data / folder);
    const fs::path install = test::SourceDir() / "install";
    fs::copy_file(install / "DaTiKa" / "Exam50.DTK", data / "DaTiKa" / "Exam50.DTK");
    fs::copy_file(install / "ShiJuan" / "Exam50.CHO", data / "ShiJuan" / "Exam50.CHO");
    std::printf("making %d cards ...\n", count);
    std::fflush(stdout);
    MakeFolder(dir / "cards", count);
    const std::vector<fs::path> images = ListCardImages(dir / "cards");

    std::vector<double> one, two, ratios;
    std::vector<RunFigures> twos;
    Run(data, images, 1); // warm the page cache
    for (int r = 0; r < rounds; ++r) {
        const RunFigures a = Run(data, images, 1);
        const RunFigures b = Run(data, images, 2);
        one.push_back(a.ms);
        two.push_back(b.ms);
        ratios.push_back(a.ms / b.ms);
        twos.push_back(b);
    }
    std::sort(twos.begin(), twos.end(), [](const RunFigures& a, const RunFigures& b) { return a.ms < b.ms; });
    const RunFigures& m = twos[twos.size() / 2];
    std::printf("%zu cards: 1 thread %.0f ms, 2 threads %.0f ms (medians); speed-up %.2fx (median of pairs)\n",
                images.size(), Median(one), Median(two), Median(ratios));
    std::printf("median 2-thread run, %.0f ms; its reads took %.0f ms of wall time, a perfect split %.0f ms:\n", m.ms,
                m.busyMs, m.busyMs / 2);
    std::printf("  reads on the applying thread   %3d cards, %6.0f ms\n", m.mainReads, m.mainReadsMs);
    std::printf("  workers held by the window     %6.0f ms (both workers)\n", m.windowWaitMs);
    std::printf("  tail: workers idle at the end  %6.0f ms (both workers)\n", m.tailMs);

    // The replay: each card's CPU time on one thread (median over the 1-thread
    // runs would need them kept; one clean run serves), and which cards the
    // applying thread read again in the median 2-thread run.
    RunFigures single = Run(data, images, 1);
    std::map<std::string, double> costOf;
    for (const Read& read : single.reads)
        costOf[read.file] = read.cpuMs;
    std::map<std::string, bool> readAgain;
    for (const Read& read : m.reads)
        if (readAgain.count(read.file))
            readAgain[read.file] = true;
        else
            readAgain[read.file] = false;
    std::vector<double> cost;
    std::vector<bool> again;
    double total = 0;
    for (const fs::path& image : images) {
        cost.push_back(costOf[image.filename().string()]);
        again.push_back(readAgain[image.filename().string()]);
        total += cost.back();
    }
    double cpuTwo = 0;
    for (const Read& read : m.reads)
        cpuTwo += read.cpuMs;
    std::printf("\nCPU time of all reads: %.0f ms on one thread, %.0f ms on two (%+.0f %%)\n", total, cpuTwo,
                100 * (cpuTwo / total - 1));
    std::printf("replay on the cards' own CPU time (%.0f ms in all on one thread):\n", total);
    for (const std::size_t perThread : {std::size_t{2}, std::size_t{4}, std::size_t{8}, std::size_t{32}}) {
        const std::size_t window = 2 * perThread + 1;
        std::printf("  %2zu cards ahead per thread: speed-up %.2fx; second reads on a worker %.2fx\n", perThread,
                    total / Replay(cost, again, 2, window, false), total / Replay(cost, again, 2, window, true));
    }
    return 0;
}
