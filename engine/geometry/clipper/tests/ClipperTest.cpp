/*
 * Runs boolean operations on small integer shapes and checks the rings or trees against areas and
 * nesting worked out by hand, a rotated copy, a winding-number oracle, or results from a fresh
 * thread. Most cases go through one helper that builds a new clipper per call, so its result
 * serves as the reference when other tests keep a clipper alive over several executions. Later
 * tests pin error texts, which paths are accepted, bounds, area and point queries, and the parent
 * and child links of a tree. Within a test, paths are added first and then executed, and a clipper
 * keeps its paths until it is cleared.
 */
#include "engine/geometry/clipper/Clipper.hpp"
#include "engine/geometry/clipper/ThreadScratch.hpp"
#include "engine/geometry/clipper/tests/FillOracle.hpp"
#include "engine/geometry/clipper/tests/PathFixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace Plyvex::ClipperLib {
namespace {

using test::square_path;
using test::total_area;

// Each coordinate is rounded to the nearest integer, so a vertex may land up to half a unit off in
// X and in Y. Areas of a turned shape therefore match the original only within a tolerance.
Path rotated(const Path& path, double angle) {
    Path out;
    for (const Point& p : path)
        out.push_back({int32_t(std::lround(p.x * std::cos(angle) - p.y * std::sin(angle))),
                       int32_t(std::lround(p.x * std::sin(angle) + p.y * std::cos(angle)))});
    return out;
}

// The results of AddPath are not looked at, so a degenerate path that is refused simply takes no
// part in the run.
void add_closed(Clipper& c, const Paths& subject, const Paths& clip) {
    for (const Path& p : subject)
        c.AddPath(p, PathRole::Subject, true);
    for (const Path& p : clip)
        c.AddPath(p, PathRole::Clip, true);
}

// Builds a new clipper for every call, so nothing carries over in the object itself. One fill rule
// serves both roles. A failed execution is recorded by the EXPECT but does not stop the caller,
// which still gets whatever is in the output.
Paths run(ClipType type, const Paths& subject, const Paths& clip, FillRule fill = FillRule::NonZero,
          uint32_t options = 0) {
    Clipper c(options);
    add_closed(c, subject, clip);
    Paths out;
    EXPECT_TRUE(c.execute_to_paths(type, out, fill, fill));
    return out;
}

// The squares span 0..10 and 5..15 and share a 5 by 5 corner. That gives 25 for the intersection,
// 100 + 100 - 25 = 175 for the union, 100 - 25 = 75 for the difference and 175 - 25 = 150 for xor.
TEST(ClipperBooleans, TwoOverlappingSquares) {
    const Paths a{square_path(0, 0, 10)}, b{square_path(5, 5, 10)};
    struct Case {
        ClipType type;
        size_t rings;
        double area;
    };
    // Xor leaves two L-shaped rings of 75 each, which touch only at (10,5) and (5,10) and so stay
    // separate.
    for (const Case& c : {Case{ClipType::Intersection, 1, 25}, Case{ClipType::Union, 1, 175},
                          Case{ClipType::Difference, 1, 75}, Case{ClipType::Xor, 2, 150}}) {
        SCOPED_TRACE(int(c.type));
        const Paths out = run(c.type, a, b);
        EXPECT_EQ(out.size(), c.rings);
        EXPECT_DOUBLE_EQ(total_area(out), c.area);
        for (const Path& p : out)
            EXPECT_GT(path_signed_area(p), 0) << "outer rings run counter-clockwise";
    }
}

TEST(ClipperBooleans, DifferenceLeavesClockwiseHoleAndReverseSolutionSwapsSigns) {
    const Paths outer{square_path(0, 0, 100)}, inner{square_path(25, 25, 50)};
    for (bool reverse : {false, true}) {
        const Paths out = run(ClipType::Difference, outer, inner, FillRule::NonZero,
                              reverse ? ClipperEngine::option_reverse_solution : 0);
        // Has to be an ASSERT, since both rings are indexed right below.
        ASSERT_EQ(out.size(), 2u);
        const double sign = reverse ? -1 : 1;
        std::vector<double> areas{path_signed_area(out[0]), path_signed_area(out[1])};
        // The order of the rings is not prescribed, so the areas are sorted with the hole first.
        // Normally that is -2500, 10000. Reversed, ascending order gives -10000, 2500, and turning
        // it round puts the hole's 2500 in front again.
        std::sort(areas.begin(), areas.end());
        if (reverse)
            std::reverse(areas.begin(), areas.end());
        EXPECT_DOUBLE_EQ(areas[0], sign * -2500);
        EXPECT_DOUBLE_EQ(areas[1], sign * 10000);
    }
}

// The common side at x = 10 must vanish, leaving one ring of 20 by 10. Its points (10,0), (20,5)
// and (10,10) then lie on straight sides, so without the preserving option only the four corners
// remain.
TEST(ClipperBooleans, SharedSideIsJoinedAway) {
    // The second square has an extra vertex in the middle of its outer side.
    const Paths left{square_path(0, 0, 10)};
    const Paths right{{{10, 0}, {20, 0}, {20, 5}, {20, 10}, {10, 10}}};
    const Paths out = run(ClipType::Union, left, right);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].size(), 4u);
    EXPECT_DOUBLE_EQ(path_signed_area(out[0]), 200);

    const Paths kept = run(ClipType::Union, left, right, FillRule::NonZero,
                           ClipperEngine::option_preserve_collinear);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_DOUBLE_EQ(path_signed_area(kept[0]), 200);
    // Only (20,5), a vertex of the input in the middle of a side, is asked for. The number of
    // vertices is left open.
    EXPECT_NE(std::find(kept[0].begin(), kept[0].end(), Point(20, 5)), kept[0].end());
}

