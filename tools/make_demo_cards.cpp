// Renders the demo cards listed in demo/demo_cards.tsv into a data folder's
// Bmp/demo/ at build time: filled cards of the shipped templates, some with
// the distortions of scanners and cameras, and an unreadable blank page.
//
//   make_demo_cards LIST TEMPLATE_FOLDER OUT_FOLDER

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/image_file_output.h"
#include "imaging/image_loader.h"
#include "support/card_distortions.h"
#include "support/demo_card_list.h"
#include "template/card_renderer.h"
#include "template/card_template.h"

namespace {

namespace fs = std::filesystem;
using namespace tallyon;

// Small files that still read well: 150 dpi, JPEG quality 85.
constexpr double kDemoDpi = 150.0;
constexpr int kDemoQuality = 85;

// Maps a distortion name to fixed parameters; any other name, including none, pencil and blank,
// returns the card unchanged, because pencil and blank are applied while rendering.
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
    // Exit code 2 is for wrong usage; 1 is for a failure reading the list, loading a template or
    // writing a card.
    if (argc != 4) {
        std::fputs("usage: make_demo_cards LIST TEMPLATE_FOLDER OUT_FOLDER\n", stderr);
        return 2;
    }
    const auto cards = test::ReadDemoCardList(argv[1]);
    if (!cards) {
        std::fprintf(stderr, "make_demo_cards: %s\n", cards.error().detail.c_str());
        return 1;
    }
    const fs::path templates = argv[2], out = argv[3];
    std::error_code error;
    fs::create_directories(out, error);
    int written = 0;
    for (const test::DemoCard& demo : *cards) {
        // Each card loads its template afresh as TEMPLATE_FOLDER/<template>.DTK; the first
        // template that fails to load ends the run.
        auto loaded = LoadCardTemplateFile(templates / (demo.templateName + ".DTK"));
        if (!loaded) {
            std::fprintf(stderr, "make_demo_cards: %s\n", loaded.error().detail.c_str());
            return 1;
        }
        RenderOptions options;
        options.dpi = kDemoDpi;
        // A pencil card gets lighter marks at render time instead of a distortion afterwards.
        options.markDarkness = demo.distortion == "pencil" ? 0.55 : 1.0;
        Image card = RenderCard(*loaded, demo.marks, options);
        // A blank card has every byte set to 250, leaving a near-white page of the template's size
        // with nothing to read.
        if (demo.distortion == "blank")
            std::memset(card.data(), 250, card.byteCount());
        const Image image = Distort(card, demo.distortion);
        // Every card is JPEG-encoded at kDemoQuality; cards written before a failure stay in the
        // output folder.
        auto jpeg = EncodeJpegPlatform(image.view(), kDemoQuality);
        if (!jpeg || !WriteImageFile(out / demo.file, *jpeg)) {
            std::fprintf(stderr, "make_demo_cards: cannot write %s\n", (out / demo.file).c_str());
            return 1;
        }
        ++written;
    }
    std::printf("make_demo_cards: %d demo cards in %s\n", written, out.c_str());
    return 0;
}
