// Feeds arbitrary pictures to the recognition run: the first bytes choose the
// size (up to 300 x 300), the pixel format and a few frame rectangles drawn in
// black on the picture; the rest are the pixels. Every picture, in every
// quarter turn and both grid models, must read or fail with a reason, without
// reading outside the image or the cell grey matrix.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "template/card_template.h"

#include "recognition/card_reading.h"

namespace {

// Shape 0 is the layout of the seed card (a 12 x 14 grid with a header row,
// three vertical digits, questions of 4 options and a vertical item field);
// other shapes vary the grid.
tallyon::CardTemplate FuzzTemplate(std::uint8_t shape)
{
    tallyon::CardTemplate t;
    t.headerRows = static_cast<std::int16_t>(shape == 0 ? 1 : shape % 3);
    t.rows = static_cast<std::int16_t>(shape == 0 ? 12 : 2 + shape % 7);
    t.columns = static_cast<std::int16_t>(shape == 0 ? 14 : 2 + (shape / 7) % 9);
    t.digits = shape == 0 ? 3 : 1;
    t.examVertical = shape == 0 || (shape & 1) != 0;
    t.examPositions = {{2, 1}, {3, 1}, {4, 1}};
    t.options = static_cast<std::int16_t>(shape == 0 ? 4 : 1 + shape % 4);
    t.questions = 2;
    t.answerPositions = shape == 0 ? std::vector<tallyon::GridPos>{{7, 1}, {7, 2}}
                                   : std::vector<tallyon::GridPos>{{2, 1}, {2, 2}};
    tallyon::AdditionalItem item;
    item.combineRule = static_cast<std::int16_t>(shape % 9);
    item.optionCount = shape == 0 ? 5 : 2;
    item.runsDown = shape == 0;
    item.labels = {"1", "0", "7", " 3", "x"};
    item.fields.resize(1);
    item.fields[0].first = shape == 0 ? tallyon::GridPos{12, 2} : tallyon::GridPos{2, 2};
    t.items = {item};
    return t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 8)
        return 0;
    const int width = 1 + data[0] + (data[1] & 1) * 44;
    const int height = 1 + data[2] + (data[3] & 1) * 44;
    const bool colour = (data[1] & 2) != 0;
    const int channels = colour ? 3 : 1;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * channels, 255);
    const std::uint8_t* rest = data + 8;
    const std::size_t restSize = size - 8;
    for (std::size_t i = 0; i < pixels.size() && restSize > 0; ++i)
        pixels[i] = rest[i % restSize];
    // Frame rectangles make it past the first steps more often than noise does.
    for (int k = 0; k < (data[3] >> 1) % 3; ++k) {
        const int x0 = data[4 + k] % width, y0 = data[5 + k] % height;
        const int x1 = x0 + (width - x0) * 3 / 4, y1 = y0 + (height - y0) * 3 / 4;
        for (int y = y0; y <= y1 && y < height; ++y)
            for (int x = x0; x <= x1 && x < width; ++x)
                if (y - y0 < 2 || y1 - y < 2 || x - x0 < 2 || x1 - x < 2)
                    for (int c = 0; c < channels; ++c)
                        pixels[(static_cast<std::size_t>(y) * width + x) * channels + c] = 0;
    }
    const tallyon::ImageView view(pixels.data(), width, height,
                                  colour ? tallyon::PixelFormat::Rgb24 : tallyon::PixelFormat::Grey8, width * channels);
    const tallyon::CardTemplate t = FuzzTemplate(data[7]);
    for (int turn : {0, 90, 180, 270}) {
        for (tallyon::GridModel grid : {tallyon::GridModel::Projective, tallyon::GridModel::Exact}) {
            tallyon::ReadOptions options;
            options.grid = grid;
            const tallyon::CardReading reading = tallyon::ReadCard(view.rotated(turn), t, options);
            if (!reading.success && reading.failure.detail.empty())
                std::abort();
            if (reading.success && reading.answers.size() != 2)
                std::abort();
        }
    }
    return 0;
}
