#pragma once
// The four timing tables: where each grid line meets each frame side, placed
// with a pitch that grows linearly so that the lines reproduce the widths of
// the frame measured at its start, middle and end (a camera picture shows the
// far side shorter). The exact cell-centre model interpolates between them.

#include <array>
#include <cstdint>

#include "common/result.h"
#include "recognition/card_reading.h"
#include "recognition/grid_lines.h"

namespace tallyon {

struct TimingEntry {
    std::int16_t x = 0;
    std::int16_t y = 0;
    bool valid = false;
};

// One table, indexed by grid line -20..100.
class TimingTable {
public:
    static bool InRange(int line) { return line >= kMinGridCoord && line <= kMaxGridCoord; }
    const TimingEntry& at(int line) const { return m_entries[Index(line)]; }
    TimingEntry& at(int line) { return m_entries[Index(line)]; }

private:
    static std::size_t Index(int line) { return static_cast<std::size_t>(line - kMinGridCoord); }
    std::array<TimingEntry, kMaxGridCoord - kMinGridCoord + 1> m_entries{};
};

struct TimingTables {
    TimingTable left, right, top, bottom;
};

// Builds the four tables in the order left, right, top, bottom over the line
// ranges of `lines` (which the caller has checked to lie within -20..100).
// ZeroDivisor when the frame makes a divisor zero (a zero width or height, or
// fewer than 2 lines) or the tables degenerate beyond the 16-bit range.
Result<void> BuildTimingTables(const FrameGeometry& frame, const GridLines& lines, TimingTables& tables);

// Centre of image cell (i, j): the midpoint of the crossings of lines (i, j)
// and (i - 1, j - 1), each crossing interpolated between the four tables.
// Needs the entries i - 1, i of the left and right tables and j - 1, j of the
// top and bottom tables.
Point16 ExactCellCentre(const TimingTables& tables, const FrameGeometry& frame, int i, int j);

} // namespace tallyon
