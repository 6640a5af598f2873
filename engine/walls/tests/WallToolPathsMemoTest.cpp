#include "engine/walls/arachne/WallToolPathsMemo.hpp"
#include "engine/config/static/PrintConfig.hpp"
#include "engine/walls/arachne/WallToolPaths.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace Plyvex::walls_test {
namespace {

using Arachne::ExtrusionLine;
using Arachne::VariableWidthLines;
using Arachne::WallToolPathsMemo;
using Arachne::WallToolPathsOutput;

Polygons square(int32_t side) {
    return {Polygon{{0, 0}, {side, 0}, {side, side}, {0, side}}};
}

// A memo of its own, and a compute that counts its runs and tags its output
// with the run number, so a served copy shows which run made it.
struct CountingMemo {
    WallToolPathsMemo memo;
    int runs = 0;

    int ask(const Polygons& outline, const std::vector<uint64_t>& settings) {
        const WallToolPathsOutput output = memo.find_or_compute(outline, settings, [&] {
            ++runs;
            WallToolPathsOutput made;
            made.inner_contour = square(runs);
            return made;
        });
        return output.inner_contour.front().points[1].x;
    }
};

TEST(WallToolPathsMemo, StoresWhatRepeatsAndServesOnlyTheSameInput) {
    CountingMemo m;
    const Polygons a = square(1000), b = square(2000);
    // First sight is only noted, the second is computed and stored, the third
    // is served.
    EXPECT_EQ(m.ask(a, {1}), 1);
    EXPECT_EQ(m.ask(a, {1}), 2);
    EXPECT_EQ(m.ask(a, {1}), 2);
    EXPECT_EQ(m.runs, 2);
    // Another outline, or the same outline with other settings, is not served
    // the stored walls.
    EXPECT_EQ(m.ask(b, {1}), 3);
    EXPECT_EQ(m.ask(a, {2}), 4);
    EXPECT_EQ(m.ask(a, {1, 0}), 5);
    Polygons moved = a;
    moved.front().points[2].y += 1;
    EXPECT_EQ(m.ask(moved, {1}), 6);
    EXPECT_EQ(m.ask(a, {1}), 2);
}

TEST(WallToolPathsMemo, DropsTheOldestStoredInput) {
    CountingMemo m;
    const auto repeated = [&](int32_t side) {
        m.ask(square(side), {0});
        return m.ask(square(side), {0});
    };
    const int first = repeated(100);
    for (int32_t i = 1; i < int32_t(WallToolPathsMemo::stored_count); ++i)
        repeated(100 + i);
    EXPECT_EQ(m.ask(square(100), {0}), first) << "still among the stored inputs";
    repeated(1000);
    const int runs = m.runs;
    // Dropped: computed again, and stored again since its hash is recent.
    EXPECT_EQ(m.ask(square(100), {0}), runs + 1);
    EXPECT_EQ(m.ask(square(100), {0}), runs + 1);
}

TEST(WallToolPathsMemo, LeavesHugeOutlinesUnstored) {
    CountingMemo m;
    Polygon ring;
    for (int32_t i = 0; i <= int32_t(WallToolPathsMemo::stored_points_max); ++i)
        ring.points.emplace_back(i, i % 2);
    const Polygons huge{ring};
    for (int run = 1; run <= 3; ++run)
        EXPECT_EQ(m.ask(huge, {0}), run);
}

Polygons gear(int teeth) {
    Polygon out;
    for (int k = 0; k < 2 * teeth; ++k) {
        const double a = k * std::numbers::pi / teeth;
        const double r = k % 2 == 0 ? 9e6 : 7e6;
        out.points.emplace_back(int32_t(r * std::cos(a)), int32_t(r * std::sin(a)));
    }
    return {out};
}

// Walls of one generator, with the inner contour after them.
std::pair<std::vector<VariableWidthLines>, Polygons>
walls_of(const Polygons& outline, uint64_t wall_count, const Arachne::WallParams& params) {
    Arachne::WallToolPaths paths(outline, 420000, 450000, wall_count, 0, 0.2, params);
    return {paths.toolpaths(), paths.innerContour()};
}

bool same_walls(const std::vector<VariableWidthLines>& a,
                const std::vector<VariableWidthLines>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t w = 0; w < a.size(); ++w) {
        if (a[w].size() != b[w].size())
            return false;
        for (size_t i = 0; i < a[w].size(); ++i) {
            const ExtrusionLine &x = a[w][i], &y = b[w][i];
            if (x.wall_index != y.wall_index || x.is_odd != y.is_odd ||
                x.is_closed != y.is_closed || x.junctions != y.junctions)
                return false;
        }
    }
    return true;
}

TEST(WallToolPathsMemo, RepeatedLayersGetTheWallsTheirOutlineGives) {
    PrintConfig print;
    print.nozzle_diameter.values = {0.4};
    const Arachne::WallParams params =
        Arachne::wall_params_from_config(1, PrintObjectConfig(), print);
    const Polygons outline = gear(23);
    // The third generator of the same outline is served from the shared memo.
    const auto first = walls_of(outline, 3, params);
    for (int i = 0; i < 3; ++i) {
        const auto again = walls_of(outline, 3, params);
        EXPECT_TRUE(same_walls(again.first, first.first)) << "generator " << i + 2;
        EXPECT_EQ(again.second, first.second) << "generator " << i + 2;
    }
    ASSERT_EQ(first.first.size(), 3u);
    // A point along a straight edge is repaired away: the walls of the outline
    // without it, as computed or served.
    Polygons dotted = outline;
    Points& ring = dotted.front().points;
    ring.insert(ring.begin() + 1, Point((ring[0].x + ring[1].x) / 2, (ring[0].y + ring[1].y) / 2));
    for (int i = 0; i < 3; ++i) {
        const auto served = walls_of(dotted, 3, params);
        EXPECT_TRUE(same_walls(served.first, first.first)) << "dotted " << i + 1;
        EXPECT_EQ(served.second, first.second) << "dotted " << i + 1;
    }
    // The same outline with other settings has walls of its own.
    EXPECT_EQ(walls_of(outline, 2, params).first.size(), 2u);
    Arachne::WallParams wider = params;
    wider.min_feature_size *= 2;
    const auto a = walls_of(outline, 3, wider), b = walls_of(outline, 3, wider);
    EXPECT_TRUE(same_walls(a.first, b.first));
    const auto thin = walls_of(outline, 3, params);
    Arachne::WallToolPaths thinner(outline, 300000, 300000, 3, 0, 0.2, params);
    EXPECT_FALSE(same_walls(thinner.toolpaths(), thin.first));
}

} // namespace
} // namespace Plyvex::walls_test
