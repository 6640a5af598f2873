// Every exported function that takes a host mesh is fed meshes that break the
// mesh's invariants: each must refuse it (nothing returned, nothing changed)
// instead of reading past an array.

#include "facetweave/MeshContours.h"
#include "facetweave/MeshVolume.h"
#include "facetweave/Subdivision.h"
#include "msbase/FaceNormal.h"
#include "msbase/Weld.h"

#include <gtest/gtest.h>

#include <functional>

#include "TestMeshes.h"

namespace {

using trimesh::TriMesh;

// A unit cube without its top (10 faces, an open border), with one defect.
TriMesh openBox(const std::string& defect) {
    TriMesh m = meshtest::unitCube();
    // Faces 2 and 3 are the two top triangles; without them the four top edges belong to one face
    // each.
    m.faces.erase(m.faces.begin() + 2, m.faces.begin() + 4);
    if (defect == "face index far above") {
        // Face 3 is also the one handed to the subdivision and single-normal entries, so they meet
        // the bad index directly.
        m.faces[3][1] = 100000000;
    } else if (defect == "face index far below") {
        m.faces[3][1] = -100000000;
    } else if (defect == "short acrossfaces") {
        // Five rows stand against ten faces, so a lookup for face 5 or above would run past the
        // end.
        m.acrossfaces.assign(5, trimesh::ivec3(-1, -1, -1));
    } else if (defect == "acrossfaces out of range") {
        // The length is right here and only the stored neighbour number is wrong, so a length
        // check alone would let it through.
        m.acrossfaces.assign(m.faces.size(), trimesh::ivec3(-1, 100000000, -1));
    } else if (defect == "short vertexfaces") {
        // Three lists stand against the cube's eight vertices.
        m.vertexfaces.assign(3, {});
    } else {
        // Any other name gives the sound box, with its across-edge map built.
        m.buildAcrossEdgeMap();
    }
    return m;
}

// Compares the two arrays that TriMesh's copy constructor carries over; maps that a function
// builds on the way do not count as a change.
bool sameMesh(const TriMesh& a, const TriMesh& b) {
    return a.vertices == b.vertices && a.faces == b.faces;
}

// One function under test, wrapped so that results of different kinds reduce to one answer: true
// means it gave nothing.
struct Entry {
    const char* name;
    std::function<bool(TriMesh*)> gives_nothing;
    bool reads_maps; // false: it reads faces and vertices only
};

TEST(BadHostMesh, EveryExportedFunctionRefusesIt) {
    // Each entry runs one function and answers whether it gave nothing.
    const std::vector<Entry> functions{
        {"GetOpenMeshBoundarys",
         [](TriMesh* m) { return facetweave::GetOpenMeshBoundarys(m).empty(); }, true},
        {"findNeignborFacesOfSameAsNormal",
         [](TriMesh* m) {
             std::vector<int> out;
             facetweave::findNeignborFacesOfSameAsNormal(m, 0, 180.0f, out);
             return out.empty();
         },
         true},
        {"triangulate",
         [](TriMesh* m) {
             // Only a changed face count shows that the contour was accepted.
             const size_t faces = m->faces.size();
             facetweave::triangulate(m, {0, 1, 3, 2});
             return m->faces.size() == faces;
         },
         true},
        {"getMeshVolume",
         [](TriMesh* m) {
             return facetweave::getMeshVolume(m, {8, 9}) == 0;
         },
         true},
        {"getMeshTotalVolume", [](TriMesh* m) { return facetweave::getMeshTotalVolume(m) == 0; },
         true},
        {"getPointCloudVolume",
         [](TriMesh* m) { return facetweave::getPointCloudVolume(m, {}) == 0; }, true},
        {"SimpleMidSubdivision",
         [](TriMesh* m) {
             // Copied before the call, since the function works on the mesh in place.
             const TriMesh before = *m;
             std::vector<int> faces{3};
             facetweave::SimpleMidSubdivision(m, faces);
             return sameMesh(before, *m);
         },
         true},
        {"loopSubdivision",
         [](TriMesh* m) {
             const TriMesh before = *m;
             std::vector<int> faces{3}, added;
             facetweave::loopSubdivision(m, faces, added);
             return sameMesh(before, *m) && added.empty();
         },
         true},
        {"getFaceNormal",
         [](TriMesh* m) { return msbase::getFaceNormal(m, 3, true) == trimesh::vec3(); }, false},
        {"getFaceNormal lists",
         [](TriMesh* m) {
             std::vector<trimesh::vec3> normals;
             std::vector<float> areas;
             msbase::getFaceNormal(m, normals, &areas);
             return normals.empty() && areas.empty();
         },
         false},
        {"dumplicateMesh", [](TriMesh* m) { return !msbase::dumplicateMesh(m); }, true},
        {"mergeNearPoints", [](TriMesh* m) { return !msbase::mergeNearPoints(m, nullptr, 0.1f); },
         true},
    };
    // On the sound box each gives something (the check has teeth), except
    // the experimental volume, which is always 0.
    for (const Entry& e : functions) {
        SCOPED_TRACE(e.name);
        // Each entry gets a fresh box, since several functions change the mesh they are given.
        TriMesh mesh = openBox("");
        if (std::string(e.name) != "getPointCloudVolume") {
            EXPECT_FALSE(e.gives_nothing(&mesh));
        }
    }
    for (const char* defect : {"face index far above", "face index far below", "short acrossfaces",
                               "acrossfaces out of range", "short vertexfaces"}) {
        // rfind with position 0 is a prefix test; it holds for the two defects that damage a face.
        const bool face_defect = std::string(defect).rfind("face index", 0) == 0;
        for (const Entry& e : functions) {
            // When only the maps are damaged, a function that reads just faces and vertices
            // rightly gives a result, so it is not expected to refuse.
            if (!face_defect && !e.reads_maps) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << e.name << " on " << defect);
            TriMesh mesh = openBox(defect);
            EXPECT_TRUE(e.gives_nothing(&mesh));
        }
    }
    // A null mesh has no boundary to trace and must give an empty result.
    EXPECT_TRUE(facetweave::GetOpenMeshBoundarys(nullptr).empty());
}

} // namespace