TEST(ClipperBooleans, FigureEightUnderEachFillRule) {
    // Crossing at (5,5): the lower lobe runs counter-clockwise, the upper one
    // clockwise, so positive keeps one lobe and negative the other.
    const Paths eight{{{0, 0}, {10, 0}, {0, 10}, {10, 10}}};
    struct Case {
        FillRule fill;
        size_t rings;
        double area;
    };
    // The lobes have windings +1 and -1 and an area of 10 * 5 / 2 = 25 each. Even-odd and non-zero
    // fill both, hence 50, while the signed rules fill one.
    for (const Case& c : {Case{FillRule::EvenOdd, 2, 50}, Case{FillRule::NonZero, 2, 50},
                          Case{FillRule::Positive, 1, 25}, Case{FillRule::Negative, 1, 25}}) {
        SCOPED_TRACE(int(c.fill));
        const Paths out =
            run(ClipType::Union, eight, {}, c.fill, ClipperEngine::option_strictly_simple);
        EXPECT_EQ(out.size(), c.rings);
        EXPECT_DOUBLE_EQ(total_area(out), c.area);
        // Without the strictly simple option only the area is checked, because lobes that meet in
        // one vertex may come out as a single ring or as two.
        EXPECT_DOUBLE_EQ(total_area(run(ClipType::Union, eight, {}, c.fill)), c.area);
    }
    const Paths positive = run(ClipType::Union, eight, {}, FillRule::Positive);
    const Paths negative = run(ClipType::Union, eight, {}, FillRule::Negative);
    ASSERT_EQ(positive.size(), 1u);
    ASSERT_EQ(negative.size(), 1u);
    // The areas are equal for both signs, so these points tell the lobes apart: (5,2) lies below
    // the crossing and (5,8) above it.
    EXPECT_EQ(point_in_path(Point(5, 2), positive[0]), 1);
    EXPECT_EQ(point_in_path(Point(5, 8), negative[0]), 1);
}

