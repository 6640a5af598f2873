/*
 * Checks that extrusion entities and surfaces survive a trip through JSON text, that the written
 * text keeps an exact form, and that damaged documents are refused. The tests build their input
 * with path_of; entity_json writes one entity, round_trip parses its text back through a
 * collection, and expect_same_path compares the fields. Refusal takes two forms: a missing,
 * mistyped or out-of-range value throws, while an unknown entity type returns false and logs a
 * message. In both cases the target collection must stay empty.
 */
#include "engine/slicing/ExtrusionJson.hpp"
#include "engine/geometry/GeometryJson.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"
#include "engine/slicing/ExtrusionLoopSloped.hpp"
#include "engine/slicing/ExtrusionMultiPath.hpp"
#include "engine/slicing/ExtrusionPathOriented.hpp"
#include "engine/utils/Exception.hpp"
#include "testing/CapturedLog.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Plyvex {
namespace {

using nlohmann::json;

ExtrusionPath path_of(ExtrusionRole role, Points points, float width = 0.4f) {
    ExtrusionPath p(role);
    p.polyline.points = std::move(points);
    p.width = width;
    p.height = 0.2f;
    p.mm3_per_mm = 0.05;
    p.overhang_degree = 2;
    p.curve_degree = -1;
    return p;
}

// The entity itself is written into out; items is only there because the call needs an array, and
// what lands in it is not looked at.
json entity_json(const ExtrusionEntity& e) {
    json out = json::object();
    json items = json::array();
    EXPECT_TRUE(convert_extrusion_to_json(out, items, &e));
    return out;
}

// The entity read back from its JSON, through a collection as the cached data does.
std::unique_ptr<ExtrusionEntity> round_trip(const ExtrusionEntity& e) {
    ExtrusionEntityCollection target;
    // Dumping and parsing again makes the values pass through real text, so digits lost in
    // printing would show up in the comparison.
    EXPECT_TRUE(convert_extrusion_from_json(json::parse(entity_json(e).dump()), target));
    // ASSERT macros need a function returning void, so this check cannot stop the helper; at(0)
    // below throws if nothing was read.
    EXPECT_EQ(target.entities.size(), 1u);
    std::unique_ptr<ExtrusionEntity> out(target.entities.at(0));
    // The unique_ptr owns the entity from here on. Its pointer must leave the collection before
    // that goes out of scope, or two owners would hold the same object.
    target.entities.clear();
    return out;
}

// Floating-point fields are compared exactly, with no tolerance, because JSON text is expected to
// bring back the same bits. The checks do not stop at the first failure, so one run lists every
// field that differs.
void expect_same_path(const ExtrusionPath& a, const ExtrusionPath& b) {
    EXPECT_EQ(a.polyline, b.polyline);
    EXPECT_EQ(a.role(), b.role());
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.mm3_per_mm, b.mm3_per_mm);
    EXPECT_EQ(a.overhang_degree, b.overhang_degree);
    EXPECT_EQ(a.curve_degree, b.curve_degree);
    EXPECT_EQ(a.no_extrusion, b.no_extrusion);
}

TEST(ExtrusionJson, GoldenPath) {
    ExtrusionPath p = path_of(ExtrusionRole::OuterWall, {{0, 0}, {1000, -5}});
    p.no_extrusion = true;
    // Keys come out in alphabetical order because nlohmann::json keeps objects sorted. Width and
    // height are floats widened to double, so 0.2f prints as 0.20000000298023224, while the double
    // 0.05 prints short. Points are flattened to x, y, x, y: (0, 0) and (1000, -5) become
    // [0,0,1000,-5].
    EXPECT_EQ(
        entity_json(p).dump(),
        R"({"entity_type":"path","paths":[{"curve_degree":-1,"height":0.20000000298023224,)"
        R"("mm3_per_mm":0.05,"no_extrusion":true,"overhang_degree":2,"polyline":)"
        R"({"arc_fitting":[],"points":[0,0,1000,-5]},"role":2,"width":0.4000000059604645}]})");

    ExtrusionEntityCollection outer;
    outer.entities.push_back(new ExtrusionEntityCollection());
    EXPECT_EQ(entity_json(outer).dump(4), R"({
    "entities": [
        {
            "entities": [],
            "entity_type": "collection",
            "no_sort": false
        }
    ],
    "entity_type": "collection",
    "no_sort": false
})");
}

