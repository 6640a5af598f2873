// Seeded randomized comparison with Clipper 6: for random sets of paths, every
// clip type, fill rule and output option must give the same covered area and
// the same answer for sampled points.

#include "engine/geometry/clipper/Clipper.hpp"
#include "engine/geometry/clipper/OffsetBuilder.hpp"
#include "engine/geometry/clipper/tests/ExactFill.hpp"
#include "testing/SplitMix.hpp"

#include <polyclipping/clipper.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

namespace Ours = Plyvex::ClipperLib;
namespace Ref = ::ClipperLib;
using Plyvex::Point;
using testing_support::SplitMix;

int32_t in(SplitMix& rng, int32_t lo, int32_t hi) {
    return lo + int32_t(rng.below(uint32_t(hi - lo + 1)));
}

enum class Shapes { Scattered, GridRectangles, ManyScattered };

// Scattered: self-crossing polygons in general position. GridRectangles:
// axis-aligned rectangles on a coarse grid, so that horizontal edges, shared
// sides and touching corners are common. ManyScattered: enough scattered
// polygons that the active list outgrows the length where the sweep starts
// keeping its tree over it, part way through the run.
Ours::Paths random_paths(SplitMix& rng, Shapes shapes) {
    Ours::Paths paths(size_t(shapes == Shapes::ManyScattered ? in(rng, 24, 40) : in(rng, 1, 4)));
    for (Ours::Path& p : paths) {
        if (shapes != Shapes::GridRectangles) {
            const int32_t n = in(rng, 3, 9);
            for (int32_t k = 0; k < n; ++k)
                p.push_back({in(rng, 0, 1000000), in(rng, 0, 1000000)});
        } else {
            const int32_t x0 = in(rng, 0, 10) * 10, y0 = in(rng, 0, 10) * 10;
            const int32_t x1 = x0 + in(rng, 1, 5) * 10, y1 = y0 + in(rng, 1, 5) * 10;
            p = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
            if (rng.below(2))
                std::reverse(p.begin(), p.end());
        }
    }
    return paths;
}

Ref::Path to_ref(const Ours::Path& p) {
    Ref::Path r;
    for (const Point& q : p)
        r.emplace_back(q.x, q.y);
    return r;
}

Ours::Path from_ref(const Ref::Path& p) {
    Ours::Path r;
    for (const Ref::IntPoint& q : p)
        r.push_back({int32_t(q.X), int32_t(q.Y)});
    return r;
}

double area(const Ours::Paths& paths) {
    double a = 0;
    for (const Ours::Path& p : paths)
        a += Ours::path_signed_area(p);
    return a;
}

// Winding of the result at p; on_outline is set when p lies on a result edge.
int winding(const Ours::Paths& paths, const Point& p, bool& on_outline) {
    int w = 0;
    for (const Ours::Path& path : paths) {
        const int r = Ours::point_in_path(p, path);
        if (r < 0)
            on_outline = true;
        else if (r > 0)
            w += Ours::path_signed_area(path) > 0 ? 1 : -1;
    }
    return w;
}

struct Outcome {
    bool ok = false;
    Ours::Paths paths;
};

Outcome ours_closed(const Ours::Paths& s, const Ours::Paths& c, int type, int fill,
                    uint32_t options) {
    Ours::Clipper clipper(options);
    for (const Ours::Path& p : s)
        clipper.AddPath(p, Ours::PathRole::Subject, true);
    for (const Ours::Path& p : c)
        clipper.AddPath(p, Ours::PathRole::Clip, true);
    Outcome o;
    o.ok = clipper.execute_to_paths(Ours::ClipType(type), o.paths, Ours::FillRule(fill),
                                    Ours::FillRule(fill));
    return o;
}

