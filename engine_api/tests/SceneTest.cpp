/*
 * Pins the behaviour of the host-side scene: how it indexes groups and objects, stores meshes and
 * transforms, copies itself, maps ids, and reads and writes files. The tests drive a VxScene
 * directly and look at its groups, settings and captured log lines, with no slicing involved.
 * Calls with a bad index are answered by -1, by null or by an error line in the log, not by an
 * exception. Tests that touch files work in a scratch directory of their own.
 */
#include <stratum/VxScene.h>

#include <scrivo/KVLog.h>

#include "engine_api/tests/DefinitionSearchPath.hpp"
#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdlib.h>

namespace {

using stratum::Settings;
using stratum::VxScene;

// A rough box of five vertices and three triangles, not a closed solid. The vertices reach from
// the origin to (x, y, z), which is enough for a bounding box of that size, and vertex 4 is the
// far corner that the transform checks follow.
std::shared_ptr<trimesh::TriMesh> scene_box_mesh(float x, float y, float z) {
    auto mesh = std::make_shared<trimesh::TriMesh>();
    mesh->vertices = {{0, 0, 0}, {x, 0, 0}, {0, y, 0}, {0, 0, z}, {x, y, z}};
    mesh->faces = {{0, 1, 2}, {0, 1, 3}, {1, 2, 4}};
    return mesh;
}

TEST(ApiScene, IndexesAndTheirMessages) {
    scrivo::ScopedCapture log;
    VxScene scene;
    EXPECT_EQ(scene.addOneGroup(), 0);
    EXPECT_EQ(scene.addOneGroup(), 1);
    EXPECT_EQ(scene.addObject2Group(5), -1);
    EXPECT_EQ(scene.addObject2Group(-1), -1);
    // A refused add reports through its return value alone, unlike the setters below, which have
    // nothing to return and log instead.
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(scene.addObject2Group(1), 0);
    EXPECT_EQ(scene.getGroupsIndex(2), nullptr);
    EXPECT_EQ(scene.getGroupsIndex(-1), nullptr);

    // Five refused calls, expected to leave one line apiece in call order. The first three miss
    // the group; the last two find group 1 but no object 3 or -2 in it, so their lines come from
    // VxGroup.
    scene.setGroupTransform(7, trimesh::XForm<double>::trans(1, 2, 3));
    scene.setGroupSceneObjectId(8, 4);
    scene.setGroupSettings(9, nullptr);
    scene.setObjectSettings(1, 3, std::make_shared<Settings>());
    scene.setOjbectMesh(1, -2, scene_box_mesh(1, 1, 1));
    const struct {
        const char* text;
    } expected[] = {{"VxScene::setGroupTransform [7] not exist."},
                    {"VxScene::setGroupTransform [8] not exist."},
                    {"VxScene::setOjbectMesh [9] not exist."},
                    {"VxGroup::setObjectSettings [3] not exist."},
                    {"VxGroup::setMesh [-2] not exist."}};
    auto lines = log.lines();
    // A mismatch ends the test here, because the loop runs over the logged lines and a surplus
    // line would index past the end of the expected table.
    ASSERT_EQ(lines.size(), std::size(expected));
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].level, scrivo::Level::error);
        EXPECT_EQ(lines[i].text, expected[i].text);
    }
}

TEST(ApiScene, SetMeshRecentresTheHostMesh) {
    VxScene scene;
    scene.addOneGroup();
    scene.addObject2Group(0);
    auto mesh = scene_box_mesh(10, 20, 30);
    scene.setOjbectMesh(0, 0, mesh);
    // Drops any box computed earlier, so the comparison measures the vertices as they now stand.
    mesh->bbox.valid = false;
    mesh->computeBoundingBox();
    // The mesh spanned 0 to 10, 0 to 20 and 0 to 30, with its centre at (5, 10, 15). The caller's
    // own vertices move back by that centre and the object's transform takes it over, so the
    // placement in the scene is unchanged.
    EXPECT_EQ(mesh->bbox.min, (trimesh::Vec<3, float>{-5, -10, -15}));
    EXPECT_EQ(mesh->bbox.max, (trimesh::Vec<3, float>{5, 10, 15}));
    const auto& transform = scene.getGroupsIndex(0)->objects[0].transform;
    EXPECT_EQ(transform, trimesh::XForm<double>::trans(5, 10, 15));

    // An empty mesh, and a null one, stay put with the identity transform.
    scene.setOjbectMesh(0, 0, std::make_shared<trimesh::TriMesh>());
    // The shift of (5, 10, 15) left by the first mesh must not linger once the mesh is replaced.
    EXPECT_EQ(scene.getGroupsIndex(0)->objects[0].transform, trimesh::XForm<double>());
    // Null is not stored as such: the object still has a mesh pointer that can be dereferenced
    // afterwards.
    scene.setOjbectMesh(0, 0, nullptr);
    ASSERT_NE(scene.getGroupsIndex(0)->objects[0].mesh, nullptr);
}

