// Results that must stay the same point for point, ring for ring: the start,
// order and orientation of every output ring reach the toolpaths, so a change
// of the engine that keeps the covered region but moves a ring's first point
// still changes every G-code. Recorded from the engine's results on inputs
// its special cases meet: shared and touching sides, collinear and repeated
// points, self-crossings, nearly parallel edges, horizontal runs, a
// self-touching ring, holes, an open path and the offsets' raw outlines.

#include "engine/geometry/clipper/Clipper.hpp"
#include "engine/geometry/clipper/OffsetBuilder.hpp"
#include "engine/geometry/clipper/tests/PathFixtures.hpp"

#include <gtest/gtest.h>

namespace Plyvex::ClipperLib {
namespace {

using ClipperEngine::option_preserve_collinear;
using ClipperEngine::option_strictly_simple;

// Feeds tables of small inputs to the engine and compares the results with stored rings by plain
// vector equality, so the first point, direction and ring order all count. One test clips closed
// paths through a shared helper, one builds a tree and flattens it, and one runs the offset
// builder. Each case carries a name that is put into the failure trace, since the tests loop over
// their tables.
struct PathsCase {
    const char* what;
    Paths subject;
    Paths clip;
    ClipType type;
    FillRule fill;
    // Option flags for the run; 0 switches none of them on.
    uint32_t options;
    Paths expected;
};

// In the shared-side case (10, 0) and (10, 10) vanish, as they lie on straight sides of the merged
// rectangle. The collinear input runs twice: the option keeps (5, 0), once, and (10, 5), and also
// moves the ring's start. The star's core has winding 2, so even-odd leaves it empty and non-zero
// fills it. For the nearly parallel edges, 2 + t = 3 - 3t gives t = 0.25, a crossing at (250000,
// 2.25) stored as (250000, 2). In the last case the inner loop winds the same way as the outline,
// so it is absorbed.
const PathsCase paths_cases[] = {
    {"squares sharing a side",
     {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
     {{{10, 0}, {20, 0}, {20, 10}, {10, 10}}},
     ClipType::Union,
     FillRule::NonZero,
     0,
     {{{0, 0}, {20, 0}, {20, 10}, {0, 10}}}},
    {"collinear and repeated points",
     {{{0, 0}, {5, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {0, 10}, {0, 10}}},
     {},
     ClipType::Union,
     FillRule::NonZero,
     0,
     {{{10, 10}, {0, 10}, {0, 0}, {10, 0}}}},
    {"collinear points kept",
     {{{0, 0}, {5, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {0, 10}, {0, 10}}},
     {},
     ClipType::Union,
     FillRule::NonZero,
     option_preserve_collinear,
     {{{10, 5}, {10, 10}, {0, 10}, {0, 0}, {5, 0}, {10, 0}}}},
    {"self-crossing star, even-odd",
     {{{0, 0}, {40, 100}, {80, 0}, {-20, 65}, {100, 65}}},
     {},
     ClipType::Union,
     FillRule::EvenOdd,
     0,
     {{{63, 41}, {100, 65}, {54, 65}, {40, 100}, {26, 65}, {54, 65}, {63, 41}, {40, 26}, {80, 0}},
      {{40, 26}, {17, 41}, {26, 65}, {-20, 65}, {17, 41}, {0, 0}}}},
    {"self-crossing star, non-zero",
     {{{0, 0}, {40, 100}, {80, 0}, {-20, 65}, {100, 65}}},
     {},
     ClipType::Union,
     FillRule::NonZero,
     0,
     {{{63, 41},
       {100, 65},
       {54, 65},
       {40, 100},
       {26, 65},
       {-20, 65},
       {17, 41},
       {0, 0},
       {40, 26},
       {80, 0}}}},
    {"nearly parallel long edges",
     {{{0, 0}, {1000000, 1}, {1000000, 3}, {0, 2}}},
     {{{0, 3}, {1000000, 0}, {1000000, 2}, {0, 5}}},
     ClipType::Difference,
     FillRule::NonZero,
     0,
     {{{1000000, 3}, {750000, 3}, {1000000, 2}}, {{750000, 1}, {250000, 2}, {0, 2}, {0, 0}}}},
    {"touching rectangles, xor",
     {{{0, 0}, {30, 0}, {30, 20}, {0, 20}}, {{30, 20}, {50, 20}, {50, 40}, {30, 40}}},
     {{{10, 10}, {40, 10}, {40, 30}, {10, 30}}},
     ClipType::Xor,
     FillRule::EvenOdd,
     0,
     {{{50, 40}, {30, 40}, {30, 30}, {40, 30}, {40, 20}, {50, 20}},
      {{40, 20}, {30, 20}, {30, 30}, {10, 30}, {10, 20}, {30, 20}, {30, 10}, {40, 10}},
      {{30, 10}, {10, 10}, {10, 20}, {0, 20}, {0, 0}, {30, 0}}}},
    {"horizontal steps",
     {{{0, 0}, {10, 0}, {10, 5}, {20, 5}, {20, 0}, {30, 0}, {30, 10}, {0, 10}}},
     {{{5, 5}, {25, 5}, {25, 15}, {5, 15}}},
     ClipType::Intersection,
     FillRule::NonZero,
     0,
     {{{25, 10}, {5, 10}, {5, 5}, {25, 5}}}},
    {"self-touching ring, strictly simple",
     {{{0, 0}, {20, 0}, {20, 20}, {10, 20}, {10, 10}, {15, 10}, {10, 20}, {0, 20}}},
     {},
     ClipType::Union,
     FillRule::NonZero,
     option_strictly_simple,
     {{{0, 0}, {20, 0}, {20, 20}, {10, 20}, {0, 20}}}},
};

TEST(ClipperRecordedOutput, Paths) {
    for (const PathsCase& c : paths_cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(test::clip_closed(c.subject, c.clip, c.type, c.fill, c.options), c.expected);
    }
}

struct TreeCase {
    const char* what;
    Paths subject;
    Paths clip;
    ClipType type;
    FillRule fill;
    // Applies to every subject path of the case; clip paths are added as closed regardless.
    bool closed_subject;
    Paths expected; // every contour, depth first
};

// In the first case the inner square runs opposite to the outer one, so its winding is 0 and it is
// a hole. The strip from x = 40 to 60 cuts through the frame and opens that hole to the outside,
// leaving two C-shaped contours. In the second case the path enters the square twice, giving two
// separate pieces; its last segment reaches y = 0 at x = 7.5, which is recorded as 7.
const TreeCase tree_cases[] = {
    {"hole in a tree",
     {{{0, 0}, {100, 0}, {100, 100}, {0, 100}}, {{20, 20}, {20, 80}, {80, 80}, {80, 20}}},
     {{{40, -10}, {60, -10}, {60, 110}, {40, 110}}},
     ClipType::Difference,
     FillRule::NonZero,
     true,
     {{{40, 20}, {20, 20}, {20, 80}, {40, 80}, {40, 100}, {0, 100}, {0, 0}, {40, 0}},
      {{100, 100}, {60, 100}, {60, 80}, {80, 80}, {80, 20}, {60, 20}, {60, 0}, {100, 0}}}},
    {"open path through a square",
     {{{-10, 5}, {15, 5}, {15, 15}, {5, -5}}},
     {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
     ClipType::Intersection,
     FillRule::NonZero,
     false,
     {{{0, 5}, {10, 5}}, {{10, 5}, {7, 0}}}},
};

// Adds each contour before those nested in it. The node passed in contributes no contour of its
// own, so calling this on the tree root yields only real rings, and the nesting depth is not kept.
void collect(const PolyNode& node, Paths& out) {
    for (const PolyNode* child : node.children) {
        out.push_back(child->contour);
        collect(*child, out);
    }
}

TEST(ClipperRecordedOutput, Tree) {
    for (const TreeCase& c : tree_cases) {
        SCOPED_TRACE(c.what);
        Clipper clipper;
        for (const Path& p : c.subject)
            clipper.AddPath(p, PathRole::Subject, c.closed_subject);
        for (const Path& p : c.clip)
            clipper.AddPath(p, PathRole::Clip, true);
        PolyTree tree;
        // A failed run ends the test here, since the tree would hold nothing worth comparing.
        ASSERT_TRUE(clipper.execute_to_tree(c.type, tree, c.fill, c.fill));
        Paths out;
        collect(tree, out);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(ClipperRecordedOutput, Offsets) {
    // The point (50, 40) is a notch cut into the top side, so one outline has both convex corners
    // and a reflex one.
    const Path notched{{0, 0}, {100, 0}, {100, 100}, {50, 40}, {0, 100}};
    struct {
        const char* what;
        JoinType join;
        double delta;
        // The notch moves along y by the delta times 78.1 / 50, the slanted side's length over its
        // width. Growing by 12.5 lifts it about 19.5, from 40 to 60, and shrinking by 15 lowers it
        // about 23.4, to 17. A delta of 12.5 puts the straight sides on half units, so the
        // recorded points also pin down the rounding.
        Paths expected;
    } const cases[] = {
        {"round grow",
         JoinType::Round,
         12.5,
         {{{105, -12}, {109, -9},  {112, -5}, {113, 0},   {113, 100}, {112, 105}, {109, 109},
           {105, 112}, {100, 112}, {95, 111}, {90, 108},  {50, 60},   {10, 108},  {6, 111},
           {1, 112},   {-4, 112},  {-8, 109}, {-11, 105}, {-13, 100}, {-13, 0},   {-12, -5},
           {-9, -9},   {-5, -12},  {0, -13},  {100, -13}}}},
        {"miter shrink",
         JoinType::Miter,
         -15,
         {{{85, 58}, {50, 17}, {15, 58}, {15, 15}, {85, 15}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh builder for each case keeps the previous case's path out of the next result.
        OffsetBuilder builder;
        builder.add_path(notched, c.join, EndType::ClosedPolygon);
        Paths out;
        ASSERT_TRUE(builder.run(out, c.delta));
        EXPECT_EQ(out, c.expected);
    }
}

} // namespace
} // namespace Plyvex::ClipperLib
