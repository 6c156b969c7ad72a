/*
 * Converts numbers between text and double, float and 16-bit integers, and trims and compares
 * ASCII text. ParseNumber scans the leading number by hand and passes only that span to strtod.
 * ToInt16 rounds through RoundHalfEven and then clamps. FormatNumber and FormatGeneral share
 * FormatShortest, which finds the fewest significant digits that read back as the same value and
 * rewrites them in the data files' layout. The case-insensitive helpers all rest on LowerAscii,
 * which folds only A..Z, so bytes outside ASCII must match exactly.
 */
#include "common/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace tallyon {

double ParseNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    // The start is taken after the blanks but before the sign, so the copied span keeps the sign.
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    bool digits = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        ++i;
        digits = true;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
            digits = true;
        }
    }
    // A sign or a point alone, as in "-" or ".", has no digits and reads as 0 without reaching
    // strtod.
    if (!digits)
        return 0.0;
    std::size_t end = i;
    // An exponent counts only when a digit follows its optional sign; otherwise end stays before
    // the 'e', so "1e" and "1e+" read as 1.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < text.size() && text[j] >= '0' && text[j] <= '9') {
            while (j < text.size() && text[j] >= '0' && text[j] <= '9')
                ++j;
            end = j;
        }
    }
    // strtod needs a terminated buffer; numbers are short, so copy.
    std::string number(text.substr(start, end - start));
    const double value = std::strtod(number.c_str(), nullptr);
    // An overflowing text such as "1e999" makes strtod return an infinity, which is replaced by
    // the largest finite double of that sign, so the result is always finite.
    if (!std::isfinite(value))
        return value > 0 ? std::numeric_limits<double>::max() : std::numeric_limits<double>::lowest();
    return value;
}

double RoundHalfEven(double value)
{
    if (!std::isfinite(value))
        return value;
    const double floor = std::floor(value);
    const double fraction = value - floor;
    if (fraction > 0.5)
        return floor + 1.0;
    if (fraction < 0.5)
        return floor;
    // Exact halves go to the even neighbour. fmod keeps the sign, so for -2.5 the floor -3 gives
    // -1 rather than 0, and the result is -2.
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

std::int16_t ToInt16(double value)
{
    if (std::isnan(value))
        return 0;
    // Rounding comes before the clamp: 32767.4 rounds to 32767 and passes, while 32767.5 rounds to
    // 32768 and saturates to 32767.
    const double rounded = RoundHalfEven(value);
    if (rounded > 32767.0)
        return 32767;
    if (rounded < -32768.0)
        return -32768;
    return static_cast<std::int16_t>(rounded);
}

namespace {

// Shortest %g-style text (up to maxDigits significant digits) that reads back
// as `value` at the given precision, then rewritten in the data files' form.
template <class T>
std::string FormatShortest(T value, int maxDigits, int maxExponent)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Inf" : "-Inf";
    if (value == 0)
        return "0";

    char buffer[64];
    int digits = 1;
    // Tries 1, 2, … significant digits until the printed text reads back equal at T's precision. A
    // float is widened for snprintf and read back with strtof, so 0.1f stops at one digit.
    for (; digits <= maxDigits; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, static_cast<double>(value));
        T back{};
        if constexpr (std::is_same_v<T, float>)
            back = std::strtof(buffer, nullptr);
        else
            back = std::strtod(buffer, nullptr);
        if (back == value)
            break;
    }
    // When no length up to maxDigits reads back, the longest allowed length is used.
    if (digits > maxDigits)
        digits = maxDigits;
    std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, static_cast<double>(value));

    // buffer: [-]d.ddde[+-]xx
    std::string text(buffer);
    const bool negative = text[0] == '-';
    if (negative)
        text.erase(0, 1);
    const std::size_t ePos = text.find('e');
    const int exponent = std::atoi(text.c_str() + ePos + 1);
    // The mantissa is the digits without the point. Trailing zeros are dropped, but at least one
    // digit is kept, so "2.500e+00" gives "25".
    std::string mantissa;
    for (std::size_t k = 0; k < ePos; ++k)
        if (text[k] != '.')
            mantissa += text[k];
    while (mantissa.size() > 1 && mantissa.back() == '0')
        mantissa.pop_back();

    std::string out;
    // Scientific form is used for exponents from maxExponent up and for exponents below -4: 1e-5
    // gives "1E-05" and 1.5e20 gives "1.5E+20".
    if (exponent >= maxExponent || exponent < -4) {
        out = mantissa.substr(0, 1);
        if (mantissa.size() > 1)
            out += "." + mantissa.substr(1);
        char exp[16];
        std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += exp;
    } else if (exponent < 0) {
        // Exponents -1..-4 print a point with no leading zero, preceded by -exponent-1 zeros:
        // 0.0025 (2.5e-03) gives ".0025".
        out = "." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + mantissa;
    } else {
        // The first exponent+1 digits form the integer part, padded with zeros when the mantissa
        // is shorter: "1.2e+03" gives "1200", and "8.525e+01" gives "85.25".
        const std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
        if (mantissa.size() <= intDigits) {
            out = mantissa + std::string(intDigits - mantissa.size(), '0');
        } else {
            out = mantissa.substr(0, intDigits) + "." + mantissa.substr(intDigits);
        }
    }
    return negative ? "-" + out : out;
}

} // namespace

std::string FormatNumber(double value) { return FormatShortest<double>(value, 15, 15); }
std::string FormatNumber(float value) { return FormatShortest<float>(value, 7, 7); }

std::string FormatGeneral(double value)
{
    std::string text = FormatNumber(value);
    // Only a minus sign suppresses the blank, so "-Inf" stays as it is while "NaN" and "Inf" also
    // get the blank.
    return text[0] == '-' ? text : " " + text;
}

std::string FormatGeneral(float value)
{
    std::string text = FormatNumber(value);
    return text[0] == '-' ? text : " " + text;
}

std::string FormatInteger(long long value) { return std::to_string(value); }

std::string Trim(std::string_view text)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && text[begin] == ' ')
        ++begin;
    while (end > begin && text[end - 1] == ' ')
        --end;
    return std::string(text.substr(begin, end - begin));
}

std::string TrimBlanksAndTabs(std::string_view text)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return std::string(text.substr(begin, end - begin));
}

// Only A..Z are folded; every other byte, including non-ASCII, is returned unchanged.
static char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithIgnoreCase(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && EqualsIgnoreCase(text.substr(text.size() - suffix.size()), suffix);
}

std::size_t FindIgnoreCase(std::string_view text, std::string_view needle)
{
    // An empty needle matches at 0, even in empty text.
    if (needle.empty())
        return 0;
    if (needle.size() > text.size())
        return std::string_view::npos;
    for (std::size_t i = 0; i + needle.size() <= text.size(); ++i)
        if (EqualsIgnoreCase(text.substr(i, needle.size()), needle))
            return i;
    return std::string_view::npos;
}

std::string ToUpperAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string OptionLetters(std::string_view digits)
{
    std::string out;
    for (char c : digits)
        if (c >= '1' && c <= '7')
            out += static_cast<char>('A' + (c - '1'));
    return out;
}

} // namespace tallyon
