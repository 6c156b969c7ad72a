/*
 * Composes the report texts from a ReportData: wrong-answer lists in both formats, score values,
 * band labels, a band recount and small conversions. An answer counts as wrong when the numeric
 * values of its digits and the key's digits differ. The spreadsheet and document variants differ
 * in number format and in how they name the marked options.
 */
#include "reports/report_texts.h"

#include <cmath>

#include "common/text.h"

namespace tallyon {
namespace {

// Bands above this index are counted in the highest band reached so far, as
// the statistics of the results area count them.
constexpr int kHighestBandIndex = 1000;

} // namespace

// Order of digits matters: answer "31" against key "13" is wrong, since the values 31 and 13
// differ.
bool IsWrongAnswer(std::string_view answer, std::string_view key)
{
    return ParseNumber(answer) != ParseNumber(key);
}

std::string SpreadsheetWrongList(const ReportData& data, const ReportExaminee& examinee)
{
    std::string list;
    if (!examinee.hasCard)
        return list;
    for (int q = 1; q <= data.questionCount(); ++q) {
        const std::string_view answer = examinee.answer(q);
        if (!IsWrongAnswer(answer, data.questions[static_cast<std::size_t>(q - 1)].answer))
            continue;
        // Options are scanned 1..7, so the letters come out ascending whatever the order in the
        // answer text, and each marked digit adds its own entry; digit '3' becomes 'C'.
        for (char option = '1'; option <= '7'; ++option) {
            if (answer.find(option) == std::string_view::npos)
                continue;
            list += FormatGeneral(static_cast<double>(q));
            list += static_cast<char>('A' + (option - '1'));
            list += '.';
        }
    }
    return list;
}

// There is no hasCard check here: answer() gives "" without a card, so each question whose key is
// not blank gets listed.
std::string DocumentWrongList(const ReportData& data, const ReportExaminee& examinee)
{
    std::string list;
    for (int q = 1; q <= data.questionCount(); ++q) {
        const std::string_view answer = examinee.answer(q);
        if (!IsWrongAnswer(answer, data.questions[static_cast<std::size_t>(q - 1)].answer))
            continue;
        list += std::to_string(q);
        list += OptionLetters(answer);
        list += '.';
    }
    return list;
}

// A blank value reads as 0 too, so it also falls back to the default question score.
double SpreadsheetScoreValue(const ReportData& data, const ReportQuestion& question)
{
    const double value = ParseNumber(question.scoreValue);
    return value == 0 ? data.defaultQuestionScore : value;
}

std::string DocumentScoreValue(const ReportData& data, const ReportQuestion& question)
{
    const std::string value = Trim(question.scoreValue);
    return value.empty() ? ReportNumber(data.defaultQuestionScore) : value;
}

// The limits are computed in long long so band times width cannot overflow int; band 6 with width
// 10 gives 60 and 70.
std::string SpreadsheetBandLabel(int band, int bandWidth)
{
    const long long lower = static_cast<long long>(band) * bandWidth;
    const long long upper = static_cast<long long>(band + 1) * bandWidth;
    return std::to_string(lower) + " <= And <" + FormatGeneral(static_cast<double>(upper));
}

std::string DocumentBandLabel(int band, int bandWidth)
{
    const long long lower = static_cast<long long>(band) * bandWidth;
    const long long upper = static_cast<long long>(band + 1) * bandWidth;
    return std::to_string(lower) + " <= AND <" + std::to_string(upper);
}

// highest tracks the largest index counted so far; a total whose band exceeds kHighestBandIndex
// joins that band, so if it comes first it lands in band 0.
std::vector<int> CountBands(const std::vector<ReportExaminee>& examinees, int bandWidth)
{
    if (bandWidth < 1)
        bandWidth = 1;
    std::vector<int> counts(1, 0);
    int highest = 0;
    for (const ReportExaminee& examinee : examinees) {
        const std::string total = Trim(examinee.total);
        if (total.empty())
            continue;
        const double band = std::floor(ParseNumber(total) / bandWidth);
        if (band < 0)
            continue;
        const int index = band > kHighestBandIndex ? highest : static_cast<int>(band);
        if (index >= static_cast<int>(counts.size()))
            counts.resize(static_cast<std::size_t>(index) + 1, 0);
        ++counts[static_cast<std::size_t>(index)];
        if (index > highest)
            highest = index;
    }
    return counts;
}

std::int16_t CommitBandWidth(std::string_view text)
{
    // The dialog's own default when the box holds nothing usable.
    constexpr std::int16_t kFallbackWidth = 10;
    const double value = ParseNumber(text);
    return value < 1 ? kFallbackWidth : ToInt16(value);
}

// Only the first ".CHO" counts: "A.cho.B" gives "A".
std::string PaperNameOfEntry(std::string_view entry)
{
    const std::size_t at = FindIgnoreCase(entry, ".CHO");
    return std::string(at == std::string_view::npos ? entry : entry.substr(0, at));
}

std::string ReportNumber(double value)
{
    return FormatNumber(value);
}

} // namespace tallyon
