#include "engine/geometry/LineCrossings.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace Plyvex {
namespace {

struct CrossingCase {
    const char* what;
    Polygon ring;
    double at;
    bool across_y;
    std::vector<double> expected; // sorted
};

TEST(LineCrossings, CrossingsOfOneLine) {
    const Polygon square({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const Polygon diamond({{5, 0}, {10, 5}, {5, 10}, {0, 5}});
    const CrossingCase cases[] = {
        {"row through a square", square, 2.5, true, {0, 10}},
        {"column through a square", square, 7.5, false, {0, 10}},
        {"line clear of the ring", square, 12.5, true, {}},
        // Its ends lie below the line: a side along it never crosses.
        {"line along a side", square, 10, true, {}},
        // A corner on the line counts as below it: both sides rising from
        // the lowest corner cross there, and each side corner is met once.
        {"line through the lowest corner", diamond, 0, true, {5, 5}},
        {"line through the side corners", diamond, 5, true, {0, 10}},
        {"slanted sides", diamond, 2.5, true, {2.5, 7.5}},
    };
    for (const CrossingCase& c : cases) {
        std::vector<double> got{-1};
        append_line_crossings(c.ring, c.at, c.across_y, got);
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.front(), -1) << c.what << ": what was there is kept";
        got.erase(got.begin());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

} // namespace
} // namespace Plyvex