TEST(ApiScene, CollectSceneGivesWorldCopiesAndCopiesAreIndependent) {
    VxScene scene;
    for (int g = 0; g < 2; ++g) {
        scene.addOneGroup();
        scene.addObject2Group(g);
        scene.setOjbectMeshPaint(g, 0, scene_box_mesh(1, 1, 1),
                                 trimesh::XForm<double>::trans(0, 0, 1), {}, {}, {}, "part", {}, 0);
        scene.setGroupTransform(g, trimesh::XForm<double>::trans(10.0 * (g + 1), 0, 0));
    }
    const auto meshes = scene.collectScene();
    ASSERT_EQ(meshes.size(), 2u);
    // The far corner (1, 1, 1) is raised by the object's transform to (1, 1, 2), then moved 20 in
    // x by the second group's transform. The scene's own mesh keeps its local coordinates, so
    // collecting twice would not move it twice.
    EXPECT_EQ(meshes[1]->vertices[4], (trimesh::Vec<3, float>{21, 1, 2}));
    EXPECT_EQ(scene.getGroupsIndex(1)->objects[0].mesh->vertices[4],
              (trimesh::Vec<3, float>{1, 1, 1}));

    {
        // One scene is copied and one assigned, then the copy grows and the assigned one is
        // released. If they shared groups, the counts checked here would change together, or the
        // groups would be freed twice at the end of the block.
        VxScene copy(scene);
        copy.addObject2Group(0);
        VxScene assigned;
        assigned = scene;
        assigned.release();
        EXPECT_EQ(copy.getGroupsIndex(0)->objects.size(), 2u);
    }
    // The copies freed their own groups only.
    EXPECT_EQ(scene.getGroupsIndex(0)->objects.size(), 1u);
    // Self-assignment must not free the groups before copying them.
    scene = scene;
    EXPECT_EQ(scene.groups.size(), 2u);
}

TEST(ApiScene, ObjectIdLookupTakesTheSmallestHostId) {
    VxScene scene;
    // The host id is the key and the engine id the value. Hosts 9 and 4 both lead to 100, so the
    // reverse lookup has two candidates and returns 4. Host 5 moves from 101 to 102, which leaves
    // 101 without a host and gives -1.
    scene.recordObjectIdInfo(9, 100);
    scene.recordObjectIdInfo(4, 100);
    scene.recordObjectIdInfo(5, 101);
    scene.recordObjectIdInfo(5, 102); // replaces
    EXPECT_EQ(scene.getSceneObjectIdBySliceObjId(100), 4);
    EXPECT_EQ(scene.getSceneObjectIdBySliceObjId(101), -1);
    EXPECT_EQ(scene.getSceneObjectIdBySliceObjId(102), 5);
}

TEST(ApiScene, ExcludeOutlineWritesOnePolygonInThousandths) {
    const testing_support::ScratchDir scratch;
    const auto path = scratch.dir() / "exclude.bin";
    VxScene scene;
    // The scene has no groups, yet the outline is written and its path recorded. The file holds
    // two 32-bit counts, both 1 here, and one point as two floats, 16 bytes together; z, given as
    // 7, is left out.
    scene.setOjbectExclude(3, 4, path.string(), {{0.5f, 0.25f, 7.0f}});
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(bytes.size(), 16u);
    int32_t counts[2];
    float point[2];
    std::memcpy(counts, bytes.data(), 8);
    std::memcpy(point, bytes.data() + 8, 8);
    EXPECT_EQ(counts[0], 1);
    EXPECT_EQ(counts[1], 1);
    EXPECT_EQ(point[0], 500.0f);
    EXPECT_EQ(point[1], 250.0f);
    EXPECT_EQ(scene.excludeFiles, std::vector<std::string>{path.string()});

    // With no polygons the earlier 16 bytes are cut to an empty file, without even a zero count.
    scene.savePloygons({}, path.string());
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST(ApiScene, MakeSureParametersFillsOnlyMissingKeys) {
    VxScene scene;
    scene.addSceneParameter("layer_height", "0.12");
    scene.makeSureParameters();
    EXPECT_EQ(scene.sceneSettings->getString("layer_height"), "0.12");
    EXPECT_TRUE(scene.sceneSettings->has("wall_loops"));

    // A parent holding every key: nothing added, nothing logged.
    VxScene child;
    // The parent is linked by address, so its scene must outlive the child; being declared first,
    // it is destroyed last.
    child.sceneSettings->setParent(scene.sceneSettings.get());
    scrivo::ScopedCapture log;
    child.makeSureParameters();
    EXPECT_TRUE(child.sceneSettings->entries().empty());
    EXPECT_FALSE(log.contains("not in scene"));
}

} // namespace

