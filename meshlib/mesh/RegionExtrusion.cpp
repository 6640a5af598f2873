// Raising or sinking a face region of an editable mesh and writing the
// edited mesh back into the exchange mesh it was built from.
#include <algorithm>
#include <array>

#include "facetweave/MMeshT.h"

namespace facetweave {

namespace {

// Bits 4 to 11 of the vertex flags hold a temporary counter, so no lasting flag may use them.
constexpr std::uint32_t kSplitCounterMask = 0xFF0u;

std::uint32_t splitCounter(const MMeshVertex& v) {
    return (v.flags & kSplitCounterMask) >> 4;
}

// Stops at 255, since one more would carry out of the field. Flags 0x012 hold a count of 1 and
// become 0x022.
void raiseSplitCounter(MMeshVertex& v) {
    const std::uint32_t c = splitCounter(v);
    if (c < 255) {
        v.flags = (v.flags & ~kSplitCounterMask) | ((c + 1) << 4);
    }
}

// The length is the triangle's area and the direction its normal, so a sum of these weights faces
// by size.
trimesh::vec3 areaVector(const MMeshT& mesh, const MMeshFace& f) {
    const trimesh::vec3& p0 = mesh.vertices[f.corners[0]].position;
    const trimesh::vec3& p1 = mesh.vertices[f.corners[1]].position;
    const trimesh::vec3& p2 = mesh.vertices[f.corners[2]].position;
    return 0.5f * trimesh::cross(p1 - p0, p2 - p0);
}

// Removes the faces that carry every bit of need and no bit of lack; with lack = 0 only need
// decides.
void dropIf(MMeshIndexList<3>& list, const MMeshT& mesh, std::uint32_t need, std::uint32_t lack) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](int g) {
                                  const std::uint32_t fl = mesh.faces[g].flags;
                                  return (fl & need) == need && (fl & lack) == 0;
                              }),
               list.end());
}

} // namespace

// Shifts the region's inner vertices and duplicates its rim vertices, so the surface outside stays
// in place while side faces join the two rims. Region faces are marked first, then the rim is
// found, then vertices move, as each step reads the flags set before it.
void MMeshT::extrudeRegion(const std::vector<int>& regionFaces, bool concave, float depth) {
    markIncompleteFaces();
    trimesh::vec3 sum(0.0f, 0.0f, 0.0f);
    for (int f : regionFaces) {
        if (!validFace(f) || (faces[f].flags & (kDeleted | kIncomplete)) != 0) {
            continue;
        }
        sum += areaVector(*this, faces[f]);
        faces[f].flags |= kLetterFace;
        for (int c : faces[f].corners) {
            vertices[c].flags |= kLetterVertex;
        }
    }
    trimesh::vec3 direction = trimesh::normalize(sum);
    for (MMeshVertex& v : vertices) {
        if ((v.flags & kDeleted) != 0 || (v.flags & kLetterVertex) == 0) {
            continue;
        }
        // One adjacent face outside the region is enough to make a rim vertex.
        for (int f : v.adjacentFaces) {
            if ((faces[f].flags & kLetterFace) == 0) {
                v.flags |= kRimVertex;
                break;
            }
        }
    }
    if (concave) {
        direction = -direction;
    }
    const trimesh::vec3 offset = direction * depth;
    // splitRimVertex appends vertices that already include the offset; the fixed bound keeps this
    // loop from reaching them.
    const std::size_t existing = vertices.size();
    for (std::size_t i = 0; i < existing; ++i) {
        const std::uint32_t fl = vertices[i].flags;
        if ((fl & kDeleted) != 0 || (fl & kLetterVertex) == 0) {
            continue;
        }
        if ((fl & kRimVertex) != 0) {
            splitRimVertex(static_cast<int>(i), offset);
        } else {
            vertices[i].position += offset;
        }
    }
}