TEST(ClipperBooleans, HorizontalEdgesGiveTheAreaOfARotatedCopy) {
    // Flat bottoms and tops, and two shapes touching along horizontal edges.
    const Paths subject{{{0, 0}, {4000, 0}, {4000, 3000}, {2000, 3000}, {2000, 1000}, {0, 1000}},
                        square_path(1000, 3000, 2000)};
    // The triangle's flat bottom lies at y = 1000, the height of the step in the first subject
    // shape, so horizontal edges of both roles meet on one level.
    const Paths clip{square_path(500, -500, 2500),
                     {{3000, 1000}, {6000, 1000}, {6000, 1000 + 2000}}};
    // Small, yet enough to leave no long edge horizontal: a side 4000 wide now rises by about 40
    // units. The turned copy thus takes the path for sloped edges, while the true area stays the
    // same.
    const double angle = 0.01;
    Paths subject_r, clip_r;
    for (const Path& p : subject)
        subject_r.push_back(rotated(p, angle));
    for (const Path& p : clip)
        clip_r.push_back(rotated(p, angle));
    // Casting 0 to 3 relies on the boolean operations having these values in ClipType. Renumbering
    // or extending the enum changes what is covered here.
    for (int t = 0; t < 4; ++t) {
        SCOPED_TRACE(t);
        const double flat = total_area(run(ClipType(t), subject, clip));
        const double turned = total_area(run(ClipType(t), subject_r, clip_r));
        // Rounding shifts the ends of sides thousands of units long, so the error grows with the
        // shape. An area of 8,000,000 is allowed 8,000 + 10,000 = 18,000, and the fixed part keeps
        // the bound usable when the area is small.
        EXPECT_NEAR(flat, turned, 1e-3 * std::abs(flat) + 1e4);
    }
}

TEST(ClipperBooleans, StrictlySimpleSplitsATouchingVertex) {
    // Two triangles of one outline meeting at (10,10).
    const Paths bow{{{0, 0}, {10, 10}, {20, 0}, {20, 20}, {10, 10}, {0, 20}}};
    const Paths plain = run(ClipType::Union, bow, {});
    ASSERT_EQ(plain.size(), 1u) << "without the option the ring passes twice through the vertex";
    const Paths simple =
        run(ClipType::Union, bow, {}, FillRule::NonZero, ClipperEngine::option_strictly_simple);
    ASSERT_EQ(simple.size(), 2u);
    for (const Path& p : simple) {
        // Each triangle has a base of 20 and a height of 10. The absolute value leaves the
        // orientation open.
        EXPECT_DOUBLE_EQ(std::abs(path_signed_area(p)), 100);
        Path sorted = p;
        // Sorting a copy brings equal points next to each other, so finding no equal neighbours
        // proves that the ring visits each point once.
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    }
}

