/*
 * Checks the seam model prepared ahead of seam placement: that it holds the same samples, surface
 * and visibility as computing them directly, and that it is handed out just while it still fits
 * its object. The first test compares a prepared model with a fresh computation, for a small and a
 * large mesh and on one and four threads. The second stores a prepared model on the object,
 * changes one input at a time and looks whether the match is refused.
 */
#include "engine/seam/PreparedSeamModel.hpp"

#include "engine/model/MeshCylinder.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/seam/SeamVisibility.hpp"

#include <gtest/gtest.h>

#include <tbb/task_arena.h>

#include <memory>
#include <numbers>

namespace Plyvex {
namespace {

// Member order matters: initializers run in declaration order, so `model` must precede
// `model_object`, and that must precede `volume`.
struct PreparedSeamCube {
    Print print;
    Model model;
    ModelObject* model_object = model.add_object();
    ModelVolume* volume = model_object->add_volume(TriangleMesh(test::cube(10, Vec3f(5, 5, 5))));
    PrintObject* object = nullptr;

    PreparedSeamCube() {
        // The instance has to be added first, because the print object is built from
        // `instances[0]`.
        model_object->add_instance();
        object = new PrintObject(&print, model_object, Transform3d::Identity(),
                                 {{nullptr, model_object->instances[0], {}}});
        print.objects().push_back(object);
    }
};

TEST(PreparedSeamModel, MadeForVisibilityModesAsThePlacerMakesIt) {
    PreparedSeamCube cube;
    cube.object->config().seam_position.value = spRear;
    EXPECT_EQ(prepare_seam_model(*cube.object, [] {}), nullptr);
    cube.object->config().seam_position.value = spAligned;
    const std::shared_ptr<const PreparedSeamModel> prepared =
        prepare_seam_model(*cube.object, [] {});
    ASSERT_NE(prepared, nullptr);
    SeamModelInfo made;
    compute_object_visibility(made, *cube.object, [] {});
    // Without samples the comparisons below would hold for two empty results and prove nothing.
    ASSERT_FALSE(made.samples.points.empty());
    EXPECT_EQ(prepared->info.samples.points, made.samples.points);
    EXPECT_EQ(prepared->info.occlusion, made.occlusion);
    EXPECT_EQ(prepared->info.negative_start, made.negative_start);
    EXPECT_EQ(prepared->info.sample_radius, made.sample_radius);

    // A small mesh is cast as the placer reads it, a larger one (the cylinder's
    // 4,800 triangles) ahead; on one thread as on several, every sample then
    // has the value the placer casts as it reads.
    ModelVolume* round = cube.model_object->add_volume(
        TriangleMesh(indexed_mesh_cylinder(10, 10, 2 * std::numbers::pi / 1200)));
    for (const bool large : {false, true}) {
        // Switching the type takes the cylinder in or out of the occluding surface: as a modifier
        // it adds nothing to it, as a model part it brings the count above 4096.
        round->set_type(large ? ModelVolumeType::MODEL_PART : ModelVolumeType::PARAMETER_MODIFIER);
        SeamModelInfo read;
        compute_object_visibility(read, *cube.object, [] {});
        ASSERT_EQ(read.occlusion.indices.size() > 4096, large);
        std::shared_ptr<const PreparedSeamModel> ahead, alone;
        // `execute` returns after the lambda has finished, so both pointers are set before they
        // are read. The arena's size caps the threads that the preparation can use.
        tbb::task_arena(4).execute([&] { ahead = prepare_seam_model(*cube.object, [] {}); });
        tbb::task_arena(1).execute([&] { alone = prepare_seam_model(*cube.object, [] {}); });
        ASSERT_NE(alone->visibility, nullptr);
        ASSERT_NE(ahead->visibility, nullptr);
        // Cast ahead, the surface and the samples' triangles are no longer kept.
        EXPECT_EQ(ahead->info.occlusion.indices.empty(), large);
        EXPECT_EQ(ahead->info.samples.source_triangles.empty(), large);
        EXPECT_EQ(ahead->info.samples.points.size(), read.samples.points.size());
        // Built from `read`, which still has its surface and source triangles; in the large case
        // `ahead` has given up both.
        const SampleVisibility as_read(read.occlusion, read.samples, read.negative_start);
        for (size_t i = 0; i < read.samples.points.size(); ++i) {
            // The values must be exactly equal, so neither casting ahead nor the thread count may
            // change a result.
            ASSERT_EQ((*ahead->visibility)(i), as_read(i)) << "sample " << i << " large " << large;
            ASSERT_EQ((*alone->visibility)(i), as_read(i)) << "sample " << i << " large " << large;
        }
    }
}

// The placer takes the model only while the volumes, their placement and the
// object's frame are those it was made from, and no seam is painted.
TEST(PreparedSeamModel, ServesOnlyWhileTheObjectMatchesIt) {
    PreparedSeamCube cube;
    cube.object->config().seam_position.value = spNearest;
    EXPECT_EQ(matching_prepared_seam_model(*cube.object), nullptr);
    cube.object->set_prepared_seam_model(prepare_seam_model(*cube.object, [] {}));
    const PreparedSeamModel* matching = matching_prepared_seam_model(*cube.object);
    ASSERT_NE(matching, nullptr);
    // The very model that was stored comes back, not an equal copy.
    EXPECT_EQ(matching, cube.object->prepared_seam_model().get());

    const Transform3d placed = cube.volume->get_matrix();
    Transform3d moved = placed;
    moved.translate(Vec3d(1, 0, 0));
    cube.volume->set_transformation_matrix(moved);
    EXPECT_EQ(matching_prepared_seam_model(*cube.object), nullptr) << "moved volume";
    // Putting the old matrix back makes the stored model match again without preparing a new one.
    // A mismatch therefore leaves the model on the object; it is the current state that gets
    // compared.
    cube.volume->set_transformation_matrix(placed);
    EXPECT_NE(matching_prepared_seam_model(*cube.object), nullptr);

    // Asserted because a rejected string would leave the seam unpainted, and the next check would
    // then test nothing.
    ASSERT_TRUE(cube.volume->seam_facets.triangle_from_hex(0, "4"));
    EXPECT_EQ(matching_prepared_seam_model(*cube.object), nullptr) << "painted seam";
    cube.volume->seam_facets.reset();
    EXPECT_NE(matching_prepared_seam_model(*cube.object), nullptr);

    // The same shape as a new mesh is another mesh.
    cube.volume->set_mesh(std::make_shared<const TriangleMesh>(cube.volume->mesh()));
    EXPECT_EQ(matching_prepared_seam_model(*cube.object), nullptr) << "new mesh";

    cube.model_object->add_volume(TriangleMesh(test::cube(2, Vec3f(5, 5, 12))));
    // The new mesh above left the stored model unmatched, so a fresh one is prepared with two
    // volumes. The check after it makes sure that the later refusal comes from the deletion.
    cube.object->set_prepared_seam_model(prepare_seam_model(*cube.object, [] {}));
    EXPECT_NE(matching_prepared_seam_model(*cube.object), nullptr);
    // Index 1 is the small cube just added. The first volume is untouched, yet the model made from
    // both no longer fits.
    cube.model_object->delete_volume(1);
    EXPECT_EQ(matching_prepared_seam_model(*cube.object), nullptr) << "volume removed";
}

} // namespace
} // namespace Plyvex
