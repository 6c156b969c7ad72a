#include "grading/review_file.h"

#include <charconv>
#include <sstream>

#include "common/text.h"
#include "grading/quoted_fields.h"

namespace tallyon {

namespace {

constexpr std::string_view kHeader = "TALLYON-REVIEW 1";

std::string Numbers(const std::vector<int>& numbers)
{
    std::string text;
    for (int n : numbers) {
        if (!text.empty())
            text += ' ';
        text += std::to_string(n);
    }
    return text;
}

std::vector<int> ParseNumbers(std::string_view text)
{
    std::vector<int> numbers;
    std::istringstream in{std::string(text)};
    for (int n = 0; in >> n;)
        if (n >= 1)
            numbers.push_back(n);
    return numbers;
}

DoubtReason ReasonOf(std::string_view code)
{
    for (DoubtReason reason : {DoubtReason::WrongTemplate, DoubtReason::LowQuality, DoubtReason::DoubtfulPlaces})
        if (code == DoubtReasonCode(reason))
            return reason;
    return DoubtReason::None;
}

} // namespace

std::string_view DoubtReasonCode(DoubtReason reason)
{
    switch (reason) {
    case DoubtReason::None: return "none";
    case DoubtReason::WrongTemplate: return "wrong_template";
    case DoubtReason::LowQuality: return "low_quality";
    case DoubtReason::DoubtfulPlaces: return "doubtful_places";
    }
    return "none";
}

std::string FormatReviewLines(const GradingList& list)
{
    std::string out;
    for (int row = 1; row <= list.rowCount(); ++row) {
        const GradedCard& card = list.card(row);
        if (!card.doubt)
            continue;
        const CardDoubt& doubt = *card.doubt;
        const std::string fields[] = {std::to_string(row),
                                      Trim(FormatGeneral(doubt.quality)),
                                      doubt.review ? "1" : "0",
                                      std::string(DoubtReasonCode(doubt.reason)),
                                      Numbers(doubt.examDigits),
                                      Numbers(doubt.questions),
                                      Numbers(doubt.items),
                                      doubt.detail};
        std::vector<std::string_view> views(std::begin(fields), std::end(fields));
        AppendQuotedRecord(out, views);
    }
    if (out.empty())
        return out;
    return std::string(kHeader) + "\r\n" + out;
}

int ParseReviewLines(std::string_view text, GradingList& list)
{
    if (text.substr(0, kHeader.size()) != kHeader)
        return 0;
    int taken = 0;
    auto records = ParseRecords(text.substr(kHeader.size()));
    for (auto& fields : records) {
        if (fields.size() < 8)
            continue;
        int row = 0;
        const std::string& rowText = fields[0];
        if (std::from_chars(rowText.data(), rowText.data() + rowText.size(), row).ec != std::errc() || !list.contains(row))
            continue;
        CardDoubt doubt;
        doubt.quality = ParseNumber(fields[1]);
        doubt.review = fields[2] == "1";
        doubt.reason = ReasonOf(fields[3]);
        doubt.examDigits = ParseNumbers(fields[4]);
        doubt.questions = ParseNumbers(fields[5]);
        doubt.items = ParseNumbers(fields[6]);
        doubt.detail = std::move(fields[7]);
        list.card(row).doubt = std::move(doubt);
        ++taken;
    }
    return taken;
}

} // namespace tallyon