// Degenerate inputs whose result rings touch or overlap along edges: each ring
// must get the orientation of what it bounds, checked against the inputs'
// winding numbers, and uniting the result again must keep it.
TEST(ClipperBooleans, DegenerateInputsKeepTheirFill) {
    struct Case {
        const char* what;
        Paths subject;
        Paths clip;
        FillRule fill;
    };
    // The edge between (0,0) and (-16,8) is walked once in each direction, so its windings cancel.
    // The closing edge from (0,-16) to (-16,-16) also runs back over part of the bottom edge that
    // ends at (1,-16).
    const Paths self_touching{
        {{-16, -16}, {0, 0}, {-16, 8}, {-16, -16}, {1, -16}, {-16, 8}, {0, 0}, {0, -16}}};
    const Case cases[] = {
        // Split into rings that touch only along zero-width spikes.
        {"an edge walked both ways, even-odd", self_touching, {}, FillRule::EvenOdd},
        {"an edge walked both ways, non-zero", self_touching, {}, FillRule::NonZero},
        // The right bound of a later minimum opens a ring while it crosses
        // the coincident edges of the earlier ones.
        {"three triangles on one corner and one edge",
         {{{0, 0}, {8, 0}, {0, -2}}, {{0, 0}, {3, 0}, {0, -4}}},
         {{{0, 0}, {1, 0}, {0, -1}}},
         FillRule::EvenOdd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        oracle::Run once;
        once.subject = c.subject;
        once.clip = c.clip;
        once.subject_fill = once.clip_fill = c.fill;
        const Paths out = run(ClipType::Union, c.subject, c.clip, c.fill);
        // An empty optional means that the oracle found no point where the result and the inputs'
        // winding numbers disagree.
        EXPECT_EQ(oracle::first_wrong_point(once, out, 1, 0.5), std::nullopt);
        // Only the subject is set, so the operation and fill rules stay at the defaults of
        // oracle::Run, which have to agree with the non-zero union run below. A hole with the
        // wrong orientation would add to the winding around it instead of cancelling it, and would
        // be filled this time.
        oracle::Run twice;
        twice.subject = out;
        EXPECT_EQ(oracle::first_wrong_point(twice, run(ClipType::Union, out, {}), 1, 0.5),
                  std::nullopt);
    }
}

TEST(ClipperTree, OuterHoleIslandNesting) {
    const Paths subject{square_path(0, 0, 100), square_path(40, 40, 20)};
    const Paths clip{square_path(20, 20, 60)};
    Clipper c;
    for (const Path& p : subject)
        c.AddPath(p, PathRole::Subject, true);
    for (const Path& p : clip)
        c.AddPath(p, PathRole::Clip, true);
    PolyTree tree;
    // outer minus ring-shaped clip: outer 0..100 with hole 20..80 holding island 40..60
    ASSERT_TRUE(c.execute_to_tree(ClipType::Xor, tree, FillRule::EvenOdd, FillRule::EvenOdd));
    // Under even-odd the two subject squares leave 40..60 unfilled. Xor with the clip 20..80 then
    // fills 0..100 outside the clip (subject only), empties the band between 20..80 and 40..60
    // (both), and fills 40..60 (clip only). The three levels follow from that.
    ASSERT_EQ(tree.children.size(), 1u);
    const PolyNode* outer = tree.children[0];
    ASSERT_EQ(outer->children.size(), 1u);
    const PolyNode* hole = outer->children[0];
    ASSERT_EQ(hole->children.size(), 1u);
    const PolyNode* island = hole->children[0];
    EXPECT_FALSE(outer->is_hole());
    EXPECT_TRUE(hole->is_hole());
    EXPECT_FALSE(island->is_hole());
    EXPECT_DOUBLE_EQ(path_signed_area(outer->contour), 10000);
    EXPECT_DOUBLE_EQ(path_signed_area(hole->contour), -3600);
    EXPECT_DOUBLE_EQ(path_signed_area(island->contour), 400);
    EXPECT_EQ(island->parent, hole);
    // The root itself is not counted, only the outer ring, the hole and the island.
    EXPECT_EQ(tree.total(), 3);
}

// The line runs at y = 5 from x = -10 to 20 through a square spanning 0..10, so it is cut at x = 0
// and x = 10. The intersection keeps the middle piece and the difference the two outer ones.
TEST(ClipperTree, OpenPathIsCutByTheClip) {
    const Path line{{-10, 5}, {20, 5}};
    struct Case {
        ClipType type;
        std::vector<Path> pieces;
    };
    for (const Case& c : {Case{ClipType::Intersection, {{{0, 5}, {10, 5}}}},
                          Case{ClipType::Difference, {{{-10, 5}, {0, 5}}, {{10, 5}, {20, 5}}}}}) {
        Clipper clipper;
        // The last argument marks the path as open. Such paths are accepted as subject only and
        // need a tree as output, because executing to plain paths throws.
        clipper.AddPath(line, PathRole::Subject, false);
        clipper.AddPath(square_path(0, 0, 10), PathRole::Clip, true);
        PolyTree tree;
        ASSERT_TRUE(clipper.execute_to_tree(c.type, tree, FillRule::NonZero, FillRule::NonZero));
        std::vector<Path> got;
        for (const PolyNode* n : tree.children) {
            EXPECT_TRUE(n->is_open);
            EXPECT_TRUE(n->children.empty());
            Path p = n->contour;
            // Neither the direction nor the order of the pieces is prescribed. Each is turned to
            // run toward growing X and the list is sorted before comparing.
            if (p.front().x > p.back().x)
                std::reverse(p.begin(), p.end());
            got.push_back(p);
        }
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.pieces);
    }
}

TEST(ClipperLifecycle, EmptyClipperSucceedsEmpty) {
    Clipper c;
    // Starts with a ring in it to show that an execution replaces old contents even when there is
    // nothing to clip.
    Paths out{square_path(0, 0, 1)};
    EXPECT_TRUE(c.execute_to_paths(ClipType::Union, out, FillRule::NonZero, FillRule::NonZero));
    EXPECT_TRUE(out.empty());
    PolyTree tree;
    EXPECT_TRUE(c.execute_to_tree(ClipType::Union, tree, FillRule::NonZero, FillRule::NonZero));
    EXPECT_EQ(tree.total(), 0);
}

