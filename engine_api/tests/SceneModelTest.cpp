/*
 * Checks how a host scene turns into the engine's model, configuration and extras. A test fills a
 * VxScene through its setters, runs the build by way of scene_model_build, and inspects the three
 * results along with the ids the build records back into the scene. Groups come out as model
 * objects and the meshes inside them as volumes, so the expected positions follow the order in
 * which they were added, apart from negative parts. A group has to exist before a mesh slot is
 * added to it, and the slot before its mesh is set.
 */
#include <stratum/VxScene.h>
#include <stratum/VxSliceException.h>

#include "engine_api/MeshConversion.hpp"
#include "engine_api/SceneModel.hpp"

#include "engine/config/options/ConfigOptionScalars.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/model/ModelVolumeType.hpp"
#include "engine/model/tests/MeshFixtures.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

using stratum::VxScene;

// A call converts a new mesh and the shared pointer takes ownership of it, so a test may damage
// its cube, as the broken-face case does, without touching the mesh of another part.
std::shared_ptr<trimesh::TriMesh> scene_model_cube(float side) {
    return std::shared_ptr<trimesh::TriMesh>(
        stratum::indexed_mesh_to_trimesh(Plyvex::test::cube(side)));
}

// The three outputs of one build, kept together because the tests take references into the model;
// those stay good for as long as this holder lives.
struct SceneModelBuilt {
    Plyvex::Model model;
    Plyvex::DynamicPrintConfig config;
    stratum::SceneExtras extras;
};

// The scene is a non-const reference since the build writes the ids of the new model objects into
// it. An exception from the build passes straight through, and the unique_ptr frees the
// half-filled result.
std::unique_ptr<SceneModelBuilt> scene_model_build(VxScene& scene) {
    auto built = std::make_unique<SceneModelBuilt>();
    stratum::build_model_from_scene(scene, built->model, built->config, built->extras);
    return built;
}

// Adds a mesh slot and fills it in one step, with an identity transform and no paint. The type
// number picks the volume kind: 0 gives a model part, 1 a negative volume and 2 a parameter
// modifier, as the volume checks further down confirm.
int scene_model_add_object(VxScene& scene, int group, int type, const std::string& name,
                           std::shared_ptr<trimesh::TriMesh> mesh) {
    const int index = scene.addObject2Group(group);
    scene.setOjbectMeshPaint(group, index, mesh, trimesh::XForm<double>(), {}, {}, {}, name, {},
                             type);
    return index;
}

TEST(ApiSceneModel, SceneSettingsBecomeTheConfigurationWithDefaultsAndExclusions) {
    VxScene scene;
    scene.addSceneParameter("curr_bed_type", "Default Plate");
    scene.addSceneParameter("layer_height", "0.3");
    scene.addSceneParameter("inherits", "some preset");
    scene.addSceneParameter("tree_support_with_infill", "1");
    scene.addSceneParameter("no_such_option", "kept as text");
    const int group = scene.addOneGroup();
    // The same key is set at scene, group and object level because the scene level alone drops it:
    // the group's value has to reach the ModelObject and the object's value the volume.
    scene.getGroupsIndex(group)->settings->add("inherits", "group preset");
    scene_model_add_object(scene, group, 0, "part", scene_model_cube(10));
    scene.groups[0]->objects[0].settings->add("inherits", "object preset");

    auto built = scene_model_build(scene);
    const Plyvex::DynamicPrintConfig& config = built->config;
    EXPECT_EQ(config.serialize_option("curr_bed_type"), "Textured PEI Plate");
    EXPECT_EQ(config.serialize_option("layer_height"), "0.3");
    // A key the engine does not know is carried over as plain text instead of being refused.
    EXPECT_EQ(config.serialize_option("no_such_option"), "kept as text");
    // Scene-level preset keys keep their defaults.
    EXPECT_EQ(config.serialize_option("inherits"), "");
    // The scene asked for 1, so a different value shows that this key was left out as well,
    // without tying the test to what the default is.
    EXPECT_NE(config.serialize_option("tree_support_with_infill"), "1");
    // Every option the scene left out is there at its default.
    EXPECT_TRUE(config.has("wall_loops"));
    // Groups and objects keep the keys the scene level drops.
    const Plyvex::ModelObject& object = *built->model.objects.at(0);
    EXPECT_TRUE(object.config.config.has("inherits"));
    EXPECT_TRUE(object.volumes.at(0)->config.config.has("inherits"));

    // Only the exact words are the host's plate name.
    VxScene other;
    other.addSceneParameter("curr_bed_type", "default plate");
    EXPECT_NE(scene_model_build(other)->config.serialize_option("curr_bed_type"),
              "Textured PEI Plate");
}

