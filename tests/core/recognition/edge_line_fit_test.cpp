/*
 * Tests the two edge-fitting routines on hand-built point lists: FitGroupMeanLine, which fits y =
 * a*x + b through the means of two groups of found points, and FilterOutliers, which clears the
 * found flag of points far from a provisional line. Points sets found to true on every entry, so
 * cases that need skipped entries clear it by hand afterwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "recognition/edge_line_fit.h"

namespace tallyon {
namespace {

std::vector<EdgePoint> Points(std::initializer_list<std::pair<double, double>> xy)
{
    std::vector<EdgePoint> points;
    for (auto [x, y] : xy)
        points.push_back(EdgePoint{x, y, true});
    return points;
}

TEST(GroupMeanLine, FitsThroughTheMeansOfTwoOverlappingGroups)
{
    struct Case { const char* name; std::vector<EdgePoint> points; bool ok; double a; double b; };
    std::vector<EdgePoint> withGaps = Points({{0, 1}, {5, 99}, {1, 3}, {2, 5}, {7, -40}, {3, 7}});
    // The skipped points (5, 99) and (7, -40) lie far off y = 2x + 1, so the expected a = 2, b = 1
    // holds only if the fit ignores them.
    withGaps[1].found = false; // skipped entries take no part
    withGaps[4].found = false;
    // The last three cases show the fit replacing a zero slope, a zero offset or a zero x
    // difference between the group means by 1e-10, so a vertical set gives a slope of 1.5 / 1e-10
    // rather than a division by zero.
    const Case kCases[] = {
        {"exact line", Points({{0, 1}, {1, 3}, {2, 5}, {3, 7}}), true, 2, 1},
        {"skipped entries", withGaps, true, 2, 1},
        // count 4, split at the 2nd found entry, which belongs to both groups:
        // means (0.5, 0.5) and (2, 13/3).
        {"shared split entry", Points({{0, 0}, {1, 1}, {2, 2}, {3, 10}}), true, (13.0 / 3 - 0.5) / 1.5,
         0.5 - (13.0 / 3 - 0.5) / 1.5 * 0.5},
        {"too few", Points({{0, 0}, {1, 1}}), false, 0, 0},
        {"horizontal: slope 0 becomes 1e-10", Points({{0, 5}, {1, 5}, {2, 5}}), true, 1e-10, 5},
        {"offset 0 becomes 1e-10", Points({{1, 1}, {2, 2}, {3, 3}}), true, 1, 1e-10},
        {"vertical: the x difference becomes 1e-10", Points({{4, 0}, {4, 1}, {4, 2}, {4, 3}}), true, 1.5 / 1e-10,
         0.5 - 1.5 / 1e-10 * 4},
    };
    for (const Case& c : kCases) {
        const EdgeLine line = FitGroupMeanLine(c.points);
        EXPECT_EQ(line.ok, c.ok) << c.name;
        // A failed fit has only its ok flag checked; its a and b are not compared.
        if (!c.ok)
            continue;
        EXPECT_DOUBLE_EQ(line.a, c.a) << c.name;
        EXPECT_DOUBLE_EQ(line.b, c.b) << c.name;
    }
}

TEST(OutlierFilter, ClearsPointsFarFromTheProvisionalLine)
{
    // Eight points follow y = x and (7, 30) lies 23 above it, so only index 7 is expected to be
    // cleared.
    std::vector<EdgePoint> points = Points({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 30}, {8, 8}});
    ASSERT_TRUE(FilterOutliers(points));
    for (std::size_t i = 0; i < points.size(); ++i)
        EXPECT_EQ(points[i].found, i != 7) << i;
    // Small scatter stays: the mean residual counts as at least 3.
    std::vector<EdgePoint> scatter = Points({{0, 0}, {1, 2}, {2, 2}, {3, 4}, {4, 4}, {5, 6}, {6, 6}});
    ASSERT_TRUE(FilterOutliers(scatter));
    for (const EdgePoint& p : scatter)
        EXPECT_TRUE(p.found);
    // Fewer than 6 found points fail the filter.
    std::vector<EdgePoint> few = Points({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}});
    // Clearing one of the six leaves five found points, one short of what the filter needs.
    few[2].found = false;
    EXPECT_FALSE(FilterOutliers(few));
}

} // namespace
} // namespace tallyon