// Every execution sweeps all added paths, whatever ran before on the clipper,
// and gives what a fresh clipper gives.
TEST(ClipperLifecycle, EachExecutionSweepsTheAddedPaths) {
    const Paths subject{square_path(0, 0, 10), square_path(20, 0, 10)}, clip{square_path(5, 5, 20)};
    Clipper c;
    for (const Path& p : subject)
        c.AddPath(p, PathRole::Subject, true);
    for (const Path& p : clip)
        c.AddPath(p, PathRole::Clip, true);
    // Union comes first and last, so the final round also shows that the operations in between
    // left nothing behind.
    for (ClipType type : {ClipType::Union, ClipType::Intersection, ClipType::Difference,
                          ClipType::Xor, ClipType::Union}) {
        SCOPED_TRACE(int(type));
        Paths out;
        ASSERT_TRUE(c.execute_to_paths(type, out, FillRule::NonZero, FillRule::NonZero));
        // Compares the rings point by point, so the order of rings and the starting vertex must
        // match a fresh clipper too, not just the area.
        EXPECT_EQ(out, run(type, subject, clip));
        PolyTree tree;
        ASSERT_TRUE(c.execute_to_tree(type, tree, FillRule::NonZero, FillRule::NonZero));
        // Holds because all the paths are closed: each ring of the flat result is one node of the
        // tree.
        EXPECT_EQ(tree.total(), int(out.size()));
    }

    c.clear();
    c.AddPath(square_path(0, 0, 10), PathRole::Subject, true);
    Paths out;
    EXPECT_TRUE(c.execute_to_paths(ClipType::Union, out, FillRule::NonZero, FillRule::NonZero));
    ASSERT_EQ(out.size(), 1u) << "clear drops the earlier paths";
    EXPECT_DOUBLE_EQ(total_area(out), 100);
}

// A star of `points` tips: many crossings once it overlaps another.
Path star_path(int32_t cx, int32_t cy, int32_t outer, int32_t inner, int points) {
    Path out;
    // Tips and notches alternate at equal angles, going counter-clockwise. With 5 points there are
    // 10 vertices, 36 degrees apart, the even ones on the outer radius and the odd ones on the
    // inner.
    for (int k = 0; k < 2 * points; ++k) {
        const double a = M_PI * k / points;
        const int32_t r = k % 2 == 0 ? outer : inner;
        out.push_back({cx + int32_t(std::lround(r * std::cos(a))),
                       cy + int32_t(std::lround(r * std::sin(a)))});
    }
    return out;
}

