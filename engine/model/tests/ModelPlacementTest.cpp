/*
 * Checks where objects end up in space: their boxes, their drop to the bed, their projected
 * outline, and the extruders their colour painting uses. The test cubes are centred on the origin,
 * so a side of 10 spans -5 to 5 and expected values follow from the offsets. Boxes, outlines and
 * extruder lists are cached, and several checks pin down when a stored result is reused and when
 * it is worked out again. Their order therefore matters: a call may fill a cache that the next one
 * reads.
 */
#include "engine/config/options/ConfigOptionScalars.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/utils/Exception.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

using test::cube_mesh;

TEST(ModelPlacement, Boxes) {
    Model model;
    ModelObject* object = model.add_object();
    // The exception is caught to compare its text and then thrown on, so that EXPECT_THROW still
    // sees its type.
    EXPECT_THROW(
        {
            try {
                object->raw_bounding_box();
            } catch (const InvalidArgument& e) {
                EXPECT_STREQ(e.what(), "Can't call raw_bounding_box() with no instances");
                throw;
            }
        },
        InvalidArgument);
    object->add_volume(cube_mesh(10));
    // The modifier is ten times larger, so a box that wrongly included it would reach 55 instead
    // of 10.
    object->add_volume(cube_mesh(100))->set_type(ModelVolumeType::PARAMETER_MODIFIER);
    ModelInstance* first = object->add_instance();
    first->transformation.set_offset({5, 5, 5});

    BoundingBox3d box = object->instance_bounding_box(0);
    EXPECT_EQ(box.min, Vec3d(0, 0, 0));
    EXPECT_EQ(box.max, Vec3d(10, 10, 10));
    // With true as the second argument the instance's offset is left out, so the box returns to -5
    // where it was 0.
    box = object->instance_bounding_box(*first, true);
    EXPECT_EQ(box.min, Vec3d(-5, -5, -5));
    EXPECT_EQ(object->instance_min_z(0), 0.);
    EXPECT_EQ(object->raw_bounding_box().max, Vec3d(5, 5, 5));

    // The z range comes from the first instance until the instances box is built.
    object->add_instance()->transformation.set_offset({0, 0, 20});
    // The second instance already reaches 20 + 5 = 25, but max_z still answers from the first one.
    // Building the instances box below brings it up to date.
    EXPECT_EQ(object->max_z(), 10.);
    EXPECT_EQ(object->instances_bounding_box().max, Vec3d(10, 10, 25));
    EXPECT_EQ(object->max_z(), 25.);

    // A copy of a volume does not refresh the cached box.
    Model other;
    ModelObject* big = other.add_object();
    big->add_volume(cube_mesh(50));
    object->add_volume_copy(*big->volumes[0]);
    EXPECT_EQ(object->instances_bounding_box().max, Vec3d(10, 10, 25));
    // Adding an instance drops the cached box, and the copied cube of 50 now counts: 25 + 5 = 30
    // in x and y, and 25 + 20 = 45 in z.
    object->add_instance();
    EXPECT_EQ(object->instances_bounding_box().max, Vec3d(30, 30, 45));

    Model empty_model;
    ModelObject* empty = empty_model.add_object();
    empty->add_instance()->transformation.set_offset({0, 0, 7});
    // Without volumes there is no mesh to measure, so the lowest z is the instance's own offset
    // and the box stays undefined.
    EXPECT_EQ(empty->instance_min_z(0), 7.);
    EXPECT_FALSE(empty->instance_bounding_box(0).defined);
}

