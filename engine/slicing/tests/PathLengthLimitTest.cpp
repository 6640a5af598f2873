/*
 * Checks that length_of_paths_within and length_unless_exceeding answer exactly as a comparison
 * with the full length would. One function supplies the path sets, another the limits for a set,
 * and the test runs each set against its limits. Results are compared without tolerance, because
 * the differences looked for are in the last bit.
 */
#include "engine/slicing/ExtrusionPathList.hpp"
#include "engine/slicing/tests/ExtrusionPathFixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace Plyvex {
namespace {

using test::extrusion_path;

// Paths whose lengths are sums of irrational segment lengths, so that a limit a rounding
// away from the total tells a walk that sums differently from length_of_paths.
std::vector<ExtrusionPaths> path_length_limit_cases() {
    const ExtrusionRole role = ExtrusionRole::InnerWall;
    // From empty to complex: no paths, a single point of length zero, one path of several
    // segments, and three joined paths, the second of which repeats a point and so has a
    // zero-length segment.
    return {
        {},
        {extrusion_path(role, {{0, 0}})},
        {extrusion_path(role, {{0, 0}, {1000, 1000}, {1000, 3001}, {-777, 12}})},
        {extrusion_path(role, {{0, 0}, {313, 1717}}),
         extrusion_path(role, {{313, 1717}, {313, 1717}, {9999, -4321}, {5, 7}}),
         extrusion_path(role, {{5, 7}, {123457, 3}})},
    };
}

// The limits around each partial sum and the total: on it, one rounding either side, and
// far from it.
std::vector<double> path_length_limits(const ExtrusionPaths& paths) {
    std::vector<double> sums{0};
    for (const ExtrusionPath& path : paths) {
        double length = 0;
        for (size_t i = 1; i < path.polyline.points.size(); ++i) {
            length += distance(path.polyline.points[i - 1], path.polyline.points[i]);
            sums.push_back(sums.back() + length);
        }
    }
    // Taken from length_of_paths itself, so one limit equals the total bit for bit.
    sums.push_back(length_of_paths(paths));
    // Negative zero compares equal to zero, so a set of length zero still fits within it.
    std::vector<double> limits{-1, -0.0, std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()};
    for (const double s : sums)
        for (const double limit : {s, std::nextafter(s, -1e300), std::nextafter(s, 1e300), s / 2})
            limits.push_back(limit);
    return limits;
}

TEST(PathLengthLimit, SameAnswerAsTheWholeLength) {
    const std::vector<ExtrusionPaths> cases = path_length_limit_cases();
    for (size_t c = 0; c < cases.size(); ++c) {
        const ExtrusionPaths& paths = cases[c];
        const double total = length_of_paths(paths);
        for (const double limit : path_length_limits(paths)) {
            // With a NaN limit total <= limit is false, so the paths are expected not to fit.
            EXPECT_EQ(length_of_paths_within(paths, limit), total <= limit)
                << "case " << c << " limit " << limit << " length " << total;
            for (size_t p = 0; p < paths.size(); ++p)
                for (const double before : {0.0, 0.5 * total, total}) {
                    const double length = paths[p].length();
                    const std::optional<double> got =
                        length_unless_exceeding(paths[p], before, limit);
                    // Here NaN gives the opposite answer: before + length > NaN is false, so a
                    // length is expected. Rewriting the condition as <= would change that.
                    ASSERT_EQ(got.has_value(), !(before + length > limit))
                        << "case " << c << " path " << p << " before " << before << " limit "
                        << limit;
                    if (got) {
                        EXPECT_EQ(*got, length) << "case " << c << " path " << p;
                    }
                }
        }
    }
}

} // namespace
} // namespace Plyvex
