// Reading a card from its file at a reduced scale, against TurboJPEG's
// full-size grey decode of the same file. For each shipped template and
// resolution (A4 at 150, 200 and 300 dpi, colour 4:2:0 JPEG at quality 75,
// filled cards, flat and photographed at an angle) the tool prints, as ratios
// to the decode measured in the same loop:
//   full   the file read, decoded at full size and read (the old road)
//   file   ReadCardFile: the file read at the scale chosen for it
// and the scale chosen, how many cards were read again at full size, and
// whether every reading is right. Then BMP and PNG of the 300 dpi card: their
// decode against reading the file.
// Goal: at 300 dpi the median card is read in at most 0.75x the decode.
//
// Usage: tallyon_scaled_read_bench [repeats]   (median of `repeats`, default 15)
//
// For timing whole processes from outside, the same cards can be written to a
// folder once (A4 at 300 dpi, flat and photographed) and one road run over
// them, 10 times:
//   tallyon_scaled_read_bench --write DIR
//   tallyon_scaled_read_bench --road decode|full|file DIR

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../core/recognition/shipped_cards.h"
#include "imaging/image_loader.h"
#include "recognition/card_file_reader.h"
#include "support/card_distortions.h"
#include "support/test_support.h"
#include "template/card_renderer.h"

namespace {

using namespace tallyon;
namespace fs = std::filesystem;

// CPU time of the calling thread in ms, so the figures hold on a busy machine.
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
    const CardTemplate* cardTemplate = nullptr;
    std::string expected;
    fs::path file;
    std::vector<std::uint8_t> jpeg;
};