Outcome ref_closed(const Ours::Paths& s, const Ours::Paths& c, int type, int fill,
                   uint32_t options) {
    Ref::Clipper clipper{int(options)};
    for (const Ours::Path& p : s)
        clipper.AddPath(to_ref(p), Ref::ptSubject, true);
    for (const Ours::Path& p : c)
        clipper.AddPath(to_ref(p), Ref::ptClip, true);
    Ref::Paths out;
    Outcome o;
    o.ok =
        clipper.Execute(Ref::ClipType(type), out, Ref::PolyFillType(fill), Ref::PolyFillType(fill));
    for (const Ref::Path& p : out)
        o.paths.push_back(from_ref(p));
    return o;
}

void compare_closed(Shapes shapes, uint32_t options, int seeds) {
    const int32_t extent = shapes == Shapes::GridRectangles ? 160 : 1000000;
    for (int seed = 0; seed < seeds; ++seed) {
        SplitMix rng(uint64_t(seed) * 2 + (shapes == Shapes::GridRectangles ? 1 : 0) +
                     (shapes == Shapes::ManyScattered ? 1000 : 0));
        const Ours::Paths subject = random_paths(rng, shapes);
        const Ours::Paths clip = random_paths(rng, shapes);
        for (int type = 0; type < 4; ++type) {
            for (int fill = 0; fill < 4; ++fill) {
                SCOPED_TRACE(testing::Message() << "seed " << seed << " type " << type << " fill "
                                                << fill << " options " << options);
                const Outcome ours = ours_closed(subject, clip, type, fill, options);
                const Outcome ref = ref_closed(subject, clip, type, fill, options);
                ASSERT_EQ(ours.ok, ref.ok);
                const double a = area(ref.paths);
                ASSERT_NEAR(area(ours.paths), a, 1e-6 * std::abs(a) + 1);
                int mismatches = 0;
                for (int k = 0; k < 64; ++k) {
                    const Point p{in(rng, -10, extent), in(rng, -10, extent)};
                    bool on_outline = false;
                    const bool inside_ours = winding(ours.paths, p, on_outline) != 0;
                    const bool inside_ref = winding(ref.paths, p, on_outline) != 0;
                    if (!on_outline && inside_ours != inside_ref)
                        ++mismatches;
                }
                ASSERT_EQ(mismatches, 0);
            }
        }
    }
}

TEST(ClipperDifferential, ScatteredPolygons) {
    compare_closed(Shapes::Scattered, 0, 300);
}

TEST(ClipperDifferential, GridRectangles) {
    compare_closed(Shapes::GridRectangles, 0, 300);
}

TEST(ClipperDifferential, ManyPolygonsPastTheTreeLength) {
    compare_closed(Shapes::ManyScattered, 0, 12);
}

TEST(ClipperDifferential, StrictlySimpleAndPreserveCollinear) {
    for (uint32_t options : {Plyvex::ClipperEngine::option_strictly_simple,
                             Plyvex::ClipperEngine::option_preserve_collinear}) {
        compare_closed(Shapes::Scattered, options, 100);
        compare_closed(Shapes::GridRectangles, options, 100);
    }
}

// Rings compared as sets: each starts at its smallest point, in sorted order.
Ours::Paths canonical(Ours::Paths paths) {
    auto less = [](const Point& a, const Point& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    };
    for (Ours::Path& p : paths)
        std::rotate(p.begin(), std::min_element(p.begin(), p.end(), less), p.end());
    std::sort(paths.begin(), paths.end(), [&](const Ours::Path& a, const Ours::Path& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), less);
    });
    return paths;
}