TEST(ExtrusionJson, EveryKindRoundTrips) {
    const ExtrusionPath a = path_of(ExtrusionRole::InnerWall, {{0, 0}, {10, 0}});
    // Starts where a ends and ends where a starts, so the two also form a closed loop below. The
    // different width and role make a swap of the two paths visible.
    const ExtrusionPath b = path_of(ExtrusionRole::Bridge, {{10, 0}, {10, 10}, {0, 0}}, 0.5f);

    // A path with an arc span and a linear one.
    ExtrusionPath arced = a;
    arced.polyline.points = {{0, 0}, {5, 5}, {10, 0}, {20, 0}};
    FittedArc arc;
    arc.is_arc = true;
    arc.length = 7.5;
    arc.angle_radians = -3.14;
    arc.polar_start_theta = 3.14;
    arc.polar_end_theta = 0;
    arc.start_point = {0, 0};
    arc.end_point = {10, 0};
    arc.direction = ArcDirection::Clockwise;
    arc.radius = 5;
    arc.center = {5, 0};
    // Spans name their first and last point by index and share the point where they meet: the arc
    // covers points 0 to 2, the line points 2 to 3.
    arced.polyline.fitting = {{0, 2, SpanPathType::ArcClockwise, arc}, FittedSpan::linear(2, 3)};
    const auto path_back = round_trip(arced);
    expect_same_path(dynamic_cast<const ExtrusionPath&>(*path_back), arced);
    EXPECT_TRUE(path_back->can_reverse());

    // Variants come back as their base kind.
    ExtrusionPathOriented oriented(a.polyline, a);
    const auto oriented_back = round_trip(oriented);
    // typeid demands the exact kind, where a dynamic_cast would also accept a derived one. The
    // path read back may be reversed, whatever the oriented one allowed.
    EXPECT_EQ(typeid(*oriented_back), typeid(ExtrusionPath));
    EXPECT_TRUE(oriented_back->can_reverse());

    ExtrusionMultiPath chain;
    chain.paths = {a, b};
    const auto chain_back = round_trip(chain);
    // A cast to a reference throws std::bad_cast when the kind is wrong, so the cast is itself a
    // check of the type read back.
    const auto& chain_read = dynamic_cast<const ExtrusionMultiPath&>(*chain_back);
    ASSERT_EQ(chain_read.paths.size(), 2u);
    expect_same_path(chain_read.paths[1], b);

    const ExtrusionLoop loop({a, b}, 1);
    const auto loop_back = round_trip(loop);
    const auto& loop_read = dynamic_cast<const ExtrusionLoop&>(*loop_back);
    EXPECT_EQ(loop_read.loop_role, 1);
    ASSERT_EQ(loop_read.paths.size(), 2u);
    expect_same_path(loop_read.paths[0], a);

    // A sloped loop is written as a loop of its middle paths only.
    const ExtrusionPath long_path = path_of(ExtrusionRole::OuterWall, {{0, 0}, {10000000, 0}});
    // The slope length 2 is in millimetres but the piece length 1000000 is in scaled units, a
    // millionth of a millimetre each. The slope therefore takes 2 mm of a 10 mm path and leaves a
    // middle part to write.
    const ExtrusionLoopSloped sloped({long_path}, 0, 2., 1000000, 0.5, 0);
    // Without sloped start paths the checks below would pass even if the writer included them.
    ASSERT_FALSE(sloped.starts.empty());
    const auto sloped_back = round_trip(sloped);
    EXPECT_EQ(typeid(*sloped_back), typeid(ExtrusionLoop));
    EXPECT_EQ(dynamic_cast<const ExtrusionLoop&>(*sloped_back).paths.size(), sloped.paths.size());

    ExtrusionEntityCollection tree;
    tree.no_sort = true;
    // The collection is given heap copies, since a and loop are locals that it must not own.
    tree.entities.push_back(new ExtrusionPath(a));
    auto* nested = new ExtrusionEntityCollection();
    nested->entities.push_back(new ExtrusionLoop(loop));
    tree.entities.push_back(nested);
    tree.entities.push_back(new ExtrusionEntityCollection());
    const auto tree_back = round_trip(tree);
    // Comparing the two documents covers the whole tree at once, but cannot reveal a value that
    // the writer leaves out both times. That is why no_sort and the leaf count are also read from
    // the object.
    EXPECT_EQ(entity_json(*tree_back), entity_json(tree));
    const auto& tree_read = dynamic_cast<const ExtrusionEntityCollection&>(*tree_back);
    EXPECT_TRUE(tree_read.no_sort);
    // The path and the nested loop count as leaves; the collections, including the empty one, do
    // not.
    EXPECT_EQ(tree_read.leaf_count(), 2u);
}

