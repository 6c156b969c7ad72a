#pragma once
// Numbers as a window or a printed table shows them to a reader: rounded to a
// few decimals, trailing zeros dropped. The data files keep full precision
// (FormatGeneral); these are for display only.

#include <string>

namespace tallyon {

// Rounded to `decimals` places (half away from zero), trailing zeros and a
// trailing decimal point dropped, with a zero before the point:
//   36.3030303 -> "36.3", 36.306 -> "36.31", 85 -> "85", 0.5 -> "0.5", -0.004 -> "0".
std::string FormatDisplayNumber(double value, int decimals = 2);

// A percentage (the value is already in percent) as FormatDisplayNumber
// followed by "%": 36.3636 -> "36.36%", 100 -> "100%".
std::string FormatDisplayPercent(double percent, int decimals = 2);

// A rate 0..1 shown as a percentage: 0.363636 -> "36.36%".
std::string FormatDisplayRate(double rate, int decimals = 2);

} // namespace tallyon
