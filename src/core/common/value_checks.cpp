/*
 * Produces the message a file check reports for one number text, or an empty string when the
 * number is acceptable. ParseNumber alone reads "nan" or "inf" as 0, so NamesNonFinite examines
 * the first three letters after blanks and a sign to refuse them. Shown prints the range bounds
 * with up to 15 significant digits.
 */
#include "common/value_checks.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "common/text.h"

namespace tallyon {

namespace {

bool NamesNonFinite(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::string word;
    for (; i < text.size() && word.size() < 3; ++i)
        word += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    return word == "nan" || word == "inf";
}

std::string Shown(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

} // namespace

std::string NumberProblem(std::string_view text, double minimum, double maximum)
{
    const double value = ParseNumber(text);
    if (NamesNonFinite(text) || !std::isfinite(value))
        return "'" + std::string(text.substr(0, 40)) + "' is not a number";
    if (value < minimum || value > maximum)
        return "'" + std::string(text.substr(0, 40)) + "' is out of range " + Shown(minimum) + ".." + Shown(maximum);
    return {};
}

} // namespace tallyon
