// Speed and memory of reading a card, against the time TurboJPEG needs to
// decode the same file to grey. For each shipped template an A4 card at
// 300 dpi (filled, grey and colour) is saved as a quality-75 JPEG in memory;
// the tool prints the median decode time, the median recognition time in
// both grid models, their ratio, the heap memory a recognition takes, and
// the time to read a folder of cards (decode + recognition) on 1 and 2
// threads.
// Goals: recognition under 5 % of the decode time (a card is read in at most
// 1.2x the decode time); 2 threads at least 1.8x faster than 1; a reading
// holds no more than the decoded image plus a small constant.
//
// Usage: tallyon_recognition_bench [repeats]   (median of `repeats`, default 15)

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "../core/recognition/shipped_cards.h"
#include "imaging/image_loader.h"
#include "recognition/card_reading.h"
#include "template/card_renderer.h"

namespace {

// Heap bytes in use and the peak since the last reset, counted by the global
// allocation functions below.
std::atomic<long long> g_inUse{0};
std::atomic<long long> g_peak{0};

void CountAllocation(void* p)
{
    if (!p)
        return;
    const long long now = g_inUse += static_cast<long long>(malloc_usable_size(p));
    long long peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}

} // namespace

void* operator new(std::size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    CountAllocation(p);
    return p;
}
void operator delete(void* p) noexcept
{
    if (p)
        g_inUse -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using namespace tallyon;
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// CPU time of the calling thread in ms: single cards are timed by it, so the
// figures hold on a busy machine too (the folder is timed by the wall clock).
double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Sample {
    std::string name;
    CardTemplate cardTemplate;
    std::string expected;
    std::vector<std::uint8_t> jpeg;
};

// Reads `cards` on `threads` threads, each card decoded and read; returns ms.
double ReadFolder(const std::vector<const Sample*>& cards, int threads)
{
    std::atomic<std::size_t> next{0};
    std::atomic<int> wrong{0};
    const auto start = Clock::now();
    auto work = [&] {
        for (std::size_t i = next++; i < cards.size(); i = next++) {
            auto image = DecodeImage(cards[i]->jpeg, LoadOptions{.grey = true});
            if (!image || test::ReadingText(ReadCard(image->view(), cards[i]->cardTemplate)) != cards[i]->expected)
                ++wrong;
        }
    };
    std::vector<std::thread> pool;
    for (int k = 0; k < threads; ++k)
        pool.emplace_back(work);
    for (auto& t : pool)
        t.join();
    const double ms = Ms(start);
    if (wrong)
        std::printf("  (%d cards read wrong!)\n", wrong.load());
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    std::vector<Sample> samples;
    for (const std::string& name : test::ShippedTemplateNames()) {
        for (bool colour : {false, true}) {
            Sample s;
            s.name = name + (colour ? " colour" : " grey");
            s.cardTemplate = test::ShippedTemplate(name);
            const CardMarks marks = test::SampleMarks(s.cardTemplate, colour ? 2 : 1);
            s.expected = test::ExpectedReading(s.cardTemplate, marks);
            RenderOptions options;
            options.dpi = 300;
            options.colour = colour;
            auto jpeg = EncodeJpegPlatform(RenderCard(s.cardTemplate, marks, options).view(), 75);
            if (!jpeg) {
                std::fprintf(stderr, "cannot encode the card: %s\n", jpeg.error().detail.c_str());
                return 1;
            }
            s.jpeg = std::move(*jpeg);
            samples.push_back(std::move(s));
        }
    }

    std::printf("A4 cards at 300 dpi, JPEG quality 75; median of %d runs, milliseconds of thread CPU time\n\n",
                repeats);
    std::printf("%-16s %9s %8s %11s %10s %8s %11s %12s\n", "card", "jpeg KiB", "decode", "projective", "exact",
                "ratio", "read/decode", "heap/reading");
    for (const Sample& s : samples) {
        std::vector<double> decode, projective, exact;
        long long heap = 0;
        bool right = true;
        for (int r = 0; r < repeats; ++r) {
            double start = ThreadCpuMs();
            auto image = DecodeImage(s.jpeg, LoadOptions{.grey = true});
            decode.push_back(ThreadCpuMs() - start);
            if (!image)
                return 1;
            ReadOptions exactOptions;
            exactOptions.grid = GridModel::Exact;
            // The first reading after the decode meets colder caches: take
            // turns at going first.
            const bool projectiveFirst = r % 2 == 0;
            CardReading reading, exactReading;
            for (int k = 0; k < 2; ++k) {
                if ((k == 0) == projectiveFirst) {
                    const long long before = g_inUse.load();
                    g_peak = before;
                    start = ThreadCpuMs();
                    reading = ReadCard(image->view(), s.cardTemplate);
                    projective.push_back(ThreadCpuMs() - start);
                    heap = std::max(heap, g_peak.load() - before);
                } else {
                    start = ThreadCpuMs();
                    exactReading = ReadCard(image->view(), s.cardTemplate, exactOptions);
                    exact.push_back(ThreadCpuMs() - start);
                }
            }
            right = right && test::ReadingText(reading) == s.expected && test::ReadingText(exactReading) == s.expected;
        }
        const double d = Median(decode), p = Median(projective), e = Median(exact);
        std::printf("%-16s %9.0f %8.2f %11.3f %10.3f %7.1f%% %11.3f %9.1f KiB%s\n", s.name.c_str(),
                    s.jpeg.size() / 1024.0, d, p, e, 100 * p / d, (d + p) / d, heap / 1024.0,
                    right ? "" : "  READ WRONG");
    }
    std::printf("\nsizeof(CardReading) = %.1f KiB (the cell grey matrix is %.1f KiB); a decoded grey page is %.1f MiB\n",
                sizeof(CardReading) / 1024.0, sizeof(CellGreyMatrix) / 1024.0, 2480.0 * 3508 / 1048576);

    // A folder: every sample four times.
    std::vector<const Sample*> folder;
    for (int k = 0; k < 4; ++k)
        for (const Sample& s : samples)
            folder.push_back(&s);
    std::vector<double> one, two;
    for (int r = 0; r < std::max(3, repeats / 3); ++r) {
        one.push_back(ReadFolder(folder, 1));
        two.push_back(ReadFolder(folder, 2));
    }
    const double t1 = Median(one), t2 = Median(two);
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) < 1)
        load[0] = -1;
    std::printf("\nfolder of %zu cards (decode + read, wall clock): 1 thread %.1f ms, 2 threads %.1f ms, speed-up %.2fx"
                " (cores: %u, load average %.1f)\n",
                folder.size(), t1, t2, t1 / t2, std::thread::hardware_concurrency(), load[0]);
    return 0;
}
