#include "recognition/timing_tables.h"

#include <cmath>
#include <string>

#include "common/text.h"
#include "recognition/frame_detection.h"
#include "recognition/image_sampling.h"

namespace tallyon {

namespace {

// What one table is built from: the side length S, the widths across the card
// at the start, middle and end of the side (A, M, Z), the coordinate of line 0
// along the side, and the two half-lines of the side.
struct TableInput {
    const char* name;
    double length;  // S
    double start;   // A
    double middle;  // M
    double end;     // Z
    double origin;  // line 0 along the side
    bool alongY;    // the left and right tables run along y
    EdgeLine firstHalf;
    EdgeLine secondHalf;
};

Failure Degenerate(const char* name, const char* what)
{
    return MakeFailure(FailureCode::ZeroDivisor, std::string("the ") + name + " timing table cannot be built: " + what);
}

bool Fits16(double value) { return std::isfinite(value) && value >= -32768.0 && value <= 32767.0; }

Result<void> BuildTable(const TableInput& in, int n, LineRange range, TimingTable& table)
{
    const int half = n / 2;
    const int m = n - half;
    if (half == 0 || m == 0)
        return Degenerate(in.name, "the grid needs at least 2 lines");
    if (in.start == 0)
        return Degenerate(in.name, "the frame has zero width at its start");
    const double A = in.start, M = in.middle, Z = in.end;
    const double Tn = n * (n + 1) / 2.0;
    const double Tm = m * (m + 1) / 2.0;
    const double g1 = (M - A) / (half * A);
    const double K1 = g1 * (Tn - n * Tm / m);
    const double K2 = Tm * (Z / A - 1) / m;
    const double divisor = n + K1 + K2;
    if (divisor == 0)
        return Degenerate(in.name, "the measured widths make the base pitch infinite");
    const double p0 = in.length / divisor;
    const double d1 = p0 * (M - A) / (half * A);
    const double d2 = (p0 * (Z / A - 1) - n * d1) / m;

    for (int v = range.first; v <= range.last; ++v) {
        double u = RoundHalfEven(in.origin + v * p0 + d1 * v * (v + 1) / 2);
        if (v > half)
            u = RoundHalfEven(u + d2 * (v - half) * (v - half + 1) / 2);
        const EdgeLine& line = (v <= half) ? in.firstHalf : in.secondHalf;
        const double other = in.alongY ? RoundHalfEven((u - line.b) / line.a)
                                       : RoundHalfEven(line.a * u + line.b);
        if (!Fits16(u) || !Fits16(other))
            return Degenerate(in.name, "a grid line falls beyond the 16-bit range");
        TimingEntry& entry = table.at(v);
        entry.x = static_cast<std::int16_t>(in.alongY ? other : u);
        entry.y = static_cast<std::int16_t>(in.alongY ? u : other);
        entry.valid = true;
    }
    return {};
}

} // namespace

Result<void> BuildTimingTables(const FrameGeometry& frame, const GridLines& lines, TimingTables& tables)
{
    const Point16 TL = frame.corners[kTL], TR = frame.corners[kTR];
    const Point16 BR = frame.corners[kBR], BL = frame.corners[kBL];
    const Point16 LM = frame.midpoints[kLeftSide], RM = frame.midpoints[kRightSide];
    const Point16 TM = frame.midpoints[kTopSide], BM = frame.midpoints[kBottomSide];
    const auto& L = frame.lines;

    const double widthTop = TR.x - TL.x, widthMiddle = RM.x - LM.x, widthBottom = BR.x - BL.x;
    const double heightLeft = BL.y - TL.y, heightMiddle = BM.y - TM.y, heightRight = BR.y - TR.y;
    const TableInput inputs[4] = {
        {"left", static_cast<double>(BL.y - TL.y), widthTop, widthMiddle, widthBottom, static_cast<double>(TL.y), true,
         L[kLeftUpper], L[kLeftLower]},
        {"right", static_cast<double>(BR.y - TR.y), widthTop, widthMiddle, widthBottom, static_cast<double>(TR.y), true,
         L[kRightUpper], L[kRightLower]},
        {"top", static_cast<double>(TR.x - TL.x), heightLeft, heightMiddle, heightRight, static_cast<double>(TL.x), false,
         L[kTopLeft], L[kTopRight]},
        {"bottom", static_cast<double>(BR.x - BL.x), heightLeft, heightMiddle, heightRight, static_cast<double>(BL.x),
         false, L[kBottomLeft], L[kBottomRight]},
    };
    TimingTable* outputs[4] = {&tables.left, &tables.right, &tables.top, &tables.bottom};
    for (int k = 0; k < 4; ++k) {
        const bool down = inputs[k].alongY;
        auto built = BuildTable(inputs[k], down ? lines.downCount : lines.acrossCount, down ? lines.down : lines.across,
                                *outputs[k]);
        if (!built)
            return built;
    }
    return {};
}

Point16 ExactCellCentre(const TimingTables& tables, const FrameGeometry& frame, int i, int j)
{
    const Point16 TL = frame.corners[kTL], TR = frame.corners[kTR], BL = frame.corners[kBL];
    // The divisors are the frame's top width and left height, the start widths
    // of the left and top tables, which are not 0 once the tables are built.
    // The row line is interpolated between its left and right ends by the
    // column's position along the top side, the column line between its top
    // and bottom ends by the row's position along the left side.
    auto crossingX = [&](int row, int col) {
        const double topX = tables.top.at(col).x;
        const double toRight = TR.x - topX, fromLeft = topX - TL.x;
        return (tables.left.at(row).x * toRight + tables.right.at(row).x * fromLeft) / (toRight + fromLeft);
    };
    auto crossingY = [&](int row, int col) {
        const double leftY = tables.left.at(row).y;
        const double toBottom = BL.y - leftY, fromTop = leftY - TL.y;
        return RoundHalfEven((tables.top.at(col).y * toBottom + tables.bottom.at(col).y * fromTop)
                                  / (toBottom + fromTop));
    };
    const double x = (crossingX(i, j) + crossingX(i - 1, j - 1)) / 2;
    const double y = (crossingY(i, j) + crossingY(i - 1, j - 1)) / 2;
    return MakePoint(RoundToLong(x), RoundToLong(y));
}

} // namespace tallyon