TEST(ApiSceneModel, GroupsBecomeObjectsWithNegativePartsLast) {
    VxScene scene;
    const int first = scene.addOneGroup();
    scene.setGroupSceneObjectId(first, 501);
    trimesh::XForm<double> moved;
    // Element 12 of the column-major matrix is the x translation, so the instance offset must come
    // out as x = 20.
    moved.m[12] = 20;
    scene.setGroupTransform(first, moved);
    scene_model_add_object(scene, first, 0, "body", scene_model_cube(10));
    // The negative part goes in before the modifier, so the expected order of body, modifier, hole
    // cannot come from insertion order alone.
    scene_model_add_object(scene, first, 1, "hole", scene_model_cube(4));
    scene_model_add_object(scene, first, 2, "modifier", scene_model_cube(6));
    const int second = scene.addOneGroup();
    scene.setGroupSceneObjectId(second, 502);
    scene_model_add_object(scene, second, 0, "other", scene_model_cube(5));

    auto built = scene_model_build(scene);
    ASSERT_EQ(built->model.objects.size(), 2u);
    const Plyvex::ModelObject& object = *built->model.objects[0];
    // No name is set on the group; the object is named after the group's first mesh.
    EXPECT_EQ(object.name, "body");
    ASSERT_EQ(object.instances.size(), 1u);
    EXPECT_DOUBLE_EQ(object.instances[0]->get_offset().x(), 20);
    ASSERT_EQ(object.volumes.size(), 3u);
    EXPECT_EQ(object.volumes[0]->type(), Plyvex::ModelVolumeType::MODEL_PART);
    EXPECT_EQ(object.volumes[1]->type(), Plyvex::ModelVolumeType::PARAMETER_MODIFIER);
    EXPECT_EQ(object.volumes[2]->type(), Plyvex::ModelVolumeType::NEGATIVE_VOLUME);
    EXPECT_EQ(object.volumes[2]->mesh().facets_count(), 12u);
    // This lookup runs from the engine object's id back to the host id set on its group, which
    // works because the build recorded the pair.
    EXPECT_EQ(scene.getSceneObjectIdBySliceObjId(object.id()), 501);
    EXPECT_EQ(scene.getSceneObjectIdBySliceObjId(built->model.objects[1]->id()), 502);
}

