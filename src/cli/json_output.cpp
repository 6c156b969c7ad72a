/*
 * Builds the tool's JSON output by appending to a string the caller owns: string literals with
 * escaping and UTF-8 repair, arrays of strings or integers, and the fields that describe a card's
 * doubt. No function clears or reserves `out`, so each one adds to whatever the caller has already
 * written.
 */
#include "cli/json_output.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

namespace tallyon::cli {

void AppendJsonString(std::string& out, std::string_view text)
{
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                    out += buffer;
                } else {
                    out += static_cast<char>(c);
                }
            }
            ++i;
            continue;
        }
        // The length of a well-formed UTF-8 sequence starting here, or 0.
        std::size_t length = 0;
        std::uint32_t code = 0;
        // Lead bytes 0xC0, 0xC1 and 0xF5..0xFF, and stray continuation bytes 0x80..0xBF, leave
        // length at 0 and so become U+FFFD below.
        if (c >= 0xC2 && c <= 0xDF) { length = 2; code = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { length = 3; code = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { length = 4; code = c & 0x07; }
        bool valid = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        // Rejects overlong three- and four-byte forms, UTF-16 surrogates and code points past
        // U+10FFFF; for example E0 80 80 decodes to 0, which is below 0x800.
        if (valid)
            valid = !(length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF)))
                && !(length == 4 && (code < 0x10000 || code > 0x10FFFF));
        if (valid) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            // Only one byte is replaced and scanning resumes at the next byte, so E0 80 80 yields
            // three U+FFFD: the lead byte, then each lone continuation byte.
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    out += '"';
}

void AppendJsonArray(std::string& out, const std::vector<std::string>& texts)
{
    out += '[';
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i)
            out += ", ";
        AppendJsonString(out, texts[i]);
    }
    out += ']';
}

namespace {

void AppendNumbers(std::string& out, const std::vector<int>& numbers)
{
    out += '[';
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i)
            out += ", ";
        out += std::to_string(numbers[i]);
    }
    out += ']';
}

} // namespace

void AppendDoubtFields(std::string& out, const CardDoubt& doubt)
{
    // Two decimals, whatever the locale.
    char quality[32];
    // std::to_chars ignores the locale, and fixed format with precision 2 writes 0.9 as "0.90".
    const auto written = std::to_chars(quality, quality + sizeof quality, doubt.quality, std::chars_format::fixed, 2);
    // Every field starts with a comma, so the caller must already have written at least one member
    // of the open object.
    out += ", \"quality\": ";
    out.append(quality, written.ptr);
    out += doubt.review ? ", \"review\": true" : ", \"review\": false";
    out += ", \"doubtful\": {\"exam_number\": ";
    AppendNumbers(out, doubt.examDigits);
    out += ", \"answers\": ";
    AppendNumbers(out, doubt.questions);
    out += ", \"items\": ";
    AppendNumbers(out, doubt.items);
    out += '}';
    // The reason field is left out entirely when the detail is empty.
    if (!doubt.detail.empty()) {
        out += ", \"reason\": ";
        AppendJsonString(out, doubt.detail);
    }
}

} // namespace tallyon::cli
