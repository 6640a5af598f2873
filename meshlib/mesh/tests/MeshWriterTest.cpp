/*
 * Saves small meshes in every format the cases name and compares the bytes with stored golden
 * files, then checks side files, failure codes and the prefixes that select a format. The fixture
 * gives each test its own scratch folder, and its helper does the save, the optional refresh of
 * the golden file and the comparison. Tests that need more than a byte comparison save directly
 * and read back the files, the captured log or standard output.
 */
#include "TestMeshes.h"
#include "testing/ScratchDir.hpp"
#include "testing/TestSourceDir.hpp"
#include "testing/WorkingDirectory.hpp"
#include "trimesh/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using trimesh::TriMesh;
using trimesh::vec3;

namespace {

std::string readFile(const fs::path& p) {
    // Binary mode keeps line endings as they are, which a byte-for-byte comparison needs.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Two triangles of a unit square with colours and confidences.
TriMesh square_mesh() {
    TriMesh m;
    // Vertex 2 is raised to z = 0.5, so the two triangles don't lie in one plane and have
    // different normals.
    m.vertices = {vec3(0, 0, 0), vec3(1, 0, 0), vec3(1, 1, 0.5f), vec3(0, 1, 0)};
    m.faces = {TriMesh::Face(0, 1, 2), TriMesh::Face(0, 2, 3)};
    m.colors = {vec3(1, 0, 0), vec3(0, 0.5f, 0), vec3(0, 0, 1), vec3(0.25f, 0.25f, 0.25f)};
    m.confidences = {1, 0.5f, 0.25f, 0};
    return m;
}

class Writers : public ::testing::Test {
protected:
    // Writes with `spec` (prefixes and a file name) into the temporary
    // folder and compares the file `file` with the golden file `golden`.
    void expectGolden(TriMesh& m, const std::string& prefixes, const std::string& file,
                      const std::string& golden) {
        const fs::path out = dir / file;
        // Relative to the folder: the C++ writer names its function after the path.
        bool saved = false;
        {
            // The inner scope limits the changed folder to the save; the golden file is looked up
            // after it ends.
            const testing_support::WorkingDirectory inside(dir);
            saved = m.saveToFile(prefixes + file);
        }
        // A failed ASSERT only leaves this helper, so a test that loops over cases goes on with
        // the next one.
        ASSERT_TRUE(saved) << golden;
        const fs::path ref = testing_support::test_source_dir() / "golden" / golden;
        // With the variable set, the output replaces the golden file before the comparison, which
        // then passes by construction. Check the new golden files by eye and run again without it.
        if (std::getenv("PLYVEX_UPDATE_GOLDEN"))
            fs::copy_file(out, ref, fs::copy_options::overwrite_existing);
        EXPECT_EQ(readFile(out), readFile(ref)) << golden;
    }

    const testing_support::ScratchDir scratch;
    // A reference into scratch, which must therefore be declared first: members are initialized in
    // declaration order.
    const fs::path& dir = scratch.dir();
};

TEST_F(Writers, EachFormatByteForByte) {
    struct Case {
        std::string prefixes, file, golden;
    };
    // Without a prefix the extension decides, in either case ("b.PLY"), and PLY defaults to
    // little-endian binary. In the last row the prefix "obj:" wins over the extension ".ply".
    const Case cases[] = {
        {"norm:ascii:", "a.ply", "square_ascii_normals.ply"},
        {"", "b.PLY", "square_le.ply"},
        {"cflt:be:", "c.ply", "square_be_float_colors.ply"},
        {"", "d.off", "square.off"},
        {"", "e.sm", "square.sm"},
        {"", "f.stl", "square.stl"},
        {"", "g.pts", "square.pts"},
        {"", "h.ray", "square.ray"},
        {"", "i.dae", "square.dae"},
        {"norm:", "square.cc", "square_cc.txt"},
        {"obj:", "plain.ply", "square_plain.obj"},
    };
    for (const auto& c : cases) {
        // A new mesh for each case keeps anything one writer adds, such as normals, out of the
        // next file.
        TriMesh m = square_mesh();
        expectGolden(m, c.prefixes, c.file, c.golden);
        EXPECT_EQ(m.faces.size(), 2u);
        EXPECT_EQ(m.colors.size(), 4u);
    }
}

TEST_F(Writers, GridAndStripsAreWrittenAsTheyAre) {
    TriMesh grid;
    grid.vertices = {vec3(0, 0, 1), vec3(1, 0, 1), vec3(0, 1, 1)};
    // Each of the 2 x 2 cells holds a vertex index, and -1 marks a cell without a vertex.
    grid.rangegrid = {0, 1, -1, 2};
    grid.gridcols = grid.gridrows = 2;
    expectGolden(grid, "ascii:", "grid.ply", "grid_ascii.ply");

    TriMesh strips;
    strips.vertices = {vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0), vec3(1, 1, 0)};
    // The leading 4 is the strip's length, followed by its four vertices, which make two
    // triangles.
    strips.tristrips = {4, 0, 1, 2, 3};
    expectGolden(strips, "asc:", "strips.ply", "strips_ascii.ply");
    EXPECT_EQ(strips.tristrips, (std::vector<int>{4, 0, 1, 2, 3}));
    // STL derives the faces from the strips.
    TriMesh copy;
    copy.vertices = strips.vertices;
    copy.tristrips = strips.tristrips;
    ASSERT_TRUE(copy.saveToFile((dir / "s.stl").string()));
    // 84 bytes of header and count plus 50 for each of the two triangles.
    EXPECT_EQ(fs::file_size(dir / "s.stl"), 84u + 2 * 50u);
}

TEST_F(Writers, ObjWithMaterialsAndTextures) {
    TriMesh m = square_mesh();
    m.texcoords = {trimesh::vec2(0.34f, 0.66f), trimesh::vec2(1, 0)};
    m.texfaces = {trimesh::ivec3(0, 1, 0), trimesh::ivec3(1, 1, 0)};
    // Face 0 uses material 1 (blue) and face 1 material 0 (red), so the materials change in
    // reverse order of their definition.
    m.facematerials = {1, 0};
    m.materials.resize(2);
    m.materials[0].name = "red";
    m.materials[1].name = "blue";
    const fs::path tex = dir / "src" / "wood.png";
    fs::create_directories(tex.parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // save needs it.
    std::ofstream(tex) << "texture bytes";
    m.materials[0].diffuseMap = tex.string();
    m.materials[1].diffuseMap = (dir / "out" / "already.png").string();
    // The material library name may not lead out of the OBJ's folder.
    m.mtlname = "../../escape.mtl";
    fs::create_directories(dir / "out");
    std::ofstream(dir / "out" / "already.png") << "in place";
    expectGolden(m, "", "out/mesh.obj", "square_materials.obj");
    // Of the library path only the file name is used, and textures are listed by bare name. So
    // wood.png has to be copied next to the OBJ, while already.png is there and must keep its
    // content.
    EXPECT_EQ(readFile(dir / "out" / "escape.mtl"),
              "newmtl red\nmap_Kd wood.png\n\nnewmtl blue\nmap_Kd already.png\n\n");
    EXPECT_EQ(readFile(dir / "out" / "wood.png"), "texture bytes");
    EXPECT_EQ(readFile(dir / "out" / "already.png"), "in place");
    EXPECT_FALSE(fs::exists(dir / "escape.mtl"));
    // From "out", the path "../../escape.mtl" would land here, one level above the scratch folder.
    EXPECT_FALSE(fs::exists(dir.parent_path() / "escape.mtl"));
}

TEST_F(Writers, FailuresAndReasons) {
    TriMesh m = square_mesh();
    trimesh::ScopedLogCapture log;
    int reason = 0;
    EXPECT_FALSE(m.saveByFormat("", reason));
    // The reason is 1 for an empty name, 2 for a mesh with nothing to write and 3 for a file that
    // can't be opened.
    EXPECT_EQ(reason, 1);
    EXPECT_EQ(log.errors(), "Can't write to empty filename.\n");
    TriMesh empty;
    EXPECT_FALSE(empty.saveByFormat((dir / "x.ply").string(), reason));
    EXPECT_EQ(reason, 2);
    EXPECT_FALSE(m.saveByFormat((dir / "missing" / "x.ply").string(), reason));
    EXPECT_EQ(reason, 3);
    EXPECT_NE(log.errors().find("Error opening ["), std::string::npos);

    // A full device: every format reports the failed write.
    reason = 0;
    // On Linux this device opens normally but fails each write for lack of space, so it reaches
    // the error path behind a successful open.
    if (fs::exists("/dev/full")) {
        for (const char* prefix :
             {"ascii:", "le:", "obj:", "off:", "sm:", "stl:", "pts:", "ray:", "dae:", "cc:"}) {
            log.reset();
            TriMesh big = meshtest::icosphere(4);
            EXPECT_FALSE(big.saveByFormat(std::string(prefix) + "/dev/full", reason)) << prefix;
            EXPECT_EQ(log.errors(), "Error writing file [/dev/full].\n") << prefix;
        }
        // A failed write leaves the reason at 0, so callers must look at the return value and not
        // at the reason alone.
        EXPECT_EQ(reason, 0);
    }

    TriMesh bad = square_mesh();
    bad.faces[1][2] = 17;
    EXPECT_FALSE(bad.saveToFile((dir / "bad.ply").string()));
    // Index 17 is out of range for four vertices, and the mesh is refused before a file is
    // created.
    EXPECT_FALSE(fs::exists(dir / "bad.ply"));
}

TEST_F(Writers, PrefixesChooseFormatAndStandardOutput) {
    TriMesh m = square_mesh();
    ASSERT_TRUE(m.saveToFile("obj:" + (dir / "mesh.ply").string()));
    EXPECT_EQ(readFile(dir / "mesh.ply").substr(0, 6), "# OBJ\n");
    ASSERT_TRUE(m.saveToFile((dir / "data.xyz").string()));
    // An unknown extension falls back to little-endian binary PLY.
    EXPECT_NE(readFile(dir / "data.xyz").find("binary_little_endian"), std::string::npos);
    // Prefixes can be chained and are matched regardless of case.
    ASSERT_TRUE(m.saveToFile("NORM:Cflt:ply_asc:" + (dir / "x.ply").string()));
    const std::string x = readFile(dir / "x.ply");
    EXPECT_NE(x.find("property float nx"), std::string::npos);
    EXPECT_NE(x.find("property float diffuse_red"), std::string::npos);

    trimesh::ScopedLogCapture log;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(m.saveToFile("off:-"));
    EXPECT_EQ(testing::internal::GetCapturedStdout().substr(0, 8), "OFF\n4 2 ");
    // Progress messages go through the log, so they don't mix with the mesh data on standard
    // output.
    EXPECT_EQ(log.messages(), "Writing standard output... Done.\n");
}

} // namespace
