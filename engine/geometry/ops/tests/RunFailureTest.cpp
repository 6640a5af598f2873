/*
 * Makes the clipping runs inside the boolean, offset and simplify operations fail one at a time
 * and checks that the exception reaches the caller. A table pairs each operation with a closure
 * returning its result's size. Each closure first runs undisturbed, then again with run 0 failing,
 * then run 1, and so on until the chosen number is beyond the runs it makes. This finds the number
 * of runs without writing it down in the table.
 */
#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/geometry/ops/RunCheck.hpp"
#include "engine/geometry/ops/VariableOffset.hpp"

#include "engine/geometry/tests/PolygonFixtures.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace Plyvex {
namespace {

using test::clockwise;
using test::rectangle;

// Every operation is fed shapes that give a non-empty result, then each of
// its clipping runs in turn is made to fail: each failure must reach the
// caller as the engine's exception, never as a smaller or empty result.
TEST(RunFailure, EveryRunOfEveryFamilySurfaces) {
    // The two squares share the area from 500 to 1000 on both axes and each has a part of its own,
    // so difference, intersection and union all have something to return.
    const Polygons a{rectangle(0, 0, 1000, 1000)};
    const Polygons b{rectangle(500, 500, 1500, 1500)};
    // The walls around the hole are 400 thick and the hole is 200 wide, so moving the outlines by
    // 50 either way keeps both.
    const ExPolygon holed(rectangle(0, 0, 1000, 1000), {clockwise(rectangle(400, 400, 600, 600))});
    const ExPolygons regions{holed, ExPolygon(rectangle(1050, 0, 2000, 1000))};
    // The chain and the line below cross the square at half height and stick out 100 on each side,
    // so clipping really cuts them.
    const Polylines chains{Polyline{{-100, 500}, {1100, 500}}};
    const Lines lines{Line({-100, 500}, {1100, 500})};
    // This outline crosses itself at (500, 500), which gives simplifying something to resolve.
    const Polygon bow{{0, 0}, {1000, 1000}, {1000, 0}, {0, 1000}};

    // Each case returns its result's size (to see that it is not empty).
    const std::vector<std::pair<const char*, std::function<size_t()>>> cases{
        {"clip_diff", [&] { return clip_diff(a, b).size(); }},
        {"clip_diff safety", [&] { return clip_diff(a, b, SafetyOffset::Yes).size(); }},
        {"clip_intersect_cropped", [&] { return clip_intersect_cropped(a, b).size(); }},
        {"clip_diff_expolygons", [&] { return clip_diff_expolygons(a, b).size(); }},
        {"clip_xor_expolygons", [&] { return clip_xor_expolygons(regions, b).size(); }},
        {"clip_intersect_polylines", [&] { return clip_intersect_polylines(chains, a).size(); }},
        {"clip_diff_b", [&] { return clip_diff_b(a, b).size(); }},
        {"clip_intersect_lines",
         [&] { return clip_intersect_lines(ops::ClipType::Intersection, lines, a).size(); }},
        {"clip_union", [&] { return clip_union(a, b).size(); }},
        {"clip_union_expolygons", [&] { return clip_union_expolygons(regions).size(); }},
        {"union_nested_outside_in", [&] { return union_nested_outside_in(a).size(); }},
        {"offset_polygons grow", [&] { return offset_polygons(a, 50).size(); }},
        {"offset_polygons shrink", [&] { return offset_polygons(a, -50).size(); }},
        {"offset_polygons region grow", [&] { return offset_polygons(holed, 50).size(); }},
        {"offset_polygons region shrink", [&] { return offset_polygons(holed, -50).size(); }},
        {"offset_polygons regions", [&] { return offset_polygons(regions, 50).size(); }},
        {"offset_open_paths",
         [&] {
             return offset_open_paths(chains, 50, JoinType::Miter, 3, EndType::OpenButt).size();
         }},
        {"offset_to_expolygons", [&] { return offset_to_expolygons(a, -50).size(); }},
        {"offset_to_expolygons region", [&] { return offset_to_expolygons(holed, 50).size(); }},
        {"offset_twice_expolygons",
         [&] { return offset_twice_expolygons(regions, 50, -50).size(); }},
        {"grow_then_shrink_expolygons",
         [&] { return grow_then_shrink_expolygons(a, 50, 50).size(); }},
        {"shrink_then_grow", [&] { return shrink_then_grow(regions, 50, 50).size(); }},
        {"offset_inward_per_vertex",
         [&] {
             // One list per outline, the contour's and then the hole's, each with a value for
             // every one of its four corners.
             const std::vector<std::vector<float>> d{std::vector<float>(4, -50.f),
                                                     std::vector<float>(4, -50.f)};
             return offset_inward_per_vertex(holed, d, 2).size();
         }},
        {"simplify_polygons", [&] { return simplify_polygons({bow}, false).size(); }},
    };
    for (const auto& [name, run] : cases) {
        SCOPED_TRACE(name);
        // An empty result here would make the case worthless, since a failure could not be told
        // from a normal answer.
        ASSERT_GT(run(), 0u);
        size_t runs = 0;
        // The loop has no limit of its own. An operation with three runs throws for 0, 1 and 2,
        // then completes at 3 and leaves through the break with runs at 3.
        for (;; ++runs) {
            // Armed anew in each round and released at the end of its scope, also on continue, so
            // one round's failure cannot leak into the next.
            ops::ScopedRunFailure failure(runs);
            try {
                run();
            } catch (const ClipperLib::clipperException& e) {
                // Shows that the exception came from the planned failure and not from a real error
                // in the shapes.
                EXPECT_TRUE(failure.fired()) << "run " << runs << ": " << e.what();
                continue;
            }
            // Finishing normally is right only if the chosen run was never reached. If it did
            // fire, the error was swallowed on the way up.
            EXPECT_FALSE(failure.fired()) << "run " << runs << " failed silently";
            break;
        }
        // An operation whose runs are not counted would leave the loop in its first round and seem
        // to pass; this catches it.
        EXPECT_GT(runs, 0u);
    }
}

} // namespace
} // namespace Plyvex
