#include "recognition/frame_detection.h"

#include <array>
#include <cmath>
#include <span>
#include <string>

#include "recognition/edge_line_fit.h"

namespace tallyon {

namespace {

// A side is fitted in at most 11 attempts; before attempt i the start point
// moves i more pixels along the diagonal.
constexpr int kSideAttempts = 11;
// Each half of a side is probed 30 times, every probe one sixtieth of the
// frame size further along and started one sixtieth inside.
constexpr int kFitProbes = 30;
constexpr double kFitProbeDivisor = 60.0;
// A fit probe walks at most 20 s steps outward.
constexpr int kFitWalkStepsPerStep = 20;
// The two halves of a side may differ by at most 15 degrees ...
constexpr double kAngleLimit = 47.12385 / 180.0;
// ... and must meet within one hundredth of the image width.
constexpr double kOffsetLimitDivisor = 100.0;
// The reach of a side's probes, as a share of half the frame size: the
// printed one first, then shorter ones for a side that fails at it.
constexpr double kReaches[] = {1.0, 0.8, 0.65};
// A refit spreads each half's probes over this share of the way from the
// side point to the corner, so that none of them passes the corner.
constexpr double kRefitReach = 0.9;
// At most this many refits, each from the corners of the one before.
constexpr int kRefitPasses = 3;
// The orientation scores compare 8 samples on each diagonal.
constexpr int kOrientationSamples = 8;

using PointList = std::array<EdgePoint, kFitProbes + 1>;

struct Direction {
    int dx;
    int dy;
};

// The walk direction towards a side, in units of one step.
Direction Outward(FrameSide side)
{
    switch (side) {
    case FrameSide::Left: return {-1, 0};
    case FrameSide::Right: return {1, 0};
    case FrameSide::Top: return {0, -1};
    case FrameSide::Bottom: return {0, 1};
    }
    return {0, 0};
}

// The left and right frame sides are the vertical ones, found by walking in x.
bool VerticalSide(FrameSide side) { return side == FrameSide::Left || side == FrameSide::Right; }

const char* SideName(FrameSide side)
{
    switch (side) {
    case FrameSide::Left: return "left";
    case FrameSide::Right: return "right";
    case FrameSide::Top: return "top";
    case FrameSide::Bottom: return "bottom";
    }
    return "";
}

// Probes one half of a side from the side point `start`; `alongSign` -1 runs
// up (left and right sides) or left (top and bottom sides), +1 the other way.
// A found edge is stored one step further outward, and the next probe starts
// from it; a probe that finds nothing leaves its entry empty and the next probe
// starts from the same point as this one.
// `inward` is how far inside the last found edge a probe starts, `along` how
// far along the side it lies from that edge.
void ProbeHalfSide(const RunSurface& surface, FrameSide side, Point16 start, int alongSign, double inward,
                   double along, PointList& list)
{
    const Direction out = Outward(side);
    const int s = surface.step;
    const double acrossX = VerticalSide(side) ? inward : along;
    const double acrossY = VerticalSide(side) ? along : inward;
    list = {};
    list[0] = EdgePoint{static_cast<double>(start.x), static_cast<double>(start.y), true};
    Point16 current = start;
    for (int k = 1; k <= kFitProbes; ++k) {
        Point16 probeStart;
        if (VerticalSide(side))
            probeStart = MakePoint(RoundToLong(current.x - out.dx * acrossX), RoundToLong(current.y + alongSign * acrossY));
        else
            probeStart = MakePoint(RoundToLong(current.x + alongSign * acrossX), RoundToLong(current.y - out.dy * acrossY));
        const Probe hit = WalkToEdge(surface, probeStart, out.dx * s, out.dy * s, kFitWalkStepsPerStep * s);
        if (!hit.found)
            continue;
        const Point16 stored = MakePoint(hit.point.x + static_cast<long long>(out.dx) * s,
                                         hit.point.y + static_cast<long long>(out.dy) * s);
        list[k] = EdgePoint{static_cast<double>(stored.x), static_cast<double>(stored.y), true};
        current = stored;
    }
}

// How far apart the probes of each half lie along the side, and how far
// inside the last found edge each one starts.
struct ProbeSpacing {
    double inward = 0;
    double alongFirst = 0;  // towards the top (left and right sides) or the left
    double alongSecond = 0; // towards the bottom or the right
};

// Fits the two half-lines of a side from the side point `sidePoint`.
bool FitSideFrom(const RunSurface& surface, FrameSide side, Point16 sidePoint, const ProbeSpacing& spacing,
                 EdgeLine& first, EdgeLine& second)
{
    PointList firstList, secondList;
    ProbeHalfSide(surface, side, sidePoint, -1, spacing.inward, spacing.alongFirst, firstList);
    ProbeHalfSide(surface, side, sidePoint, +1, spacing.inward, spacing.alongSecond, secondList);
    // Entry 0, the side point itself, takes part in neither filter nor fit.
    const std::span<EdgePoint> firstProbes = std::span(firstList).subspan(1);
    const std::span<EdgePoint> secondProbes = std::span(secondList).subspan(1);
    if (!FilterOutliers(firstProbes) || !FilterOutliers(secondProbes))
        return false;
    const EdgeLine a = FitGroupMeanLine(firstProbes);
    const EdgeLine b = FitGroupMeanLine(secondProbes);
    if (!a.ok || !b.ok)
        return false;
    if (!(std::fabs(std::fabs(std::atan(a.a)) - std::fabs(std::atan(b.a))) <= kAngleLimit))
        return false;
    const double offsetLimit = surface.width / kOffsetLimitDivisor;
    double gap = 0;
    if (VerticalSide(side)) {
        const double midY = surface.height / 2;
        gap = (midY - a.b) / a.a - (midY - b.b) / b.a; // their x at mid-height
    } else {
        gap = (a.a - b.a) * surface.width / 2 + a.b - b.b; // their y at mid-width
    }
    if (!(std::fabs(gap) <= offsetLimit))
        return false;
    first = a;
    second = b;
    return true;
}

// One attempt at fitting a side from the start point `centre`: every probe
// `reach` sixtieths of the frame size further along (the printed reach is 1)
// and started one sixtieth inside.
bool FitSideAttempt(const RunSurface& surface, FrameSide side, Point16 centre, double frameWidth, double frameHeight,
                    double reach, EdgeLine& first, EdgeLine& second)
{
    const Probe sidePoint = SearchSide(surface, centre, side);
    if (!sidePoint.found)
        return false;
    const double acrossX = frameWidth / kFitProbeDivisor;
    const double acrossY = frameHeight / kFitProbeDivisor;
    ProbeSpacing spacing;
    spacing.inward = VerticalSide(side) ? acrossX : acrossY;
    spacing.alongFirst = spacing.alongSecond = reach * (VerticalSide(side) ? acrossY : acrossX);
    return FitSideFrom(surface, side, sidePoint.point, spacing, first, second);
}

std::string PointText(Point16 p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; }

} // namespace

Probe SearchSide(const RunSurface& surface, Point16 from, FrameSide side)
{
    const Direction out = Outward(side);
    const int s = surface.step;
    const double extent = VerticalSide(side) ? surface.width : surface.height;
    const int maxSteps = static_cast<int>(std::floor(extent / 2 / s));
    Probe result{from, false};
    if (maxSteps <= 0)
        return result;
    // Every round moves the point at least one step s towards the side, so the
    // point leaves the image after at most extent / s rounds.
    const long long maxRounds = static_cast<long long>(extent / s) + 2;
    Point16 p = from;
    for (long long round = 0; round <= maxRounds; ++round) {
        const double along = VerticalSide(side) ? p.x : p.y;
        if (along <= 0 || along >= extent)
            break;
        const Probe hit = WalkToEdge(surface, p, out.dx * s, out.dy * s, maxSteps);
        p = hit.point;
        if (!hit.found)
            continue;
        const int hitAlong = VerticalSide(side) ? hit.point.x : hit.point.y;
        if (hitAlong < 2)
            continue;
        if (CheckSideContinuity(surface, hit.point, out.dx * s, out.dy * s))
            return hit;
    }
    result.point = p;
    return result;
}

Result<void> FindFrame(const RunSurface& surface, FrameGeometry& frame, FrameSearch search)
{
    constexpr std::array<FrameSide, 4> kSides = {FrameSide::Left, FrameSide::Right, FrameSide::Top, FrameSide::Bottom};
    Point16 centre = MakePoint(RoundToLong(surface.width / 2), RoundToLong(surface.height / 2));
    for (int i = 0; i < 4; ++i) {
        const Probe hit = SearchSide(surface, centre, kSides[i]);
        frame.sideHits[i] = hit.point;
        if (!hit.found)
            return MakeFailure(FailureCode::NoFrame,
                               std::string("no ") + SideName(kSides[i]) + " frame side found from the image centre");
    }
    const Point16 L = frame.sideHits[kLeftSide], R = frame.sideHits[kRightSide];
    const Point16 T = frame.sideHits[kTopSide], B = frame.sideHits[kBottomSide];
    const double frameWidth = static_cast<double>(R.x) - L.x;
    const double frameHeight = static_cast<double>(B.y) - T.y;
    centre = MakePoint(RoundToLong((static_cast<double>(L.x) + R.x) / 2), RoundToLong((static_cast<double>(T.y) + B.y) / 2));

    const std::span<const double> reaches = search == FrameSearch::ShorterReaches
        ? std::span<const double>(kReaches)
        : std::span<const double>(kReaches).first(1);
    for (int i = 0; i < 4; ++i) {
        const FrameSide side = kSides[i];
        // The start point moves inward along the diagonal from attempt to
        // attempt, and the moves carry over to the next side. A shorter reach
        // starts the attempts again from where this side's began.
        const int sign = (side == FrameSide::Left || side == FrameSide::Top) ? 1 : -1;
        const Point16 sideStart = centre;
        bool fitted = false;
        for (std::size_t r = 0; r < reaches.size() && !fitted; ++r) {
            centre = sideStart;
            for (int attempt = 0; attempt < kSideAttempts && !fitted; ++attempt) {
                centre = MakePoint(centre.x + sign * attempt, centre.y + sign * attempt);
                fitted = FitSideAttempt(surface, side, centre, frameWidth, frameHeight, reaches[r],
                                        frame.lines[2 * i], frame.lines[2 * i + 1]);
            }
        }
        if (!fitted)
            return MakeFailure(FailureCode::SideNotConfirmed,
                               std::string("the ") + SideName(side) + " frame side could not be fitted in "
                                   + std::to_string(kSideAttempts * static_cast<int>(reaches.size())) + " attempts");
    }
    return {};
}

Result<Point16> IntersectLines(const EdgeLine& first, const EdgeLine& second)
{
    if (first.a == second.a)
        return MakeFailure(FailureCode::ParallelLines, "two frame lines that should meet at a corner are parallel");
    const double x = (second.b - first.b) / (first.a - second.a);
    const double y = (first.a * second.b - second.a * first.b) / (first.a - second.a);
    const long long rx = RoundToLong(x), ry = RoundToLong(y);
    if (!std::isfinite(x) || !std::isfinite(y) || rx < -32768 || rx > 32767 || ry < -32768 || ry > 32767)
        return MakeFailure(FailureCode::CornersOutside, "two frame lines meet far outside the image");
    return Point16{static_cast<std::int16_t>(rx), static_cast<std::int16_t>(ry)};
}

Result<void> FindCorners(const RunSurface& surface, FrameGeometry& frame)
{
    const auto& lines = frame.lines;
    const std::array<std::pair<int, int>, 4> pairs = {{
        {kLeftUpper, kTopLeft},     // TL
        {kRightUpper, kTopRight},   // TR
        {kRightLower, kBottomRight}, // BR
        {kLeftLower, kBottomLeft},  // BL
    }};
    for (int c = 0; c < 4; ++c) {
        auto corner = IntersectLines(lines[pairs[c].first], lines[pairs[c].second]);
        if (!corner)
            return corner.error();
        frame.corners[c] = *corner;
    }
    const Point16 TL = frame.corners[kTL], TR = frame.corners[kTR];
    const Point16 BR = frame.corners[kBR], BL = frame.corners[kBL];
    const double W = surface.width, H = surface.height;
    const bool inside = TL.x > 0 && TL.y > 0 && TR.x < W && TR.y >= 1 && BL.x >= 1 && BL.y < H && BR.x < W && BR.y < H;
    if (!inside)
        return MakeFailure(FailureCode::CornersOutside, "a frame corner lies outside the image: TL " + PointText(TL)
                                                            + ", TR " + PointText(TR) + ", BR " + PointText(BR)
                                                            + ", BL " + PointText(BL));

    auto xOn = [](const EdgeLine& line, long long y) { return RoundToLong((y - line.b) / line.a); };
    auto yOn = [](const EdgeLine& line, long long x) { return RoundToLong(line.a * x + line.b); };
    const long long leftY = RoundToLong((static_cast<double>(TL.y) + BL.y) / 2);
    const long long rightY = RoundToLong((static_cast<double>(TR.y) + BR.y) / 2);
    const long long topX = RoundToLong((static_cast<double>(TL.x) + TR.x) / 2);
    const long long bottomX = RoundToLong((static_cast<double>(BL.x) + BR.x) / 2);
    frame.midpoints[kLeftSide] = MakePoint(xOn(lines[kLeftUpper], leftY), leftY);
    frame.midpoints[kRightSide] = MakePoint(xOn(lines[kRightUpper], rightY), rightY);
    frame.midpoints[kTopSide] = MakePoint(topX, yOn(lines[kTopLeft], topX));
    frame.midpoints[kBottomSide] = MakePoint(bottomX, yOn(lines[kBottomLeft], bottomX));
    frame.found = true;
    return {};
}

namespace {

// One refit of every side between the corners of `frame`; false when it
// leaves the frame as it was.
bool RefitOnce(const RunSurface& surface, FrameGeometry& frame)
{
    const FrameGeometry before = frame;
    const auto at = [&](int corner) {
        return std::array<double, 2>{static_cast<double>(before.corners[corner].x),
                                     static_cast<double>(before.corners[corner].y)};
    };
    // The diagonals cross at the card's own centre, also in perspective, so
    // the two halves of every side cover the same share of the grid.
    const auto tl = at(kTL), tr = at(kTR), br = at(kBR), bl = at(kBL);
    const double d1x = br[0] - tl[0], d1y = br[1] - tl[1];
    const double d2x = bl[0] - tr[0], d2y = bl[1] - tr[1];
    const double denominator = d1x * d2y - d1y * d2x;
    if (!(std::fabs(denominator) > 1e-9))
        return false;
    const double t = ((tr[0] - tl[0]) * d2y - (tr[1] - tl[1]) * d2x) / denominator;
    if (!(t > 0.0 && t < 1.0))
        return false;
    const Point16 centre = MakePoint(RoundToLong(tl[0] + t * d1x), RoundToLong(tl[1] + t * d1y));

    const double frameWidth = static_cast<double>(before.sideHits[kRightSide].x) - before.sideHits[kLeftSide].x;
    const double frameHeight = static_cast<double>(before.sideHits[kBottomSide].y) - before.sideHits[kTopSide].y;
    struct SideCorners {
        FrameSide side;
        int first;  // the corner towards the top or the left
        int second; // the corner towards the bottom or the right
    };
    constexpr std::array<SideCorners, 4> kSides = {{{FrameSide::Left, kTL, kBL},
                                                     {FrameSide::Right, kTR, kBR},
                                                     {FrameSide::Top, kTL, kTR},
                                                     {FrameSide::Bottom, kBL, kBR}}};
    for (int i = 0; i < 4; ++i) {
        const SideCorners& c = kSides[i];
        const bool vertical = VerticalSide(c.side);
        // The side point lies on the first fit, level with the centre: the
        // halves' lines are sound near the middle of the side, where their
        // probes began.
        const EdgeLine& firstHalf = before.lines[2 * i];
        const EdgeLine& secondHalf = before.lines[2 * i + 1];
        const double across = vertical
            ? ((centre.y - firstHalf.b) / firstHalf.a + (centre.y - secondHalf.b) / secondHalf.a) / 2
            : (firstHalf.a * centre.x + firstHalf.b + secondHalf.a * centre.x + secondHalf.b) / 2;
        if (!std::isfinite(across) || across < 0 || across > (vertical ? surface.width : surface.height))
            continue;
        const Point16 sidePoint = vertical ? MakePoint(RoundToLong(across), centre.y)
                                           : MakePoint(centre.x, RoundToLong(across));
        const auto alongOf = [vertical](Point16 p) { return static_cast<double>(vertical ? p.y : p.x); };
        const double toFirst = alongOf(sidePoint) - alongOf(before.corners[c.first]);
        const double toSecond = alongOf(before.corners[c.second]) - alongOf(sidePoint);
        if (!(toFirst > 0.0 && toSecond > 0.0))
            continue;
        ProbeSpacing spacing;
        spacing.inward = (vertical ? frameWidth : frameHeight) / kFitProbeDivisor;
        spacing.alongFirst = kRefitReach * toFirst / kFitProbes;
        spacing.alongSecond = kRefitReach * toSecond / kFitProbes;
        EdgeLine first, second;
        if (FitSideFrom(surface, c.side, sidePoint, spacing, first, second)) {
            frame.lines[2 * i] = first;
            frame.lines[2 * i + 1] = second;
        }
    }
    if (!FindCorners(surface, frame)) {
        frame = before;
        return false;
    }
    return frame.corners != before.corners;
}

} // namespace

Result<void> RefitSidesBetweenCorners(const RunSurface& surface, FrameGeometry& frame)
{
    if (!frame.found)
        return MakeFailure(FailureCode::NoFrame, "the frame corners have not been found");
    // A side that the first fit put on something beyond the frame gives its
    // neighbours a far corner, and their refit a reach past the real one: the
    // next pass starts from the corners the last one found.
    int pass = 0;
    while (pass < kRefitPasses && RefitOnce(surface, frame))
        ++pass;
    return {};
}

Orientation FindOrientation(const RunSurface& surface, const FrameGeometry& frame, Orientation previous)
{
    const Point16 TL = frame.corners[kTL], TR = frame.corners[kTR];
    const Point16 BR = frame.corners[kBR], BL = frame.corners[kBL];
    long long s1 = 0, s2 = 0, s3 = 0, s4 = 0;
    for (int i = 1; i <= kOrientationSamples; ++i) {
        const long long k = static_cast<long long>(i) * surface.step;
        s1 += surface.grey(TL.x + k, TL.y + k) - surface.grey(TL.x - k, TL.y - k);
        s2 += surface.grey(BL.x + k, BL.y - k) - surface.grey(BL.x - k, BL.y + k);
        s3 += surface.grey(TR.x - k, TR.y + k) - surface.grey(TR.x + k, TR.y - k);
        s4 += surface.grey(BR.x - k, BR.y - k) - surface.grey(BR.x + k, BR.y + k);
    }
    if (s1 < s2 && s1 < s3 && s1 < s4)
        return Orientation::TopLeft;
    if (s4 < s1 && s4 < s2 && s4 < s3)
        return Orientation::BottomRight;
    if (s3 < s1 && s3 < s2 && s3 < s4)
        return Orientation::Upright;
    if (s2 < s1 && s2 < s3 && s2 < s4)
        return Orientation::UpsideDown;
    return previous;
}

} // namespace tallyon
