// The demo cards the build renders into the data folder (from
// demo/demo_cards.tsv) read back exactly as the list says: the program's first
// impression must not be a misread card.

#include <gtest/gtest.h>

#include "imaging/image_loader.h"
#include "recognition/card_reading.h"
#include "shipped_cards.h"
#include "support/demo_card_list.h"
#include "support/test_support.h"

namespace tallyon {
namespace {

using namespace tallyon::test;

TEST(DemoCards, EveryFilledDemoCardReadsAsListed)
{
    const auto cards = ReadDemoCardList(SourceDir() / "demo" / "demo_cards.tsv");
    ASSERT_TRUE(cards) << cards.error().detail;
    const auto folder = BinaryDir() / "bin" / "data" / "Bmp" / "demo";
    int checked = 0;
    for (const DemoCard& card : *cards) {
        SCOPED_TRACE(card.file);
        auto image = LoadImage(folder / card.file);
        ASSERT_TRUE(image) << image.error().detail;
        const CardTemplate t = ShippedTemplate(card.templateName);
        const CardReading reading = ReadCard(image->view(), t);
        if (card.distortion == "blank") {
            EXPECT_FALSE(reading.success);
            continue;
        }
        EXPECT_EQ(ReadingText(reading), ExpectedReading(t, card.marks));
        ++checked;
    }
    EXPECT_GE(checked, 30);
}

} // namespace
} // namespace tallyon
