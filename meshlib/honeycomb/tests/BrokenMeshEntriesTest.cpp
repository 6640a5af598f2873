// Every exported entry of the library that takes a mesh, fed an empty mesh, a
// mesh with a NaN corner and meshes whose faces name missing vertices: each
// fails cleanly (nothing returned, nothing thrown, no read past an array).

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "facetweave/ColumnarHoles.h"
#include "facetweave/DLPSlice.h"
#include "facetweave/EmbedHolesHexa.h"
#include "facetweave/FaceTopology.h"
#include "facetweave/FontMesh.h"
#include "facetweave/HexagonGrid.h"
#include "facetweave/HoneyComb.h"
#include "facetweave/InteractiveComb.h"
#include "facetweave/Letter.h"
#include "facetweave/MeshConcave.h"
#include "facetweave/MeshContours.h"
#include "facetweave/MeshEdgeTables.h"
#include "facetweave/MeshEdgeTopology.h"
#include "meshlib/emboss/tests/LetterFixtures.h"
#include "testing/CgalMeshValidity.hpp"

namespace {

using trimesh::TriMesh;

// Applies the one defect named by kind to a fresh cube. A name that matches no branch, such as
// "sound", returns the cube unharmed, so a misspelt kind would show up as a failure in the loop
// over broken meshes.
TriMesh brokenMesh(const std::string& kind) {
    TriMesh m = lettertest::cube20();
    if (kind == "empty") {
        return TriMesh();
    }
    if (kind == "NaN corner") {
        m.vertices[6][2] = std::numeric_limits<float>::quiet_NaN();
    } else if (kind == "infinite corner") {
        m.vertices[6][0] = std::numeric_limits<float>::infinity();
    } else if (kind == "index past the end") {
        // Just past the end, where a bound off by one would let it through; the far index below
        // tests a read well outside the array.
        m.faces[5][1] = 8;
    } else if (kind == "negative index") {
        m.faces[8][0] = -3;
    } else if (kind == "index far above") {
        m.faces[7][2] = 100000000;
    }
    // Computed after the damage, so the stored box comes from the broken corners. With a bad index
    // the corners are sound and the box gives no hint of trouble.
    m.computeBoundingBox();
    return m;
}

// One entry under test. The mesh is passed as non-const because some entries edit it in place, so
// each call needs a mesh of its own.
struct MeshEntry {
    const char* name;
    // Runs the entry on the mesh and answers whether it gave something.
    std::function<bool(TriMesh&)> gives_something;
};

// Each lambda reduces its entry's outcome to one answer: true for a result, false for a refusal. A
// new entry needs inputs that succeed on the sound cube, or the first loop of the test fails.
std::vector<MeshEntry> meshEntries() {
    return {
        {"honeyCombGenerate",
         [](TriMesh& m) {
             facetweave::ErrorCode code = facetweave::NoError;
             const auto shell = facetweave::honeyCombGenerate(&m, code, {}, nullptr);
             // Checked on sound and broken meshes alike: a shell and an error code must never come
             // together, nor both be missing.
             EXPECT_EQ(shell != nullptr, code == facetweave::NoError);
             return shell != nullptr;
         }},
        {"InteractiveComb::checkLagestPlaner",
         [](TriMesh& m) {
             // The class shares ownership of its mesh, so it gets a copy on the heap rather than
             // the test's own object.
             facetweave::InteractiveComb comb(std::make_shared<TriMesh>(m));
             return !comb.checkLagestPlaner().empty();
         }},
        {"InteractiveComb::generate",
         [](TriMesh& m) {
             facetweave::InteractiveComb comb(std::make_shared<TriMesh>(m));
             return comb.generate({}, nullptr) != nullptr;
         }},
        {"LastFacesOfInterface",
         [](TriMesh& m) {
             std::vector<std::vector<int>> groups;
             std::vector<int> small;
             facetweave::LastFacesOfInterface(&m, {0, 1}, groups, 0, small);
             // With two faces as the interface, the remaining ones land in one list or the other
             // depending on volume, so either counts as a result.
             return !groups.empty() || !small.empty();
         }},
        {"SelectBorderFacesOfInterface",
         [](TriMesh& m) {
             std::vector<int> out;
             facetweave::SelectBorderFacesOfInterface(&m, 0, out);
             return !out.empty();
         }},
        {"generateEmbedHolesHexa",
         [](TriMesh& m) { return !facetweave::generateEmbedHolesHexa(&m).polygons.empty(); }},
        {"letter",
         [](TriMesh& m) {
             const auto camera = lettertest::cameraAboveCube();
             // The raw pointer returned is owned by the caller; the unique_ptr frees it on each
             // path.
             std::unique_ptr<TriMesh> out(facetweave::letter(
                 &m, camera, {}, lettertest::o8Outlines(camera), nullptr, nullptr));
             return out != nullptr;
         }},
        {"MeshGroupInterface",
         [](TriMesh& m) {
             const auto camera = lettertest::cameraAboveCube();
             std::vector<TriMesh*> out;
             facetweave::MeshGroupInterface({&m}, camera, {}, lettertest::o8Outlines(camera), out,
                                            nullptr, nullptr);
             // Read before the loop below deletes the meshes. A null or faceless output counts as
             // nothing given.
             const bool given = out.size() == 1 && out[0] != nullptr && !out[0]->faces.empty();
             for (TriMesh* p : out)
                 delete p;
             return given;
         }},
        {"embedingAndCutting",
         [](TriMesh& m) {
             // This entry returns its result in the mesh itself, so a copy from before is needed
             // to see a change.
             const TriMesh before = m;
             std::vector<int> faces{2, 3};
             facetweave::embedingAndCutting(&m, {{{5, 5}, {15, 5}, {15, 15}, {5, 15}}}, faces,
                                            true);
             // Sizes and faces only: a NaN corner never equals itself.
             return m.faces != before.faces || m.vertices.size() != before.vertices.size();
         }},
        {"removeListedFaces",
         [](TriMesh& m) {
             // The face count tells whether the edit happened; for the empty mesh, face 0 does not
             // exist and the count must stay 0.
             const std::size_t faces = m.faces.size();
             facetweave::removeListedFaces(&m, {0});
             return m.faces.size() != faces;
         }},
        {"meshConcave",
         [](TriMesh& m) {
             std::vector<trimesh::vec3> outline;
             facetweave::meshConcave(&m, outline, trimesh::quaternion(), trimesh::vec3(1, 1, 1));
             return !outline.empty();
         }},
        {"FaceTopology::build",
         [](TriMesh& m) {
             facetweave::FaceTopology topology;
             return topology.build(&m) && !topology.faces.empty();
         }},
        {"MeshEdgeTopology::traceBoundaryLoops",
         [](TriMesh& m) {
             // Without its top the box has one border loop.
             TriMesh open = m;
             facetweave::MeshEdgeTopology topology(&open);
             std::vector<int> top{2, 3};
             // Deleted before the border edges are collected, since a closed cube has none. The
             // faces given a bad index are 5, 7 and 8, so the defect survives this step.
             topology.deleteFaces(top, true);
             std::vector<int> boundary;
             topology.collectBoundaryEdges(boundary, true);
             std::vector<std::vector<int>> loops;
             return topology.traceBoundaryLoops(boundary, loops) && !loops.empty();
         }},
        {"GetOpenMeshBoundarys",
         [](TriMesh& m) {
             TriMesh open = m;
             // Erasing faces 2 and 3 needs at least four faces; on the empty mesh the iterators
             // would run past the end.
             if (open.faces.size() > 3)
                 open.faces.erase(open.faces.begin() + 2, open.faces.begin() + 4);
             return !facetweave::GetOpenMeshBoundarys(&open).empty();
         }},
        {"dlp_slice",
         [](TriMesh& m) {
             facetweave::DLPData data;
             facetweave::DLPSliceParam param;
             param.layer_thickness = param.initial_layer_thickness = 1.0f;
             // Both are asked for: success without layers counts as nothing given.
             return facetweave::dlp_slice({{&m, 0}}, param, data, nullptr) && data.layers() > 0;
         }},
    };
}

TEST(BrokenMeshEntries, EveryEntryFailsCleanly) {
    const std::vector<MeshEntry> entries = meshEntries();
    // The sound cube gets a result from each: the check has teeth.
    for (const MeshEntry& e : entries) {
        SCOPED_TRACE(e.name);
        // Made anew for each entry, so that edits by one cannot reach the next.
        TriMesh sound = brokenMesh("sound");
        EXPECT_TRUE(e.gives_something(sound));
    }
    for (const char* kind : {"empty", "NaN corner", "infinite corner", "index past the end",
                             "negative index", "index far above"}) {
        for (const MeshEntry& e : entries) {
            SCOPED_TRACE(testing::Message() << e.name << " on " << kind);
            TriMesh mesh = brokenMesh(kind);
            // Starts as true so that a throw, which skips the assignment, also fails the check
            // after it.
            bool given = true;
            EXPECT_NO_THROW(given = e.gives_something(mesh));
            EXPECT_FALSE(given);
        }
    }
}

// Non-finite values that reach an entry through other inputs than a mesh.
TEST(BrokenMeshEntries, NonFiniteInputsAreRefused) {
    // A NaN column top: no column mesh rather than NaN vertices.
    facetweave::HexagonArrayParam grid;
    grid.rows = 1;
    grid.columns = 2;
    grid.radius = 4.0;
    grid.wallWidth = 2.0;
    facetweave::HexaPolygons cells = facetweave::GenerateHexagonsGridArray(grid);
    // Stops the test here if the count is wrong, because cell 1 is indexed further down.
    ASSERT_EQ(cells.polygons.size(), 2u);
    for (auto& cell : cells.polygons) {
        // One neighbour record per corner, all with the same finite top, so the grid is sound
        // before the NaN goes in.
        cell.neighbors.resize(cell.points.size());
        for (auto& n : cell.neighbors)
            n.topZ = 5.0f;
    }
    // Copied while still sound. Its nonempty result shows that the empty one below comes from the
    // NaN and not from the grid.
    facetweave::HexaPolygons sound = cells;
    EXPECT_FALSE(facetweave::generateHolesColumnar(sound, {})->faces.empty());
    // A single bad top in the second cell is enough: the whole mesh is expected to be empty, the
    // first cell's column included.
    cells.polygons[1].neighbors[3].topZ = std::numeric_limits<float>::quiet_NaN();
    const auto columns = facetweave::generateHolesColumnar(cells, {});
    // A refusal here is an empty mesh, not a null pointer, and the next checks dereference it.
    ASSERT_TRUE(columns);
    EXPECT_TRUE(columns->vertices.empty());
    EXPECT_TRUE(columns->faces.empty());

    // A glyph with an infinite point gets no solid; the others keep theirs.
    facetweave::FontMesh font;
    // The first glyph is a plain 2 x 1 rectangle; the second has one corner at infinite x.
    const facetweave::OutlineGroups glyphs = {
        {{trimesh::vec2(0, 0), trimesh::vec2(2, 0), trimesh::vec2(2, 1), trimesh::vec2(0, 1)}},
        {{trimesh::vec2(3, 0), trimesh::vec2(std::numeric_limits<float>::infinity(), 0),
          trimesh::vec2(4, 1), trimesh::vec2(3, 1)}}};
    font.CreateFontMesh(glyphs, trimesh::vec3(0, 0, -1), trimesh::vec3(0, -1, 0), true, true);
    // Faces must exist, or the finite and closed checks below would say nothing about the glyph
    // that was kept.
    ASSERT_FALSE(font.textMesh->faces.empty());
    EXPECT_TRUE(font.textMesh->hasFiniteVertices());
    testing_support::expect_valid_closed_mesh(*font.textMesh, "text with one bad glyph");

    // A 20 mm cube with a NaN corner is refused instead of being cut as if
    // the corner sat at 0.
    TriMesh cube = brokenMesh("sound");
    // Set after brokenMesh has computed the box, so the stored box is still finite and the refusal
    // has to come from the corner itself.
    cube.vertices[7][2] = std::numeric_limits<float>::quiet_NaN();
    facetweave::DLPData data;
    EXPECT_FALSE(facetweave::dlp_slice({{&cube, 0}}, {}, data, nullptr));
    // The output must hold no layers after a refusal, so a caller that reads it finds nothing half
    // done.
    EXPECT_EQ(data.layers(), 0);
}

} // namespace
