/*
 * Fits straight lines through lists of probe points by the group-mean method and drops points that
 * lie far from such a line. FilterOutliers fits a provisional line with FitGroupMeanLine and
 * clears the found flag of distant points, so that a later fit uses only the rest. Only entries
 * with found set take part in either step.
 */
#include "recognition/edge_line_fit.h"

#include <cmath>

namespace tallyon {

namespace {

constexpr double kTiny = 1e-10;
constexpr int kMinPointsForLine = 3;
constexpr int kMinPointsForFilter = 6;
constexpr double kMinMeanResidual = 3.0;
constexpr double kOutlierFactor = 2.0;

int CountFound(std::span<const EdgePoint> points)
{
    int count = 0;
    for (const EdgePoint& p : points)
        count += p.found ? 1 : 0;
    return count;
}

} // namespace

EdgeLine FitGroupMeanLine(std::span<const EdgePoint> points)
{
    EdgeLine line;
    const int count = CountFound(points);
    if (count < kMinPointsForLine)
        return line;
    // With 7 found entries half is 3, so entries 1 to 3 form the first group and entries 3 to 7
    // the second. A count of at least 3 keeps both groups non-empty.
    const int half = count / 2;

    double sumX1 = 0, sumY1 = 0, sumX2 = 0, sumY2 = 0;
    int n1 = 0, n2 = 0, running = 0;
    for (const EdgePoint& p : points) {
        if (!p.found)
            continue;
        ++running;
        if (running <= half) {
            sumX1 += p.x;
            sumY1 += p.y;
            ++n1;
        }
        if (running >= half) {
            sumX2 += p.x;
            sumY2 += p.y;
            ++n2;
        }
    }
    const double x1 = sumX1 / n1, y1 = sumY1 / n1;
    const double x2 = sumX2 / n2, y2 = sumY2 / n2;
    double dx = x2 - x1;
    if (std::fabs(dx) < kTiny)
        dx = kTiny;
    line.a = (y2 - y1) / dx;
    line.b = y1 - line.a * x1;
    if (line.a == 0)
        line.a = kTiny;
    if (line.b == 0)
        line.b = kTiny;
    line.ok = true;
    return line;
}

bool FilterOutliers(std::span<EdgePoint> points)
{
    const int count = CountFound(points);
    if (count < kMinPointsForFilter)
        return false;
    const EdgeLine line = FitGroupMeanLine(points);
    auto residual = [&line](const EdgePoint& p) {
        // Vertical plus horizontal distance from the line; the fit never gives a slope of exactly
        // 0, so the division is defined.
        return std::fabs(p.y - (line.a * p.x + line.b)) + std::fabs(p.x - (p.y - line.b) / line.a);
    };
    double sum = 0;
    for (const EdgePoint& p : points)
        if (p.found)
            sum += residual(p);
    // With this floor, points within 6 of the line are never cleared.
    double mean = sum / count;
    if (mean < kMinMeanResidual)
        mean = kMinMeanResidual;
    for (EdgePoint& p : points)
        if (p.found && residual(p) > kOutlierFactor * mean)
            p.found = false;
    return true;
}

} // namespace tallyon