namespace {

TEST(ApiScene, DefinitionFileFillsSceneAndExtruderSettings) {
    const testing_support::ScratchDir scratch;
    const auto& directory = scratch.dir();
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // scene reads it. The values sit below a nested children node and have to be found there.
    std::ofstream(directory / "base.def.json") << R"({"settings": {"machine": {"children": {
        "layer_height": {"default_value": 0.3}, "wall_loops": {"default_value": 2}}}}})";
    std::ofstream(directory / "tool.def.json") << R"({"overrides": {
        "nozzle_diameter": {"default_value": "0.6"}}})";
    std::ofstream(directory / "printer.def.json") << R"({"inherits": "base",
        "metadata": {"machine_extruder_trains": {"1": "tool", "2": "../outside"}},
        "overrides": {"layer_height": {"default_value": 0.2}, "brim": {"default_value": true}}})";
    // Has to be in place before the scene loads, since the definitions name their parent and their
    // extruders without a folder.
    const testing_support::DefinitionSearchPath search(directory.string());

    scrivo::ScopedCapture log;
    VxScene scene;
    scene.addSceneParameter("kept", "1");
    scene.setSceneJsonFile((directory / "printer.def.json").string());
    // The printer's override of 0.2 wins over the base's 0.3, while wall_loops comes from the base
    // untouched. Numbers and booleans arrive as text, and keys set earlier stay.
    EXPECT_EQ(scene.sceneSettings->getString("layer_height"), "0.2");
    EXPECT_EQ(scene.sceneSettings->getString("wall_loops"), "2");
    EXPECT_EQ(scene.sceneSettings->getString("brim"), "true");
    EXPECT_EQ(scene.sceneSettings->getString("kept"), "1");
    // Positions 0 to 2; the definition outside the search path is not read.
    ASSERT_EQ(scene.extruderSettings.size(), 3u);
    // Position 0 is not listed in the definition but still gets an empty entry, so the index in
    // the vector equals the extruder position.
    EXPECT_TRUE(scene.extruderSettings[0]->entries().empty());
    EXPECT_EQ(scene.extruderSettings[1]->getString("nozzle_diameter"), "0.6");
    EXPECT_TRUE(scene.extruderSettings[2]->entries().empty());
    EXPECT_TRUE(
        log.contains("start load extruders setting " + (directory / "tool.def.json").string()));

    scene.setSceneJsonFile((directory / "missing.def.json").string());
    EXPECT_TRUE(log.contains("setSceneJsonFile invalid json file: "));
    EXPECT_EQ(scene.extruderSettings.size(), 3u);

    // A definition that fails further in (its parent is missing) is refused as well, and the
    // scene keeps what it had.
    std::ofstream(directory / "orphan.def.json") << R"({"inherits": "nowhere",
        "metadata": {"machine_extruder_trains": {"0": "tool"}},
        "settings": {"layer_height": {"default_value": 0.1}}})";
    // Had any of this definition been applied before the parent was found missing, layer_height
    // would read 0.1 or the extruder list would have changed its size.
    scene.setSceneJsonFile((directory / "orphan.def.json").string());
    EXPECT_TRUE(log.contains("setSceneJsonFile invalid json file: " +
                             (directory / "orphan.def.json").string()));
    EXPECT_EQ(scene.sceneSettings->getString("layer_height"), "0.2");
    EXPECT_EQ(scene.extruderSettings.size(), 3u);
}

} // namespace
