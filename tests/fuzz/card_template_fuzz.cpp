// Fuzz target: a card template file (.DTK) parsed as the program loads it, then
// laid out for printing. A template the parser accepts must keep every promise
// of its header: counts within the model's limits, one position per digit,
// question and field, every referenced cell within -20..100.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/files.h"
#include "fuzz_input.h"
#include "template/card_layout.h"
#include "template/card_template.h"

namespace {

using namespace tallyon;

bool InGrid(GridPos pos)
{
    return pos.row >= kMinGridCoord && pos.row <= kMaxGridCoord && pos.col >= kMinGridCoord
           && pos.col <= kMaxGridCoord;
}

void CheckTemplate(const CardTemplate& card)
{
    TALLYON_FUZZ_CHECK(card.columns >= 2 && card.columns <= kMaxGridCoord);
    TALLYON_FUZZ_CHECK(card.rows >= 2 && card.rows + card.headerRows <= kMaxGridCoord);
    TALLYON_FUZZ_CHECK(card.headerRows >= 0 && card.digits >= 0 && card.questions >= 0 && card.options >= 0);
    TALLYON_FUZZ_CHECK(card.examPositions.size() == static_cast<std::size_t>(card.digits));
    TALLYON_FUZZ_CHECK(card.answerPositions.size() == static_cast<std::size_t>(card.questions));
    TALLYON_FUZZ_CHECK(card.items.size() <= static_cast<std::size_t>(kMaxAdditionalItems));
    for (int d = 0; d < card.digits; ++d)
        for (int value = 0; value <= 9; ++value)
            if (const auto cell = ExamDigitCell(card, d, value))
                TALLYON_FUZZ_CHECK(InGrid(*cell));
    for (int q = 0; q < card.questions; ++q) {
        TALLYON_FUZZ_CHECK(InGrid(AnswerOptionCell(card, q, -1)));
        if (card.options > 0)
            TALLYON_FUZZ_CHECK(InGrid(AnswerOptionCell(card, q, card.options - 1)));
    }
    for (const AdditionalItem& item : card.items) {
        TALLYON_FUZZ_CHECK(item.fieldCount >= 0 && item.fieldCount <= kMaxItemFields);
        TALLYON_FUZZ_CHECK(item.fields.size() == static_cast<std::size_t>(item.fieldCount));
        TALLYON_FUZZ_CHECK(item.optionCount >= 0 && item.optionCount <= kMaxItemOptions);
        TALLYON_FUZZ_CHECK(item.labels.size() == static_cast<std::size_t>(item.optionCount));
        for (int f = 0; f < item.fieldCount; ++f) {
            TALLYON_FUZZ_CHECK(InGrid(ItemOptionCell(item, f, -1)));
            if (item.optionCount > 0)
                TALLYON_FUZZ_CHECK(InGrid(ItemOptionCell(item, f, item.optionCount - 1)));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // As the program reads a file: GB18030 when it is not UTF-8.
    auto parsed = ParseCardTemplate(DecodeText(bytes), "fuzz");
    if (!parsed) {
        TALLYON_FUZZ_CHECK(!parsed.error().detail.empty());
        return 0;
    }
    CheckTemplate(*parsed);
    // Printing lays out every cell; a huge question count only shrinks the pitch.
    const CardLayout layout = LayoutCard(*parsed);
    TALLYON_FUZZ_CHECK(layout.pitchX > 0 && layout.pitchY > 0);
    return 0;
}
