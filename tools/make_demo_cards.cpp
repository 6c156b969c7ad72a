// Renders the demo cards listed in demo/demo_cards.tsv into a data folder's
// Bmp/demo/ at build time: filled cards of the shipped templates, some with
// the distortions of scanners and cameras, and an unreadable blank page.
//
//   make_demo_cards LIST TEMPLATE_FOLDER OUT_FOLDER

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/image_file_output.h"
#include "imaging/image_loader.h"
#include "support/card_distortions.h"
#include "template/card_renderer.h"
#include "template/card_template.h"

namespace {

namespace fs = std::filesystem;
using namespace tallyon;

// Small files that still read well: 150 dpi, JPEG quality 85.
constexpr double kDemoDpi = 150.0;
constexpr int kDemoQuality = 85;

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    if (!text.empty() && text.back() == separator)
        parts.emplace_back();
    return parts;
}

CardMarks ParseMarks(const std::vector<std::string>& columns)
{
    CardMarks marks;
    marks.examNumber = columns[2];
    if (!columns[3].empty())
        marks.answers = Split(columns[3], '|');
    for (const std::string& item : columns[4].empty() ? std::vector<std::string>{} : Split(columns[4], ';')) {
        auto& fields = marks.itemOptions.emplace_back();
        for (const std::string& field : Split(item, ','))
            fields.push_back({std::stoi(field)});
    }
    return marks;
}

Image Distort(const Image& card, const std::string& how)
{
    if (how == "rotate") return test::Rotate(card, 2.5);
    if (how == "perspective") return test::Perspective(card, 0.10);
    if (how == "blur") return test::Blur(card, 1.2);
    if (how == "noise") return test::AddNoise(card, 6.0, 7);
    if (how == "light") return test::UnevenLight(card, 0.35);
    if (how == "curl") return test::Bend(card, 20.0, test::BowKind::Curl);
    return card;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs("usage: make_demo_cards LIST TEMPLATE_FOLDER OUT_FOLDER\n", stderr);
        return 2;
    }
    std::ifstream list(argv[1]);
    const fs::path templates = argv[2], out = argv[3];
    std::error_code error;
    fs::create_directories(out, error);
    std::string line;
    int written = 0;
    while (std::getline(list, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const auto columns = Split(line, '\t');
        if (columns.size() != 6) {
            std::fprintf(stderr, "make_demo_cards: malformed line: %s\n", line.c_str());
            return 1;
        }
        auto loaded = LoadCardTemplateFile(templates / (columns[1] + ".DTK"));
        if (!loaded) {
            std::fprintf(stderr, "make_demo_cards: %s\n", loaded.error().detail.c_str());
            return 1;
        }
        RenderOptions options;
        options.dpi = kDemoDpi;
        options.markDarkness = columns[5] == "pencil" ? 0.55 : 1.0;
        Image card = RenderCard(*loaded, ParseMarks(columns), options);
        if (columns[5] == "blank")
            std::memset(card.data(), 250, card.byteCount());
        const Image image = Distort(card, columns[5]);
        auto jpeg = EncodeJpegPlatform(image.view(), kDemoQuality);
        if (!jpeg || !WriteImageFile(out / columns[0], *jpeg)) {
            std::fprintf(stderr, "make_demo_cards: cannot write %s\n", (out / columns[0]).c_str());
            return 1;
        }
        ++written;
    }
    std::printf("make_demo_cards: %d demo cards in %s\n", written, out.c_str());
    return 0;
}