TEST(ModelPlacement, DropToBed) {
    const struct {
        const char* name;
        std::vector<std::pair<float, float>> parts; // (lowest z, highest z)
        bool sinking;
        // The z offset expected after the drop. Without sinking it is minus the lowest z. With
        // sinking, a lone part that reaches above the bed stays put, unless it is under by a hair
        // like 0.0005; one wholly below is raised by its full depth, 11. Several parts rise until
        // the highest top is at 0.05: 0.05 - 0.02 = 0.03, and 0 when a top is already at 0.06.
        double lift;
    } cases[] = {
        {"raised", {{3, 13}}, false, -3},
        {"resting", {{0, 10}}, false, 0},
        {"sunk, not allowed", {{-5, 5}}, false, 5},
        {"sunk through the bed", {{-5, 5}}, true, 0},
        {"below the bed", {{-11, -1}}, true, 11},
        {"slightly below", {{-0.0005f, 2}}, true, 0.0005},
        {"two parts just under", {{-2, 0.02f}, {-2, -1}}, true, 0.03},
        {"two parts reaching above 0.05", {{-2, 0.06f}, {-3, 0}}, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Model model;
        ModelObject* object = model.add_object();
        for (const auto& [low, high] : c.parts) {
            // A centred cube moved to the middle of the range fills it: for 3 to 13 the side is 10
            // and the centre 8.
            ModelVolume* v = object->add_volume(cube_mesh(high - low));
            v->set_transformation(Transformation(offset_transform({0, 0, (low + high) / 2.})));
        }
        object->add_instance()->transformation.set_offset({1, 2, 0});
        object->add_instance();
        object->drop_to_bed(c.sinking);
        EXPECT_NEAR(object->instances[0]->get_offset().z(), c.lift, 1e-6);
        EXPECT_NEAR(object->instances[1]->get_offset().z(), c.lift, 1e-6);
        EXPECT_EQ(object->instances[0]->get_offset().x(), 1.);
    }
}

TEST(ModelPlacement, ProjectedHullIsReusedForTheSameOrAMovedMatrix) {
    Model model;
    ModelObject* object = model.add_object();
    ModelVolume* volume = object->add_volume(cube_mesh(2));
    const Transform3d m = offset_transform({10, 0, 0});
    const Polygon first = object->projected_convex_hull(m);
    // Outline points are integers at a million per unit, so a cube of side 2 at x = 10 spans
    // 9000000 to 11000000.
    EXPECT_EQ(
        first.points,
        (Points{
            {9000000, -1000000}, {11000000, -1000000}, {11000000, 1000000}, {9000000, 1000000}}));
    EXPECT_TRUE(volume->cached_trans_matrix().isApprox(m));

    // Project under another turn behind the cache's back: a second call with the
    // same matrix must not project again, so it returns the planted outline.
    const Transform3d turned = rotation_from_euler({0, 0, 0.3});
    // This replaces the stored outline but not the matrix the cache is compared with, which is
    // still m.
    volume->update_convex_hull_2d(turned);
    const Polygon planted = volume->convex_hull_2d();
    EXPECT_EQ(object->projected_convex_hull(m).points, planted.points);

    // Only the translation changed: the unshifted outline is moved, not reprojected.
    Polygon moved = volume->cached_2d_polygon();
    // The stored polygon carries no translation, so it is shifted by the full 20 units and not by
    // the 10 between the two matrices.
    moved.shift_by(Point(20000000, 0));
    EXPECT_EQ(object->projected_convex_hull(offset_transform({20, 0, 0})).points, moved.points);

    // A new turn projects again.
    const Polygon again = object->projected_convex_hull(rotation_from_euler({0, 0, 0.5}));
    EXPECT_EQ(again.points.size(), 4u);
    EXPECT_NE(again.points, planted.points);

    // A volume made from a shared mesh has no hull yet: it is computed on demand.
    ModelObject* sharing = model.add_object();
    sharing->add_volume_sharing_mesh(*volume);
    EXPECT_EQ(sharing->volumes[0]->get_convex_hull(), nullptr);
    EXPECT_EQ(sharing->projected_convex_hull(m).points, first.points);
    sharing->add_instance();
    EXPECT_EQ(sharing->instance_min_z(0), -1.);
}

TEST(ModelPlacement, ColourPaintingExtruders) {
    Model model;
    ModelObject* object = model.add_object();
    ModelVolume* volume = object->add_volume(cube_mesh(2));
    volume->config.config.put_owned_option("extruder", std::make_unique<ConfigOptionInt>(3));
    volume->mmu_segmentation_facets.reset();
    volume->mmu_segmentation_facets.triangle_from_hex(0, "8");
    volume->mmu_segmentation_facets.triangle_from_hex(4, "2C");
    // The painted extruders 2 and 5 come first, and the volume's own extruder, 3, is added at the
    // end.
    EXPECT_EQ(volume->color_painting_extruders(), (std::vector<int>{2, 5, 3}));

    // The cache follows the painting's timestamp only.
    FacetsAnnotation same_stamp = volume->mmu_segmentation_facets;
    // The copy keeps the timestamp and adding a triangle does not renew it, so after the
    // assignment the old list is still returned. Code that repaints must call reset first, as
    // below.
    same_stamp.triangle_from_hex(6, "4");
    volume->mmu_segmentation_facets = same_stamp;
    EXPECT_EQ(volume->color_painting_extruders(), (std::vector<int>{2, 5, 3}));
    volume->mmu_segmentation_facets.reset();
    volume->mmu_segmentation_facets.triangle_from_hex(6, "4");
    EXPECT_EQ(volume->color_painting_extruders(), (std::vector<int>{1, 3}));

    volume->set_type(ModelVolumeType::SUPPORT_ENFORCER);
    EXPECT_TRUE(volume->color_painting_extruders().empty());

    // Queries through the volume.
    volume->supported_facets.triangle_from_hex(1, "48043");
    EXPECT_EQ(
        volume->supported_facets.facets_of_state(*volume, PaintState::Enforcer).indices.size(), 2u);
    // The 12 facets of the cube are all accounted for: 1 split, 3 neighbours and 8 whole, which
    // gives 1 + 3 * 2 + 8 = 15 triangles.
    EXPECT_EQ(
        volume->supported_facets.facets_of_state_exact(*volume, PaintState::None).indices.size(),
        15u); // the split facet's unpainted child, its three neighbours in two, eight whole
    EXPECT_TRUE(volume->supported_facets.contains_state(*volume, PaintState::Blocker));
}

} // namespace
} // namespace Plyvex
