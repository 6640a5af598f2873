/*
 * Exercises saving and loading of scene files through golden bytes, a round trip, format versions,
 * damaged content and paths that cannot be opened. A file starts with a 32-bit version number,
 * followed by scene settings, extruder settings and groups of objects with their meshes. The
 * fixture gives each test its own path and access to the raw bytes, so that a saved file can be
 * altered and loaded again. The sample scene is the common input, and the offsets used for
 * damaging a file depend on its exact content.
 */
#include <stratum/VxScene.h>

#include "engine_api/BinaryStream.hpp"
#include "engine_api/SceneFile.hpp"

#include <scrivo/KVLog.h>

#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

using stratum::VxScene;

class SceneFileTest : public ::testing::Test {
protected:
    // Gives an empty string if the file cannot be opened, so a save that wrote nothing shows up as
    // a mismatch.
    std::string bytes() const {
        std::ifstream in(path_, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    void write(const std::string& bytes) const {
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes;
    }
    // A file of the given version with the scene's body written for it.
    void write_version(const VxScene& scene, int version) const {
        // The leading number and the layout of the body have to agree, so both are written from
        // the same `version`.
        std::ostringstream out;
        stratum::BinaryWriter(out).write_i32(version);
        stratum::write_scene_body(out, scene, version);
        write(out.str());
    }

    // Each test writes its own file: ctest runs the cases of this suite at once.
    const testing_support::ScratchDir scratch_;
    // Members are initialised in declaration order, so scratch_ must stay above path_, which is
    // made from it.
    const std::string path_ = scratch_.path("scene_file_test.scene");
};

// Each value takes four bytes. The expected data comes from BinaryWriter, so the comparisons pin
// the fields and their order, while the byte order is whatever that class writes.
std::string int32s(std::initializer_list<int32_t> values) {
    std::ostringstream out;
    stratum::BinaryWriter writer(out);
    for (int32_t value : values)
        writer.write_i32(value);
    return out.str();
}

// One group of two objects: a painted, flagged tetrahedron with a placement
// and an object without a mesh.
VxScene scene_file_sample() {
    VxScene scene;
    // The lengths of these keys and values enter the offsets of the damage test, so changing a
    // string here moves them.
    scene.addSceneParameter("scene_marker", "0.2");
    // The empty value is written, as a length of 0, but loading leaves the key out.
    scene.addSceneParameter("dropped_when_read", "");
    scene.extruderSettings.push_back(std::make_shared<stratum::Settings>());
    scene.extruderSettings.back()->add("nozzle_diameter", "0.4");
    scene.addOneGroup();
    scene.setGroupTransform(0, trimesh::XForm<double>::trans(1, 2, 3));
    scene.getGroupsIndex(0)->settings->add("wall_loops", "3");
    scene.addObject2Group(0);
    scene.addObject2Group(0);
    auto mesh = std::make_shared<trimesh::TriMesh>();
    mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    mesh->faces = {{0, 1, 2}, {0, 1, 3}, {1, 2, 3}, {0, 2, 3}};
    mesh->vertexmarks = {3, 0};
    scene.setOjbectMeshPaint(0, 0, mesh, trimesh::XForm<double>::trans(4, 5, 6), {"", "4", "", "8"},
                             {"c"}, {"1", "2"}, "tetra", {0.2, 0.3}, 2);
    return scene;
}

TEST_F(SceneFileTest, EmptySceneAndMeshlessObjectGoldenBytes) {
    VxScene scene;
    scene.save(path_);
    // Version 101, then no scene settings, no extruders and no groups: 16 bytes.
    EXPECT_EQ(bytes(), int32s({101, 0, 0, 0}));

    scene.addOneGroup();
    scene.addObject2Group(0);
    scene.save(path_);
    std::string identity;
    {
        std::ostringstream out;
        stratum::BinaryWriter writer(out);
        for (double value : trimesh::XForm<double>().m)
            writer.write_f64(value);
        identity = out.str();
    }
    // Group: blob, 1 object (blob, no mesh, type 0, transform, three empty
    // lists), group transform.
    EXPECT_EQ(bytes(),
              int32s({101, 0, 0, 1, 0, 1, 0, 0, 0}) + identity + int32s({0, 0, 0}) + identity);
}

TEST_F(SceneFileTest, RoundTripKeepsGroupsMeshesAndPaint) {
    VxScene source = scene_file_sample();
    source.save(path_);

    VxScene loaded;
    ASSERT_TRUE(loaded.load(path_));
    ASSERT_EQ(loaded.groups.size(), 1u);
    const auto& group = *loaded.groups[0];
    EXPECT_EQ(group.transform, trimesh::XForm<double>::trans(1, 2, 3));
    EXPECT_EQ(group.settings->getString("wall_loops"), "3");
    ASSERT_EQ(group.objects.size(), 2u);
    const auto& object = group.objects[0];
    const auto& expected = source.groups[0]->objects[0];
    ASSERT_TRUE(object.mesh);
    EXPECT_EQ(object.mesh->vertices, expected.mesh->vertices);
    EXPECT_EQ(object.mesh->faces, expected.mesh->faces);
    EXPECT_EQ(object.mesh->vertexmarks, expected.mesh->vertexmarks);
    EXPECT_EQ(object.transform, expected.transform);
    EXPECT_EQ(object.modelType, 2);
    EXPECT_EQ(object.spreadColor, expected.spreadColor);
    EXPECT_EQ(object.spreadSeam, expected.spreadSeam);
    EXPECT_EQ(object.spreadSupport, expected.spreadSupport);
    // An object saved without a mesh comes back with a null pointer, which code walking the
    // objects has to expect.
    EXPECT_EQ(group.objects[1].mesh, nullptr);
    EXPECT_EQ(loaded.sceneSettings->getString("scene_marker"), "0.2");
    EXPECT_FALSE(loaded.sceneSettings->has("dropped_when_read"));
    ASSERT_EQ(loaded.extruderSettings.size(), 1u);
    EXPECT_EQ(loaded.extruderSettings[0]->getString("nozzle_diameter"), "0.4");

    // Loading adds to the scene and does not clear it, so the same file read twice gives two
    // groups and two extruders.
    ASSERT_TRUE(loaded.load(path_));
    EXPECT_EQ(loaded.groups.size(), 2u);
    EXPECT_EQ(loaded.extruderSettings.size(), 2u);
}

TEST_F(SceneFileTest, VersionsDecideWhatIsRead) {
    const VxScene source = scene_file_sample();
    write_version(source, 100);
    VxScene v100;
    ASSERT_TRUE(v100.load(path_));
    const auto& object = v100.groups.at(0)->objects.at(0);
    EXPECT_EQ(object.mesh->vertexmarks, source.groups[0]->objects[0].mesh->vertexmarks);
    // The sample has type 2, placements and paint, but they do not survive a version 100 file and
    // come back as defaults; the vertex marks do survive.
    EXPECT_EQ(object.modelType, 0);
    EXPECT_EQ(object.transform, trimesh::XForm<double>());
    EXPECT_TRUE(object.spreadColor.empty());
    EXPECT_EQ(v100.groups[0]->transform, trimesh::XForm<double>());

    for (int version : {99, 201}) {
        write_version(source, 101);
        std::string file = bytes();
        // Only the first four bytes change. The body remains a complete one for 101, so the
        // refusal comes from the number alone.
        file.replace(0, 4, int32s({version}));
        write(file);
        VxScene scene;
        EXPECT_FALSE(scene.load(path_));
        EXPECT_TRUE(scene.groups.empty());
        EXPECT_TRUE(scene.sceneSettings->has("layer_height")); // defaults still added
        EXPECT_FALSE(scene.sceneSettings->has("scene_marker"));
    }
}

TEST_F(SceneFileTest, DamagedFilesAddNothing) {
    VxScene source = scene_file_sample();
    source.save(path_);
    const std::string good = bytes();
    // Offsets inside the sample: the first face index follows the scene blob
    // (4 + 4 + 12 + 4 + 3 + 4 + 17 + 4 + 0 = 52 bytes), the extruders
    // (4 + 1 blob of 4 + 4 + 15 + 4 + 3), the group blob (4 + 4 + 10 + 4 + 1),
    // the object count, the object blob and the mesh flag and face count.
    std::string bad_index = good;
    // The sum is 133: version 4, scene blob 52, extruder count 4 and blob 30, group count 4 and
    // blob 23, then object count, object blob, mesh flag and face count at 4 each.
    const size_t face_offset = 4 + 52 + 4 + 30 + 4 + 23 + 4 + 4 + 4 + 4;
    // Confirms the offset before patching, so a changed sample stops the test here and does not
    // lead to damage in some other field.
    ASSERT_EQ(bad_index.substr(face_offset - 4, 4), int32s({4}));
    // Four vertices allow the indexes 0 to 3, so 4 is the first out of range. The vertex count
    // follows the faces in the file, so an index can be checked against it only after the faces
    // are read.
    bad_index.replace(face_offset, 4, int32s({4}));
    std::string bad_flag = good;
    // 133 + 48 for four faces + 4 for the vertex count + 48 for four vertices + 4 for the mark
    // count = 237, the first mark.
    const size_t flag_offset = face_offset + 4 * 12 + 4 + 4 * 12 + 4;
    ASSERT_EQ(bad_flag.substr(flag_offset, 4), int32s({3}));
    bad_flag.replace(flag_offset, 4, int32s({4}));
    std::string huge_faces = good;
    // 2147483647 faces of 12 bytes would take about 25.8 GB, far more than the file holds.
    huge_faces.replace(face_offset - 4, 4, int32s({0x7fffffff}));
    std::string negative_faces = good;
    negative_faces.replace(face_offset - 4, 4, int32s({-1}));

    // The last two cases are cut short: one lacks just the final byte, the other ends at byte 30,
    // inside the scene blob.
    const std::string cases[] = {
        bad_index,         bad_flag, huge_faces, negative_faces, good.substr(0, good.size() - 1),
        good.substr(0, 30)};
    for (const std::string& file : cases) {
        write(file);
        scrivo::ScopedCapture log;
        VxScene scene;
        scene.addSceneParameter("kept", "1");
        EXPECT_FALSE(scene.load(path_));
        EXPECT_TRUE(scene.groups.empty());
        // The extruders precede the damaged faces in the file and still do not appear, so nothing
        // may reach the scene until the whole file has been read.
        EXPECT_TRUE(scene.extruderSettings.empty());
        EXPECT_EQ(scene.sceneSettings->getString("kept"), "1");
        EXPECT_FALSE(scene.sceneSettings->has("scene_marker"));
        EXPECT_TRUE(log.contains("damaged scene file"));
    }
}

TEST_F(SceneFileTest, UnopenableFilesAreLogged) {
    scrivo::ScopedCapture log;
    VxScene scene;
    // A failed save returns normally and is visible only in the log, whereas load also returns
    // false.
    scene.save("/nonexistent-folder/scene.bin");
    EXPECT_FALSE(scene.load("/nonexistent-folder/scene.bin"));
    EXPECT_TRUE(log.contains("kvndSave error. [/nonexistent-folder/scene.bin]"));
}

} // namespace