TEST(ExtrusionJson, SurfacesAndGeometryValues) {
    Surface s(SurfaceType::InternalBridge,
              ExPolygon(Polygon({{0, 0}, {10, 0}, {0, 10}}), {Polygon({{1, 1}, {1, 2}, {2, 1}})}));
    s.thickness = 0.6;
    s.thickness_layers = 3;
    s.bridge_angle = 1.5;
    s.extra_perimeters = 2;
    const json j = surface_to_json(s);
    // Each ring is one flat list of coordinates, and every hole has a list of its own inside
    // "holes".
    EXPECT_EQ(j.at("expolygon").dump(), R"({"contour":[0,0,10,0,0,10],"holes":[[1,1,1,2,2,1]]})");
    const Surface back = surface_from_json(json::parse(j.dump()));
    EXPECT_EQ(back.surface_type, s.surface_type);
    EXPECT_EQ(back.expolygon, s.expolygon);
    EXPECT_EQ(back.thickness, 0.6);
    EXPECT_EQ(back.thickness_layers, 3);
    EXPECT_EQ(back.bridge_angle, 1.5);
    EXPECT_EQ(back.extra_perimeters, 2);

    // A trailing odd element is dropped; a span that is no arc has no "arc_data".
    EXPECT_EQ(points_from_json(json::parse("[1,2,3,4,5]")), (Points{{1, 2}, {3, 4}}));
    const json span = fitted_span_to_json(FittedSpan::linear(0, 4));
    EXPECT_FALSE(span.contains("arc_data"));
    // The reader has to take an absent "arc_data" as a span without an arc, not as a missing
    // member.
    EXPECT_EQ(fitted_span_from_json(span), FittedSpan::linear(0, 4));
}

TEST(ExtrusionJson, BadDocumentsFailClearly) {
    const json good = entity_json(path_of(ExtrusionRole::InnerWall, {{0, 0}, {10, 0}}));
    // One way to damage a valid document. The name only labels failures; spoil is a plain function
    // pointer, so the lambdas in the table must not capture anything.
    struct Case {
        const char* name;
        void (*spoil)(json&);
    };
    // The 1LL << 40 coordinate is 1099511627776, far above the 32-bit limit of 2147483647; it has
    // to be refused, not wrapped into some other valid position.
    const Case throwing[] = {
        {"missing member", [](json& j) { j["paths"][0].erase("width"); }},
        {"missing entity type", [](json& j) { j.erase("entity_type"); }},
        {"no path in a path", [](json& j) { j["paths"] = json::array(); }},
        {"text for a flag", [](json& j) { j["paths"][0]["no_extrusion"] = "yes"; }},
        {"number for an object", [](json& j) { j["paths"][0]["polyline"] = 3; }},
        {"fraction for an integer", [](json& j) { j["paths"][0]["role"] = 1.5; }},
        {"role past Multiple", [](json& j) { j["paths"][0]["role"] = 20; }},
        {"negative role", [](json& j) { j["paths"][0]["role"] = -1; }},
        {"coordinate past 32 bits",
         [](json& j) { j["paths"][0]["polyline"]["points"][0] = 1LL << 40; }},
        {"points not a list", [](json& j) { j["paths"][0]["polyline"]["points"] = 7; }},
    };
    for (const Case& c : throwing) {
        // Each case starts from a fresh copy, so that damage from one does not hide the effect of
        // the next.
        json j = good;
        c.spoil(j);
        ExtrusionEntityCollection target;
        EXPECT_ANY_THROW(convert_extrusion_from_json(j, target)) << c.name;
        EXPECT_TRUE(target.entities.empty()) << c.name;
    }
    // Out-of-range values are our error; missing and mistyped ones the library's.
    json role = good;
    role["paths"][0]["role"] = 25;
    ExtrusionEntityCollection target;
    // The same target is passed to the later calls too, so the final check for emptiness covers
    // all of them.
    EXPECT_THROW(convert_extrusion_from_json(role, target), InvalidArgument);
    json missing = good;
    missing["paths"][0].erase("height");
    EXPECT_THROW(convert_extrusion_from_json(missing, target), json::out_of_range);

    json surface = surface_to_json(Surface(SurfaceType::Top, ExPolygon()));
    // Valid types run from 0 to 7, which makes 8 the first value to refuse.
    surface["surface_type"] = 8;
    EXPECT_THROW(surface_from_json(surface), InvalidArgument);
    surface["surface_type"] = 7; // the unnamed eighth type is still a type
    EXPECT_EQ(int(surface_from_json(surface).surface_type), 7);

    // An unknown kind, alone or inside a collection: false, a message, nothing appended.
    json unknown = good;
    unknown["entity_type"] = "spline";
    testing_support::start_log_capture();
    EXPECT_FALSE(convert_extrusion_from_json(unknown, target));
    EXPECT_EQ(testing_support::take_log_capture(),
              "Plyvex::convert_extrusion_from_json: unknown path type spline\n");
    // The valid path ahead of the unknown one is read before the failure, so this shows that a
    // partly read collection is dropped whole. Two messages are expected, the inner entity's first
    // and then the enclosing collection's.
    const json collection = {{"entity_type", "collection"},
                             {"no_sort", false},
                             {"entities", json::array({good, unknown, good})}};
    testing_support::start_log_capture();
    EXPECT_FALSE(convert_extrusion_from_json(collection, target));
    EXPECT_EQ(testing_support::take_log_capture(),
              "Plyvex::convert_extrusion_from_json: unknown path type spline\n"
              "Plyvex::convert_extrusion_from_json: convert_extrusion_from_json failed\n");
    EXPECT_TRUE(target.entities.empty());
}

} // namespace
} // namespace Plyvex
