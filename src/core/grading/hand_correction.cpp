/*
 * Turns typed hand corrections into option digits, maps review places to and from the fixed text
 * codes used in files, and stamps corrections with the current UTC time. AnswerFromTyped folds
 * letters and digits into one bitmask before rebuilding the text, and PlaceFromCode reads back the
 * question and item codes that PlaceCode writes.
 */
#include "grading/hand_correction.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <limits>

namespace tallyon {

std::optional<std::string> AnswerFromTyped(std::string_view typed, int options)
{
    // Bit k-1 stands for option k; because marks gather into a mask, repeats and order vanish, so
    // "ca" and "aac" both come out as "13".
    unsigned mask = 0;
    for (const char c : typed) {
        int option = 0;
        // A character matched by no branch keeps option 0 and is refused by the range check below,
        // as are the digits '0', '8' and '9'.
        if (c >= 'A' && c <= 'G')
            option = c - 'A' + 1;
        else if (c >= 'a' && c <= 'g')
            option = c - 'a' + 1;
        else if (c >= '1' && c <= '7')
            option = c - '0';
        else if (c == ' ' || c == ',')
            continue;
        // With options 4, typing "E" gives option 5 and the whole answer is refused.
        if (option < 1 || option > options)
            return std::nullopt;
        mask |= 1u << (option - 1);
    }
    std::string digits;
    // Reading the mask from bit 0 upward is what makes the digits ascending.
    for (int option = 1; option <= 7; ++option)
        if (mask & (1u << (option - 1)))
            digits += static_cast<char>('0' + option);
    return digits;
}

std::string PlaceCode(int place)
{
    // Any place that is not the exam number, a question, the card score or an item ends as "card",
    // which covers kWholeCardPlace.
    if (place == kExamNumberPlace)
        return "exam_number";
    if (place >= 1)
        return "q" + std::to_string(place);
    if (place == kCardScorePlace)
        return "card_score";
    if (const int item = ItemOfPlace(place); item >= 1)
        return "item" + std::to_string(item);
    return "card";
}

std::optional<int> PlaceFromCode(std::string_view code)
{
    if (code == "exam_number")
        return kExamNumberPlace;
    if (code == "card")
        return kWholeCardPlace;
    if (code == "card_score")
        return kCardScorePlace;
    // The number must fill the rest of the code: "q" alone fails the size check, "q12x" fails
    // because parsing stops before the end, and "q0", a negative number or an overflowing one is
    // refused.
    const auto numbered = [&](std::string_view prefix, int limit) -> std::optional<int> {
        if (code.size() <= prefix.size() || code.substr(0, prefix.size()) != prefix)
            return std::nullopt;
        int number = 0;
        const char* end = code.data() + code.size();
        const auto [at, error] = std::from_chars(code.data() + prefix.size(), end, number);
        if (error != std::errc() || at != end || number < 1 || number > limit)
            return std::nullopt;
        return number;
    };
    // Items are tried first and keep to 1..kMaxListItems; "item" never starts with "q", so the two
    // prefixes cannot clash.
    if (const auto item = numbered("item", kMaxListItems))
        return ItemPlace(*item);
    return numbered("q", std::numeric_limits<int>::max());
}

std::string CorrectionTimeNow()
{
    // gmtime_r is the POSIX call; the 32-byte buffer holds the 20-character stamp and its
    // terminator.
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

} // namespace tallyon
