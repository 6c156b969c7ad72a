/*
 * Builds text geometry from a built-in stroke font. Each glyph is a string of polylines on a grid
 * 4 units wide and 6 tall. ForEachCharacter steps through the UTF-8 text and hands each
 * character's stroke string to a visitor. StrokeTextWidth counts characters, and
 * StrokeTextSegments parses the strings into segments scaled to the cap height and shifted by a
 * fixed advance per character. Both walk the text the same way, so the width always matches the
 * placed strokes.
 */
#include "imaging/stroke_font.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>

namespace tallyon {

namespace {

// Glyphs on a grid 4 units wide and 6 units tall (y down from the cap line).
// A glyph is a list of polylines separated by ';', each a list of "x,y" points.
struct Glyph {
    // Holds the upper-case form; lookups are matched after toupper.
    char c;
    const char* strokes;
};

constexpr Glyph kGlyphs[] = {
    {'0', "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0;3.6,0.8 0.4,5.2"},
    {'1', "0.8,1.2 2,0 2,6;0.8,6 3.2,6"},
    {'2', "0,1 1,0 3,0 4,1 4,2.2 0,6 4,6"},
    {'3', "0,1 1,0 3,0 4,1 4,2 3,3 1.4,3;3,3 4,4 4,5 3,6 1,6 0,5"},
    {'4', "3,6 3,0 0,4.2 4,4.2"},
    {'5', "4,0 0.3,0 0,3 3,3 4,4 4,5 3,6 1,6 0,5"},
    {'6', "3.6,0.3 3,0 1,0 0,1 0,5 1,6 3,6 4,5 4,4 3,3 0,3"},
    {'7', "0,0 4,0 1.4,6"},
    {'8', "1,0 3,0 4,1 4,2 3,3 1,3 0,2 0,1 1,0;1,3 0,4 0,5 1,6 3,6 4,5 4,4 3,3"},
    {'9', "4,3 1,3 0,2 0,1 1,0 3,0 4,1 4,5 3,6 1,6 0.4,5.7"},
    {'A', "0,6 2,0 4,6;0.7,4 3.3,4"},
    {'B', "0,3 3,3 4,4 4,5 3,6 0,6 0,0 3,0 4,1 4,2 3,3"},
    {'C', "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5"},
    {'D', "0,0 0,6 2.4,6 4,4.4 4,1.6 2.4,0 0,0"},
    {'E', "4,0 0,0 0,6 4,6;0,3 3,3"},
    {'F', "4,0 0,0 0,6;0,3 3,3"},
    {'G', "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5 4,3.4 2.2,3.4"},
    {'H', "0,0 0,6;4,0 4,6;0,3 4,3"},
    {'I', "1,0 3,0;2,0 2,6;1,6 3,6"},
    {'J', "4,0 4,5 3,6 1,6 0,5"},
    {'K', "0,0 0,6;4,0 0,4;1.4,2.9 4,6"},
    {'L', "0,0 0,6 4,6"},
    {'M', "0,6 0,0 2,3.2 4,0 4,6"},
    {'N', "0,6 0,0 4,6 4,0"},
    {'O', "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0"},
    {'P', "0,6 0,0 3,0 4,1 4,2 3,3 0,3"},
    {'Q', "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0;2.4,4.4 4,6.2"},
    {'R', "0,6 0,0 3,0 4,1 4,2 3,3 0,3;2,3 4,6"},
    {'S', "4,1 3,0 1,0 0,1 0,2 1,3 3,3 4,4 4,5 3,6 1,6 0,5"},
    {'T', "0,0 4,0;2,0 2,6"},
    {'U', "0,0 0,5 1,6 3,6 4,5 4,0"},
    {'V', "0,0 2,6 4,0"},
    {'W', "0,0 1,6 2,2.5 3,6 4,0"},
    {'X', "0,0 4,6;4,0 0,6"},
    {'Y', "0,0 2,3 4,0;2,3 2,6"},
    {'Z', "0,0 4,0 0,6 4,6"},
    {'-', "1,3 3,3"},
    {'+', "2,1.5 2,4.5;0.5,3 3.5,3"},
    {'=', "0.5,2 3.5,2;0.5,4 3.5,4"},
    {'.', "1.8,5.8 2.2,5.8 2.2,6 1.8,6 1.8,5.8"},
    {',', "2.2,5.6 1.4,7"},
    {':', "1.8,1.8 2.2,1.8 2.2,2.2 1.8,2.2 1.8,1.8;1.8,5.6 2.2,5.6 2.2,6 1.8,6 1.8,5.6"},
    {';', "1.8,1.8 2.2,1.8 2.2,2.2 1.8,2.2 1.8,1.8;2.2,5.6 1.4,7"},
    {'/', "4,0 0,6"},
    {'(', "3,0 1.6,1.6 1.6,4.4 3,6"},
    {')', "1,0 2.4,1.6 2.4,4.4 1,6"},
    {'[', "3,0 1.6,0 1.6,6 3,6"},
    {']', "1,0 2.4,0 2.4,6 1,6"},
    {'_', "0,6.8 4,6.8"},
    {'\'', "2,0 2,1.6"},
    {'"', "1.4,0 1.4,1.6;2.6,0 2.6,1.6"},
    {'!', "2,0 2,4.2;1.8,5.8 2.2,5.8 2.2,6 1.8,6 1.8,5.8"},
    {'?', "0,1 1,0 3,0 4,1 4,2 2,3.4 2,4.4;1.8,5.8 2.2,5.8 2.2,6 1.8,6 1.8,5.8"},
    {'*', "2,1 2,5;0.3,2 3.7,4;3.7,2 0.3,4"},
    {'#', "1.4,0.5 1,5.5;3,0.5 2.6,5.5;0.3,2 3.9,2;0.1,4 3.7,4"},
    {'%', "0,6 4,0;0.4,0.4 1.2,0.4 1.2,1.6 0.4,1.6 0.4,0.4;2.8,4.4 3.6,4.4 3.6,5.6 2.8,5.6 2.8,4.4"},
    {'<', "3.6,1 0.4,3 3.6,5"},
    {'>', "0.4,1 3.6,3 0.4,5"},
    {'&', "4,6 1,2 1,0.8 2,0 3,0.8 3,1.6 0,4 0,5 1,6 2.6,6 4,3.6"},
};

// Drawn for any character without a glyph: a rectangular outline within the glyph's grid width.
constexpr const char* kMissingGlyph = "0.4,0 3.6,0 3.6,6 0.4,6 0.4,0";
constexpr double kGridHeight = 6.0;
// The glyph grid is 4 wide; characters are centred in their advance.
constexpr double kGridWidth = 4.0;

const char* StrokesOf(unsigned char c)
{
    // A space has no strokes but still counts as a character, so it still takes one advance.
    if (c == ' ')
        return "";
    const char upper = static_cast<char>(std::toupper(c));
    // A linear search through the table, done once per character.
    for (const Glyph& glyph : kGlyphs)
        if (glyph.c == upper)
            return glyph.strokes;
    return kMissingGlyph;
}

// Length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
int SequenceLength(unsigned char lead)
{
    // Lead bytes from 0xF8 up fall through to the next test and count as a single stray byte.
    // Continuation bytes 0x80 to 0xBF on their own also give 1.
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

// Walks the characters of `text`, calling `visit(strokes)` for each.
template <class Visit>
void ForEachCharacter(std::string_view text, Visit visit)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = SequenceLength(lead);
        // A stray byte and a whole multi-byte sequence each count as exactly one character drawn
        // with the missing-glyph box. Only single bytes below 0x80 are looked up.
        visit(length == 1 && lead < 0x80 ? StrokesOf(lead) : kMissingGlyph);
        // A sequence cut short at the end of the text pushes i past the size, which ends the loop.
        i += static_cast<std::size_t>(length);
    }
}

double ParseCoordinate(const char*& p)
{
    char* end = nullptr;
    // strtod skips no separators here; the caller moves past spaces, commas and semicolons itself,
    // and p is left just after the number.
    const double value = std::strtod(p, &end);
    p = end;
    return value;
}

} // namespace

