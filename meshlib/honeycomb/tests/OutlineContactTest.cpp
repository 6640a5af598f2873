// The outline contact index answers as every edge asked alone would: the
// grid only spares reading far edges. A rippled ring with a square hole and
// a sliver reaching across it (its long edges lie over many cells), and a
// zigzag of edges as long as its box, asked about small triangles all over,
// triangles standing on outline corners and single points on them.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "meshlib/honeycomb/OutlineContact.h"
#include "testing/SplitMix.hpp"

namespace {

using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

Paths contactOutline() {
    Path ring;
    for (int k = 0; k < 1000; ++k) {
        const double t = 6.283185307179586 * double(k) / 1000.0;
        const double r = 10000.0 + 300.0 * std::sin(40.0 * t);
        ring.emplace_back(std::llround(r * std::cos(t)), std::llround(r * std::sin(t)));
    }
    const Path hole = {{-2000, -2000}, {-2000, 2000}, {2000, 2000}, {2000, -2000}};
    const Path sliver = {{-9000, -3000}, {9000, 3000}, {9000, 3040}};
    return {ring, hole, sliver};
}

// A zigzag whose every edge runs right across the outline's box: buckets
// this fine would hold each edge many times over, so the grid coarsens.
Paths contactZigzag() {
    Path zigzag;
    for (int k = 0; k < 200; ++k) {
        zigzag.emplace_back(k % 2 == 0 ? -10000 : 10000, -5000 + 50 * k);
    }
    return {zigzag};
}

TEST(OutlineContact, AnswersAsEveryEdgeAlone) {
    for (const auto& [name, outline] :
         {std::make_pair("ring", contactOutline()), std::make_pair("zigzag", contactZigzag())}) {
        const facetweave::OutlineContact index(outline);
        std::vector<facetweave::OutlineContact> single;
        for (const Path& path : outline) {
            for (std::size_t i = 0; i < path.size(); ++i) {
                single.emplace_back(Paths{{path[i], path[(i + 1) % path.size()]}});
            }
        }
        testing_support::SplitMix random(110);
        std::vector<Path> queries;
        for (int q = 0; q < 600; ++q) {
            const IntPoint at(ClipperLib::cInt(random.below(24000)) - 12000,
                              ClipperLib::cInt(random.below(24000)) - 12000);
            const ClipperLib::cInt size = 1 + ClipperLib::cInt(random.below(600));
            queries.push_back({at, {at.X + size, at.Y}, {at.X, at.Y + size}});
        }
        for (const Path& path : outline) {
            for (std::size_t i = 0; i < path.size(); i += 7) {
                const IntPoint& p = path[i];
                queries.push_back({p, {p.X + 50, p.Y + 1}, {p.X + 1, p.Y + 50}});
                queries.push_back({{p.X + 1, p.Y}, {p.X + 40, p.Y}, {p.X + 1, p.Y + 40}});
                queries.push_back({p});
            }
        }
        queries.push_back({{-30000, -30000}, {30000, -30000}, {0, 30000}});  // around it all
        queries.push_back({{50000, 50000}, {50010, 50000}, {50000, 50010}}); // far off
        int meeting = 0;
        for (std::size_t q = 0; q < queries.size(); ++q) {
            bool expected = false;
            for (const facetweave::OutlineContact& edge : single) {
                expected = expected || edge.meetsConvex(queries[q]);
            }
            EXPECT_EQ(index.meetsConvex(queries[q]), expected) << name << ", query " << q;
            meeting += expected ? 1 : 0;
        }
        // Both answers come up often enough to tell.
        EXPECT_GT(meeting, 100) << name;
        EXPECT_GT(int(queries.size()) - meeting, 100) << name;
    }
}

TEST(OutlineContact, EmptyOutlineOrPolygonMeetsNothing) {
    const Path triangle = {{0, 0}, {10, 0}, {0, 10}};
    EXPECT_FALSE(facetweave::OutlineContact(Paths{}).meetsConvex(triangle));
    EXPECT_FALSE(facetweave::OutlineContact(Paths{triangle}).meetsConvex(Path{}));
    EXPECT_TRUE(facetweave::OutlineContact(Paths{triangle}).meetsConvex(Path{{10, 0}}));
}

} // namespace
