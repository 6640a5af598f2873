/*
 * Extrudes a region of faces, once on a closed cube and once inside an open plate, and checks the
 * result by counts, volume and edge use. Both tests load all faces of the mesh into the working
 * structure, extrude, and write back with the same two maps that the constructor received. The
 * helpers judge the cube as a solid; the plate test counts open edges itself, because the plate
 * has a border of its own.
 */
#include "facetweave/MMeshT.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "TestMeshes.h"

namespace {

double extrusionVolume(const trimesh::TriMesh& m) {
    double v = 0.0;
    for (const auto& f : m.faces) {
        const trimesh::vec3& a = m.vertices[f[0]];
        const trimesh::vec3& b = m.vertices[f[1]];
        const trimesh::vec3& c = m.vertices[f[2]];
        // Adds the signed volume of the tetrahedron between the origin and each face. The sum is
        // the enclosed volume only for a closed mesh, and it is positive when the faces wind
        // outward.
        v += trimesh::dot(a, trimesh::cross(b, c)) / 6.0;
    }
    return v;
}

// Every edge used exactly twice, once in each direction.
bool extrusionClosed(const trimesh::TriMesh& m) {
    std::map<std::pair<int, int>, int> uses;
    for (const auto& f : m.faces) {
        for (int k = 0; k < 3; ++k) {
            ++uses[{f[k], f[(k + 1) % 3]}];
        }
    }
    for (const auto& [edge, count] : uses) {
        // Fails on an edge used twice in one direction, which means a flipped or doubled face, and
        // on one without its reverse, which means a hole.
        if (count != 1 || uses.count({edge.second, edge.first}) == 0 ||
            uses.at({edge.second, edge.first}) != 1) {
            return false;
        }
    }
    return true;
}

} // namespace

TEST(RegionExtrusion, CubeTopRaisedOrSunkStaysClosed) {
    struct ExtrudeCase {
        std::string name;
        bool concave;
        float depth;
        double volume;
    };
    // The top has area 1, so the volume changes by the depth: 1 + 0.5 or 1 - 0.25. The depth stays
    // positive and the flag picks the direction.
    const std::vector<ExtrudeCase> cases = {
        {"raised", false, 0.5f, 1.5},
        {"sunk", true, 0.25f, 0.75},
        {"depth 0 still splits the rim", false, 0.0f, 1.0},
    };
    for (const ExtrudeCase& c : cases) {
        SCOPED_TRACE(c.name);
        trimesh::TriMesh cube = meshtest::unitCube();
        std::vector<int> all;
        for (int i = 0; i < int(cube.faces.size()); ++i) {
            all.push_back(i);
        }
        std::map<int, int> vertexMap;
        std::map<int, int> faceMap;
        facetweave::MMeshT m(&cube, all, vertexMap, faceMap);
        m.vvEnabled = m.vfEnabled = m.ffEnabled = true;
        m.extrudeRegion({2, 3}, c.concave, c.depth); // the two faces at z = 1
        m.writeBack(&cube, vertexMap, faceMap);
        EXPECT_EQ(cube.vertices.size(), 12u) << "four rim vertices split";
        // The rim has four edges, each bridged by two triangles: 12 + 4 x 2 = 20. At depth 0 these
        // side faces exist too, with no area.
        EXPECT_EQ(cube.faces.size(), 20u) << "eight side faces";
        EXPECT_TRUE(extrusionClosed(cube));
        EXPECT_NEAR(extrusionVolume(cube), c.volume, 1e-5);
    }
}

TEST(RegionExtrusion, InnerRegionOfAPlateMovesWhileItsRimStays) {
    // 4 x 4 plate at z = 0; the region is the four middle cells around (2, 2).
    trimesh::TriMesh plate;
    for (int j = 0; j <= 4; ++j) {
        for (int i = 0; i <= 4; ++i) {
            plate.vertices.push_back(trimesh::vec3(float(i), float(j), 0.0f));
        }
    }
    std::vector<int> region;
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            // Lower-left vertex of the cell, with 5 vertices per row: a + 1 lies to the right, a +
            // 5 above and a + 6 diagonally across.
            const int a = j * 5 + i;
            if (i >= 1 && i <= 2 && j >= 1 && j <= 2) {
                // Records the indices the next two pushes will get, so this must come before them.
                region.push_back(int(plate.faces.size()));
                region.push_back(int(plate.faces.size()) + 1);
            }
            plate.faces.push_back(trimesh::TriMesh::Face(a, a + 1, a + 6));
            plate.faces.push_back(trimesh::TriMesh::Face(a, a + 6, a + 5));
        }
    }
    region.push_back(region.front()); // listed twice: counted twice, moved once
    std::vector<int> all;
    for (int i = 0; i < 32; ++i) {
        all.push_back(i);
    }
    std::map<int, int> vertexMap;
    std::map<int, int> faceMap;
    facetweave::MMeshT m(&plate, all, vertexMap, faceMap);
    m.vvEnabled = m.vfEnabled = m.ffEnabled = true;
    m.extrudeRegion(region, false, 2.0f);
    m.writeBack(&plate, vertexMap, faceMap);
    EXPECT_FLOAT_EQ(plate.vertices[12][2], 2.0f) << "the inner vertex moves";
    EXPECT_FLOAT_EQ(plate.vertices[6][2], 0.0f) << "a rim vertex stays";
    // The region covers 3 x 3 vertices. The eight around the centre are duplicated, while vertex
    // 12 at (2, 2) touches only region faces and moves without a copy.
    ASSERT_EQ(plate.vertices.size(), 25u + 8u);
    for (std::size_t i = 25; i < plate.vertices.size(); ++i) {
        // The copies at the end of the list carry the raised height, and the originals stay with
        // the surrounding plate.
        EXPECT_FLOAT_EQ(plate.vertices[i][2], 2.0f);
    }
    // Eight rim edges with two side triangles each add 16 faces.
    EXPECT_EQ(plate.faces.size(), 32u + 16u);
    // The plate's own border is the only open edge loop: 16 edges.
    std::map<std::pair<int, int>, int> uses;
    for (const auto& f : plate.faces) {
        for (int k = 0; k < 3; ++k) {
            ++uses[{f[k], f[(k + 1) % 3]}];
        }
    }
    int open = 0;
    for (const auto& [edge, count] : uses) {
        EXPECT_EQ(count, 1);
        // An edge without its reverse is open. The plate's border has four sides of four edges, so
        // a gap along the raised region would push the count above 16.
        open += uses.count({edge.second, edge.first}) == 0 ? 1 : 0;
    }
    EXPECT_EQ(open, 16);
}
