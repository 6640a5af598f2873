/*
 * Turns a triangle soup into an indexed mesh with face adjacency. Corner positions become integer
 * points, and the welder gives points that match the id of one shared vertex, so faces that merely
 * touched now refer to the same vertices. Each kept face is recorded in its three vertices' face
 * lists, and a second pass reads those lists to find the face across each edge. That pass can
 * start only when all faces are registered, since a list still growing would hide neighbours. The
 * bounds are taken last, from the finished vertices.
 */
#include "facetweave/MeshObject.h"

#include "facetweave/ScaledUnits.h"

#include <cmath>
#include <limits>
#include <unordered_map>

namespace facetweave {

namespace {

// Hands out vertex ids while appending to a vector it only refers to. That vector must outlive the
// welder and may be moved from only after the last vertexAt call.
class Welder {
public:
    explicit Welder(std::vector<MeshVertex>& vertices) : vertices_(vertices) {
        cells_.max_load_factor(1.0f);
    }

    // Returns the first vertex in p's cell that lies within 30 units, not the nearest, so ids
    // depend on the order in which points arrive.
    int vertexAt(const IntPoint3& p) {
        std::vector<int>& cell = cells_[key(p)];
        for (int w : cell) {
            const IntPoint3& q = vertices_[w].p;
            const std::int64_t dx = q.x - p.x;
            const std::int64_t dy = q.y - p.y;
            const std::int64_t dz = q.z - p.z;
            // The per-axis test comes first and keeps the squares small, whatever the coordinates
            // are. An offset of (20, 20, 10) gives 400 + 400 + 100 = 900 and joins; (20, 20, 11)
            // gives 921 and becomes a new vertex.
            if (std::llabs(dx) <= 30 && std::llabs(dy) <= 30 && std::llabs(dz) <= 30 &&
                dx * dx + dy * dy + dz * dz <= 900) {
                return w;
            }
        }
        const int id = static_cast<int>(vertices_.size());
        // The id is the index the next line's emplace_back will fill, so it must be read from
        // size() before the vector grows.
        cell.push_back(id);
        MeshVertex& v = vertices_.emplace_back();
        v.p = p;
        v.faces.reserve(8);
        return id;
    }

private:
    // Positive coordinates are binned in steps of 30: x from 15 to 44 gives 1, and 45 starts 2.
    // Mixing three bins into 32 bits can give distant cells the same key, which is harmless
    // because vertexAt still compares real distances.
    static std::uint32_t key(const IntPoint3& p) {
        const auto kx = static_cast<std::uint64_t>((p.x + 15) / 30);
        const auto ky = static_cast<std::uint64_t>((p.y + 15) / 30);
        const auto kz = static_cast<std::uint64_t>((p.z + 15) / 30);
        return static_cast<std::uint32_t>((kz << 20) ^ (ky << 10) ^ kx);
    }

