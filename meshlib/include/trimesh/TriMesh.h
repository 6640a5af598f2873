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
    // The same emptying, under the name the letter road uses.
    void clearAll() { clear(); }

    void computeBoundingBox();
    // Exact smallest enclosing sphere of all vertices.
    void computeBoundingSphere();

    // Connectivity and normals, built on demand.
    void buildVertexFaceMap();
    void buildVertexNeighbors();
    // Entry k of a face: the face across the edge opposite corner k (the
    // same edge traversed the other way), -1 for none.
    void buildAcrossEdgeMap();
    void computeNormals(bool areaWeighted = false);
    // Mixed Voronoi areas per vertex and per face corner.
    void computePointAreas();

    // Faces from strips or the range grid when the mesh has none.
    void needFaces();
    void convertStrips(StripForm form);
    void buildTriangleStrips(StripForm form = Length);
    void unpackTriangleStrips();
    void triangulateGrid(bool removeSlivers);
    // Median edge length (sampled on large meshes).
    float featureSize();
    void removeSliverFaces();

    // Element removal; flags hold one entry per face or vertex, true removes.
    void removeFaces(const std::vector<bool>& toRemove);
    void removeVertices(const std::vector<bool>& toRemove);
    void removeOrphanVertices();

    // True when every face, strip and grid index names an existing vertex and
    // every per-vertex and per-face array is empty or of full length.
    bool isConsistent() const;
    // True when no vertex coordinate is NaN or infinite.
    bool hasFiniteVertices() const;

    // Writes the mesh; the format comes from the extension or name prefixes
    // ("ply:", "ascii:", "obj:", "norm:", ...). "-" is the standard output.
    bool saveToFile(const std::string& filename);
    // As saveToFile; `reason` becomes 1 (empty name), 2 (no vertices) or
    // 3 (file failed to open) in those cases.
    bool saveByFormat(const std::string& filename, int& reason);
    // Writes the MTL file beside an OBJ path and copies the diffuse maps.
    bool writeObjMaterial(const std::string& objPath);

private:
    // needFaces, then the check that every face index names a vertex; logs
    // and answers false when the faces cannot be used safely.
    bool usableFaces(const char* caller);
};

// Renumbers vertices: table[i] is vertex i's new index or -1 to delete it.
// Per-vertex arrays move along, faces losing a corner are dropped, strips and
// grids are renumbered and derived data that existed is rebuilt.
void remap_verts(TriMesh* mesh, const std::vector<int>& table);

// Copies a texture file byte for byte; false when either file fails to open.
bool copyTextureFile(const std::string& source, const std::string& target);

} // namespace trimesh
