// The spreadsheet export of a large results set: N examinees x Q questions
// (default 1000 and 10000 x 500) filled into the shipped workbook template and
// written to a file. Each size runs in a child process of its own, so its peak
// memory is its own. Prints the wall time, the peak resident memory of the
// process and above the report data it starts from, and, as the reference
// measured in the same run, the time zlib takes to deflate the workbook's own
// parts at the level the package uses: the ratio says how far the export is
// from the cost of compressing what it writes.
// Last, the time of the four documents of the same report (in memory), to
// show whether they grow linearly with the number of examinees.
// Goal: 10000 x 500 in under 150 MB of peak memory.
//
// Usage: tallyon_export_bench [examinees x questions ...]   e.g. 10000x500

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../core/reports/large_report.h"
#include "reports/document_export.h"
#include "reports/spreadsheet_export.h"
#include "support/test_support.h"

namespace {

using namespace tallyon;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

long PeakKb()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Seconds zlib takes to deflate every part of the package (level 6), and the
// parts' unpacked size.
double DeflateSeconds(const fs::path& file, double& unpackedMb)
{
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_RDONLY, &error);
    if (!archive)
        return -1;
    std::vector<char> in(1 << 20);
    std::vector<unsigned char> out(1 << 20);
    double seconds = 0;
    unpackedMb = 0;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_file_t* entry = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (!entry)
            continue;
        z_stream z{};
        deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        for (;;) {
            const zip_int64_t got = zip_fread(entry, in.data(), in.size());
            const bool last = got <= 0;
            unpackedMb += last ? 0 : got / 1048576.0;
            const auto start = Clock::now();
            z.next_in = reinterpret_cast<Bytef*>(in.data());
            z.avail_in = last ? 0 : static_cast<uInt>(got);
            do {
                z.next_out = out.data();
                z.avail_out = static_cast<uInt>(out.size());
                deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            } while (z.avail_out == 0);
            seconds += Seconds(start);
            if (last)
                break;
        }
        deflateEnd(&z);
        zip_fclose(entry);
    }
    zip_discard(archive);
    return seconds;
}

int RunOne(int examinees, int questions, const fs::path& folder)
{
    const std::string templateBytes = test::ReadFile(test::SourceDir() / "install" / "sys" / "Score.xltx");
    const ReportData data = test::LargeReport(examinees, questions);
    const long dataKb = PeakKb();
    const fs::path file = folder / "large.xlsx";
    const auto start = Clock::now();
    auto written = WriteScoreWorkbook(templateBytes, data, file);
    const double seconds = Seconds(start);
    if (!written) {
        std::fprintf(stderr, "export failed: %s\n", written.error().detail.c_str());
        return 1;
    }
    const long peakKb = PeakKb();
    double unpackedMb = 0;
    const double deflate = DeflateSeconds(file, unpackedMb);
    double documents = 0;
    for (int document = 1; document <= kReportDocuments; ++document) {
        const std::string documentTemplate = test::ReadFile(
            test::SourceDir() / "install" / "sys" / ("score" + std::to_string(document) + ".dotx"));
        const auto documentStart = Clock::now();
        if (!FillScoreDocument(document, documentTemplate, data, 10))
            return 1;
        documents += Seconds(documentStart);
    }
    std::printf("%6d x %4d %8.2f s %9.0f MB %9.0f MB %8.0f MB %8.0f MB %9.2f s %7.2fx %9.2f s\n", examinees,
                questions, seconds, peakKb / 1024.0, (peakKb - dataKb) / 1024.0, fs::file_size(file) / 1048576.0,
                unpackedMb, deflate, seconds / deflate, documents);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::pair<int, int>> sizes;
    for (int i = 1; i < argc; ++i) {
        int n = 0, q = 0;
        if (std::sscanf(argv[i], "%dx%d", &n, &q) == 2 && n > 0 && q > 0)
            sizes.emplace_back(n, q);
    }
    if (sizes.empty())
        sizes = {{1000, 500}, {10000, 500}};
    test::TempDir dir;
    std::printf("%13s %10s %12s %12s %11s %11s %11s %8s %11s\n", "size", "export", "peak", "above data", "file",
                "unpacked", "deflate", "ratio", "documents");
    for (const auto& [n, q] : sizes) {
        std::fflush(stdout);
        const pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(RunOne(n, q, dir.path()));
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return 1;
    }
    return 0;
}
