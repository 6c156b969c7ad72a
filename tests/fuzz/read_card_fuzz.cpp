// Fuzz target: one recognition run on a small image with a template, as the
// program reads a card. The image is either raw pixels of any size and pixel
// format, or a card rendered from the template at a low resolution, turned,
// with cells filled and rectangles painted over it from the input, so runs get
// past frame detection into timing tables, cell sampling and mark reading.
// The template is the small one below, a shipped one, or any text the template
// parser accepts.
//
// Checked besides memory safety: a run returns as many answers as it was asked
// to read and one value per item, and a failed run says why.

#include <cstddef>
#include <cstdint>
#include <map>
#include <tuple>
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/files.h"
#include "fuzz_input.h"
#include "recognition/card_reading.h"
#include "template/card_layout.h"
#include "template/card_renderer.h"
#include "template/card_template.h"

namespace {

using namespace tallyon;

constexpr std::string_view kSmallTemplate =
    "[MAIN]\r\nADD_IN=1\r\nBIAOTOUHANGSHU=1\r\nSHUIPINGDANYUANGESHU=14\r\nCHUIZHIDANYUANGESHU=12\r\n"
    "KAOHAOWEISHU=2\r\nMEITIXUANXIANGSHU=4\r\nKAOHAOFANGXIANG=CHUIZHI\r\nDTK_ZONGTISHU=4\r\n"
    "[KAOHAOWEIZHI]\r\n1X=2\r\n1Y=1\r\n2X=3\r\n2Y=1\r\n"
    "[DAANWEIZHI]\r\n1X=6\r\n1Y=1\r\n2X=6\r\n2Y=2\r\n3X=6\r\n3Y=3\r\n4X=6\r\n4Y=4\r\n"
    "[ADD_IN_1]\r\nNAME=Class\r\nFIELDS=2\r\noption=3\r\nEVALUATION2=2\r\n1X=12\r\n1Y=1\r\n2X=12\r\n2Y=2\r\n"
    "1=A\r\n2=B\r\n3=C\r\n";

constexpr const char* kShippedTemplates[] = {"Quiz20", "Exam50", "Exam100"};

// Rendered pages are kept between runs: rendering costs more than reading.
constexpr int kMinDpi = 18;
constexpr int kMaxDpi = 40;
constexpr int kMaxRawSide = 160;

constexpr PixelFormat kFormats[] = {PixelFormat::Grey8, PixelFormat::Rgb24, PixelFormat::Bgr24,
                                    PixelFormat::Rgba32, PixelFormat::Bgra32};

const std::vector<CardTemplate>& FixedTemplates()
{
    static const std::vector<CardTemplate> templates = [] {
        std::vector<CardTemplate> list{*ParseCardTemplate(kSmallTemplate, "small")};
        for (const char* name : kShippedTemplates) {
            const auto loaded = LoadCardTemplateFile(std::string(TALLYON_FUZZ_SOURCE_DIR "/install/DaTiKa/") + name + ".DTK");
            if (loaded)
                list.push_back(*loaded);
        }
        return list;
    }();
    return templates;
}

const Image& RenderedPage(int templateIndex, const CardTemplate& card, int dpi, bool colour)
{
    static std::map<std::tuple<int, int, bool>, Image> pages;
    auto& page = pages[{templateIndex, dpi, colour}];
    if (page.isNull()) {
        RenderOptions options;
        options.dpi = dpi;
        options.colour = colour;
        page = RenderCard(card, CardMarks{}, options);
    }
    return page;
}

void FillRect(Image& image, int x0, int y0, int x1, int y1, std::uint8_t grey)
{
    const int step = BytesPerPixel(image.format());
    for (int y = std::max(0, y0); y < std::min(image.height(), y1); ++y)
        for (int x = std::max(0, x0); x < std::min(image.width(), x1); ++x)
            for (int c = 0; c < step; ++c)
                image.row(y)[x * step + c] = grey;
}

// A rendered card with marks and paint from the input.
Image MarkedCard(fuzz::FuzzInput& input, int templateIndex, const CardTemplate& card)
{
    const int dpi = input.inRange(kMinDpi, kMaxDpi);
    const bool colour = input.flag();
    Image image = templateIndex >= 0 ? RenderedPage(templateIndex, card, dpi, colour) : [&] {
        RenderOptions options;
        options.dpi = dpi;
        options.colour = colour;
        return RenderCard(card, CardMarks{}, options);
    }();
    const double pixelsPerMm = dpi / 25.4;
    const CardLayout layout = LayoutCard(card);
    // Filled cells, then painted rectangles, until the input runs out.
    const int cellMarks = input.inRange(0, 60);
    for (int i = 0; i < cellMarks && !layout.cells.empty(); ++i) {
        const LayoutCell& cell = layout.cells[input.word() % layout.cells.size()];
        // Layout millimetres map straight onto the page image (a landscape
        // layout already has the wider page width).
        const MmRect box = layout.bubbleRect(cell.pos);
        FillRect(image, static_cast<int>(box.left * pixelsPerMm), static_cast<int>(box.top * pixelsPerMm),
                 static_cast<int>(box.right() * pixelsPerMm) + 1,
                 static_cast<int>(box.bottom() * pixelsPerMm) + 1,
                 static_cast<std::uint8_t>(input.byte() & 0x7F));
    }
    while (!input.empty()) {
        const int x = input.inRange(0, image.width() - 1), y = input.inRange(0, image.height() - 1);
        const int w = input.inRange(1, 40), h = input.inRange(1, 40);
        FillRect(image, x, y, x + w, y + h, input.byte());
    }
    return image;
}

Image RawImage(fuzz::FuzzInput& input)
{
    const PixelFormat format = kFormats[input.inRange(0, 4)];
    Image image(input.inRange(1, kMaxRawSide), input.inRange(1, kMaxRawSide), format);
    const auto pixels = input.rest();
    for (std::size_t i = 0; i < image.byteCount(); ++i)
        image.data()[i] = pixels.empty() ? 255 : pixels[i % pixels.size()];
    return image;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    const std::uint8_t flags = input.byte();
    ReadOptions options;
    options.grid = (flags & 1) ? GridModel::Exact : GridModel::Projective;
    options.keepCellCentres = (flags & 2) != 0;
    const Orientation previous = static_cast<Orientation>((flags >> 2) % 5);
    switch ((flags >> 5) & 3) {
    case 0: options.questionLimit = -1; break;
    case 1: options.questionLimit = 0; break;
    case 2: options.questionLimit = input.inRange(1, 8); break;
    default: options.questionLimit = input.inRange(0, 600); break;
    }

    const auto& fixed = FixedTemplates();
    int templateIndex = input.inRange(0, static_cast<int>(fixed.size()));
    CardTemplate card;
    if (templateIndex < static_cast<int>(fixed.size())) {
        card = fixed[static_cast<std::size_t>(templateIndex)];
    } else {
        auto parsed = ParseCardTemplate(DecodeText(input.until('\0')), "fuzz");
        if (!parsed)
            return 0;
        card = std::move(*parsed);
        templateIndex = -1;
    }
    const bool rendered = input.flag();
    const int turn = input.inRange(0, 3) * 90;
    const Image image = rendered ? MarkedCard(input, templateIndex, card) : RawImage(input);

    const CardReading reading = ReadCard(image.view().rotated(turn), card, options, previous);
    const int limit = options.questionLimit < 0 ? card.questions : std::min<int>(card.questions, options.questionLimit);
    if (reading.success) {
        TALLYON_FUZZ_CHECK(reading.answers.size() == static_cast<std::size_t>(limit));
        TALLYON_FUZZ_CHECK(reading.items.size() == card.items.size());
    } else {
        TALLYON_FUZZ_CHECK(reading.failure.code != FailureCode::None);
    }
    return 0;
}