// Clippers hand their emptied working memory on to the next one on the
// thread: what ran before (a clipping too large to keep its memory, one that
// failed on an open clip path, one alive while another runs) must not show in
// the results, nor in the trees, against a thread where nothing ran before;
// nor the thread's scratch freed in between, even under a clipper alive.
TEST(ClipperLifecycle, ResultsDoNotDependOnEarlierClippersOfTheThread) {
    struct Case {
        ClipType type;
        FillRule fill;
        Paths subject, clip;
    };
    const std::vector<Case> cases{
        {ClipType::Union,
         FillRule::NonZero,
         {star_path(0, 0, 1000, 400, 7)},
         {square_path(300, 300, 900)}},
        {ClipType::Difference,
         FillRule::NonZero,
         {square_path(-500, -500, 1500)},
         {star_path(200, 100, 600, 250, 9)}},
        {ClipType::Xor,
         FillRule::EvenOdd,
         {star_path(0, 0, 800, 200, 5), star_path(100, 50, 700, 300, 6)},
         {square_path(-100, -100, 400)}},
        {ClipType::Intersection,
         FillRule::Positive,
         {star_path(0, 0, 900, 500, 11)},
         {star_path(50, -40, 850, 450, 13)}},
    };
    struct Result {
        Paths paths;
        std::vector<Path> tree_contours;
        std::vector<std::pair<bool, int>> tree_shape; // hole, children
    };
    // Runs each case twice, on one clipper for paths and on another for the tree, so every case
    // also follows clippers that have just finished on the same thread.
    const auto run_all = [&cases] {
        std::vector<Result> out;
        for (const Case& c : cases) {
            Result& r = out.emplace_back();
            r.paths = run(c.type, c.subject, c.clip, c.fill);
            Clipper clipper;
            add_closed(clipper, c.subject, c.clip);
            PolyTree tree;
            EXPECT_TRUE(clipper.execute_to_tree(c.type, tree, c.fill, c.fill));
            // Walks the nodes in storage order rather than from parent to child, so a change in
            // the order in which nodes are stored shows up as well.
            for (const PolyNode& node : tree.all_nodes) {
                r.tree_contours.push_back(node.contour);
                r.tree_shape.push_back({node.is_hole(), int(node.children.size())});
            }
        }
        return out;
    };
    std::vector<Result> fresh;
    // A new thread has no scratch from earlier clippers, which makes its results the reference.
    // The join must come before the first read of `fresh`.
    std::thread([&] { fresh = run_all(); }).join();

    // Much larger than the memory a finished clipper hands on.
    run(ClipType::Union, {star_path(0, 0, 1000000, 10000, 6000)},
        {star_path(0, 0, 900000, 20000, 5700)});
    {
        Clipper failing;
        // This path is accepted before the next call throws, so the clipper goes out of scope
        // still holding a path it never swept.
        failing.AddPath(square_path(0, 0, 10), PathRole::Subject, true);
        EXPECT_THROW(failing.AddPath({{0, 0}, {5, 5}}, PathRole::Clip, false), clipperException);
        Clipper alive;
        alive.AddPath(star_path(0, 0, 500, 100, 8), PathRole::Subject, true);
        // Runs while `alive` already holds a path, so clippers beginning and ending on this thread
        // must leave its edges alone.
        const std::vector<Result> nested = run_all();
        // Frees the thread's spare memory while `alive` has yet to execute. The paths it was given
        // must survive this, as the comparison below shows.
        ClipperEngine::release_thread_scratch();
        Paths out;
        EXPECT_TRUE(
            alive.execute_to_paths(ClipType::Union, out, FillRule::NonZero, FillRule::NonZero));
        EXPECT_EQ(out, run(ClipType::Union, {star_path(0, 0, 500, 100, 8)}, {}));
        ASSERT_EQ(nested.size(), fresh.size());
        for (size_t i = 0; i < fresh.size(); ++i) {
            EXPECT_EQ(nested[i].paths, fresh[i].paths) << "case " << i << ", nested";
            EXPECT_EQ(nested[i].tree_contours, fresh[i].tree_contours)
                << "case " << i << ", nested";
            EXPECT_EQ(nested[i].tree_shape, fresh[i].tree_shape) << "case " << i << ", nested";
        }
    }
    // Rounds 0 and 1 start with what earlier clippers handed on, and round 2 starts right after
    // the scratch was freed.
    for (int round = 0; round < 3; ++round) {
        if (round == 2)
            ClipperEngine::release_thread_scratch();
        const std::vector<Result> again = run_all();
        for (size_t i = 0; i < fresh.size(); ++i) {
            // Keeps the comparison meaningful: two empty results would be equal as well.
            EXPECT_FALSE(fresh[i].paths.empty()) << "case " << i;
            EXPECT_EQ(again[i].paths, fresh[i].paths) << "case " << i << ", round " << round;
            EXPECT_EQ(again[i].tree_contours, fresh[i].tree_contours) << "case " << i;
            EXPECT_EQ(again[i].tree_shape, fresh[i].tree_shape) << "case " << i;
        }
    }
}

