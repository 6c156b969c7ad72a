#pragma once
// Text and number helpers that every subsystem uses. Numbers travel between
// tables, grids and files as text; these functions are the only conversions.

#include <cstdint>
#include <string>
#include <string_view>

namespace tallyon {

// Lenient numeric parse: blanks and tabs before the number are skipped, then the
// longest leading number is taken (sign, digits, one decimal point, an exponent
// "e"/"E" with optional sign when digits follow it). Blank or non-numeric text
// gives 0. "12abc" -> 12, " -.5" -> -0.5, "1e3" -> 1000, "1e" -> 1, "abc" -> 0.
double ParseNumber(std::string_view text);

// Rounds to the nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
double RoundHalfEven(double value);

// Rounds half to even and saturates to the 16-bit signed range.
std::int16_t ToInt16(double value);

// General number format of the data files: the shortest decimal text that reads
// back the same value (at most 15 significant digits for double, 7 for float),
// one leading blank for values that are not negative, no zero before the decimal
// point, "E+XX" exponent form below 1e-4 and from 1e15 (1e7 for float) up.
//   2 -> " 2", 0.5 -> " .5", -0.5 -> "-.5", 85.25 -> " 85.25", 0 -> " 0"
std::string FormatGeneral(double value);
std::string FormatGeneral(float value);

// The same without the leading blank (negative values keep their minus sign):
// what a grid cell or a label shows. 0.5 -> ".5", 85 -> "85".
std::string FormatNumber(double value);
std::string FormatNumber(float value);

// Integer as bare decimal digits with a minus sign when negative.
std::string FormatInteger(long long value);

// Removes blanks (spaces only) from both ends, as the data files' rules trim.
std::string Trim(std::string_view text);
// Removes blanks and tabs from both ends.
std::string TrimBlanksAndTabs(std::string_view text);

// ASCII case-insensitive comparisons (names of files, keys, sections).
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix);
bool EndsWithIgnoreCase(std::string_view text, std::string_view suffix);
// Position of the first case-insensitive occurrence, or npos.
std::size_t FindIgnoreCase(std::string_view text, std::string_view needle);
std::string ToUpperAscii(std::string_view text);

// Option digits "1".."7" as letters "A".."G"; other characters are dropped.
// "13" -> "AC".
std::string OptionLetters(std::string_view digits);

} // namespace tallyon
