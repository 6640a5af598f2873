#pragma once
// The exchange triangle mesh: a plain data holder with public members. An
// empty array means "not present or not computed yet"; derived members are
// filled on demand by the build/compute operations, which do nothing when
// their result is already there.

#include "trimesh/Box.h"
#include "trimesh/MeshMaterial.h"
#include "trimesh/Vec.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace trimesh {

class TriMesh {
public:
    // Three vertex indices; the direction of face (a, b, c) is (b - a) x (c - a).
    using Face = Vec<3, int>;

    struct BoundingSphere {
        Vec<3, float> center;
        float r = 0.0f;
        bool valid = false;
    };

    // Layouts of `tristrips`: each strip as its vertex count followed by its
    // indices, or as its indices followed by -1.
    enum StripForm { Length = 0, Terminated = 1 };

    std::vector<Vec<3, float>> vertices;
    std::vector<Face> faces;
    std::vector<Vec<2, float>> texcoords;
    std::vector<Vec<3, int>> texfaces;
    std::vector<int> facematerials;
    std::vector<Vec<3, int>> normalfaces;
    std::vector<int> tristrips;
    std::vector<int> rangegrid;
    int gridcols = -1;
    int gridrows = -1;
    std::vector<Vec<3, float>> colors;
    std::vector<float> confidences;
    std::vector<std::uint32_t> vertexmarks;
    std::uint32_t auxcounter = 0;
    std::vector<Vec<3, float>> normals;
    std::vector<Vec<3, float>> auxdirs1, auxdirs2;
    std::vector<float> auxscalars1, auxscalars2;
    std::vector<Vec<4, float>> auxvec4s;
    std::vector<Vec<3, float>> facecornerareas;
    std::vector<float> pointareas;
    Box<3, float> bbox;
    BoundingSphere bsphere;
    std::vector<std::vector<int>> vertexneighbors;
    std::vector<std::vector<int>> vertexfaces;
    std::vector<Vec<3, int>> acrossfaces;
    std::vector<MeshMaterial> materials;
    std::string mtlname;

    std::uint64_t reserved[2] = {0, 0};
    std::unique_ptr<unsigned char> owned[4];

    TriMesh() = default;
    // A copy carries the vertices, faces and bounding box only.
    TriMesh(const TriMesh& other);
    TriMesh& operator=(const TriMesh& other);
    TriMesh(TriMesh&&) noexcept = default;
    TriMesh& operator=(TriMesh&&) noexcept = default;
    ~TriMesh() = default;

    // Empties geometry and derived data; texture tables, materials and the
    // material library name stay.
    void clear();

    void computeBoundingBox();
    // Exact smallest enclosing sphere of all vertices.
    void computeBoundingSphere();
};

} // namespace trimesh