// Slivers reduced from real layers where the engine once kept what Clipper 6
// removes or placed a vertex elsewhere: both give the same rings.
TEST(ClipperDifferential, SliversGiveClipper6sRings) {
    struct Case {
        const char* what;
        Ours::Paths subject;
    };
    const Case cases[] = {
        {"a sliver triangle leaves no zero-width ring", {{{50290, -3}, {17668, 0}, {191654, -16}}}},
        {"near-coincident edges meeting at a shared top leave no needle",
         {{{1195, 20}, {418, 8}, {871, 15}, {1177, 23}}}},
        {"a needle of a five-point sliver",
         {{{6521, -1}, {41326, 5}, {209381, 32}, {170111, 28}, {163143, 26}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome ours =
            ours_closed(c.subject, {}, int(Ours::ClipType::Union), int(Ours::FillRule::EvenOdd), 0);
        const Outcome ref =
            ref_closed(c.subject, {}, int(Ours::ClipType::Union), int(Ours::FillRule::EvenOdd), 0);
        ASSERT_TRUE(ours.ok && ref.ok);
        EXPECT_EQ(canonical(ours.paths), canonical(ref.paths));
    }
}

// Edges that only nearly coincide and meet at a shared top, the neighbour's
// exact line passing between 1/64 and half a unit from the vertex where the
// other turns onto it: joined as Clipper 6 joins them, or the result keeps a
// needle hundreds of micrometres long. Unions of a spike on an outline and of a
// sliver triangle: Clipper 6's rings and no needle.
TEST(ClipperDifferential, NearlyCoincidentEdgesAtASharedTopLeaveNoNeedle) {
    const Ours::Paths spike{
        {{0, 0}, {180000, 600000}, {180000, 1200000}, {400000, 1200000}, {300001, 1000001}}};
    const Ours::Paths sliver{{{0, 0}, {180000, 600000}, {300001, 1000001}}};
    for (const auto& [what, subject] : {std::pair("a spike on a five-point outline", spike),
                                        std::pair("a sliver triangle", sliver)}) {
        SCOPED_TRACE(what);
        const Outcome ours =
            ours_closed(subject, {}, int(Ours::ClipType::Union), int(Ours::FillRule::NonZero), 0);
        const Outcome ref =
            ref_closed(subject, {}, int(Ours::ClipType::Union), int(Ours::FillRule::NonZero), 0);
        ASSERT_TRUE(ours.ok && ref.ok);
        EXPECT_EQ(canonical(ours.paths), canonical(ref.paths));
        EXPECT_EQ(Ours::oracle::first_needle(ours.paths), std::nullopt);
    }
}

// Offsets of real layers, reduced: a ring of a cheese layer whose grown raw
// outline holds nearly coincident edges at a shared top (a needle 0.4 mm long
// when they were not joined), and two triangles of a lever-like layer whose
// shrunk outlines hold edges of one path that start where their rounded X
// agree (Clipper 6 keeps the rounded order there; the exact one moved a
// crossing by a unit). Clipper 6's rings, both joins, grown and shrunk.
TEST(ClipperDifferential, OffsetsOfRealLayersGiveClipper6sRings) {
    const std::pair<const char*, Ours::Paths> layers[] = {
        {"a ring of a cheese layer",
         {{{-29600000, 356800}, {-29979956, 544017}, {-30150398, 628000}, {-1500000, -20401600}}}},
        {"two triangles of a lever layer",
         {{{-40000000, 15000000}, {-30000000, -25000000}, {40000000, -25000000}},
          {{-26914638, -11322960}, {-26754885, -11482714}, {-26322960, -11914639}}}},
    };
    for (const auto& [what, paths] : layers)
        for (const bool round : {false, true})
            for (const double delta : {400000.0, -400000.0}) {
                SCOPED_TRACE(testing::Message()
                             << what << ", " << (round ? "round" : "miter") << " by " << delta);
                Ours::OffsetBuilder ours;
                ours.arc_tolerance = 5000;
                Ref::ClipperOffset ref(2.0, 5000);
                for (const Ours::Path& path : paths) {
                    ours.add_path(path, round ? Ours::JoinType::Round : Ours::JoinType::Miter,
                                  Ours::EndType::ClosedPolygon);
                    ref.AddPath(to_ref(path), round ? Ref::jtRound : Ref::jtMiter,
                                Ref::etClosedPolygon);
                }
                Ours::Paths grown;
                ASSERT_TRUE(ours.run(grown, delta));
                Ref::Paths ref_grown;
                ref.Execute(ref_grown, delta);
                Ours::Paths expected;
                for (const Ref::Path& p : ref_grown)
                    expected.push_back(from_ref(p));
                EXPECT_EQ(canonical(grown), canonical(expected));
                EXPECT_EQ(Ours::oracle::first_needle(grown), std::nullopt);
            }
}

// Crossings in several separate runs of the active list within one scanbeam
// (a row of bow ties), and edges that start far apart and meet many
// scanbeams later (a long thin wedge over the row): the same rings as
// Clipper 6 gives.
TEST(ClipperDifferential, SeparateCrossingRunsGiveClipper6sRings) {
    Ours::Paths subject;
    for (int32_t k = 0; k < 6; ++k) {
        const int32_t x = k * 1000;
        subject.push_back({{x, 0}, {x + 400, 600}, {x + 400, 0}, {x, 600}});
    }
    subject.push_back({{-500, 300}, {6500, 280}, {-500, 310}});
    subject.push_back({{-300, -900}, {5800, 900}, {5900, 905}, {-250, -905}});
    for (int fill = 0; fill < 2; ++fill) {
        SCOPED_TRACE(testing::Message() << "fill " << fill);
        const Outcome ours = ours_closed(subject, {}, int(Ours::ClipType::Union), fill, 0);
        const Outcome ref = ref_closed(subject, {}, int(Ours::ClipType::Union), fill, 0);
        ASSERT_TRUE(ours.ok && ref.ok);
        EXPECT_EQ(canonical(ours.paths), canonical(ref.paths));
    }
}

double length(const Ours::Path& p) {
    double l = 0;
    for (size_t i = 1; i < p.size(); ++i)
        l += std::hypot(double(p[i].x) - p[i - 1].x, double(p[i].y) - p[i - 1].y);
    return l;
}

// Open polylines against closed clip polygons, into trees: the clipped pieces
// have the same total length.
TEST(ClipperDifferential, OpenPathsIntoTrees) {
    for (int seed = 0; seed < 300; ++seed) {
        SplitMix rng(uint64_t(seed) + 100000);
        Ours::Paths open(size_t(in(rng, 1, 3)));
        for (Ours::Path& p : open) {
            const int32_t n = in(rng, 2, 6);
            for (int32_t k = 0; k < n; ++k)
                p.push_back({in(rng, 0, 1000000), in(rng, 0, 1000000)});
        }
        const Ours::Paths clip = random_paths(rng, Shapes::Scattered);
        for (int type = 0; type < 4; ++type) {
            for (int fill = 0; fill < 4; ++fill) {
                SCOPED_TRACE(testing::Message()
                             << "seed " << seed << " type " << type << " fill " << fill);
                Ours::Clipper ours;
                Ref::Clipper ref;
                for (const Ours::Path& p : open) {
                    ours.AddPath(p, Ours::PathRole::Subject, false);
                    ref.AddPath(to_ref(p), Ref::ptSubject, false);
                }
                for (const Ours::Path& p : clip) {
                    ours.AddPath(p, Ours::PathRole::Clip, true);
                    ref.AddPath(to_ref(p), Ref::ptClip, true);
                }
                Ours::PolyTree ours_tree;
                Ref::PolyTree ref_tree;
                ASSERT_TRUE(ours.execute_to_tree(Ours::ClipType(type), ours_tree,
                                                 Ours::FillRule(fill), Ours::FillRule(fill)));
                ASSERT_TRUE(ref.Execute(Ref::ClipType(type), ref_tree, Ref::PolyFillType(fill),
                                        Ref::PolyFillType(fill)));
                double ours_length = 0, ref_length = 0;
                for (const Ours::PolyNode* n : ours_tree.children)
                    if (n->is_open)
                        ours_length += length(n->contour);
                Ref::Paths ref_open;
                Ref::OpenPathsFromPolyTree(ref_tree, ref_open);
                for (const Ref::Path& p : ref_open)
                    ref_length += length(from_ref(p));
                ASSERT_NEAR(ours_length, ref_length, 1e-6 * ref_length + 8);
            }
        }
    }
}

} // namespace
