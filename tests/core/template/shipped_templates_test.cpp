// The card templates shipped in install/DaTiKa load, fit an A4 page and keep
// the clear border the frame finder needs inside the frame.

#include <gtest/gtest.h>

#include "template/card_layout.h"
#include "template/card_template.h"
#include "support/test_support.h"

namespace tallyon {
namespace {

struct Shipped {
    const char* name;
    int questions;
    int options;
    int items;
    int headerRows;
};
const Shipped kShipped[] = {
    {"Exam50", 50, 4, 0, 0},
    {"Exam100", 100, 5, 0, 0},
    {"Quiz20", 20, 4, 2, 2},
};

TEST(ShippedTemplates, LoadAndFitAnA4PageWithAClearBorderInsideTheFrame)
{
    for (const Shipped& shipped : kShipped) {
        SCOPED_TRACE(shipped.name);
        auto loaded = LoadCardTemplate(test::SourceDir() / "install", shipped.name);
        ASSERT_TRUE(loaded) << loaded.error().detail;
        const CardTemplate& t = *loaded;
        EXPECT_EQ(t.questions, shipped.questions);
        EXPECT_EQ(t.options, shipped.options);
        EXPECT_EQ(t.digits, 8);
        EXPECT_EQ(static_cast<int>(t.items.size()), shipped.items);
        EXPECT_EQ(t.headerRows, shipped.headerRows);

        const CardLayout layout = LayoutCard(t);
        EXPECT_FALSE(layout.landscape);
        EXPECT_GE(layout.pitchX, 4.9);
        EXPECT_TRUE(layout.grid.left > 5 && layout.grid.right() < 205 && layout.grid.top > 5
                    && layout.grid.bottom() < 292);
        // The frame fit probes each side from a little inside it: the first and
        // last rows and columns of the grid stay empty.
        for (const LayoutCell& cell : layout.cells) {
            if (cell.pos.row <= 0)
                continue; // header rows lie outside the frame
            EXPECT_TRUE(cell.pos.row > 1 && cell.pos.row < t.rows && cell.pos.col > 1 && cell.pos.col < t.columns)
                << "cell at row " << cell.pos.row << ", column " << cell.pos.col;
        }
    }
}

} // namespace
} // namespace tallyon
