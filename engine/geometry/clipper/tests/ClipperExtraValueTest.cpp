// The engine instantiated for points that carry a third value: input values
// reach the output, crossings start at 0 and go through the crossing hook.

#include "engine/geometry/clipper/ClipperException.hpp"
#include "engine/geometry/clipper/ClipperSweepImpl.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace Plyvex::ClipperEngine {
namespace {

// Intersects two overlapping diamonds whose vertices carry a third number and checks which number
// each point of the result ends up with. ValueTraits supplies the point type and the operations on
// z, and intersect() runs the sweep and returns the one resulting ring in sorted order. The test
// runs it first with no hook, then with a hook that marks the crossings.
struct ValuePoint {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    friend bool operator==(const ValuePoint&, const ValuePoint&) = default;
    friend auto operator<=>(const ValuePoint&, const ValuePoint&) = default;
};

struct ValueTraits {
    using Point = ValuePoint;
    using Path = std::vector<ValuePoint>;
    using Exception = ClipperLib::clipperException;
    using CrossingHook =
        std::function<void(const Point&, const Point&, const Point&, const Point&, Point&)>;
    // Both ends of a horizontal edge share y, so only x and z trade places; leaving z behind would
    // attach it to the wrong end.
    static void swap_horizontal_ends(Point& bottom, Point& top) {
        std::swap(bottom.x, top.x);
        std::swap(bottom.z, top.z);
    }
    static void assign_crossing_z(const CrossingHook& hook, Point& p, const Point& b1,
                                  const Point& t1, const Point& b2, const Point& t2) {
        // A nonzero z counts as already set and is kept, and an empty hook leaves z at 0.
        if (p.z != 0 || !hook || p == b1 || p == t1 || p == b2 || p == t2)
            return;
        hook(b1, t1, b2, t2, p);
    }
};

using ValueClipper = Clipper<ValueTraits>;
using Path = ValueTraits::Path;

Path diamond(int32_t x, int32_t z) {
    return {{x, 10, z}, {x + 10, 0, z}, {x + 20, 10, z}, {x + 10, 20, z}};
}

Path intersect(const ValueTraits::CrossingHook& hook) {
    ValueClipper c;
    c.crossing_callback = hook;
    c.AddPath(diamond(0, 5), PathRole::Subject, true);
    c.AddPath(diamond(10, 7), PathRole::Clip, true);
    std::vector<Path> out;
    EXPECT_TRUE(
        c.execute_to_paths(ClipType::Intersection, out, FillRule::EvenOdd, FillRule::EvenOdd));
    EXPECT_EQ(out.size(), 1u);
    Path ring = out.empty() ? Path{} : out[0];
    // Sorting by x, then y, then z makes the comparison independent of the ring's first point and
    // direction.
    std::sort(ring.begin(), ring.end());
    return ring;
}

TEST(ClipperExtraValue, VertexValuesSurviveAndCrossingsUseTheHook) {
    // (10, 10) is the second diamond's left tip and keeps 7, (20, 10) is the first one's right tip
    // and keeps 5; the outlines cross at (15, 5) and (15, 15).
    EXPECT_EQ(intersect({}), (Path{{10, 10, 7}, {15, 5, 0}, {15, 15, 0}, {20, 10, 5}}));
    int calls = 0;
    const Path marked = intersect([&calls](const ValuePoint&, const ValuePoint&, const ValuePoint&,
                                           const ValuePoint&, ValuePoint& p) {
        ++calls;
        p.z = -1;
    });
    EXPECT_EQ(marked, (Path{{10, 10, 7}, {15, 5, -1}, {15, 15, -1}, {20, 10, 5}}));
    EXPECT_GE(calls, 2);
}

} // namespace
} // namespace Plyvex::ClipperEngine
