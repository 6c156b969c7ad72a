/*
 * Renders the small test template at 200 dpi and probes the pixels against the layout computed
 * from the same options: the frame and orientation block, which bubbles are marked, the grey of
 * label cells between blank bubbles and light marks, red colour output and the refusal of absurd
 * resolutions. Page pairs the image with that layout and the mm-to-pixel scale, so each probe is
 * written in millimetres and turned into pixels only when read. cellMean averages 25 pixels around
 * a cell centre, so a stray dark pixel cannot decide whether a cell counts as marked.
 */
#include "template/card_renderer.h"

#include <cmath>
#include <stdexcept>

#include <gtest/gtest.h>

#include "card_test_templates.h"

namespace tallyon {
namespace {

// 200 dpi gives 200 / 25.4, about 7.87 pixels per mm.
constexpr double kDpi = 200.0;

struct Page {
    Image image;
    CardLayout layout;
    double scale; // pixels per mm

    int greyAt(MmPoint p) const
    {
        // The cast truncates toward zero, so a point maps to the pixel whose square contains it.
        return image.view().grey(static_cast<int>(p.x * scale), static_cast<int>(p.y * scale));
    }
    // The reader's cell mean: a 5 x 5 lattice over +-pitch/5 around the centre.
    int cellMean(GridPos pos) const
    {
        const MmPoint c = layout.cellRect(pos).centre();
        // Both axes step by the column pitch: the offsets j * px / 10 for j = -2..2 reach +-px /
        // 5; with a 5 mm pitch, px is about 39.4 and the points lie about 7.9 pixels either side.
        const double px = layout.pitchX * scale;
        int sum = 0;
        for (int i = -2; i <= 2; ++i)
            for (int j = -2; j <= 2; ++j)
                sum += image.view().grey(static_cast<int>(std::lround(c.x * scale + j * px / 10)),
                                         static_cast<int>(std::lround(c.y * scale + i * px / 10)));
        // The sum is divided by 25.0 and rounded, not truncated by integer division.
        return static_cast<int>(std::lround(sum / 25.0));
    }
};

Page Render(const CardTemplate& t, const CardMarks& marks, double darkness = 1.0, bool colour = false)
{
    RenderOptions options;
    options.dpi = kDpi;
    options.markDarkness = darkness;
    options.colour = colour;
    // The layout is computed with the same options.layout passed to RenderCard, so millimetre
    // probes land where the renderer drew.
    return {RenderCard(t, marks, options), LayoutCard(t, options.layout), kDpi / 25.4};
}

CardMarks SomeMarks()
{
    CardMarks marks;
    marks.examNumber = "2026x234"; // digit 5 is not a digit: left blank
    // An answer is the text of 1-based option numbers: "24" marks the second and fourth options,
    // checked below as question 3 options B and D; "" leaves a question blank.
    marks.answers = {"1", "", "24", "4"};
    marks.itemOptions = {{{1}, {8}}, {{3}}};
    return marks;
}

TEST(CardRenderer, DrawsAnA4PageWithFrameBlockAndMarks)
{
    const CardTemplate t = test::SmallCardTemplate();
    const Page page = Render(t, SomeMarks());
    // The grid is wide: the page is turned.
    ASSERT_TRUE(page.layout.landscape);
    // Landscape swaps the A4 sides: 297 mm across and 210 mm down.
    EXPECT_EQ(page.image.width(), std::lround(297 * page.scale));
    EXPECT_EQ(page.image.height(), std::lround(210 * page.scale));
    EXPECT_EQ(page.image.format(), PixelFormat::Grey8);

    const MmRect& grid = page.layout.grid;
    EXPECT_LT(page.greyAt({grid.left, grid.centre().y}), 40);          // left side of the frame
    EXPECT_LT(page.greyAt(page.layout.orientationBlock.centre()), 40); // the block
    // White 1.5 mm to either side of the dark left side shows that the frame's stroke is thinner
    // than 3 mm.
    EXPECT_GT(page.greyAt({grid.left + 1.5, grid.centre().y}), 250);   // white just inside
    EXPECT_GT(page.greyAt({grid.left - 1.5, grid.centre().y}), 250);   // white just outside

    struct Probe {
        const char* name;
        GridPos cell;
        bool marked;
    };
    const Probe kProbes[] = {
        {"exam digit 1 = 2", {2, 5}, true},      {"exam digit 1 not 0", {2, 3}, false},
        {"exam digit 5 left blank", {6, 3}, false}, {"question 1 option A", {17, 2}, true},
        {"question 2 unanswered", {17, 3}, false},  {"question 3 option B", {18, 4}, true},
        {"question 3 option D", {20, 4}, true},     {"question 3 option C", {19, 4}, false},
        {"class tens = 0", {17, -1}, true},         {"class units = 7", {24, 0}, true},
        {"subject option 3", {12, 5}, true},        {"subject option 1", {12, 3}, false},
    };
    // Marked cells must read below 70 and blank ones above 225; the wide gap between them catches
    // a bubble that is half drawn.
    for (const Probe& probe : kProbes) {
        const int mean = page.cellMean(probe.cell);
        if (probe.marked)
            EXPECT_LT(mean, 70) << probe.name;
        else
            EXPECT_GT(mean, 225) << probe.name;
    }
    // Because digit 5 of the exam number is not a digit, none of that column's ten cells may be
    // marked.
    for (int k = 0; k < 10; ++k) // no digit of the fifth column is marked
        EXPECT_GT(page.cellMean({6, static_cast<std::int16_t>(3 + k)}), 225);
}

TEST(CardRenderer, LabelCellsSitBetweenBlankBubblesAndLightMarks)
{
    // The reader judges a question against its own label cell: the printed
    // number must read darker than a blank bubble, but clearly lighter than
    // even a light pencil mark.
    const CardTemplate t = test::SmallCardTemplate(20);
    CardMarks marks;
    marks.answers.assign(20, "");
    marks.answers[0] = "3";
    // Darkness 0.5 stands for a light pencil mark; answers[0] = "3" marks option index 2 of
    // question 1, the only mark on the card.
    const Page light = Render(t, marks, 0.5);
    const int mark = light.cellMean(AnswerOptionCell(t, 0, 2));
    for (int q = 0; q < 20; ++q) {
        const int label = light.cellMean(AnswerOptionCell(t, q, -1));
        EXPECT_LT(label, 215) << "question " << q + 1;
        // Together with the check below, this keeps the order mark < label < blank with gaps of 15
        // and 20 grey levels, which the reader needs to judge each question against its label
        // cell.
        EXPECT_GT(label, mark + 15) << "question " << q + 1;
        for (int k = 0; k < 4; ++k) {
            if (q == 0 && k == 2)
                continue;
            EXPECT_GT(light.cellMean(AnswerOptionCell(t, q, k)), label + 20) << "question " << q + 1;
        }
    }
}

TEST(CardRenderer, ColourCardsHaveRedBubblesOfTheSameGrey)
{
    const CardTemplate t = test::SmallCardTemplate();
    const Page grey = Render(t, {}, 1.0, false);
    const Page colour = Render(t, {}, 1.0, true);
    ASSERT_EQ(colour.image.format(), PixelFormat::Rgb24);
    const MmRect bubble = colour.layout.bubbleRect({18, 2});
    // The top edge of the bubble at its horizontal centre lies on the drawn outline.
    const MmPoint onOutline{bubble.centre().x, bubble.top};
    const Rgb red = colour.image.view().colour(static_cast<int>(onOutline.x * colour.scale),
                                              static_cast<int>(onOutline.y * colour.scale));
    EXPECT_GT(red.r, red.g + 20);
    // Red bubbles must average within 3 grey levels of the grey card, so the reader sees the same
    // cell means either way.
    EXPECT_NEAR(colour.cellMean({18, 2}), grey.cellMean({18, 2}), 3);
}

TEST(CardRenderer, RefusesAbsurdResolutions)
{
    const CardTemplate t = test::SmallCardTemplate();
    // Zero, negative, very low, very high and NaN resolutions must each throw
    // std::invalid_argument before anything is drawn.
    for (const double dpi : {0.0, -300.0, 5.0, 5000.0, std::nan("")}) {
        RenderOptions options;
        options.dpi = dpi;
        EXPECT_THROW(RenderCard(t, {}, options), std::invalid_argument) << dpi;
    }
}

} // namespace
} // namespace tallyon
