/*
 * Writes and reads the review file text of a grading list. FormatReviewLines walks the rows in
 * order and emits, for each card, an eight-field doubt record when its doubt was measured, then
 * one "fix" record per hand correction, with the header line added only when at least one record
 * was written. ParseReviewLines checks the header, splits the rest with ParseRecords and routes
 * each record by its first field. "fix" records append corrections to the card of their row, and
 * other records of eight or more fields replace its doubt. Rows the list does not contain are
 * passed over.
 */
#include "grading/review_file.h"

#include <charconv>
#include <sstream>

#include "common/text.h"
#include "grading/hand_correction.h"
#include "grading/quoted_fields.h"

namespace tallyon {

namespace {

constexpr std::string_view kHeader = "TALLYON-REVIEW 1";
constexpr std::string_view kFixRecord = "fix";

bool ParseRow(const std::string& text, const GradingList& list, int& row)
{
    // from_chars needs only a leading number, so a field such as "3x" is taken as row 3. The row
    // must also be one the list contains.
    return std::from_chars(text.data(), text.data() + text.size(), row).ec == std::errc() && list.contains(row);
}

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
    // Extraction stops at the first token that is not an integer, so "2 x 5" gives {2}. Zero and
    // negative numbers are dropped, which keeps the lists 1-based.
    for (int n = 0; in >> n;)
        if (n >= 1)
            numbers.push_back(n);
    return numbers;
}

DoubtReason ReasonOf(std::string_view code)
{
    // An unknown code becomes None, and "none" itself also falls through to None.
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
    // Reached only for a value outside the listed enumerators.
    return "none";
}

std::string FormatReviewLines(const GradingList& list)
{
    std::string out;
    for (int row = 1; row <= list.rowCount(); ++row) {
        const GradedCard& card = list.card(row);
        // A card without a measured doubt writes no doubt record, but its corrections below are
        // still written.
        if (card.doubt) {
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
        for (const HandCorrection& fix : card.corrections) {
            const std::string rowText = std::to_string(row);
            const std::string place = PlaceCode(fix.place);
            AppendQuotedRecord(out, {kFixRecord, rowText, place, fix.read, fix.corrected, fix.time});
        }
    }
    // With no records the result is "", not a header alone.
    if (out.empty())
        return out;
    return std::string(kHeader) + "\r\n" + out;
}

int ParseReviewLines(std::string_view text, GradingList& list)
{
    // Text without the header changes no card and takes nothing.
    if (text.substr(0, kHeader.size()) != kHeader)
        return 0;
    int taken = 0;
    auto records = ParseRecords(text.substr(kHeader.size()));
    for (auto& fields : records) {
        int row = 0;
        // A correction needs at least six fields and both a known row and a readable place.
        // Corrections accumulate, so reading the same text twice duplicates them, and they do not
        // count toward the returned number.
        if (fields.size() >= 6 && fields[0] == kFixRecord) {
            const std::optional<int> place = PlaceFromCode(fields[2]);
            if (ParseRow(fields[1], list, row) && place)
                list.card(row).corrections.push_back(
                    HandCorrection{*place, std::move(fields[3]), std::move(fields[4]), std::move(fields[5])});
            continue;
        }
        // A later doubt record for the same row replaces the earlier one but is counted again in
        // `taken`.
        if (fields.size() < 8 || !ParseRow(fields[0], list, row))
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
