// The model snapshot: its records read back field by field, only the objects
// that would print, and the recorded scene file left for cached slicing.

#include "engine_api/ModelSnapshot.hpp"
#include "engine_api/BinaryStream.hpp"

#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/ModelConfig.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/model/tests/MeshFixtures.hpp"

#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace {

// Reads a count and then that many key and value pairs. The count starts at -1, so if a failed
// read leaves it alone the loop does not run. The map sorts the keys, so the order in the file
// does not matter to the comparison.
std::map<std::string, std::string> snapshot_read_config(stratum::BinaryReader& in) {
    std::map<std::string, std::string> out;
    int32_t count = -1;
    EXPECT_TRUE(in.read_i32(count));
    for (int32_t i = 0; i < count; ++i) {
        std::string key, value;
        EXPECT_TRUE(in.read_string(key) && in.read_string(value));
        out[key] = value;
    }
    return out;
}

int32_t snapshot_read_i32(stratum::BinaryReader& in) {
    int32_t value = -1;
    EXPECT_TRUE(in.read_i32(value));
    return value;
}

// Sixteen doubles in column-major order, which puts the translation at 12 to 14.
std::vector<double> snapshot_read_transform(stratum::BinaryReader& in) {
    std::vector<double> m(16);
    for (double& v : m)
        EXPECT_TRUE(in.read_f64(v));
    return m;
}

TEST(ModelSnapshot, WritesOnlyObjectsThatPrintWithMeshTransformAndPaint) {
    Plyvex::Model model;
    Plyvex::ModelObject* cube = model.add_object();
    Plyvex::ModelVolume* volume = cube->add_volume(Plyvex::test::cube_mesh(10));
    // Paints a single face, so that a list written in the wrong order or shifted by one face is
    // noticed further down.
    ASSERT_TRUE(volume->supported_facets.triangle_from_hex(3, "4"));
    ASSERT_TRUE(Plyvex::settings_set_option_text(&volume->config, "wall_loops", "3"));
    ASSERT_TRUE(Plyvex::settings_set_option_text(&cube->config, "layer_height", "0.3"));
    cube->add_instance()->transformation.set_offset(Plyvex::Vec3d(5, 6, 7));
    // Neither of these prints, so neither is written nor counted.
    Plyvex::ModelObject* off = model.add_object();
    off->add_volume(Plyvex::test::cube_mesh(10));
    off->add_instance()->printable = false;
    Plyvex::ModelObject* outside = model.add_object();
    outside->add_volume(Plyvex::test::cube_mesh(10));
    // This instance stays printable; its place outside the print volume is enough by itself to
    // leave the object out.
    outside->add_instance()->print_volume_state =
        Plyvex::ModelInstancePrintVolumeState::FullyOutside;

    Plyvex::DynamicPrintConfig settings;
    ASSERT_TRUE(Plyvex::config_set_option_text(&settings, "sparse_infill_density", "15%"));
    const testing_support::ScratchDir scratch;
    const std::string path = scratch.path("model.snapshot");
    stratum::writeModelSnapshot(model, settings, path);
    // The file may be read and written by its owner and by nobody else; the mask drops any bits
    // beyond the permission bits.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    std::ifstream file(path, std::ios::binary);
    stratum::BinaryReader in(file);
    // From here the reads must follow the order of the records exactly, since each one starts
    // where the last ended. One read too many or too few would shift all the values after it.
    EXPECT_EQ(snapshot_read_i32(in), 101);
    EXPECT_EQ(snapshot_read_config(in),
              (std::map<std::string, std::string>{{"sparse_infill_density", "15%"}}));
    EXPECT_EQ(snapshot_read_i32(in), 0);
    // One object is counted although the model holds three, so the count is taken after the
    // filter.
    ASSERT_EQ(snapshot_read_i32(in), 1);
    // Settings are stored at the level they were set on: layer_height with the object, wall_loops
    // with its volume. at() throws if the key is missing.
    EXPECT_EQ(snapshot_read_config(in).at("layer_height"), "0.3");
    ASSERT_EQ(snapshot_read_i32(in), 1);
    EXPECT_EQ(snapshot_read_config(in).at("wall_loops"), "3");
    EXPECT_EQ(snapshot_read_i32(in), 1); // has a mesh
    // 12 triangles with 3 corners each give the 36 indices read next, all below the vertex count
    // of 8.
    ASSERT_EQ(snapshot_read_i32(in), 12);
    for (int i = 0; i < 36; ++i)
        EXPECT_LT(snapshot_read_i32(in), 8);
    ASSERT_EQ(snapshot_read_i32(in), 8);
    // 8 vertices with 3 coordinates each. The cube of side 10 is centred on the origin, so each
    // coordinate is 5 or -5.
    for (int i = 0; i < 24; ++i) {
        float c = 0;
        ASSERT_TRUE(in.read_f32(c));
        EXPECT_EQ(std::abs(c), 5.f);
    }
    EXPECT_EQ(snapshot_read_i32(in), 0); // properties
    EXPECT_EQ(snapshot_read_i32(in), int32_t(volume->type()));
    EXPECT_EQ(snapshot_read_transform(in)[0], 1.0);
    // Three paint lists follow, each with one string per face, and unpainted faces are written as
    // empty strings. The second list holds the support paint.
    for (int list = 0; list < 3; ++list) {
        ASSERT_EQ(snapshot_read_i32(in), 12) << list;
        for (int face = 0; face < 12; ++face) {
            std::string paint;
            ASSERT_TRUE(in.read_string(paint));
            // Only the support paint of face 3 is set.
            EXPECT_EQ(paint, list == 1 && face == 3 ? "4" : "") << list << " " << face;
        }
    }
    // The instance's offset sits in the last column.
    const std::vector<double> m = snapshot_read_transform(in);
    EXPECT_EQ((std::vector<double>{m[12], m[13], m[14], m[15]}), (std::vector<double>{5, 6, 7, 1}));
    // Nothing may be left over, which also shows that the two skipped objects wrote no records at
    // the end.
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_FALSE(in.failed());
}

TEST(ModelSnapshot, SitsBesideTheRecordedSceneAndNeverFollowsALink) {
    EXPECT_EQ(stratum::modelSnapshotPath("/a/b.scene"), "/a/b.scene.snapshot");
    const testing_support::ScratchDir scratch;
    const std::string target = scratch.path("target");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // link is made.
    std::ofstream(target) << "keep";
    const std::string link = scratch.path("link.snapshot");
    std::filesystem::create_symlink(target, link);
    Plyvex::Model model;
    // The link sits at the very path to be written. Opening it in the ordinary way would overwrite
    // the target, so the text is read back through the target's own name.
    stratum::writeModelSnapshot(model, Plyvex::DynamicPrintConfig(), link);
    std::ifstream kept(target);
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "keep");
}

} // namespace
