/*
 * Pins how a bed outline is classified and how meshes and whole instances are placed against the
 * bed. The mesh tests build a BuildVolume from an outline in mm and a height, where 0 sets no
 * upper limit, and ask mesh_state for the placement. The last test goes through Model instead,
 * which stores a state in the instances and returns a count. Constructing a BuildVolume logs a
 * line, so tests that don't check that line build through `quiet`.
 */
#include "engine/model/BuildVolume.hpp"
#include "engine/geometry/SmallestEnclosingCircle.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "testing/CapturedLog.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace Plyvex {
namespace {

// Corners run counter-clockwise from angle 0. With the default centre and a radius of 100 the
// outline spans x from 0 to 200, the same width as `square`.
Vec2ds regular_polygon(int corners, double radius, const Vec2d& centre = {100, 100}) {
    Vec2ds out;
    for (int i = 0; i < corners; ++i) {
        const double a = 2 * std::numbers::pi * i / corners;
        out.push_back(centre + radius * Vec2d(std::cos(a), std::sin(a)));
    }
    return out;
}

const Vec2ds square{{0, 0}, {200, 0}, {200, 200}, {0, 200}};

// The constructor logs its classification; the capture takes that line and drops it, which keeps
// it out of the captures that tests compare.
BuildVolume quiet(const Vec2ds& outline, double height) {
    testing_support::start_log_capture();
    BuildVolume volume(outline, height);
    testing_support::take_log_capture();
    return volume;
}

TEST(BuildVolume, BedKinds) {
    struct Case {
        const char* name;
        Vec2ds outline;
        BuildVolumeKind kind;
    };
    // Corner order and count both matter: the square listed backwards runs clockwise and becomes
    // Custom, 72 corners on a circle make a Circle while 6 are merely Convex, and two points are
    // Invalid.
    const Case cases[] = {
        {"Rectangle", square, BuildVolumeKind::Rectangle},
        {"Custom", Vec2ds(square.rbegin(), square.rend()), BuildVolumeKind::Custom},
        {"Circle", regular_polygon(72, 100), BuildVolumeKind::Circle},
        {"Convex", regular_polygon(6, 100), BuildVolumeKind::Convex},
        {"Convex", {{0, 0}, {100, 0}, {0, 100}}, BuildVolumeKind::Convex},
        {"Invalid", {{0, 0}, {100, 0}}, BuildVolumeKind::Invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::start_log_capture();
        const BuildVolume volume(c.outline, 0);
        EXPECT_EQ(testing_support::take_log_capture(),
                  std::string("BuildVolume printable_area clasified as: ") + c.name + "\n");
        EXPECT_EQ(volume.bed_kind, c.kind);
    }
    const BuildVolume rectangle = quiet(square, 250);
    // The outline is in mm but the circle is in scaled units, 1e6 to the mm, so the centre (100,
    // 100) reads as 100e6. volume_box stays in mm.
    EXPECT_EQ(rectangle.circle_center, Vec2d(100e6, 100e6));
    EXPECT_NEAR(rectangle.circle_radius, 100e6 * std::sqrt(2.), 1e-3);
    EXPECT_TRUE(rectangle.volume_box.defined);
    EXPECT_EQ(rectangle.volume_box.max, Vec3d(200, 200, 250));
    // Without a height the box has no top, so it is left undefined.
    EXPECT_FALSE(quiet(square, 0).volume_box.defined);

    const BuildVolume circle = quiet(regular_polygon(72, 100), 0);
    EXPECT_NEAR(circle.circle_center.x(), 100e6, 10);
    EXPECT_NEAR(circle.circle_radius, 100e6, 10);
    const BuildVolume hexagon = quiet(regular_polygon(6, 100), 0);
    EXPECT_NEAR(hexagon.circle_center.x(), 100e6, 1);
    // The hexagon's radius comes out 100 units above the true 100e6. A tolerance of 1 requires
    // that margin, while the tolerance of 10 on the circular bed above excludes it there.
    EXPECT_NEAR(hexagon.circle_radius, 100e6 + 100, 1);
}

TEST(BuildVolume, SmallestEnclosingCircle) {
    // (50, 50) lies inside and must not change the result. The second argument is added to the
    // radius: 50 * sqrt(2) + 1 here, and 0 + 3 for the single point below, which squares to 9.
    const Points corners{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {50, 50}};
    const EnclosingCircle circle = smallest_enclosing_circle(corners, 1);
    EXPECT_NEAR(circle.centre.x(), 50, 1e-9);
    EXPECT_NEAR(circle.centre.y(), 50, 1e-9);
    EXPECT_NEAR(std::sqrt(circle.radius_squared), 50 * std::sqrt(2.) + 1, 1e-9);
    const EnclosingCircle one = smallest_enclosing_circle({{7, 8}}, 3);
    EXPECT_EQ(one.centre, Vec2d(7, 8));
    EXPECT_EQ(one.radius_squared, 9.);
}

using test::box;

TEST(BuildVolume, MeshStates) {
    const Transform3f identity = Transform3f::Identity();
    const float z_bed = -0.0001f;
    struct Case {
        const char* name;
        Vec2ds outline;
        double height;
        IndexedMesh mesh;
        bool may_be_below_bed, ignore_bottom;
        MeshPlacement expected;
    };
    const Vec2ds circle = regular_polygon(72, 100);
    const Vec2ds hexagon = regular_polygon(6, 100);
    // Several cases come in pairs around a tolerance. A top 0.00005 over the limit of 200 still
    // fits and 0.0002 over crosses; floats near 200 are about 0.000015 apart, so both values stay
    // distinct. At the bed, a top at -0.001 is below_bed while z_bed, -0.0001, still touches. An
    // invalid bed accepts even a mesh far away, and an empty mesh is outside unless the below-bed
    // test is on.
    const Case cases[] = {
        {"no height limit", square, 0, box({10, 10, 0}, {20, 20, 5000}), false, false,
         MeshPlacement::inside},
        {"top just under the limit", square, 200, box({10, 10, 0}, {20, 20, 200.00005f}), false,
         false, MeshPlacement::inside},
        {"top over the limit", square, 200, box({10, 10, 0}, {20, 20, 200.0002f}), false, false,
         MeshPlacement::crossing},
        {"circle, over the limit", circle, 200, box({90, 90, 0}, {110, 110, 200.0002f}), false,
         false, MeshPlacement::crossing},
        {"hexagon, under the limit", hexagon, 200, box({90, 90, 0}, {110, 110, 200.00005f}), false,
         false, MeshPlacement::inside},
        {"beside the bed", square, 200, box({300, 10, 0}, {320, 20, 5}), false, false,
         MeshPlacement::outside},
        {"across the circle's rim", circle, 0, box({150, 90, 0}, {250, 110, 5}), false, false,
         MeshPlacement::crossing},
        {"all below the bed", square, 200, box({10, 10, -5}, {20, 20, -0.001f}), true, false,
         MeshPlacement::below_bed},
        {"touching the bed level", square, 200, box({10, 10, -5}, {20, 20, z_bed}), true, false,
         MeshPlacement::inside},
        {"rectangle open downwards", square, 200, box({10, 10, -5}, {20, 20, 5}), false, true,
         MeshPlacement::inside},
        {"rectangle closed downwards", square, 200, box({10, 10, -5}, {20, 20, 5}), false, false,
         MeshPlacement::crossing},
        {"invalid bed",
         {{0, 0}, {1, 1}},
         200,
         box({500, 500, -9}, {600, 600, 900}),
         false,
         false,
         MeshPlacement::inside},
        {"empty mesh", square, 200, IndexedMesh{}, false, false, MeshPlacement::outside},
        {"empty mesh below the bed test", square, 200, IndexedMesh{}, true, false,
         MeshPlacement::below_bed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BuildVolume volume = quiet(c.outline, c.height);
        EXPECT_EQ(volume.mesh_state(c.mesh, identity, c.may_be_below_bed, c.ignore_bottom),
                  c.expected);
    }
}

TEST(BuildVolume, EdgeCrossingTheBedOutsideTheOutline) {
    // Above the bed only the tip at (100, 100) stands, inside the hexagon; the
    // edges running down to x = 300 cross the bed plane near there, outside it.
    IndexedMesh mesh;
    // The edge from (100, 100, 1) to (300, 100, -0.01) meets z = 0 after 1 / 1.01 of its length,
    // at x of about 298, while the hexagon ends at x = 200. Testing the vertices above the bed
    // alone would miss this.
    mesh.vertices = {{100, 100, 1}, {300, 100, -0.01f}, {300, 120, -0.01f}, {300, 80, -0.01f}};
    mesh.indices = {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}};
    const BuildVolume hexagon = quiet(regular_polygon(6, 100), 0);
    EXPECT_EQ(hexagon.mesh_state(mesh, Transform3f::Identity(), true, false),
              MeshPlacement::crossing);
    // Moved under the transform so the crossings fall inside.
    Transform3f shift = Transform3f::Identity();
    // The tip moves to 250 so that the shift brings it back to 100, while the low vertices land at
    // 150. The edges now meet the bed at x of about 149.5, within the hexagon, so the crossings
    // have to be computed after the transform.
    shift.translate(Vec3f(-150, 0, 0));
    mesh.vertices[0].x() = 250;
    EXPECT_EQ(hexagon.mesh_state(mesh, shift, true, false), MeshPlacement::inside);
}

TriangleMesh box_mesh(const Vec3f& min, const Vec3f& max) {
    return TriangleMesh(box(min, max));
}

TEST(PrintVolumeState, InstancesFromTheirModelParts) {
    Model model;
    ModelObject* modifiers_only = model.add_object();
    modifiers_only->add_volume(box_mesh({0, 0, 0}, {10, 10, 10}))
        ->set_type(ModelVolumeType::PARAMETER_MODIFIER);
    modifiers_only->add_instance();

    // The second part lies wholly under the bed, from z = -20 to -10, yet the first instance is
    // still expected to be Inside. An offset of 185 puts x between 195 and 205, across the edge at
    // 200.
    ModelObject* sunk = model.add_object();
    sunk->add_volume(box_mesh({10, 10, 0}, {20, 20, 10}));
    sunk->add_volume(box_mesh({10, 10, -20}, {20, 20, -10}));
    sunk->add_instance();
    ModelInstance* half_out = sunk->add_instance();
    half_out->transformation.set_offset({185, 0, 0});
    ModelInstance* off_bed = sunk->add_instance();
    off_bed->transformation.set_offset({500, 0, 0});
    off_bed->printable = false;

    ModelObject* flat = model.add_object();
    flat->name = "sheet";
    // A sheet of height 0 counts as empty: it is skipped with a log line, and with no other part
    // its instance ends up FullyOutside, like the object that has just a modifier.
    ModelVolume* sheet = flat->add_volume(box_mesh({10, 10, 0}, {20, 20, 0}));
    sheet->name = "leaf";
    flat->add_instance();

    ModelObject* unprintable = model.add_object();
    unprintable->printable = false;
    unprintable->add_volume(box_mesh({10, 10, 0}, {20, 20, 10}));
    unprintable->add_instance();

    const BuildVolume bed = quiet(square, 200);
    testing_support::start_log_capture();
    // Two is also the number of instances found Inside below, the one of the unprintable object
    // among them: `printable` does not keep a state from being set.
    EXPECT_EQ(model.update_print_volume_state(bed), 2u);
    const std::string log = testing_support::take_log_capture();
    EXPECT_TRUE(log.starts_with("Plyvex::ModelObject::update_instances_print_volume_state, "
                                "object sheet's vol leaf is empty, skip it, box: {"))
        << log;
    EXPECT_TRUE(log.ends_with("Plyvex::Model::update_print_volume_state, print_volume {0, 0, 0} "
                              "to {200, 200, 200}, got 2 printable istances\n"))
        << log;
    using State = ModelInstancePrintVolumeState;
    EXPECT_EQ(modifiers_only->instances[0]->print_volume_state, State::FullyOutside);
    EXPECT_EQ(sunk->instances[0]->print_volume_state, State::Inside);
    EXPECT_EQ(half_out->print_volume_state, State::PartlyOutside);
    EXPECT_EQ(off_bed->print_volume_state, State::FullyOutside);
    EXPECT_EQ(flat->instances[0]->print_volume_state, State::FullyOutside);
    EXPECT_EQ(unprintable->instances[0]->print_volume_state, State::Inside);

    // An empty outline makes an Invalid bed, which limits nothing, so even the instance moved by
    // 500 turns Inside.
    const BuildVolume invalid = quiet({}, 0);
    testing_support::start_log_capture();
    EXPECT_EQ(model.update_print_volume_state(invalid), 4u);
    testing_support::take_log_capture();
    EXPECT_EQ(off_bed->print_volume_state, State::Inside);
}

} // namespace
} // namespace Plyvex
