/*
 * Packs each card's answers into one string with end offsets, and gives bounds-checked access to
 * an examinee's answers and scores. Examinees without a card, or questions out of range, get a
 * blank answer and a zero score.
 */
#include "reports/report_data.h"

#include <cassert>

namespace tallyon {

AnswerRow::AnswerRow(const std::vector<std::string>& answers)
{
    for (const std::string& answer : answers)
        append(answer);
}

void AnswerRow::append(std::string_view answer)
{
    m_text.append(answer);
    m_ends.push_back(static_cast<std::uint32_t>(m_text.size()));
}

// Answer q spans from the end of answer q - 1 (0 for the first) to its own end; with ends {2, 2,
// 5}, question 2 is the empty range 2..2.
std::string_view AnswerRow::at(int question) const
{
    if (question < 1 || question > size())
        return {};
    const std::size_t index = static_cast<std::size_t>(question - 1);
    const std::size_t begin = index == 0 ? 0 : m_ends[index - 1];
    return std::string_view(m_text).substr(begin, m_ends[index] - begin);
}

std::string_view ReportExaminee::answer(int question) const
{
    return hasCard ? answers.at(question) : std::string_view{};
}

float ReportExaminee::score(int question) const
{
    if (!hasCard || question < 1 || question > static_cast<int>(scores.size()))
        return 0.0f;
    return scores[static_cast<std::size_t>(question - 1)];
}

} // namespace tallyon
