#pragma once
// Checks of the numbers in the system's text files. Numbers are read
// leniently (a blank or non-numeric text reads as 0, see ParseNumber); these
// checks refuse only what no file the system wrote holds and no person means:
// "NaN" and "inf", and values beyond what the arithmetic built on them supports.

#include <string>
#include <string_view>

namespace tallyon {

// Why the number text `text` cannot be a value of minimum..maximum, or "" when
// it can: "is not a number" for NaN and infinities (also "1e999"), "is out of
// range minimum..maximum" for a lenient value outside it. A blank or
// non-numeric text is fine when 0 lies in the range.
std::string NumberProblem(std::string_view text, double minimum, double maximum);

} // namespace tallyon
