/*
 * Turns doubles into short display text: the value is rounded by scaling with a power of ten,
 * printed with that many decimals, then stripped of trailing zeros; rates are multiplied by 100
 * first.
 */
#include "common/display_number.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tallyon {

std::string FormatDisplayNumber(double value, int decimals)
{
    if (!std::isfinite(value))
        return value != value ? "NaN" : (value > 0 ? "Inf" : "-Inf");
    decimals = std::clamp(decimals, 0, 9);
    const double scale = std::pow(10.0, decimals);
    double rounded = std::round(value * scale) / scale;
    if (rounded == 0.0)
        rounded = 0.0; // no "-0"
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, rounded);
    std::string text = buffer;
    if (text.find('.') != std::string::npos) {
        // Runs only when a point exists, so an integer keeps its zeros: with two decimals, 85
        // prints "85.00", becomes "85." and then "85".
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
    }
    return text;
}

std::string FormatDisplayPercent(double percent, int decimals) { return FormatDisplayNumber(percent, decimals) + "%"; }

std::string FormatDisplayRate(double rate, int decimals) { return FormatDisplayPercent(rate * 100.0, decimals); }

} // namespace tallyon