// "<template>-<dpi>-<kind>.jpg": the template's name is the file's first part.
int RunRoad(const std::string& road, const fs::path& folder)
{
    std::map<std::string, CardTemplate> templates;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".jpg")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    int unread = 0;
    for (int round = 0; round < 10; ++round) {
        for (const fs::path& file : files) {
            const std::string name = file.filename().string();
            const std::string templateName = name.substr(0, name.find('-'));
            auto found = templates.find(templateName);
            if (found == templates.end())
                found = templates.emplace(templateName, test::ShippedTemplate(templateName)).first;
            if (road == "decode") {
                auto bytes = ReadImageFileBytes(file);
                unread += !bytes || !DecodeImage(*bytes, LoadOptions{.grey = true});
            } else if (road == "full") {
                auto image = LoadImage(file, LoadOptions{.grey = true});
                unread += !image || !ReadCard(image->view(), found->second).success;
            } else {
                unread += !ReadCardFile(file, found->second).success;
            }
        }
    }
    return unread == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--write") {
        for (const CardTemplate& t : std::vector<CardTemplate>{test::ShippedTemplate("Exam50"),
                                                               test::ShippedTemplate("Exam100"),
                                                               test::ShippedTemplate("Quiz20")}) {
            RenderOptions options;
            options.dpi = 300;
            options.colour = true;
            const Image page = RenderCard(t, test::SampleMarks(t, 1), options);
            for (const auto& [kind, image] : {std::pair{"flat", page}, std::pair{"camera", test::Perspective(page, 0.10)}}) {
                auto jpeg = EncodeJpegPlatform(image.view(), 75);
                if (!jpeg)
                    return 1;
                test::WriteFile(fs::path(argv[2]) / (t.name + "-300-" + kind + ".jpg"),
                                std::string(jpeg->begin(), jpeg->end()));
            }
        }
        return 0;
    }
    if (argc == 4 && std::string(argv[1]) == "--road")
        return RunRoad(argv[2], argv[3]);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    test::TempDir dir;
    std::vector<CardTemplate> templates;
    for (const std::string& name : test::ShippedTemplateNames())
        templates.push_back(test::ShippedTemplate(name));

    std::printf("A4 cards, colour JPEG quality 75; median of %d runs of thread CPU time; ratios to the full-size grey"
                " decode of the same file\n\n",
                repeats);
    std::printf("%-9s %4s %-7s %6s %9s %7s %7s %6s %6s\n", "template", "dpi", "card", "scale", "decode ms", "full",
                "file", "again", "right");
    std::vector<double> ratios300;
    for (const CardTemplate& t : templates) {
        for (int dpi : {150, 200, 300}) {
            const CardMarks marks = test::SampleMarks(t, 1);
            RenderOptions options;
            options.dpi = dpi;
            options.colour = true;
            const Image page = RenderCard(t, marks, options);
            const Image photo = test::Perspective(page, 0.10);
            for (const auto& [kind, image] : {std::pair{"flat", &page}, std::pair{"camera", &photo}}) {
                Sample s;
                s.name = kind;
                s.cardTemplate = &t;
                s.expected = test::ExpectedReading(t, marks);
                auto jpeg = EncodeJpegPlatform(image->view(), 75);
                if (!jpeg)
                    return 1;
                s.jpeg = std::move(*jpeg);
                s.file = dir / (t.name + "-" + std::to_string(dpi) + "-" + kind + ".jpg");
                test::WriteFile(s.file, std::string(s.jpeg.begin(), s.jpeg.end()));

                std::vector<double> decode, full, file;
                int again = 0, wrong = 0, scale = 1;
                for (int r = 0; r < repeats; ++r) {
                    double start = ThreadCpuMs();
                    auto decoded = DecodeImage(s.jpeg, LoadOptions{.grey = true});
                    decode.push_back(ThreadCpuMs() - start);
                    if (!decoded)
                        return 1;

                    start = ThreadCpuMs();
                    auto loaded = LoadImage(s.file, LoadOptions{.grey = true});
                    const CardReading fullReading = ReadCard(loaded->view(), t);
                    full.push_back(ThreadCpuMs() - start);

                    start = ThreadCpuMs();
                    const CardReading reading = ReadCardFile(s.file, t);
                    file.push_back(ThreadCpuMs() - start);
                    if (test::ReadingText(reading) != s.expected || test::ReadingText(fullReading) != s.expected)
                        ++wrong;
                    if (r == 0) {
                        const CardFileReading how = ReadCardImageBytes(s.jpeg, t);
                        scale = how.scale;
                        again = how.readAgain != FullSizeReason::None;
                    }
                }
                const double d = Median(decode);
                const double ratio = Median(file) / d;
                if (dpi == 300)
                    ratios300.push_back(ratio);
                std::printf("%-9s %4d %-7s %6s %9.2f %6.2fx %6.2fx %6s %6s\n", t.name.c_str(), dpi, kind,
                            ("1/" + std::to_string(scale)).c_str(), d, Median(full) / d, ratio, again ? "yes" : "no",
                            wrong ? "WRONG" : "yes");
                std::fflush(stdout);
            }
        }
    }
    std::printf("\nmedian card at 300 dpi: %.2fx the full-size decode\n", Median(ratios300));

    // BMP and PNG of a 300 dpi grey card: decoding against reading the file.
    const CardTemplate& t = templates.front();
    RenderOptions options;
    options.dpi = 300;
    const Image page = RenderCard(t, test::SampleMarks(t, 1), options);
    const fs::path bmp = dir / "card.bmp", png = dir / "card.png";
    if (!SaveBmp24(page.view(), bmp) || !SavePng(page.view(), png))
        return 1;
    std::printf("\n%-5s %10s %10s %10s %8s\n", "file", "KiB", "read ms", "decode ms", "ratio");
    for (const fs::path& file : {bmp, png}) {
        std::vector<double> read, decode;
        for (int r = 0; r < repeats; ++r) {
            double start = ThreadCpuMs();
            auto bytes = ReadImageFileBytes(file);
            read.push_back(ThreadCpuMs() - start);
            start = ThreadCpuMs();
            auto image = DecodeImage(*bytes, LoadOptions{.grey = true});
            decode.push_back(ThreadCpuMs() - start);
            if (!image)
                return 1;
        }
        std::printf("%-5s %10.0f %10.2f %10.2f %7.2fx\n", file.extension().c_str() + 1,
                    fs::file_size(file) / 1024.0, Median(read), Median(decode), Median(decode) / Median(read));
    }
    return 0;
}
