// The demo cards the build renders into the data folder (from
// demo/demo_cards.tsv) read back exactly as the list says: the program's first
// impression must not be a misread card.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/image_loader.h"
#include "recognition/card_reading.h"
#include "shipped_cards.h"
#include "support/test_support.h"

namespace tallyon {
namespace {

using namespace tallyon::test;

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

TEST(DemoCards, EveryFilledDemoCardReadsAsListed)
{
    std::ifstream list(SourceDir() / "demo" / "demo_cards.tsv");
    ASSERT_TRUE(list);
    const auto folder = BinaryDir() / "bin" / "data" / "Bmp" / "demo";
    int checked = 0;
    for (std::string line; std::getline(list, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> columns = Split(line, '\t');
        ASSERT_EQ(columns.size(), 6u) << line;
        SCOPED_TRACE(columns[0]);
        auto image = LoadImage(folder / columns[0]);
        ASSERT_TRUE(image) << image.error().detail;
        const CardTemplate t = ShippedTemplate(columns[1]);
        const CardReading reading = ReadCard(image->view(), t);
        if (columns[5] == "blank") {
            EXPECT_FALSE(reading.success);
            continue;
        }
        CardMarks marks;
        marks.examNumber = columns[2];
        marks.answers = Split(columns[3], '|');
        for (const std::string& item : columns[4].empty() ? std::vector<std::string>{} : Split(columns[4], ';')) {
            auto& fields = marks.itemOptions.emplace_back();
            for (const std::string& field : Split(item, ','))
                fields.push_back({std::stoi(field)});
        }
        EXPECT_EQ(ReadingText(reading), ExpectedReading(t, marks));
        ++checked;
    }
    EXPECT_GE(checked, 30);
}

} // namespace
} // namespace tallyon
