// Projects written by other programs (lib3mf, OpenSCAD) load with the
// triangles where those programs put them.

#include "engine/format/ProjectLoadDriver.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/TriangleMesh.hpp"
#include "testing/Lib3mfCheck.hpp"
#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Plyvex {
namespace {

using testing_support::Lib3mfTransform;
using testing_support::Lib3mfWriteObject;

using WorldTriangle = std::array<std::array<double, 3>, 3>;

// Every triangle of the model in world coordinates, its corners rotated so
// that the smallest comes first, sorted: two models placing the same
// triangles in the same places give the same list.
std::vector<WorldTriangle> foreign_world_triangles(const Model& model) {
    std::vector<WorldTriangle> triangles;
    for (const ModelObject* object : model.objects)
        for (const ModelInstance* instance : object->instances)
            for (const ModelVolume* volume : object->volumes) {
                // The volume's own matrix is applied first and the instance's placement second.
                // The product the other way round would put the volumes of a rotated instance
                // elsewhere.
                const Transform3d placed =
                    instance->transformation.get_matrix() * volume->get_matrix();
                const IndexedMesh& its = volume->mesh().its;
                for (const Vec3i32& face : its.indices) {
                    WorldTriangle t;
                    for (int k = 0; k < 3; ++k) {
                        // The conversion to double comes before the transformation, so the sums
                        // are not rounded to float.
                        const Vec3d p = placed * its.vertices[size_t(face[k])].cast<double>();
                        t[size_t(k)] = {p.x(), p.y(), p.z()};
                    }
                    // Corners compare by x, then y, then z. Rotating instead of sorting keeps the
                    // winding, so a face turned inside out still differs: (b, c, a) becomes (a, b,
                    // c), never (a, c, b).
                    std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
                    triangles.push_back(t);
                }
            }
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

std::vector<WorldTriangle> foreign_expected(const std::vector<Lib3mfWriteObject>& objects) {
    // The expected list is worked out from the written description alone, in the same normal form
    // as the loaded one, so the two can be compared entry by entry.
    std::vector<WorldTriangle> triangles;
    for (const Lib3mfWriteObject& object : objects) {
        // component_of is an index into the same list, or negative for an object with its own
        // mesh. One step is followed, so the object it points to must own a mesh.
        const Lib3mfWriteObject& mesh_owner =
            object.component_of >= 0 ? objects[size_t(object.component_of)] : object;
        for (const Lib3mfTransform& placement : object.placements)
            for (const auto& face : mesh_owner.mesh.triangles) {
                WorldTriangle t;
                for (int k = 0; k < 3; ++k) {
                    const auto& v = mesh_owner.mesh.vertices[face[size_t(k)]];
                    std::array<double, 3> p{v[0], v[1], v[2]};
                    // The component transform acts before the build placement. For the assembly
                    // below, the corner (0, 0, 0) first rises to (0, 0, 7) and then moves to (-40,
                    // 0, 7).
                    if (object.component_of >= 0) {
                        // Every row reads the old p, so the result goes into q first.
                        std::array<double, 3> q{};
                        for (int r = 0; r < 3; ++r)
                            q[size_t(r)] = object.component_transform[size_t(r)][0] * p[0] +
                                           object.component_transform[size_t(r)][1] * p[1] +
                                           object.component_transform[size_t(r)][2] * p[2] +
                                           object.component_transform[size_t(r)][3];
                        p = q;
                    }
                    for (int r = 0; r < 3; ++r)
                        t[size_t(k)][size_t(r)] =
                            placement[size_t(r)][0] * p[0] + placement[size_t(r)][1] * p[1] +
                            placement[size_t(r)][2] * p[2] + placement[size_t(r)][3];
                }
                std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
                triangles.push_back(t);
            }
    }
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

void expect_same_triangles(const std::vector<WorldTriangle>& loaded,
                           const std::vector<WorldTriangle>& expected) {
    // The size check ends the function on a mismatch, so the loop cannot index past the shorter
    // list.
    ASSERT_EQ(loaded.size(), expected.size());
    for (size_t i = 0; i < loaded.size(); ++i)
        for (int k = 0; k < 3; ++k)
            for (int r = 0; r < 3; ++r)
                ASSERT_NEAR(loaded[i][size_t(k)][size_t(r)], expected[i][size_t(k)][size_t(r)],
                            1e-4)
                    << "triangle " << i << " corner " << k;
}

Lib3mfTransform foreign_move(float x, float y, float z) {
    // Each row holds three factors and then the offset of its axis.
    return {{{1, 0, 0, x}, {0, 1, 0, y}, {0, 0, 1, z}}};
}

// Keeps everything a load fills in one object and runs the load on construction. A test must check
// loaded before it looks at the model.
struct ForeignLoad {
    Model model;
    DynamicPrintConfig config;
    SubstitutionLog substitutions;
    ProjectLoadOutput output;
    bool loaded = false;

    explicit ForeignLoad(const std::string& path) {
        loaded = load_project_3mf(path, &config, &substitutions, &model, output);
    }
};

TEST(ForeignProject, Lib3mfFilesLoadWithTheirTrianglesAndPlacements) {
    testing_support::ScratchDir scratch{"foreign_lib3mf"};
    const testing_support::Lib3mfMesh tetrahedron{{{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}},
                                                  {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}}};
    // A mesh placed twice (the second turned a quarter about z), and a
    // components object moving the same mesh, placed once.
    Lib3mfWriteObject twice{"twice", tetrahedron, -1, {}, {}};
    // The quarter turn maps (x, y, z) to (60 - y, x + 5, z + 2), so the corner (10, 0, 0) lands at
    // (60, 15, 2).
    twice.placements = {foreign_move(20, 30, 0), {{{0, -1, 0, 60}, {1, 0, 0, 5}, {0, 0, 1, 2}}}};
    // The 0 refers to the object at index 0 of the list below, so twice has to stay first there.
    Lib3mfWriteObject assembly{"assembly", {}, 0, foreign_move(0, 0, 7), {foreign_move(-40, 0, 0)}};
    const std::vector<Lib3mfWriteObject> objects{twice, assembly};
    const std::string path = scratch.path("lib3mf.3mf");
    std::string error;
    if (!testing_support::lib3mf_write(path, objects, error)) {
        // A failed write skips the test only when the library cannot be used at all; with the
        // library present it is a real failure.
        if (!testing_support::lib3mf_read(path, false).available)
            GTEST_SKIP() << "lib3mf-dev is not installed";
        FAIL() << error;
    }
    ForeignLoad load(path);
    ASSERT_TRUE(load.loaded);
    EXPECT_FALSE(load.output.own_family);
    // A foreign object placed twice becomes two objects of one placement.
    ASSERT_EQ(load.model.objects.size(), 3u);
    for (const ModelObject* object : load.model.objects)
        EXPECT_EQ(object->instances.size(), 1u) << object->name;
    // Three placements of four faces give 12 triangles to compare.
    expect_same_triangles(foreign_world_triangles(load.model), foreign_expected(objects));
}

TEST(ForeignProject, OpenScadExportLoadsWithItsTriangles) {
    // command -v exits with 0 only when the shell finds the program.
    if (std::system("command -v openscad > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "openscad is not installed";
    testing_support::ScratchDir scratch{"foreign_openscad"};
    const std::string source = scratch.path("part.scad");
    const std::string path = scratch.path("part.3mf");
    { std::ofstream(source) << "translate([5, 6, 7]) cube([10, 20, 30]);\n"; }
    // The stream above is a temporary that closes at the end of its statement, so openscad finds
    // the whole source on disk. The quotes keep a path with spaces in one argument.
    ASSERT_EQ(std::system(("openscad -o '" + path + "' '" + source + "' > /dev/null 2>&1").c_str()),
              0);
    const testing_support::Lib3mfReport report = testing_support::lib3mf_read(path, false);
    ForeignLoad load(path);
    ASSERT_TRUE(load.loaded);
    // The box lies where OpenSCAD put it: 12 triangles between (5, 6, 7)
    // and (15, 26, 37).
    const std::vector<WorldTriangle> triangles = foreign_world_triangles(load.model);
    // Six faces of two triangles each.
    ASSERT_EQ(triangles.size(), 12u);
    // The bounds start far on the wrong side, so the first corner replaces all six values.
    std::array<double, 3> low{1e9, 1e9, 1e9}, high{-1e9, -1e9, -1e9};
    for (const WorldTriangle& t : triangles)
        for (const auto& p : t)
            for (int r = 0; r < 3; ++r) {
                low[size_t(r)] = std::min(low[size_t(r)], p[size_t(r)]);
                high[size_t(r)] = std::max(high[size_t(r)], p[size_t(r)]);
            }
    const std::array<double, 3> want_low{5, 6, 7}, want_high{15, 26, 37};
    for (int r = 0; r < 3; ++r) {
        EXPECT_NEAR(low[size_t(r)], want_low[size_t(r)], 1e-5);
        EXPECT_NEAR(high[size_t(r)], want_high[size_t(r)], 1e-5);
    }
    // The second reading by lib3mf is optional; the bounds above are checked without it as well.
    if (report.available) {
        ASSERT_TRUE(report.read) << report.error;
        ASSERT_EQ(report.meshes.size(), 1u);
        EXPECT_EQ(report.meshes[0].triangles.size(), 12u);
    }
}

} // namespace
} // namespace Plyvex