TEST(ClipperErrors, MessagesAreExact) {
    // Returns an empty string when nothing is thrown, which fails against any expected text.
    // Exceptions of other types pass through and fail the test.
    auto message = [](auto&& action) -> std::string {
        try {
            action();
        } catch (const clipperException& e) {
            return e.what();
        }
        return "";
    };
    Clipper c;
    EXPECT_EQ(message([&] {
                  c.AddPath({{0, 0}, {5, 5}}, PathRole::Clip, false);
              }),
              "AddPath: Open paths must be subject.");
    Paths out;
    EXPECT_TRUE(c.execute_to_paths(ClipType::Union, out, FillRule::NonZero, FillRule::NonZero))
        << "the rejected open clip path left no open-path flag";

    // The same clipper is used on, now with an accepted open path. Executing to plain paths must
    // throw, as a list of rings cannot tell open paths from closed ones.
    c.AddPath({{0, 0}, {5, 5}}, PathRole::Subject, false);
    EXPECT_EQ(message([&] {
                  c.execute_to_paths(ClipType::Union, out, FillRule::NonZero, FillRule::NonZero);
              }),
              "Error: PolyTree struct is needed for open path clipping.");

    // Sums of two coordinates must fit in 32 bits.
    for (const Point& far : {Point(1 << 30, 0), Point(0, -(1 << 30) - 1)}) {
        // Allowed coordinates run from -2^30 to 2^30 - 1, and each far point is one step outside,
        // at the top in X or at the bottom in Y.
        Clipper d;
        EXPECT_EQ(message([&] {
                      d.AddPath({{0, 0}, {10, 0}, far}, PathRole::Subject, true);
                  }),
                  "Coordinate outside allowed range");
        // The two valid points before the far one must leave no trace: the clipper still executes,
        // and as an empty one.
        EXPECT_TRUE(d.execute_to_paths(ClipType::Union, out, FillRule::NonZero, FillRule::NonZero));
        EXPECT_TRUE(out.empty());
    }
    // Uses both ends of the range. Doubled, they give -2^31 and 2^31 - 2, which still fit in a
    // signed 32-bit integer.
    Clipper edge;
    EXPECT_TRUE(
        edge.AddPath({{-(1 << 30), -(1 << 30)}, {(1 << 30) - 1, -(1 << 30)}, {0, (1 << 30) - 1}},
                     PathRole::Subject, true));
}

TEST(ClipperIntake, DegeneratePaths) {
    struct Case {
        const char* name;
        Path path;
        bool closed;
        bool accepted;
    };
    // A closed path needs three distinct points that are not all on one line, and a repeated
    // closing point does no harm. An open path may be straight and may end where it began, but a
    // single point is refused.
    const Case cases[] = {
        {"square", square_path(0, 0, 10), true, true},
        {"repeated first point at the end",
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
         true,
         true},
        {"all points equal", {{3, 3}, {3, 3}, {3, 3}}, true, false},
        {"two distinct points closed", {{0, 0}, {10, 0}, {10, 0}}, true, false},
        {"collinear closed", {{0, 0}, {5, 5}, {10, 10}}, true, false},
        {"collinear open", {{0, 0}, {5, 5}, {10, 10}}, false, true},
        {"flat closed", {{0, 0}, {10, 0}, {20, 0}, {5, 0}}, true, false},
        {"flat open", {{0, 0}, {10, 0}, {20, 0}}, false, true},
        {"single point open", {{1, 1}}, false, false},
        {"empty", {}, true, false},
        {"open with equal ends", {{0, 0}, {10, 0}, {10, 10}, {0, 0}}, false, true},
    };
    for (const Case& c : cases) {
        Clipper clipper;
        EXPECT_EQ(clipper.AddPath(c.path, PathRole::Subject, c.closed), c.accepted) << c.name;
    }
}

TEST(ClipperIntake, RepeatedAndCollinearVerticesAreDropped) {
    // Of the six points, (5,0) lies on a straight side and (10,0) comes twice, so four corners
    // remain.
    const Path noisy{{0, 0}, {5, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}};
    Clipper c;
    c.AddPath(noisy, PathRole::Subject, true);
    Paths out;
    ASSERT_TRUE(c.execute_to_paths(ClipType::Union, out, FillRule::NonZero, FillRule::NonZero));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].size(), 4u);

    // With preserve-collinear the middle vertex stays but a spike still goes.
    Clipper keep(ClipperEngine::option_preserve_collinear);
    // Of the seven points, the spike's tip (10,15) goes and the two visits to (10,10) become one.
    // With (5,0) kept, five remain.
    keep.AddPath({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {10, 15}, {10, 10}, {0, 10}},
                 PathRole::Subject, true);
    ASSERT_TRUE(keep.execute_to_paths(ClipType::Union, out, FillRule::NonZero, FillRule::NonZero));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].size(), 5u);
    EXPECT_EQ(std::count(out[0].begin(), out[0].end(), Point(10, 15)), 0);
}

