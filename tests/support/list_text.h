#pragma once
// The grading list's text form, as the grid and the results files show it, for
// tests that state cards as texts; and filling a card from such texts.
#include <string>

#include "common/text.h"
#include "grading/grading_list.h"
#include "grading/workbench.h"

namespace tallyon::test {

inline StatusTexts TestStatusTexts() { return StatusTexts{"Normal", "Unreadable", "Duplicate", "Illegal", "Corrected", "Not on roster"}; }

inline std::string ListCell(const GradingList& list, int row, int column,
                            const StatusTexts& texts = TestStatusTexts())
{
    return GradingCellText(list.card(row), column, texts);
}

inline std::string ListCell(const Workbench& bench, int row, int column)
{
    return ListCell(bench.gradingList(), row, column, bench.statusTexts());
}

// Sets column 2..20 of list row `row` from its text form.
inline void SetListCell(GradingList& list, int row, int column, const std::string& text,
                        const StatusTexts& texts = TestStatusTexts())
{
    GradedCard& card = list.card(row);
    if (column == kStatusColumn) {
        card.status = StatusFromText(text, texts);
        card.unrecognisedStatus = card.status == GradingStatus::Unrecognised ? text : std::string();
    } else if (column == kExamNumberColumn) {
        card.examNumber = text;
    } else if (column == kCardScoreColumn) {
        card.score.reset();
        if (!Trim(text).empty())
            card.score = ParseNumber(text);
    } else if (column >= kFirstItemColumn && column <= kGradingColumns) {
        const auto item = static_cast<std::size_t>(column - kFirstItemColumn + 1);
        if (card.items.size() < item)
            card.items.resize(item);
        card.items[item - 1] = text;
    }
}

} // namespace tallyon::test