// A host mesh away from its origin keeps its place under the group's placement,
// whether the scene recentred it (plain mesh) or stored it as given (painted
// mesh, with or without a transform of its own): the model recentres every
// volume and must keep that shift beside the scene's transform.
TEST(ApiSceneModel, AMeshAwayFromItsOriginKeepsItsPlace) {
    struct Placement {
        const char* how;
        bool painted;
        trimesh::XForm<double> own;
        Plyvex::Vec3d low;
    };
    // The cube has side 20 about (40, 30, 10), so its low corner is (30, 20, 0), and the group's
    // shift of 10 in x makes that (40, 20, 0). In the turned case y from 20 to 40 becomes x from
    // -40 to -20, which the shift moves to a low x of -30, while the old low x of 30 becomes the
    // low y.
    const std::vector<Placement> placements = {
        {"recentred", false, {}, {40, 20, 0}},
        {"painted", true, {}, {40, 20, 0}},
        {"painted and raised", true, trimesh::XForm<double>::trans(0, 0, 5), {40, 20, 5}},
        // A quarter turn about z after the mesh's own shift: x becomes -y.
        {"painted and turned",
         true,
         trimesh::XForm<double>::fromColumnMajor({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
         {-30, 30, 0}},
    };
    for (const Placement& placement : placements) {
        SCOPED_TRACE(placement.how);
        VxScene scene;
        const int group = scene.addOneGroup();
        scene.setGroupTransform(group, trimesh::XForm<double>::trans(10, 0, 0));
        const int object = scene.addObject2Group(group);
        std::shared_ptr<trimesh::TriMesh> mesh(
            stratum::indexed_mesh_to_trimesh(Plyvex::test::cube(20, Plyvex::Vec3f(40, 30, 10))));
        // Twelve entries, one per cube face. With fewer the paint would be dropped, as the seam
        // list in the next test is, and the segmentation check at the end of this loop would fail.
        if (placement.painted)
            scene.setOjbectMeshPaint(group, object, mesh, placement.own,
                                     std::vector<std::string>(12, "4"), {}, {}, "cube", {}, 0);
        else
            scene.setOjbectMesh(group, object, mesh);

        auto built = scene_model_build(scene);
        ASSERT_EQ(built->model.objects.size(), 1u);
        const Plyvex::BoundingBox3d box = built->model.objects[0]->instance_bounding_box(0);
        EXPECT_TRUE(box.min.isApprox(placement.low, 1e-6)) << box.min.transpose();
        // A quarter turn keeps the cube in line with the axes, so the box measures 20 on each side
        // in the turned case too.
        EXPECT_TRUE(box.max.isApprox(placement.low + Plyvex::Vec3d(20, 20, 20), 1e-6))
            << box.max.transpose();
        EXPECT_EQ(built->model.objects[0]->volumes.at(0)->mmu_segmentation_facets.empty(),
                  !placement.painted);
    }
}

TEST(ApiSceneModel, PaintNeedsOneEntryPerFaceAndBadMeshesStopTheBuild) {
    VxScene scene;
    const int group = scene.addOneGroup();
    const int index = scene.addObject2Group(group);
    // The setter takes its paint lists in the order colour, seam, support. Support has 12 entries
    // for 12 faces and is used although one alone is filled; seam has 11, so the whole list is
    // ignored although its entries are all filled.
    std::vector<std::string> support(12, "");
    support[3] = "4";
    std::vector<std::string> short_seam(11, "8");
    scene.setOjbectMeshPaint(group, index, scene_model_cube(10), trimesh::XForm<double>(), {},
                             short_seam, support, "painted", {}, 0);
    auto built = scene_model_build(scene);
    const Plyvex::ModelObject& object = *built->model.objects.at(0);
    const Plyvex::ModelVolume& painted = *object.volumes.at(0);
    EXPECT_FALSE(painted.supported_facets.empty());
    EXPECT_TRUE(painted.seam_facets.empty());

    // A face naming a vertex the mesh does not have: the part would silently go
    // missing from the print, so the build stops with the fault and the object.
    auto broken = scene_model_cube(10);
    // With 8 vertices the valid indexes are 0 to 7, so the size itself is the first index out of
    // range.
    broken->faces[5][1] = int(broken->vertices.size());
    scene_model_add_object(scene, group, 0, "broken", broken);
    try {
        scene_model_build(scene);
        ADD_FAILURE() << "no exception";
    } catch (const stratum::VxSliceException& error) {
        EXPECT_STREQ(error.what(), "The mesh of \"broken\" cannot be used: Face 5 refers to "
                                   "vertex 8, but the mesh has 8 vertices.");
        EXPECT_NE(error.objectId(), 0u);
    }
}

TEST(ApiSceneModel, CalibrationOnlyWithAModeAndThumbnailsAndPlatesCopied) {
    VxScene scene;
    stratum::Calib_Params calibration;
    calibration.start = 1;
    calibration.end = 2;
    calibration.step = 0.5;
    scene.setcalibParams(calibration);
    stratum::ThumbnailData image;
    image.width = 2;
    image.pixels.assign(16, 7);
    scene.thumbnails = {image, image};
    scene.plates[3].index = 3;
    // The parameters carry no mode yet, so the build ignores them: start was given as 1 but reads
    // 0.
    EXPECT_EQ(scene_model_build(scene)->extras.calibration.start, 0);

    // The number 14 maps to the engine's ArcTolerance mode, and with a mode present the values
    // come through, step included.
    calibration.CalibMode = 14;
    scene.setcalibParams(calibration);
    auto built = scene_model_build(scene);
    EXPECT_EQ(built->extras.calibration.step, 0.5);
    EXPECT_EQ(built->extras.calibration.mode, Plyvex::CalibMode::ArcTolerance);
    ASSERT_EQ(built->extras.thumbnails.size(), 2u);
    EXPECT_EQ(built->extras.thumbnails[1].pixels.size(), 16u);
    // The plate has to keep its key: at() throws if the build renumbered it.
    EXPECT_EQ(built->extras.plates.at(3).index, 3);
}

} // namespace
