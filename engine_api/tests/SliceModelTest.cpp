/*
 * Checks that the host's model, object and volume handles write straight through to the engine's
 * model. A handle reaches its engine object through a shared record, and once that object is
 * removed or its model is gone the record holds null and the setters do nothing. Input that does
 * not fit, such as an unknown type code or a paint list of the wrong length, leaves the old state,
 * while a broken mesh leaves an empty one. Engine timestamps and ids are compared before and after
 * a call to see whether it took effect.
 */
#include <stratum/VxSliceModel.h>

#include "engine_api/SliceModelBlocks.hpp"

#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"

#include <scrivo/KVLog.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using stratum::VxSliceModel;
using stratum::VxSliceObject;
using stratum::VxSliceVolume;

// Four vertices and four faces, made anew on each call so that a test can spoil its copy. The face
// count matters to the paint test, which needs one string for each face.
std::shared_ptr<trimesh::TriMesh> slice_model_tetra() {
    auto mesh = std::make_shared<trimesh::TriMesh>();
    mesh->vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}};
    mesh->faces = {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}};
    return mesh;
}

TEST(ApiSliceModel, SettersWriteIntoTheEngineModel) {
    VxSliceModel model;
    VxSliceObject* object = model.add_object();
    object->setName("part");
    object->setMatrix(trimesh::XForm<double>::trans(1, 2, 3));
    object->setVisible(false);
    object->setParameter("wall_loops", "4");
    VxSliceVolume* volume = object->add_volume();
    volume->setMeshData(slice_model_tetra());
    volume->setModelType(2);
    volume->setName("volume");

    // A reference into the engine's model, so the checks further down see later changes without
    // fetching it again.
    const Plyvex::ModelObject& engine = *object->record()->object;
    ASSERT_EQ(model.block()->model.objects.size(), 1u);
    EXPECT_EQ(engine.name, "part");
    // The translation of the matrix becomes the offset of the object's first instance, and
    // visibility becomes that instance's printable flag.
    EXPECT_EQ(engine.instances.at(0)->get_offset(), Plyvex::Vec3d(1, 2, 3));
    EXPECT_FALSE(engine.instances[0]->printable);
    EXPECT_TRUE(engine.config.config.has("wall_loops"));
    const Plyvex::ModelVolume& engine_volume = *engine.volumes.at(0);
    EXPECT_EQ(engine_volume.mesh().facets_count(), 4u);
    EXPECT_EQ(int(engine_volume.type()), 2);
    EXPECT_EQ(engine_volume.name, "volume");

    // A code the engine cannot hold leaves the type and is logged.
    scrivo::ScopedCapture log;
    volume->setModelType(7);
    EXPECT_EQ(int(engine_volume.type()), 2);
    EXPECT_FALSE(log.lines().empty());

    object->clearParameter();
    EXPECT_FALSE(engine.config.config.has("wall_loops"));
}

TEST(ApiSliceModel, HostMeshWithAFaceBeyondItsVerticesGivesAnEmptyMesh) {
    VxSliceModel model;
    VxSliceVolume* volume = model.add_object()->add_volume();
    auto mesh = slice_model_tetra();
    // The tetrahedron has vertices 0 to 3, so index 4 is the first one out of range. The four good
    // faces are dropped along with the bad one.
    mesh->faces.push_back({0, 1, 4});
    scrivo::ScopedCapture log;
    volume->setMeshData(mesh);
    EXPECT_EQ(volume->record()->volume->mesh().facets_count(), 0u);
    EXPECT_TRUE(log.contains("refers to vertex 4"));
}

TEST(ApiSliceModel, PaintNeedsOneStringPerFacet) {
    VxSliceModel model;
    VxSliceVolume* volume = model.add_object()->add_volume();
    const Plyvex::ModelVolume& engine = *volume->record()->volume;

    // A fresh volume has no facets: only an empty list is taken.
    const uint64_t fresh = engine.seam_facets.timestamp();
    volume->setSpreadSeam({"4"});
    EXPECT_EQ(engine.seam_facets.timestamp(), fresh);
    volume->setSpreadSeam({});
    EXPECT_NE(engine.seam_facets.timestamp(), fresh);

    volume->setMeshData(slice_model_tetra());
    const uint64_t before = engine.supported_facets.timestamp();
    // Three strings for four facets: the list is refused whole, not applied to the first three.
    volume->setSpreadSupport({"4", "", "8"});
    EXPECT_EQ(engine.supported_facets.timestamp(), before);
    // An empty string stands for a facet without paint, so unpainted facets still need their place
    // in the list.
    volume->setSpreadSupport({"4", "", "8", ""});
    EXPECT_NE(engine.supported_facets.timestamp(), before);
    EXPECT_FALSE(engine.supported_facets.empty());
    // The length is right and the list is taken, but with nothing painted the engine's data stays
    // empty.
    volume->setSpreadColor({"", "", "", ""});
    EXPECT_TRUE(engine.mmu_segmentation_facets.empty());
}