TEST(ClipperIntake, Bounds) {
    Clipper c;
    EXPECT_EQ(c.bounds(), IntRect{});
    c.AddPath({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, PathRole::Subject, true);
    EXPECT_EQ(c.bounds(), (IntRect{0, 0, 10, 10}));
    c.AddPath({{-5, 3}, {2, 30}, {1, 2}}, PathRole::Clip, true);
    // The box grows to cover both roles: left and bottom come from the triangle, top and right
    // from the square.
    EXPECT_EQ(c.bounds(), (IntRect{-5, 0, 10, 30}));
    // An open path may leave a pair with one bound; it must not be followed.
    Clipper open;
    // A flat open path, lying wholly on y = 0, is the case the comment above is about.
    open.AddPath({{0, 0}, {10, 0}, {20, 0}}, PathRole::Subject, false);
    open.AddPath({{0, 10}, {5, 20}, {10, 10}}, PathRole::Subject, false);
    const IntRect box = open.bounds();
    // Only the X range 0..10 is required, which the second path spans by itself.
    EXPECT_LE(box.left, 0);
    EXPECT_GE(box.right, 10);
}

TEST(ClipperMeasures, AreaAndPointInPath) {
    const Path sq = square_path(0, 0, 10);
    EXPECT_DOUBLE_EQ(path_signed_area(sq), 100);
    EXPECT_DOUBLE_EQ(path_signed_area(Path(sq.rbegin(), sq.rend())), -100);
    EXPECT_DOUBLE_EQ(path_signed_area({{0, 0}, {10, 10}}), 0);

    struct Case {
        Point p;
        int expected;
    };
    // The result is -1 on the outline, corners included, 1 inside and 0 outside. Each point is
    // tried against both directions of the ring, as the answer must not depend on orientation.
    for (const Case& c : {Case{{0, 0}, -1}, Case{{10, 10}, -1}, Case{{5, 0}, -1}, Case{{10, 4}, -1},
                          Case{{5, 5}, 1}, Case{{1, 9}, 1}, Case{{11, 5}, 0}, Case{{-1, -1}, 0},
                          Case{{5, 10}, -1}}) {
        EXPECT_EQ(point_in_path(c.p, sq), c.expected) << c.p;
        EXPECT_EQ(point_in_path(c.p, Path(sq.rbegin(), sq.rend())), c.expected) << c.p;
    }
    // A path of two points encloses nothing, so even its own end counts as outside and not as on
    // the outline.
    EXPECT_EQ(point_in_path(Point(0, 0), Path{{0, 0}, {10, 10}}), 0);
}

TEST(PolyTreeTest, DropFrameNode) {
    PolyTree tree;
    // The nodes are stored before they are linked, because children are pointers straight into
    // all_nodes.
    tree.all_nodes.resize(3);
    tree.add_child(tree.all_nodes[0]);
    EXPECT_EQ(tree.total(), 3);
    PolyTree lone;
    lone.all_nodes.resize(1);
    lone.add_child(lone.all_nodes[0]);
    // A frame node without children leaves nothing to move up, so both lists end up empty.
    lone.drop_frame_node();
    EXPECT_TRUE(lone.children.empty());
    EXPECT_TRUE(lone.all_nodes.empty());

    tree.all_nodes[0].add_child(tree.all_nodes[1]);
    tree.all_nodes[0].add_child(tree.all_nodes[2]);
    // The frame's children move up to the tree in their old order, with parent and index set anew.
    // The nodes stay where they are stored, so pointers to them remain valid.
    tree.drop_frame_node();
    ASSERT_EQ(tree.children.size(), 2u);
    EXPECT_EQ(tree.children[0], &tree.all_nodes[1]);
    EXPECT_EQ(tree.children[1], &tree.all_nodes[2]);
    EXPECT_EQ(tree.children[1]->index, 1);
    for (const PolyNode* n : tree.children)
        EXPECT_EQ(n->parent, &tree);
    EXPECT_EQ(tree.total(), 2) << "the frame node stays stored but is not counted";

    // Top-level nodes point to the tree object itself as their parent, so a move has to redirect
    // them to the new object or they would refer to the old one.
    PolyTree moved = std::move(tree);
    for (const PolyNode* n : moved.children)
        EXPECT_EQ(n->parent, &moved);
}

} // namespace
} // namespace Plyvex::ClipperLib
