#include "template/card_layout.h"

#include <gtest/gtest.h>

#include "card_test_templates.h"

namespace tallyon {
namespace {

bool Inside(const MmRect& inner, const MmRect& outer, double tolerance = 1e-9)
{
    return inner.left >= outer.left - tolerance && inner.top >= outer.top - tolerance
        && inner.right() <= outer.right() + tolerance && inner.bottom() <= outer.bottom() + tolerance;
}

TEST(CardLayout, GridFrameAndBlockFollowTheReader)
{
    const CardTemplate t = test::SmallCardTemplate();
    LayoutOptions portrait;
    portrait.allowLandscape = false;
    const CardLayout layout = LayoutCard(t, portrait);
    EXPECT_FALSE(layout.landscape);
    // The frame fills the page's width less the margins beside it.
    EXPECT_DOUBLE_EQ(layout.pitchX, (210 - 2 * portrait.frameMargin - layout.frameStroke) / 30);
    EXPECT_DOUBLE_EQ(layout.grid.width, 30 * layout.pitchX);
    EXPECT_DOUBLE_EQ(layout.grid.height, 14 * layout.pitchY);
    // Everything on the page, and the page centre (where a scanned card's
    // frame search starts) inside the frame on a crossing of grid lines.
    EXPECT_TRUE(Inside(layout.grid.grown(portrait.frameMargin + layout.frameStroke / 2), {0, 0, 210, 297}, 1e-9));
    EXPECT_TRUE(Inside({105, 148.5, 0, 0}, layout.grid));
    EXPECT_NEAR(105.0 - layout.grid.left, 15 * layout.pitchX, 1e-9);
    EXPECT_NEAR(148.5 - layout.grid.top, 7 * layout.pitchY, 1e-9);
    // The block touches the inner top-right corner of the stroke, inside the
    // first row's last cell.
    const double inner = layout.frameStroke / 2;
    EXPECT_NEAR(layout.orientationBlock.right(), layout.grid.right() - inner, 1e-9);
    EXPECT_NEAR(layout.orientationBlock.top, layout.grid.top + inner, 1e-9);
    EXPECT_DOUBLE_EQ(layout.orientationBlock.width, kOrientationBlockSide);
    EXPECT_DOUBLE_EQ(layout.orientationBlock.height, kOrientationBlockSide);
    EXPECT_LT(layout.orientationBlock.width, layout.pitchX - inner);
    // Above the frame: the header rows and the caption row, then a clear band;
    // the title, name boxes and instructions above it keep inside the lines
    // of the left and right sides, well away from the corners.
    for (const LayoutText& text : layout.texts) {
        if (text.box.bottom() > layout.grid.top - 3 * layout.pitchY)
            continue; // header-row captions and the footer
        EXPECT_LT(text.box.bottom(), layout.grid.top - 3 * layout.pitchY - 9.9) << text.text;
        EXPECT_GE(text.box.left, layout.grid.left + 10) << text.text;
        EXPECT_LE(text.box.right(), layout.grid.right() - 10) << text.text;
    }
    // Cells are centred in their grid square, with white channels around them.
    const MmRect cell = layout.cellRect({3, 5});
    EXPECT_NEAR(cell.left, layout.grid.left + 2 * layout.pitchX, 1e-9);
    EXPECT_NEAR(cell.top, layout.grid.top + 4 * layout.pitchY, 1e-9);
    const MmRect header = layout.cellRect({3, 0});
    EXPECT_NEAR(header.bottom(), layout.grid.top, 1e-9);
    EXPECT_GE(layout.pitchX - layout.bubbleWidth, 1.5);
    EXPECT_GE(layout.pitchY - layout.bubbleHeight, 2.0);
    // The header row beyond the top side stays clear of the stroke.
    EXPECT_GT(layout.bubbleRect({18, 0}).bottom(), 0);
    EXPECT_LT(layout.bubbleRect({18, 0}).bottom(), layout.grid.top - layout.frameStroke / 2 - 0.5);
}

TEST(CardLayout, EveryTemplateCellIsDrawnWithItsText)
{
    const CardTemplate t = test::SmallCardTemplate();
    const CardLayout layout = LayoutCard(t);
    auto find = [&](GridPos pos, CellRole role) -> const LayoutCell* {
        for (const LayoutCell& cell : layout.cells)
            if (cell.pos == pos && cell.role == role)
                return &cell;
        return nullptr;
    };
    struct Case {
        const char* name;
        GridPos pos;
        CellRole role;
        const char* text;
    };
    const Case kCases[] = {
        {"exam digit 1 value 0", {2, 3}, CellRole::ExamDigit, "0"},
        {"exam digit 8 value 9", {9, 12}, CellRole::ExamDigit, "9"},
        {"write-in box of digit 1", {2, 2}, CellRole::WriteIn, ""},
        {"label of question 1", {16, 2}, CellRole::QuestionLabel, "1"},
        {"option D of question 7", {26, 3}, CellRole::AnswerOption, "D"},
        {"label of question 10", {22, 6}, CellRole::QuestionLabel, "10"},
        {"class tens field label", {16, -1}, CellRole::ItemLabel, "1"},
        {"class units option 9", {26, 0}, CellRole::ItemOption, "9"},
        {"subject option 2 shows its number", {12, 4}, CellRole::ItemOption, "2"},
    };
    for (const Case& c : kCases) {
        const LayoutCell* cell = find(c.pos, c.role);
        ASSERT_NE(cell, nullptr) << c.name;
        EXPECT_EQ(cell->text, c.text) << c.name;
        EXPECT_TRUE(Inside(cell->box, layout.cellRect(c.pos))) << c.name;
        EXPECT_GT(cell->capHeight, 0.0) << c.name;
    }
    // A long option label is printed beside its bubble, inside the frame.
    bool sideLabel = false;
    for (const LayoutText& text : layout.texts)
        sideLabel = sideLabel || (text.text == "ENG" && text.box.left >= layout.cellRect({13, 4}).left);
    EXPECT_TRUE(sideLabel);
}

TEST(CardLayout, NothingLongInsideTheFrame)
{
    // The frame finder takes a long dark line inside the frame for a side:
    // texts inside the frame stay short and within one row of cells.
    for (const int questions : {10, 20}) {
        const CardTemplate t = test::SmallCardTemplate(questions);
        const CardLayout layout = LayoutCard(t);
        const MmRect inside = layout.grid.grown(-layout.frameStroke / 2);
        for (const LayoutText& text : layout.texts) {
            const bool overlaps = text.box.right() > inside.left && text.box.left < inside.right()
                && text.box.bottom() > inside.top && text.box.top < inside.bottom();
            if (!overlaps)
                continue;
            EXPECT_LE(text.box.width, 4 * layout.pitchX) << text.text;
            EXPECT_LE(text.capHeight, layout.bubbleHeight) << text.text;
        }
        for (const LayoutBox& box : layout.boxes)
            EXPECT_TRUE(box.rect.bottom() < inside.top || box.rect.top > inside.bottom());
    }
}

TEST(CardLayout, PitchShrinksForLargeGridsAndWideGridsTurnThePage)
{
    CardTemplate t = test::SmallCardTemplate();
    t.columns = 60;
    t.rows = 20;
    const CardLayout wide = LayoutCard(t);
    EXPECT_TRUE(wide.landscape);
    EXPECT_DOUBLE_EQ(wide.pageWidth, 297.0);
    EXPECT_LE(wide.grid.width, 297.0 - 2 * LayoutOptions{}.frameMargin + 1e-9);

    LayoutOptions portraitOnly;
    portraitOnly.allowLandscape = false;
    const CardLayout narrow = LayoutCard(t, portraitOnly);
    EXPECT_FALSE(narrow.landscape);
    EXPECT_LT(narrow.pitchX, wide.pitchX);
    EXPECT_LE(narrow.grid.width, 210.0 - 2 * portraitOnly.frameMargin);
}

TEST(CardLayout, CellArithmeticMatchesTheTemplate)
{
    CardTemplate t = test::SmallCardTemplate();
    struct Case {
        DigitStart start;
        int value;
        int row; // of digit 1, whose ten cells run down from row 3
    };
    const Case kCases[] = {
        {DigitStart::Zero, 0, 3}, {DigitStart::Zero, 7, 10}, {DigitStart::One, 1, 3},
        {DigitStart::One, 0, 12}, {DigitStart::Nine, 9, 3},  {DigitStart::Nine, 0, 12},
    };
    for (const Case& c : kCases) {
        t.digitStart = c.start;
        const auto cell = ExamDigitCell(t, 0, c.value);
        ASSERT_TRUE(cell.has_value());
        EXPECT_EQ(*cell, (GridPos{2, static_cast<std::int16_t>(c.row)}));
    }
    t.digitStart = DigitStart::Other;
    EXPECT_FALSE(ExamDigitCell(t, 0, 3).has_value());
    EXPECT_FALSE(ExamDigitCell(t, 8, 3).has_value());
    EXPECT_EQ(AnswerOptionCell(t, 0, -1), (GridPos{16, 2}));
    EXPECT_EQ(AnswerOptionCell(t, 0, 3), (GridPos{20, 2}));
    EXPECT_EQ(ItemOptionCell(t.items[1], 0, 2), (GridPos{12, 5}));
    EXPECT_EQ(ItemOptionCell(t.items[0], 1, -1), (GridPos{16, 0}));
}

} // namespace
} // namespace tallyon