TEST(ApiSliceModel, LayerHeightProfileKeepsItsTimestampWhenEqual) {
    VxSliceModel model;
    VxSliceObject* object = model.add_object();
    // Held by reference, so each timestamp() below reads the current state.
    const auto& profile = object->record()->object->layer_height_profile;
    object->setLayerHeight({0, 0.2, 10, 0.2});
    const uint64_t first = profile.timestamp();
    object->setLayerHeight({0, 0.2, 10, 0.2});
    EXPECT_EQ(profile.timestamp(), first);
    object->setLayerHeight({0, 0.2, 10, 0.3});
    const uint64_t second = profile.timestamp();
    EXPECT_NE(second, first);
    // NaN is not equal to itself, so a profile that holds one does not compare equal to its own
    // copy. The check asks only that the timestamp has moved on from the last valid profile.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    object->setLayerHeight({0, 0.2, 10, nan});
    object->setLayerHeight({0, 0.2, 10, nan});
    EXPECT_NE(profile.timestamp(), second);
}

TEST(ApiSliceModel, RegenerateIdGivesFiveIncreasingIds) {
    VxSliceModel model;
    VxSliceVolume* volume = model.add_object()->add_volume();
    const Plyvex::ModelVolume& engine = *volume->record()->volume;
    std::vector<uint64_t> ids;
    // Two rounds give ten ids. They must rise within a round, in the order listed here, and also
    // from the last id of the first round to the first of the second.
    for (int round = 0; round < 2; ++round) {
        volume->regenerateID();
        for (uint64_t id : {engine.id(), engine.config.id(), engine.supported_facets.id(),
                            engine.seam_facets.id(), engine.mmu_segmentation_facets.id()})
            ids.push_back(id);
    }
    for (size_t i = 1; i < ids.size(); ++i)
        EXPECT_GT(ids[i], ids[i - 1]);
}

TEST(ApiSliceModel, HandlesOutliveTheirEngineObjectsSafely) {
    // Never added to a model, so it has no engine object behind it. Its setters and those of its
    // volume must still be callable.
    VxSliceObject standalone;
    VxSliceVolume* orphan = standalone.add_volume();
    orphan->setName("nothing");
    orphan->setMeshData(slice_model_tetra());
    standalone.setName("nothing");

    VxSliceObject kept_object;
    VxSliceVolume kept_volume;
    {
        VxSliceModel model;
        VxSliceObject* object = model.add_object();
        VxSliceVolume* volume = object->add_volume();
        object->add_volume();
        // The handles are copied while the engine objects live. The copies share the records,
        // which is how they learn of the removal later.
        kept_object = *object;
        kept_volume = *volume;

        // Copying a model does not copy its contents: both handles refer to the same block.
        VxSliceModel copy = model;
        EXPECT_EQ(copy.block(), model.block());

        object->remove_volume(nullptr);
        object->remove_volume(orphan); // not this object's
        EXPECT_EQ(object->record()->object->volumes.size(), 2u);
        // Afterwards the volume pointer is not used again, and the copied handle stands in for it.
        object->remove_volume(volume);
        EXPECT_EQ(object->record()->object->volumes.size(), 1u);
        EXPECT_EQ(kept_volume.record()->volume, nullptr);
        kept_volume.setName("removed"); // does nothing

        model.remove_object(nullptr);
        // An object of no model is ignored, just like null, so the count stays at 1.
        model.remove_object(&standalone);
        EXPECT_EQ(model.block()->model.objects.size(), 1u);
    }
    // The model is gone: the copied handle's setters do nothing.
    EXPECT_EQ(kept_object.record()->object, nullptr);
    kept_object.setName("after");
    kept_object.setLayerHeight({0.1});
    // Adding to a dead object still returns a handle that can be used, so chained calls need no
    // null check.
    kept_object.add_volume()->setName("after");
}

// A second call replaces the first description instead of adding to it.
TEST(ApiSliceModel, PlateInfoKeepsOnlyTheLastDescription) {
    VxSliceModel model;
    stratum::PlateInfo first{3, {{1.5, 1, 2, "a", "b"}}};
    stratum::PlateInfo second{4, {}};
    model.setPlateInfo(first);
    model.setPlateInfo(second);
    ASSERT_EQ(model.block()->plates.size(), 1u);
    EXPECT_EQ(model.block()->plates.at(0).index, 4);
    // The engine's current plate is 0, the place of the only entry, and not the host's index 4.
    EXPECT_EQ(model.block()->model.current_plate, 0);
}

} // namespace
