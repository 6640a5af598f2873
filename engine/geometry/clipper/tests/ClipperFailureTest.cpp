// A build of the engine whose crossing hook can fail on demand: it shows
// that a failed sweep is told apart from an empty success, that running out
// of memory reaches the caller, and that a failed run leaves nothing behind.

#include "engine/geometry/clipper/Clipper.hpp"
#include "engine/geometry/clipper/ClipperSweepImpl.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

namespace Plyvex::ClipperEngine {
namespace {

// Drives the sweep with a hook that takes no points and may throw, so each test can choose the
// exception and the moment of failure. The traits forward every crossing to that hook, and
// add_crossing_shapes() supplies input that is sure to have crossings. The tests then compare
// return value, output and later reuse after an ordinary exception with what happens after
// std::bad_alloc.
struct HookTraits {
    using Point = Plyvex::Point;
    using Path = ClipperLib::Path;
    using Exception = ClipperLib::clipperException;
    struct CrossingHook {
        std::function<void()> on_crossing;
    };
    static void swap_horizontal_ends(Point& bottom, Point& top) { std::swap(bottom.x, top.x); }
    static void assign_crossing_z(const CrossingHook& hook, Point&, const Point&, const Point&,
                                  const Point&, const Point&) {
        if (hook.on_crossing)
            hook.on_crossing();
    }
};

using HookClipper = Clipper<HookTraits>;
using Paths = ClipperLib::Paths;

// Two bow ties: their edges cross inside scanbeams, so crossings are built.
void add_crossing_shapes(HookClipper& c) {
    // The diagonals of this path meet at (50, 50), and no vertex of either path has y = 50, so the
    // crossing falls strictly between two vertex heights.
    c.AddPath({{0, 0}, {100, 100}, {100, 0}, {0, 100}}, PathRole::Subject, true);
    c.AddPath({{50, -10}, {60, 110}, {10, 60}, {110, 40}}, PathRole::Clip, true);
}

// The areas are signed, so rings of opposite orientation subtract from each other in the sum.
double area(const Paths& paths) {
    double a = 0;
    for (const auto& p : paths)
        a += ClipperLib::path_signed_area(p);
    return a;
}

TEST(ClipperFailure, FailedSweepReturnsFalseAndEmptiesTheOutput) {
    HookClipper c;
    add_crossing_shapes(c);
    c.crossing_callback.on_crossing = [] { throw std::runtime_error("broken"); };
    // The output starts with a stale triangle, so finding it empty afterwards proves that the
    // failed run cleared it.
    Paths out{{{1, 1}, {2, 2}, {3, 1}}};
    EXPECT_FALSE(c.execute_to_paths(ClipType::Union, out, FillRule::NonZero, FillRule::NonZero));
    EXPECT_TRUE(out.empty());

    HookClipper t;
    add_crossing_shapes(t);
    t.crossing_callback.on_crossing = [] { throw std::runtime_error("broken"); };
    PolyTree<ClipperLib::Path> tree;
    // The node is sized into all_nodes before its address is used, then hung under the root as a
    // recognisable earlier result.
    tree.all_nodes.resize(1);
    tree.add_child(tree.all_nodes[0]);
    EXPECT_FALSE(t.execute_to_tree(ClipType::Union, tree, FillRule::NonZero, FillRule::NonZero));
    EXPECT_EQ(tree.children.size(), 1u) << "a failed run leaves the tree as it was";
}

TEST(ClipperFailure, OutOfMemoryReachesTheCaller) {
    HookClipper c;
    add_crossing_shapes(c);
    // Unlike the runtime_error above, which becomes a false return, this exception has to pass
    // through execute_to_paths unchanged.
    c.crossing_callback.on_crossing = [] { throw std::bad_alloc(); };
    Paths out;
    EXPECT_THROW(c.execute_to_paths(ClipType::Union, out, FillRule::NonZero, FillRule::NonZero),
                 std::bad_alloc);
    EXPECT_TRUE(out.empty());
}

TEST(ClipperFailure, ClipperIsReusableAfterAFailedRun) {
    HookClipper reference;
    add_crossing_shapes(reference);
    Paths expected;
    ASSERT_TRUE(
        reference.execute_to_paths(ClipType::Xor, expected, FillRule::NonZero, FillRule::NonZero));

    HookClipper c;
    add_crossing_shapes(c);
    int calls = 0;
    c.crossing_callback.on_crossing = [&calls] {
        // Two crossings succeed before the third throws, so the run stops with work half done. The
        // counter keeps rising past 3, so the hook cannot throw again in the second run.
        if (++calls == 3)
            throw std::runtime_error("broken");
    };
    Paths out;
    EXPECT_FALSE(c.execute_to_paths(ClipType::Xor, out, FillRule::NonZero, FillRule::NonZero));
    // The paths are dropped and added anew, so the second run has the same input as the reference.
    c.clear();
    add_crossing_shapes(c);
    ASSERT_TRUE(c.execute_to_paths(ClipType::Xor, out, FillRule::NonZero, FillRule::NonZero));
    // Equal area alone could hide a different split into rings, so the ring count is compared as
    // well.
    EXPECT_DOUBLE_EQ(area(out), area(expected));
    EXPECT_EQ(out.size(), expected.size());
}

} // namespace
} // namespace Plyvex::ClipperEngine
