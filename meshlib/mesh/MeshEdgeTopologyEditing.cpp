// In-place edits of a MeshEdgeTopology: face removal with optional welding,
// box upkeep, smooth regions and rigid alignment.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

#include "facetweave/MeshEdgeTopology.h"
#include "meshlib/mesh/SmoothRegion.h"

namespace facetweave {

namespace {

// Truncation of a scaled coordinate to 32 bits; out-of-range and NaN values
// are clamped so the cast stays defined.
std::uint32_t cellCoordinate(float v, float factor) {
    const float scaled = v * factor;
    // Written as a negated comparison because NaN fails every comparison and so ends up here.
    if (!(scaled > -2147483648.0f)) {
        return static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::min());
    }
    // The bound itself, 2 to the power 31, no longer fits a signed 32-bit integer, so it is
    // clamped too.
    if (!(scaled < 2147483648.0f)) {
        return static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
    }
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(scaled));
}

// Mixes three scaled coordinates into one key, in unsigned arithmetic so that overflow wraps.
// Equal points give equal keys, but different points can share one, so a match must still be
// confirmed by position.
std::uint32_t weldCell(const trimesh::vec3& p) {
    const std::uint32_t ix = cellCoordinate(p[0], 99971.0f);
    const std::uint32_t iy = cellCoordinate(p[1], 99989.0f);
    const std::uint32_t iz = cellCoordinate(p[2], 99991.0f);
    return (((iz * 2u) ^ iy) << 2) ^ ix;
}

// Close to exact equality for ordinary sizes: near 1.0, neighbouring floats are already more than
// 1e-8 apart. Only coordinates near zero get real slack.
bool within(const trimesh::vec3& a, const trimesh::vec3& b) {
    return std::abs(a[0] - b[0]) < 1e-8f && std::abs(a[1] - b[1]) < 1e-8f &&
           std::abs(a[2] - b[2]) < 1e-8f;
}

} // namespace

// Sorts the caller's list as a side effect. Removal goes through flags, so duplicates and ids out
// of range change nothing.
void MeshEdgeTopology::deleteFaces(std::vector<int>& faceIds, bool keepVertices) {
    std::sort(faceIds.begin(), faceIds.end());
    std::vector<char> removed(faces.size(), 0);
    for (int id : faceIds) {
        if (id >= 0 && static_cast<std::size_t>(id) < faces.size()) {
            removed[id] = 1;
        }
    }
    std::vector<trimesh::TriMesh::Face> kept;
    kept.reserve(faces.size());
    for (std::size_t i = 0; i < faces.size(); ++i) {
        if (!removed[i]) {
            kept.push_back(faces[i]);
        }
    }
    // With the vertices left in place, the indices in the kept faces and the box remain valid.
    if (keepVertices) {
        faces = std::move(kept);
        computeFaceNormals(true, false);
        return;
    }
    std::vector<trimesh::vec3> welded;
    std::unordered_map<std::uint32_t, std::vector<int>> cells;
    for (trimesh::TriMesh::Face& f : kept) {
        for (int k = 0; k < 3; ++k) {
            // Refers to the old array, which stays untouched until the loop is done; growing
            // welded therefore cannot invalidate it.
            const trimesh::vec3& p = vertices[f[k]];
            std::vector<int>& cell = cells[weldCell(p)];
            const auto hit = std::find_if(cell.begin(), cell.end(),
                                          [&](int id) { return within(welded[id], p); });
            if (hit != cell.end()) {
                f[k] = *hit;
            } else {
                // Vertices are numbered by first use, so those that no kept face refers to
                // disappear.
                f[k] = static_cast<int>(welded.size());
                cell.push_back(f[k]);
                welded.push_back(p);
            }
        }
    }
    vertices = std::move(welded);
    faces = std::move(kept);
    computeFaceNormals(true, false);
    // Dropped vertices may have defined the extent, so the box has to be measured again.
    box.valid = false;
}

// Does nothing while the box is marked valid, so code that moves vertices must clear the flag or
// adjust the box itself. The inverted start values let the first vertex set both ends.
void MeshEdgeTopology::updateBox() {
    if (box.valid) {
        return;
    }
    const float big = std::numeric_limits<float>::max();
    box.min = trimesh::vec3(big, big, big);
    box.max = trimesh::vec3(-big, -big, -big);
    for (const trimesh::vec3& p : vertices) {
        for (int k = 0; k < 3; ++k) {
            box.min[k] = std::min(box.min[k], p[k]);
            box.max[k] = std::max(box.max[k], p[k]);
        }
    }
    box.valid = true;
}

