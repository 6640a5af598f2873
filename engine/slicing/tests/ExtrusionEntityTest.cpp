/*
 * Checks the extrusion entities as one family: paths, chains of paths, loops and collections that
 * can nest. The tests build small shapes with coordinates in millionths of a millimetre and
 * compare what each kind answers through the shared interface for role, length, volume, ends and
 * direction. Much of the attention goes to copying: clone leaves the source alone, while
 * clone_move takes parts of it, and which parts depends on the type. Entities made by clone,
 * clone_move or new are held by a unique_ptr or put into a collection.
 */
#include "engine/slicing/ExtrusionEntityCollection.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"
#include "engine/slicing/ExtrusionLoopSloped.hpp"
#include "engine/slicing/ExtrusionMultiPath.hpp"
#include "engine/slicing/ExtrusionPath.hpp"
#include "engine/slicing/ExtrusionPathOriented.hpp"
#include "engine/slicing/ExtrusionPathSloped.hpp"
#include "engine/slicing/tests/ExtrusionPathFixture.hpp"
#include "engine/utils/Exception.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace Plyvex {
namespace {

using test::extrusion_path;

// A square loop of side 10 mm in two paths.
ExtrusionLoop square_loop() {
    // Counter-clockwise, with each path ending where the next begins. Both paths have three
    // points, so the corner at (10, 10) mm and the start are stored twice.
    ExtrusionPaths paths;
    paths.push_back(
        extrusion_path(ExtrusionRole::OuterWall, {{0, 0}, {10000000, 0}, {10000000, 10000000}}));
    paths.push_back(
        extrusion_path(ExtrusionRole::OuterWall, {{10000000, 10000000}, {0, 10000000}, {0, 0}}));
    return ExtrusionLoop(std::move(paths), 1);
}

TEST(ExtrusionRole, NamesAndBridges) {
    // The round trip also proves that the names of values 0 to 19 are distinct, since two roles
    // sharing a name could not both be found again.
    for (int i = 0; i <= 19; ++i) {
        const auto role = ExtrusionRole(i);
        EXPECT_FALSE(extrusion_role_name(role).empty());
        EXPECT_EQ(extrusion_role_from_name(extrusion_role_name(role)), role);
    }
    EXPECT_EQ(extrusion_role_name(ExtrusionRole::InternalBridge), "Internal Bridge");
    EXPECT_EQ(extrusion_role_name(ExtrusionRole::OverhangWall), "Overhang wall");
    // A value without a name gives an empty string, and a name that is not found gives Undefined;
    // neither case throws.
    EXPECT_EQ(extrusion_role_name(ExtrusionRole(25)), "");
    EXPECT_EQ(extrusion_role_from_name("inner wall"), ExtrusionRole::Undefined);
    EXPECT_EQ(extrusion_role_from_name(""), ExtrusionRole::Undefined);
    for (int i = 0; i <= 19; ++i) {
        const auto role = ExtrusionRole(i);
        EXPECT_EQ(extrusion_role_is_bridge(role), role == ExtrusionRole::Bridge ||
                                                      role == ExtrusionRole::InternalBridge ||
                                                      role == ExtrusionRole::OverhangWall);
    }
}

TEST(ExtrusionPath, DefaultsCopiesAndVariants) {
    // The value -1 marks volume, width and height as not set. A path without points adds no
    // polyline, so callers get no empty entries.
    const ExtrusionPath empty(ExtrusionRole::GapInfill);
    EXPECT_EQ(empty.mm3_per_mm, -1.0);
    EXPECT_EQ(empty.width, -1.0f);
    EXPECT_EQ(empty.height, -1.0f);
    EXPECT_EQ(empty.overhang_degree, 0);
    EXPECT_TRUE(empty.can_reverse());
    EXPECT_FALSE(empty.no_extrusion);
    Polylines out;
    empty.collect_polylines(out);
    EXPECT_TRUE(out.empty());

    ExtrusionPath p = extrusion_path(ExtrusionRole::SparseInfill, {{0, 0}, {2000000, 0}}, 0.5);
    // Length is in scaled units but volume is in mm³: 2000000 units are 2 mm, times 0.5 mm³/mm
    // gives 1.0.
    EXPECT_DOUBLE_EQ(p.length(), 2000000);
    EXPECT_DOUBLE_EQ(p.total_volume(), 1.0);
    p.polyline.fitting.push_back(FittedSpan{});
    // Only the fitting spans leave the source here. The points are copied, and the reversal
    // further down still works on them.
    std::unique_ptr<ExtrusionEntity> moved(p.clone_move());
    const auto& mp = dynamic_cast<const ExtrusionPath&>(*moved);
    EXPECT_EQ(mp.polyline.fitting.size(), 1u);
    EXPECT_EQ(mp.polyline.points, p.polyline.points) << "the source keeps its points";
    EXPECT_TRUE(p.polyline.fitting.empty());
    EXPECT_EQ(mp.role(), ExtrusionRole::SparseInfill);

    // The new path takes its points from the polyline and its other attributes from the given
    // path.
    const ExtrusionPath copy(Polyline{{5, 5}, {6, 6}}, p);
    EXPECT_EQ(copy.mm3_per_mm, 0.5);
    EXPECT_EQ(copy.role(), ExtrusionRole::SparseInfill);
    EXPECT_EQ(copy.first_point(), (Point{5, 5}));

    p.reverse();
    EXPECT_EQ(p.first_point(), (Point{2000000, 0}));
    p.forbid_reverse();
    EXPECT_FALSE(p.can_reverse());

    // The fixed direction belongs to the type, and clone has to keep that type or the copy could
    // be turned round.
    const ExtrusionPathOriented oriented(p.polyline, extrusion_path(ExtrusionRole::Ironing, {}));
    EXPECT_FALSE(oriented.can_reverse());
    std::unique_ptr<ExtrusionEntity> oc(oriented.clone());
    EXPECT_NE(dynamic_cast<ExtrusionPathOriented*>(oc.get()), nullptr);

    // Cloning a sloped path yields a plain ExtrusionPath, so the slope values do not survive a
    // clone; code that needs them must keep the sloped object itself.
    const ExtrusionPathSloped sloped(p.polyline, p, {0.5, 0.5}, {1, 1});
    std::unique_ptr<ExtrusionEntity> sc(sloped.clone());
    EXPECT_EQ(dynamic_cast<ExtrusionPathSloped*>(sc.get()), nullptr);
    EXPECT_NE(dynamic_cast<ExtrusionPath*>(sc.get()), nullptr);
}

TEST(ExtrusionMultiPath, ChainOperations) {
    ExtrusionMultiPath empty;
    EXPECT_EQ(empty.role(), ExtrusionRole::Undefined);
    // The largest double is the neutral start of a minimum, so an empty chain never lowers the
    // result when minima are combined.
    EXPECT_EQ(empty.min_mm3_per_mm(), std::numeric_limits<double>::max());
    EXPECT_EQ(empty.length(), 0.0);

    ExtrusionMultiPath mp;
    mp.paths.push_back(extrusion_path(ExtrusionRole::InnerWall, {{0, 0}, {10, 0}}, 0.3));
    mp.paths.push_back(extrusion_path(ExtrusionRole::OuterWall, {{10, 0}, {10, 10}, {0, 10}}, 0.2));
    EXPECT_EQ(mp.role(), ExtrusionRole::InnerWall);
    EXPECT_EQ(mp.min_mm3_per_mm(), 0.2);
    // The paths hold 2 + 3 points, and the merged polyline drops the repeated joint at (10, 0),
    // leaving four. The length is 10 + 20 = 30.
    EXPECT_EQ(mp.as_polyline().points, (Points{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    Points pts;
    mp.collect_points(pts);
    EXPECT_EQ(pts.size(), 5u) << "the joint point comes twice";
    EXPECT_DOUBLE_EQ(mp.length(), 30.0);

    // Both the order of the paths and the points inside each are reversed; doing only one would
    // break the chain at the joint.
    mp.reverse();
    EXPECT_EQ(mp.first_point(), (Point{0, 10}));
    EXPECT_EQ(mp.last_point(), (Point{0, 0}));
    EXPECT_EQ(mp.paths.front().role(), ExtrusionRole::OuterWall);

    // Unlike a single path, a chain gives its whole path list away and is left empty.
    std::unique_ptr<ExtrusionEntity> moved(mp.clone_move());
    EXPECT_TRUE(mp.paths.empty());
    EXPECT_EQ(dynamic_cast<ExtrusionMultiPath&>(*moved).paths.size(), 2u);
}

TEST(ExtrusionLoop, ClosedChain) {
    ExtrusionLoop loop = square_loop();
    EXPECT_TRUE(loop.is_loop());
    EXPECT_FALSE(loop.can_reverse());
    EXPECT_EQ(loop.last_point(), loop.first_point());
    const Polyline outline = loop.as_polyline();
    // The six stored points merge to five, with the start repeated at the end. The polygon form
    // below leaves that repeat out and has four.
    EXPECT_EQ(outline.points.size(), 5u);
    EXPECT_EQ(outline.points.front(), outline.points.back());
    // A loop answers false to can_reverse, yet a direct reverse still works: it starts at (0, 0)
    // again but now runs up the y axis first.
    loop.reverse();
    EXPECT_EQ(loop.paths.front().polyline.points.front(), (Point{0, 0}));
    EXPECT_EQ(loop.paths.front().polyline.points[1], (Point{0, 10000000}));

    std::unique_ptr<ExtrusionEntity> copy(loop.clone());
    EXPECT_EQ(dynamic_cast<ExtrusionLoop&>(*copy).loop_role, 1);

    ExtrusionLoop ccw = square_loop();
    EXPECT_EQ(ccw.polygon().points.size(), 4u);
    // The return value tells whether the loop had to be turned. The square is already
    // counter-clockwise, so the first call changes nothing and the next one reverses it.
    EXPECT_FALSE(ccw.make_counter_clockwise());
    EXPECT_TRUE(ccw.make_clockwise());
    EXPECT_LT(ccw.polygon().signed_area(), 0);
    EXPECT_FALSE(ccw.make_clockwise());
    EXPECT_TRUE(ccw.make_counter_clockwise());
    EXPECT_GT(ccw.polygon().signed_area(), 0);
}

TEST(ExtrusionLoop, Smoothness) {
    // A square's corners are 90 degrees; over 1 mm arms they measure 90.
    const ExtrusionLoop square = square_loop();
    // The first argument is the smallest allowed corner angle in radians. A corner of 90 degrees
    // is 1.57, which passes a limit of 1.0 and fails one of 2.0.
    EXPECT_TRUE(square.is_smooth(1.0, 1.0));
    EXPECT_FALSE(square.is_smooth(2.0, 1.0));
    // A thin spike folds back on itself.
    ExtrusionPaths spike;
    // The tip at (10, 0) mm opens by about atan(0.5 / 10) = 0.05 radians, far below the limit of
    // 0.5.
    spike.push_back(
        extrusion_path(ExtrusionRole::OuterWall, {{0, 0}, {10000000, 0}, {0, 500000}, {0, 0}}));
    EXPECT_FALSE(ExtrusionLoop(std::move(spike), 0).is_smooth(0.5, 1.0));
    // An arm longer than the whole loop must not spin forever.
    EXPECT_FALSE(square.is_smooth(4.0, 1000.0));
}

// The chain members multi-paths and loops share: role of the first path,
// last point, volume in mm³ summed over the paths.
TEST(ExtrusionChains, RoleLastPointAndVolume) {
    constexpr int32_t mm = 1000000;
    const Point a{0, 0}, b{10 * mm, 0}, c{10 * mm, 5 * mm};
    const auto two_paths = [&] {
        ExtrusionPaths paths;
        paths.push_back(extrusion_path(ExtrusionRole::InternalSolidInfill, {a, b}, 0.05));
        paths.push_back(extrusion_path(ExtrusionRole::SparseInfill, {b, c}, 0.1));
        return paths;
    };
    ExtrusionMultiPath chain;
    chain.paths = two_paths();
    ExtrusionLoop loop(two_paths(), 0);
    const ExtrusionLoopSloped sloped(two_paths(), 0, 0, mm, 1, 0);
    struct Case {
        const char* name;
        const ExtrusionEntity& entity;
        Point last;
    };
    // Both sets of paths stop at c, but a loop counts as closed and gives its start a as the last
    // point; only the open chain gives c.
    for (const Case& k : {Case{"multi-path", chain, c}, Case{"loop", loop, a},
                          Case{"sloped loop without slope", sloped, a}}) {
        EXPECT_EQ(k.entity.role(), ExtrusionRole::InternalSolidInfill) << k.name;
        EXPECT_EQ(k.entity.last_point(), k.last) << k.name;
        // 10 mm at 0.05 mm³/mm and 5 mm at 0.1 mm³/mm.
        EXPECT_DOUBLE_EQ(k.entity.total_volume(), 1.0) << k.name;
    }
    EXPECT_EQ(ExtrusionLoop(ExtrusionPaths(), 0).total_volume(), 0.0);
    EXPECT_EQ(ExtrusionLoop(ExtrusionPaths(), 0).role(), ExtrusionRole::Undefined);
    ExtrusionEntityCollection both;
    // Copies go into the collection, so the local chain and loop can be passed by address and stay
    // usable afterwards.
    both.append_copies({&chain, &loop});
    EXPECT_DOUBLE_EQ(both.total_volume(), 2.0);

    EXPECT_TRUE(chain.can_reverse());
    chain.forbid_reverse();
    EXPECT_FALSE(chain.can_reverse());
    std::unique_ptr<ExtrusionEntity> copy(chain.clone());
    EXPECT_FALSE(copy->can_reverse()) << "copies keep the flag";
}

TEST(ExtrusionEntity, WallIndexSurvivesCopiesAndMoves) {
    ExtrusionPaths paths;
    paths.push_back(extrusion_path(ExtrusionRole::OuterWall, {{0, 0}, {10, 0}, {0, 10}, {0, 0}}));
    ExtrusionLoop loop(std::move(paths), 1);
    EXPECT_EQ(loop.wall_index, -1);
    EXPECT_EQ(ExtrusionPath(ExtrusionRole::Skirt).wall_index, -1);
    loop.wall_index = 2;
    ExtrusionMultiPath chain;
    chain.wall_index = 3;
    ExtrusionEntityCollection group;
    group.wall_index = 4;
    ExtrusionPath single = extrusion_path(ExtrusionRole::InnerWall, {{0, 0}, {5, 0}});
    single.wall_index = 5;
    // The index is read first and clone runs before clone_move, because moving may empty the
    // source. The values 2 to 5 differ from the default -1, so an index that was not carried over
    // shows up.
    for (ExtrusionEntity* e : std::vector<ExtrusionEntity*>{&loop, &chain, &group, &single}) {
        const int32_t index = e->wall_index;
        std::unique_ptr<ExtrusionEntity> copy(e->clone());
        EXPECT_EQ(copy->wall_index, index);
        std::unique_ptr<ExtrusionEntity> moved(e->clone_move());
        EXPECT_EQ(moved->wall_index, index);
    }
    EXPECT_EQ(ExtrusionPath(Polyline{{1, 1}, {2, 2}}, single).wall_index, 5);
}

TEST(ExtrusionEntityCollection, RolesFlagsAndFailures) {
    ExtrusionEntityCollection empty;
    EXPECT_EQ(empty.role(), ExtrusionRole::Undefined);
    EXPECT_EQ(empty.min_mm3_per_mm(), std::numeric_limits<double>::max());
    EXPECT_EQ(empty.total_volume(), 0.0);
    // A collection is not one continuous line, so these two calls throw instead of returning a
    // value, and the exact message is compared.
    try {
        empty.length();
        FAIL();
    } catch (const RuntimeError& e) {
        EXPECT_STREQ(e.what(), "Calling length() on a ExtrusionEntityCollection");
    }
    try {
        empty.as_polyline();
        FAIL();
    } catch (const RuntimeError& e) {
        EXPECT_STREQ(e.what(), "Calling as_polyline() on a ExtrusionEntityCollection");
    }

    struct Case {
        ExtrusionRole a, b, folded;
    };
    // The fold depends on order. An Undefined result so far is replaced by the next role, but an
    // Undefined member after InnerWall counts as a different role and gives Multiple.
    for (const Case& c :
         {Case{ExtrusionRole::InnerWall, ExtrusionRole::Undefined, ExtrusionRole::Multiple},
          Case{ExtrusionRole::Undefined, ExtrusionRole::InnerWall, ExtrusionRole::InnerWall},
          Case{ExtrusionRole::Brim, ExtrusionRole::Brim, ExtrusionRole::Brim}}) {
        ExtrusionEntityCollection c2;
        c2.entities.push_back(new ExtrusionPath(c.a));
        c2.entities.push_back(new ExtrusionPath(c.b));
        EXPECT_EQ(c2.role(), c.folded);
    }

    ExtrusionEntityCollection c;
    // Either no_sort or forbid_reverse alone is enough to block reversal, so each is tested with
    // the other one off.
    EXPECT_TRUE(c.can_reverse());
    c.no_sort = true;
    EXPECT_FALSE(c.can_reverse());
    EXPECT_FALSE(c.can_sort());
    c.no_sort = false;
    c.forbid_reverse();
    EXPECT_FALSE(c.can_reverse());
    EXPECT_THROW(c.replace(0, ExtrusionPath(ExtrusionRole::Brim)), std::out_of_range);
}

TEST(ExtrusionEntityCollection, OwnershipReverseAndFlatten) {
    ExtrusionEntityCollection inner;
    inner.no_sort = true;
    inner.entities.push_back(
        new ExtrusionPath(extrusion_path(ExtrusionRole::Skirt, {{0, 0}, {5, 0}})));
    inner.entities.push_back(square_loop().clone());

    ExtrusionEntityCollection outer;
    outer.entities.push_back(
        new ExtrusionPath(extrusion_path(ExtrusionRole::Brim, {{7, 7}, {9, 9}})));
    outer.append_copies({&inner});
    // Nested members are counted one by one: the brim, the skirt and the loop. The loop is one
    // leaf although it has two paths.
    EXPECT_EQ(outer.leaf_count(), 3u);

    const ExtrusionEntityCollection copy(outer);
    EXPECT_NE(copy.entities[0], outer.entities[0]) << "copies clone every member";

    // Paths reverse, loops keep their direction, then the member order flips.
    ExtrusionEntityCollection flat = inner.flatten(false);
    ASSERT_EQ(flat.entities.size(), 2u);
    // The start point alone would not reveal a reversed loop, since this square starts at (0, 0)
    // in both directions. The points of its first path are kept as well.
    const Point loop_start = flat.entities[1]->first_point();
    const Points loop_first_path =
        dynamic_cast<ExtrusionLoop&>(*flat.entities[1]).paths[0].polyline.points;
    flat.reverse();
    EXPECT_TRUE(flat.entities[0]->is_loop());
    EXPECT_EQ(flat.entities[0]->first_point(), loop_start);
    EXPECT_EQ(dynamic_cast<ExtrusionLoop&>(*flat.entities[0]).paths[0].polyline.points,
              loop_first_path);
    EXPECT_EQ(flat.entities[1]->first_point(), (Point{5, 0}));

    // With true, a collection marked no_sort stays whole as one member, even when it is the one
    // being flattened. So outer gives the brim and the intact inner, two members, and with false
    // three.
    const ExtrusionEntityCollection kept = inner.flatten(true);
    ASSERT_EQ(kept.entities.size(), 1u);
    EXPECT_TRUE(kept.entities[0]->is_collection());
    EXPECT_EQ(outer.flatten(true).entities.size(), 2u);
    EXPECT_EQ(outer.flatten(false).entities.size(), 3u);

    ExtrusionEntityCollection other;
    other.no_sort = true;
    // The swap exchanges the no_sort flag along with the members, so outer ends up empty and
    // marked.
    other.swap(outer);
    EXPECT_EQ(other.entities.size(), 2u);
    EXPECT_TRUE(outer.entities.empty());
    EXPECT_TRUE(outer.no_sort);

    // The argument is a temporary, so the collection stores its own copy and returns a pointer to
    // it.
    ExtrusionEntity* stored = other.replace(0, ExtrusionPath(ExtrusionRole::Ironing));
    EXPECT_EQ(other.entities[0], stored);
    EXPECT_EQ(stored->role(), ExtrusionRole::Ironing);

    // A moved collection hands over its members and keeps none.
    std::unique_ptr<ExtrusionEntity> moved(other.clone_move());
    EXPECT_TRUE(other.entities.empty());
    EXPECT_EQ(static_cast<ExtrusionEntityCollection&>(*moved).entities.size(), 2u);
}

TEST(ExtrusionEntityCollection, ChainedCopy) {
    ExtrusionPath a = extrusion_path(ExtrusionRole::SparseInfill, {{100, 0}, {0, 0}});
    ExtrusionPath b = extrusion_path(ExtrusionRole::TopSurface, {{200, 0}, {300, 0}});
    ExtrusionPath c = extrusion_path(ExtrusionRole::SparseInfill, {{1000, 0}, {500, 0}});
    const ExtrusionEntitiesPtr given{&a, &b, &c};

    const auto all =
        ExtrusionEntityCollection::chained_copy(given, Point{0, 0}, ExtrusionRole::Multiple);
    // From (0, 0) the nearest end is the last point of a, so a is reversed and leaves off at x =
    // 100. The start of b at 200 is then closer than either end of c, at 500 and 1000. The role
    // Multiple lets every entity through.
    ASSERT_EQ(all.entities.size(), 3u);
    EXPECT_EQ(all.entities[0]->first_point(), (Point{0, 0})) << "a is entered at its end";
    EXPECT_EQ(all.entities[1]->role(), ExtrusionRole::TopSurface);
    EXPECT_EQ(a.first_point(), (Point{100, 0})) << "the given entities are untouched";

    // Any other role acts as a filter, here keeping a and c. The start point is optional, and a
    // role that nothing matches gives an empty collection.
    const auto infill =
        ExtrusionEntityCollection::chained_copy(given, std::nullopt, ExtrusionRole::SparseInfill);
    EXPECT_EQ(infill.entities.size(), 2u);
    EXPECT_TRUE(ExtrusionEntityCollection::chained_copy(given, std::nullopt, ExtrusionRole::Brim)
                    .entities.empty());
}

} // namespace
} // namespace Plyvex