double StrokeTextWidth(std::string_view text, double capHeight)
{
    int count = 0;
    ForEachCharacter(text, [&](const char*) { ++count; });
    if (count == 0)
        return 0.0;
    // The last character needs its glyph width, not a whole advance.
    const double unit = capHeight / kGridHeight;
    // Example: three characters at cap height 6 give 2 × 0.95 × 6 + 4 × 1 = 15.4. A single
    // character is just its 4-unit glyph width, 4 × capHeight / 6.
    return (count - 1) * kStrokeAdvance * capHeight + kGridWidth * unit;
}

std::vector<StrokeSegment> StrokeTextSegments(std::string_view text, double capHeight)
{
    std::vector<StrokeSegment> segments;
    const double unit = capHeight / kGridHeight;
    double originX = 0.0;
    ForEachCharacter(text, [&](const char* strokes) {
        const char* p = strokes;
        bool havePrevious = false;
        MmPoint previous;
        while (*p != '\0') {
            if (*p == ';') {
                // A semicolon starts a new polyline, so no segment joins the last point of one
                // stroke to the first point of the next.
                havePrevious = false;
                ++p;
                continue;
            }
            if (*p == ' ') {
                ++p;
                continue;
            }
            const double x = ParseCoordinate(p);
            // Assumes every point is written as "x,y" with the comma directly after x.
            ++p; // the comma
            const double y = ParseCoordinate(p);
            // Grid units become cap-height units: at cap height 3, a unit is 0.5, and grid point
            // (4, 6) of the first character lands at (2, 3).
            const MmPoint point{originX + x * unit, y * unit};
            if (havePrevious)
                segments.push_back({previous, point});
            previous = point;
            havePrevious = true;
        }
        // Advances after every character, the empty space included, by 0.95 cap heights.
        originX += kStrokeAdvance * capHeight;
    });
    return segments;
}

} // namespace tallyon