// Sets all corners of the listed faces to the lowest z. Faces that share those vertices are bent
// along with them.
void MeshEdgeTopology::flattenFacesToBottom(const std::vector<int>& faceIds) {
    updateBox();
    for (int id : faceIds) {
        if (id < 0 || static_cast<std::size_t>(id) >= faces.size()) {
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            vertices[faces[id][k]][2] = box.min[2];
        }
    }
}

// Normals and areas must be fresh before the search. The temporary mesh serves only to find
// neighbours; it has the same face order, so its table fits faceNormals and faceAreas and is
// copied before the mesh is destroyed.
void MeshEdgeTopology::largestSmoothRegion(std::vector<int>& out, float threshold) {
    computeFaceNormals(true, true);
    std::unique_ptr<trimesh::TriMesh> mesh = toTriMesh();
    mesh->buildAcrossEdgeMap();
    acrossEdges = mesh->acrossfaces;
    detail::largestSmoothRegion(acrossEdges, faceNormals, faceAreas, threshold, out);
}

trimesh::vec3 MeshEdgeTopology::dominantNormal(std::vector<int>& region, float threshold) {
    largestSmoothRegion(region, threshold);
    trimesh::vec3 sum;
    for (int f : region) {
        // Weights each normal by area, so many slivers cannot outvote one big face. Areas 3 and 1
        // with normals (0,0,1) and (1,0,0) add up to (1,0,3), which points mostly along z.
        sum += faceNormals[f] * faceAreas[f];
    }
    return trimesh::normalize(sum);
}

// Turns all vertices about the origin so that from points along to. If either vector has zero
// length, the matrix stays the identity.
void MeshEdgeTopology::rotateToDirection(const trimesh::vec3& from, const trimesh::vec3& to) {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float la = trimesh::len(from);
    const float lb = trimesh::len(to);
    if (la != 0.0f && lb != 0.0f) {
        const trimesh::vec3 a = from / la;
        const trimesh::vec3 b = to / lb;
        const float c = trimesh::dot(a, b);
        float r[3][3];
        // Opposite directions have no unique axis, and 1 / (1 + c) would divide by zero. A half
        // turn about an axis k perpendicular to a is used; if a lies along z, k falls back to the
        // x axis, and (0,0,1) to (0,0,-1) gives the diagonal 1, -1, -1.
        if (c <= -1.0f) {
            trimesh::vec3 k(a[1], -a[0], 0.0f);
            const float lk = trimesh::len(k);
            k = lk == 0.0f ? trimesh::vec3(1.0f, 0.0f, 0.0f) : k / lk;
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) {
                    r[i][j] = 2.0f * k[i] * k[j] - (i == j ? 1.0f : 0.0f);
                }
            }
        } else {
            const trimesh::vec3 v = trimesh::cross(a, b);
            // Builds the rotation from the cross and dot product without trigonometry. From
            // (0,0,1) to (1,0,0), v is (0,1,0), c is 0 and s is 1, and the third column becomes
            // (1,0,0), the image of z.
            const float s = 1.0f / (1.0f + c);
            const float vx = v[0], vy = v[1], vz = v[2];
            const float rows[3][3] = {{c + s * vx * vx, s * vx * vy - vz, s * vx * vz + vy},
                                      {s * vx * vy + vz, c + s * vy * vy, s * vy * vz - vx},
                                      {s * vx * vz - vy, s * vy * vz + vx, c + s * vz * vz}};
            std::copy(&rows[0][0], &rows[0][0] + 9, &r[0][0]);
        }
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                // Stored column by column, as transformVertices reads it; swapping the indices
                // would turn the other way.
                m[4 * col + row] = r[row][col];
            }
        }
    }
    transformVertices(m);
}

void MeshEdgeTopology::transformVertices(const std::array<float, 16>& m) {
    for (trimesh::vec3& p : vertices) {
        const float x = p[0], y = p[1], z = p[2];
        // For a pure rotation or shift w is 1; the division matters only for a matrix with a
        // perspective row.
        const float w = m[3] * x + m[7] * y + m[11] * z + m[15];
        p = trimesh::vec3((m[0] * x + m[4] * y + m[8] * z + m[12]) / w,
                          (m[1] * x + m[5] * y + m[9] * z + m[13]) / w,
                          (m[2] * x + m[6] * y + m[10] * z + m[14]) / w);
    }
    box.valid = false;
}

void MeshEdgeTopology::translate(const trimesh::vec3& offset) {
    for (trimesh::vec3& p : vertices) {
        p += offset;
    }
    // A shift moves the box exactly with the vertices, so its flag can stay. If the box was not
    // valid, updateBox overwrites these values anyway.
    box.min += offset;
    box.max += offset;
}

} // namespace facetweave