// Gives V a displaced twin W: region faces around V move to W, the others stay on V, and side
// faces are added along the rim edges at V. The counters tell the edges apart: a neighbour found
// in one region face lies across a rim edge, one found in two lies across an inner edge.
void MMeshT::splitRimVertex(int v, const trimesh::vec3& offset) {
    if (!validVertex(v)) {
        return;
    }
    appendVertex(vertices[v].position + offset);
    const int w = static_cast<int>(vertices.size()) - 1;
    // Every rim vertex of a long text is split: the lists are kept from one
    // split to the next instead of being allocated each time.
    static thread_local std::vector<int> around;
    static thread_local std::vector<int> following;
    static thread_local std::vector<int> ring;
    // A copy, so the loops below cover the faces V had before the split, whatever appendFace adds.
    around.assign(vertices[v].adjacentFaces.begin(), vertices[v].adjacentFaces.end());
    // Neighbours that follow V in a region face: the rim edge runs V -> U
    // there, so its side face runs the other way round than for a neighbour
    // that precedes V.
    following.clear();
    for (int f : around) {
        MMeshFace& face = faces[f];
        if ((face.flags & kDeleted) != 0) {
            continue;
        }
        face.flags |= kSplitVisit;
        if ((face.flags & kLetterFace) == 0) {
            continue;
        }
        const int k = static_cast<int>(std::find(face.corners.begin(), face.corners.end(), v) -
                                       face.corners.begin());
        if (k == 3) {
            continue;
        }
        raiseSplitCounter(vertices[face.vertexAfter(k)]);
        raiseSplitCounter(vertices[face.vertexBefore(k)]);
        following.push_back(face.vertexAfter(k));
        face.corners[k] = w;
        vertices[w].adjacentFaces.push_back(f);
    }
    // Needs its own loop, because all faces around V must carry kSplitVisit before neighbours are
    // tested. Links between region and outside faces are cut in both directions, as side faces now
    // come between them.
    for (int f : around) {
        MMeshFace& face = faces[f];
        if ((face.flags & kDeleted) != 0) {
            continue;
        }
        if ((face.flags & kLetterFace) != 0) {
            dropIf(face.neighbours, *this, kSplitVisit, kLetterFace);
        } else {
            dropIf(face.neighbours, *this, kSplitVisit | kLetterFace, 0);
        }
    }
    ring.assign(vertices[v].neighbours.begin(), vertices[v].neighbours.end());
    for (int u : ring) {
        if (!validVertex(u) || (vertices[u].flags & kDeleted) != 0) {
            continue;
        }
        const std::uint32_t c = splitCounter(vertices[u]);
        // A region face V, U, X has become W, U, X. Its edge W -> U needs the side face V, U, W,
        // which runs U -> W. That triangle closes only half of the gap under the edge; the rest
        // falls to U's own split.
        if (c == 1) {
            if (std::find(following.begin(), following.end(), u) != following.end()) {
                appendFace(v, u, w);
            } else {
                appendFace(u, v, w);
            }
        }
        // A count of 2 gives W the neighbour but no side face. The search prevents a second entry
        // for U.
        if (c == 1 || c == 2) {
            auto& wRing = vertices[w].neighbours;
            if (std::find(wRing.begin(), wRing.end(), u) == wRing.end()) {
                wRing.push_back(u);
            }
        }
    }
    // The next split counts up from zero and tests kSplitVisit, so neither may survive this one.
    for (int f : around) {
        MMeshFace& face = faces[f];
        if ((face.flags & kDeleted) != 0) {
            continue;
        }
        face.flags &= ~kSplitVisit;
        for (int c : face.corners) {
            vertices[c].flags &= ~kSplitCounterMask;
        }
    }
    for (int u : ring) {
        if (validVertex(u)) {
            vertices[u].flags &= ~kSplitCounterMask;
        }
    }
}

// vertexMap leads from result vertices to own ones, faceMap from own faces to result faces. Both
// must describe the mesh as built, because own indices from the map's size upward are taken as
// appended later.
void MMeshT::writeBack(trimesh::TriMesh* result, const std::map<int, int>& vertexMap,
                       const std::map<int, int>& faceMap) const {
    if (result == nullptr) {
        return;
    }
    const std::size_t builtVertices = vertexMap.size();
    const std::size_t builtFaces = faceMap.size();
    // Own vertex -> result vertex: the inverse of the map as built, then the
    // vertices appended here in order.
    std::vector<int> toResult(vertices.size(), -1);
    for (const auto& [resultVertex, own] : vertexMap) {
        if (own >= 0 && own < static_cast<int>(toResult.size())) {
            toResult[own] = resultVertex;
        }
    }
    result->vertices.reserve(result->vertices.size() + (vertices.size() - builtVertices));
    // With 100 built vertices and 120 in the result, own vertex 100 becomes result vertex 120.
    for (std::size_t i = builtVertices; i < vertices.size(); ++i) {
        toResult[i] = static_cast<int>(result->vertices.size());
        result->vertices.push_back(vertices[i].position);
    }
    // Inner region vertices were moved in place; rim vertices kept their position and need no
    // copy.
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const std::uint32_t fl = vertices[i].flags;
        if ((fl & kLetterVertex) != 0 && (fl & kRimVertex) == 0 && toResult[i] >= 0 &&
            toResult[i] < static_cast<int>(result->vertices.size())) {
            result->vertices[toResult[i]] = vertices[i].position;
        }
    }
    // Region faces handed their rim corners to the split vertices: their
    // result faces follow, or the region would stay tied to the old rim.
    for (const auto& [own, resultFace] : faceMap) {
        if (!validFace(own) || (faces[own].flags & kDeleted) != 0 || resultFace < 0 ||
            resultFace >= static_cast<int>(result->faces.size())) {
            continue;
        }
        const std::array<int, 3>& c = faces[own].corners;
        if (toResult[c[0]] >= 0 && toResult[c[1]] >= 0 && toResult[c[2]] >= 0) {
            result->faces[resultFace] =
                trimesh::TriMesh::Face(toResult[c[0]], toResult[c[1]], toResult[c[2]]);
        }
    }
    if (faces.size() > builtFaces) {
        result->faces.reserve(result->faces.size() + (faces.size() - builtFaces));
    }
    // New faces go to the end, so the result indices in faceMap still hold for the erasing step.
    for (std::size_t i = builtFaces; i < faces.size(); ++i) {
        const MMeshFace& f = faces[i];
        if ((f.flags & kDeleted) != 0) {
            continue;
        }
        const int a = toResult[f.corners[0]];
        const int b = toResult[f.corners[1]];
        const int c = toResult[f.corners[2]];
        if (a >= 0 && b >= 0 && c >= 0) {
            result->faces.push_back(trimesh::TriMesh::Face(a, b, c));
        }
    }
    // Erasing the faces deleted here, in one ordered pass.
    std::vector<bool> erase(result->faces.size(), false);
    for (const auto& [own, resultFace] : faceMap) {
        if (validFace(own) && (faces[own].flags & kDeleted) != 0 && resultFace >= 0 &&
            resultFace < static_cast<int>(erase.size())) {
            erase[resultFace] = true;
        }
    }
    std::size_t out = 0;
    for (std::size_t i = 0; i < result->faces.size(); ++i) {
        if (!erase[i]) {
            // out never passes i, so no unread face is overwritten. Once a face is dropped, later
            // ones shift down and faceMap no longer matches the result.
            result->faces[out++] = result->faces[i];
        }
    }
    result->faces.resize(out);
}

} // namespace facetweave