    std::vector<MeshVertex>& vertices_;
    std::unordered_map<std::uint32_t, std::vector<int>> cells_;
};

// The face across edge a -> b of face g (third corner t); with several
// candidates the one reached by the smallest turn about the edge.
int neighbourAcross(const std::vector<MeshVertex>& vertices, const std::vector<MeshFace>& faces,
                    int a, int b, int g, int t) {
    // A face that holds both a and b shares the edge, whichever way round it runs. Kept faces have
    // three different vertices, so a face is listed once per vertex and cannot be a candidate
    // twice.
    std::vector<int> candidates;
    for (std::uint32_t f : vertices[a].faces) {
        if (static_cast<int>(f) == g) {
            continue;
        }
        const MeshFace& face = faces[f];
        if (face.vertices[0] == b || face.vertices[1] == b || face.vertices[2] == b) {
            candidates.push_back(static_cast<int>(f));
        }
    }
    // An open border edge: -1 stands for no neighbour.
    if (candidates.empty()) {
        return -1;
    }
    if (candidates.size() == 1) {
        return candidates.front();
    }
    // The common factor shrinks the float products below and leaves the angles unchanged.
    const auto pos = [&](int v) {
        const IntPoint3& p = vertices[v].p;
        return trimesh::vec3(float(p.x) * 0.001f, float(p.y) * 0.001f, float(p.z) * 0.001f);
    };
    const trimesh::vec3 pa = pos(a);
    const trimesh::vec3 e = pos(b) - pa;
    trimesh::vec3 u = e;
    u /= trimesh::len(e);
    const trimesh::vec3 nf = trimesh::cross(pos(t) - pa, e);
    float best = 1000.0f;
    int winner = -1;
    for (int c : candidates) {
        const MeshFace& face = faces[c];
        int third = face.vertices[0];
        for (int v : face.vertices) {
            if (v != a && v != b) {
                third = v;
                break;
            }
        }
        const trimesh::vec3 nc = trimesh::cross(pos(third) - pa, e);
        // The signed turn about the edge from this face to the candidate, moved into 0 to 2 pi.
        // With the edge along +z and t towards +x, a third corner towards +y gives pi/2, one
        // towards -x gives pi, and one towards -y gives -pi/2, which becomes 3 pi/2; the +y face
        // wins.
        float angle = std::atan2(trimesh::dot(u, trimesh::cross(nf, nc)), trimesh::dot(nf, nc));
        if (angle < 0.0f) {
            angle += 6.2831855f;
        }
        if (angle < best) {
            best = angle;
            winner = c;
        }
    }
    return winner;
}

} // namespace

// Returns null for a null or empty input, and also when no face survives the filtering below.
std::shared_ptr<MeshObject> MeshObject::fromTriMesh(const trimesh::TriMesh* mesh) {
    if (mesh == nullptr || mesh->vertices.empty() || mesh->faces.empty()) {
        return nullptr;
    }
    std::vector<MeshVertex> vertices;
    std::vector<MeshFace> faces;
    Welder welder(vertices);
    const auto vertexCount = static_cast<int>(mesh->vertices.size());
    for (const trimesh::TriMesh::Face& source : mesh->faces) {
        int ids[3];
        bool valid = true;
        for (int k = 0; k < 3; ++k) {
            if (source[k] < 0 || source[k] >= vertexCount) {
                valid = false;
                break;
            }
            const trimesh::vec3& p = mesh->vertices[source[k]];
            ids[k] =
                welder.vertexAt({toScaledUnits(p[0]), toScaledUnits(p[1]), toScaledUnits(p[2])});
        }
        if (!valid || ids[0] == ids[1] || ids[1] == ids[2] || ids[0] == ids[2]) {
            continue; // out of range or collapsed by welding
        }
        // Taken before the face is appended, so it is the new face's own index.
        const auto f = static_cast<std::uint32_t>(faces.size());
        MeshFace& face = faces.emplace_back();
        for (int k = 0; k < 3; ++k) {
            face.vertices[k] = ids[k];
            vertices[ids[k]].faces.push_back(f);
        }
    }
    // neighbours[k] belongs to the edge from corner k to corner k + 1, wrapping round at the end;
    // the last argument is the corner opposite that edge.
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const auto* c = faces[f].vertices;
        const int g = static_cast<int>(f);
        faces[f].neighbours[0] = neighbourAcross(vertices, faces, c[0], c[1], g, c[2]);
        faces[f].neighbours[1] = neighbourAcross(vertices, faces, c[1], c[2], g, c[0]);
        faces[f].neighbours[2] = neighbourAcross(vertices, faces, c[2], c[0], g, c[1]);
    }
    if (vertices.empty() || faces.empty()) {
        return nullptr;
    }
    auto object = std::make_shared<MeshObject>();
    object->vertices = std::move(vertices);
    object->faces = std::move(faces);
    for (const MeshVertex& v : object->vertices) {
        object->bounds.include(v.p);
    }
    return object;
}

} // namespace facetweave
