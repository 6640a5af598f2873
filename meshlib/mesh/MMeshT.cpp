/*
 * Holds an editable triangle mesh in arrays of vertices, faces and half-edges, whose records refer
 * to each other by array position. Deleting a record flags it and leaves it in place, so positions
 * stay valid until compact squeezes the arrays and rewrites the links. The enable flags decide
 * which adjacency lists appending and deleting keep up to date; half-edges come from
 * buildHalfEdges, which needs the vertex-face and face-face flags. Traversals borrow scratch bits
 * in the flags of vertices and faces and clear them again, so two of them must not overlap on one
 * mesh.
 */
#include "facetweave/MMeshT.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace facetweave {

namespace {

constexpr std::uint32_t kConstructMark = 2u;
constexpr std::uint32_t kCounterMask = 0xFF0u;
constexpr std::uint32_t kVisit = 4096u;

std::uint32_t counterOf(const MMeshFace& f) {
    return (f.flags & kCounterMask) >> 4;
}

void bumpCounter(MMeshFace& f) {
    const std::uint32_t c = counterOf(f);
    // The counter has eight bits and stops at 255. One step further would give 256 << 4 = 4096,
    // which is the kVisit bit, so the face would look visited.
    if (c < 255) {
        f.flags = (f.flags & ~kCounterMask) | ((c + 1) << 4);
    }
}

void clearTemporary(MMeshFace& f) {
    // Clears the three kinds of scratch bits together and leaves all other flags as they are.
    f.flags &= ~(kCounterMask | kVisit | kConstructMark);
}

template <class List>
void eraseFirst(List& list, int value) {
    const auto it = std::find(list.begin(), list.end(), value);
    if (it != list.end()) {
        list.erase(it);
    }
}

void atomicDecrement(int& count) {
    // The count stays a plain int; atomic_ref makes just this one update indivisible.
    std::atomic_ref<int>(count).fetch_sub(1);
}

void atomicIncrement(int& count) {
    std::atomic_ref<int>(count).fetch_add(1);
}

// Applies old -> new positions to a list, dropping links to removed records.
template <class List>
void remapList(List& list, const std::vector<int>& map) {
    // Compacts in place: out never passes the element being read, so no unread entry is
    // overwritten. With map {0, -1, 1} the list {2, 1, 0} becomes {1, 0}; the link to record 1 is
    // dropped and the order of the rest is kept.
    std::size_t out = 0;
    for (int v : list) {
        const int m = v >= 0 && v < static_cast<int>(map.size()) ? map[v] : -1;
        if (m >= 0) {
            list[out++] = m;
        }
    }
    list.resize(out);
}

int remapOne(int v, const std::vector<int>& map) {
    return v >= 0 && v < static_cast<int>(map.size()) ? map[v] : -1;
}

// Moves live records down in place and returns old -> new positions.
template <class Record>
std::vector<int> liveMap(const std::vector<Record>& records) {
    // Only the map is computed here; squeeze does the moving. For three records with the middle
    // one deleted the result is {0, -1, 1}.
    std::vector<int> map(records.size(), -1);
    int next = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if ((records[i].flags & MMeshT::kDeleted) == 0) {
            map[i] = next++;
        }
    }
    return map;
}

template <class Record>
void squeeze(std::vector<Record>& records, const std::vector<int>& map) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (map[i] >= 0) {
            // Since out is at most i, a move lands on a slot that was already handled. A record
            // that keeps its place is skipped, which avoids moving it onto itself.
            if (out != i) {
                records[out] = std::move(records[i]);
            }
            // From here on index equals the array position again.
            records[out].index = static_cast<int>(out);
            ++out;
        }
    }
    records.resize(out);
}

} // namespace

MMeshT::MMeshT()
    : bounds{std::numeric_limits<float>::min(), std::numeric_limits<float>::max(),
             std::numeric_limits<float>::min(), std::numeric_limits<float>::max(),
             std::numeric_limits<float>::min(), std::numeric_limits<float>::max()} {
    faces.reserve(5000);
    vertices.reserve(10000);
}

MMeshT::MMeshT(const trimesh::TriMesh* source, const std::vector<int>& faceIds,
               std::map<int, int>& vertexMap, std::map<int, int>& faceMap)
    : bounds{std::numeric_limits<float>::min(), std::numeric_limits<float>::max(),
             std::numeric_limits<float>::min(), std::numeric_limits<float>::max(),
             std::numeric_limits<float>::min(), std::numeric_limits<float>::max()},
      vvEnabled(false), vfEnabled(false), ffEnabled(false) {
    // A null source leaves an empty mesh and does not touch the two maps.
    if (source == nullptr) {
        return;
    }
    const int sourceVertices = static_cast<int>(source->vertices.size());
    std::vector<int> selected;
    selected.reserve(faceIds.size());
    // Ids out of range, and faces with a corner out of range, are dropped. An id given twice is
    // kept twice and yields two faces.
    for (int id : faceIds) {
        if (id < 0 || id >= static_cast<int>(source->faces.size())) {
            continue;
        }
        const trimesh::TriMesh::Face& f = source->faces[id];
        if (f[0] >= 0 && f[0] < sourceVertices && f[1] >= 0 && f[1] < sourceVertices && f[2] >= 0 &&
            f[2] < sourceVertices) {
            selected.push_back(id);
        }
    }
    const int n = static_cast<int>(selected.size());
    reserveCapacity(2 * n, n);

    std::vector<int> ids;
    ids.reserve(3 * selected.size());
    for (int id : selected) {
        for (int k = 0; k < 3; ++k) {
            ids.push_back(source->faces[id][k]);
        }
    }
    // Sorted and unique, ids doubles as the new-to-source vertex table: the position of a source
    // id in it is the new vertex number.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    vertices.resize(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        vertices[i].index = static_cast<int>(i);
        vertices[i].position = source->vertices[ids[i]];
        // The two maps run in opposite directions: vertexMap goes from source to new, faceMap
        // below from new to source. Neither is cleared first, so older entries with other keys
        // remain.
        vertexMap[ids[i]] = static_cast<int>(i);
    }
    const auto newVertex = [&ids](int sourceId) {
        // The search always hits, because ids was gathered from these same corners. With ids {4,
        // 7, 9}, source vertex 7 becomes 1.
        return static_cast<int>(std::lower_bound(ids.begin(), ids.end(), sourceId) - ids.begin());
    };

    faces.resize(selected.size());
    for (int i = 0; i < n; ++i) {
        MMeshFace& f = faces[i];
        faceMap[i] = selected[i];
        f.index = i;
        for (int k = 0; k < 3; ++k) {
            f.corners[k] = newVertex(source->faces[selected[i]][k]);
            vertices[f.corners[k]].adjacentFaces.push_back(i);
        }
    }

    // Builds the ring of each vertex from the corners of its faces. kVisit keeps a vertex shared
    // by two of those faces from being listed twice, and the marks are removed through the
    // finished ring, which names exactly the marked vertices.
    for (MMeshVertex& v : vertices) {
        for (int g : v.adjacentFaces) {
            for (int c : faces[g].corners) {
                if (c == v.index || (vertices[c].flags & kVisit) != 0) {
                    continue;
                }
                v.neighbours.push_back(c);
                vertices[c].flags |= kVisit;
            }
        }
        for (int c : v.neighbours) {
            vertices[c].flags &= ~kVisit;
        }
    }

    // Finds edge neighbours by counting at how many corners of f a face is listed. For f = (0, 1,
    // 2), the face (1, 2, 3) is met at corners 1 and 2 and counts 2, a face touching at one corner
    // counts 1, and f itself counts 3. Counting has to finish for all three corners before the
    // next loop reads the totals.
    for (MMeshFace& f : faces) {
        for (int c : f.corners) {
            for (int g : vertices[c].adjacentFaces) {
                bumpCounter(faces[g]);
            }
        }
        for (int c : f.corners) {
            for (int g : vertices[c].adjacentFaces) {
                MMeshFace& other = faces[g];
                // A neighbour turns up at both shared corners; the mark lets only the first
                // meeting add it.
                if (counterOf(other) == 2 && (other.flags & kConstructMark) == 0) {
                    other.flags |= kConstructMark;
                    f.neighbours.push_back(g);
                }
            }
        }
        // Resets the same faces that were counted, since the next f must start from zero.
        for (int c : f.corners) {
            for (int g : vertices[c].adjacentFaces) {
                clearTemporary(faces[g]);
            }
        }
    }
    vertexCount = static_cast<int>(vertices.size());
    faceCount = n;
}

void MMeshT::reserveCapacity(int nv, int nf) {
    std::size_t vertexRoom = 0;
    std::size_t faceRoom = 0;
    // One small count is enough to choose a tier: 300000 vertices with 150000 faces get 409600 of
    // each. In the last tier 500000 faces get room for about 900000. These are reservations, not
    // limits, and the arrays can still grow.
    if (nv < 8096 || nf < 8086) {
        vertexRoom = faceRoom = 80960;
    } else if (nv < 200000 || nf < 200000) {
        vertexRoom = faceRoom = 409600;
    } else {
        const double factor = nf <= 1000000 ? 1.8 : 1.5;
        vertexRoom = static_cast<std::size_t>(double(nv) * factor);
        faceRoom = static_cast<std::size_t>(double(nf) * factor);
    }
    vertices.reserve(vertexRoom);
    faces.reserve(faceRoom);
}

void MMeshT::appendVertex(const trimesh::vec3& position) {
    MMeshVertex& v = vertices.emplace_back();
    v.index = static_cast<int>(vertices.size()) - 1;
    v.position = position;
    ++vertexCount;
}

int MMeshT::positionOf(const MMeshVertex& v) const {
    // Uses the address rather than v.index, because toTriMesh may have overwritten index with an
    // output number.
    const std::ptrdiff_t i = &v - vertices.data();
    return i >= 0 && i < static_cast<std::ptrdiff_t>(vertices.size()) ? static_cast<int>(i) : -1;
}

void MMeshT::appendFace(const MMeshVertex& a, const MMeshVertex& b, const MMeshVertex& c) {
    appendFace(positionOf(a), positionOf(b), positionOf(c));
}

// Links face fi with the faces that share an edge with it, in both directions, and reports whether
// one of them runs the shared edge the same way. It reads the vertices' adjacentFaces, so those
// must be current; appendFace calls it before adding fi to them, so the scan meets older faces
// only.
void MMeshT::linkFaceNeighbours(int fi, bool& conflict) {
    const std::array<int, 3> corners = faces[fi].corners;
    // A face sharing an edge holds two of the corners, so it is listed at any
    // two of them: the corner with the most faces (the centre of a fan) is
    // not scanned, and a fan costs no more per face than a strip.
    int skipped = 0;
    // With 2, 40 and 3 faces at the corners, the second corner is skipped and 5 entries are
    // scanned instead of 45.
    for (int k = 1; k < 3; ++k) {
        if (vertices[corners[k]].adjacentFaces.size() >
            vertices[corners[skipped]].adjacentFaces.size()) {
            skipped = k;
        }
    }
    for (int k = 0; k < 3; ++k) {
        if (k == skipped) {
            continue;
        }
        for (int g : vertices[corners[k]].adjacentFaces) {
            MMeshFace& other = faces[g];
            if ((other.flags & kVisit) != 0) {
                continue;
            }
            // Marked before the test, so a face found in both scanned lists is neither examined
            // nor linked twice.
            other.flags |= kVisit;
            int shared = 0;
            for (int c : other.corners) {
                shared += c == corners[0] || c == corners[1] || c == corners[2] ? 1 : 0;
            }
            // Two shared corners mean a common edge. One is a mere touch, and a face on the same
            // three vertices gives 3; neither is linked.
            if (shared != 2) {
                continue;
            }
            faces[fi].neighbours.push_back(g);
            other.neighbours.push_back(fi);
            // Consistently oriented faces run a shared edge in opposite directions. New face (0,
            // 1, 2) against (0, 1, 3): both go 0 to 1, a conflict. Against (1, 0, 3) the other
            // goes 1 to 0, which is fine.
            for (int e = 0; e < 3; ++e) {
                const int from = other.corners[e];
                const int to = other.corners[(e + 1) % 3];
                for (int d = 0; d < 3; ++d) {
                    if (from == corners[d] && to == corners[(d + 1) % 3]) {
                        conflict = true; // same direction on the shared edge
                    }
                }
            }
        }
    }
    // The marked faces are those of the two lists scanned: clearing them
    // there needs no list of its own (this runs for every face appended).
    for (int k = 0; k < 3; ++k) {
        if (k != skipped) {
            for (int g : vertices[corners[k]].adjacentFaces) {
                clearTemporary(faces[g]);
            }
        }
    }
}

// Finds the opposite half-edge for each side of a new face. It searches only the face's
// neighbours, so linkFaceNeighbours must have run and the half-edges of fi must exist.
void MMeshT::pairNewTwins(int fi) {
    int h = faces[fi].halfEdge;
    // The next links form a cycle of three, so the step count ends the walk after one lap; a
    // negative position ends it early.
    for (int step = 0; step < 3 && h >= 0; ++step, h = halfEdges[h].next) {
        MMeshHalfEdge& edge = halfEdges[h];
        vertices[edge.from].flags |= kVisit;
        vertices[edge.to].flags |= kVisit;
        bool found = false;
        for (int g : faces[fi].neighbours) {
            int o = faces[g].halfEdge;
            for (int s = 0; s < 3 && o >= 0 && !found; ++s, o = halfEdges[o].next) {
                // Both ends marked means the same undirected edge, whichever way it runs.
                if ((vertices[halfEdges[o].from].flags & kVisit) != 0 &&
                    (vertices[halfEdges[o].to].flags & kVisit) != 0) {
                    edge.twin = o;
                    halfEdges[o].twin = h;
                    found = true;
                }
            }
            if (found) {
                break;
            }
        }
        // The marks must go before the next side is tried. If a stayed marked after side a-b, then
        // while b-c is sought an edge between c and a would match too.
        vertices[edge.from].flags &= ~kVisit;
        vertices[edge.to].flags &= ~kVisit;
    }
}

// Appends a face and updates whatever adjacency is enabled. The order matters: half-edges first,
// then neighbours, then the vertex lists, and twins last because they depend on the first two. An
// invalid corner makes the call do nothing.
void MMeshT::appendFace(int a, int b, int c) {
    if (!validVertex(a) || !validVertex(b) || !validVertex(c)) {
        return;
    }
    const int fi = static_cast<int>(faces.size());
    MMeshFace& f = faces.emplace_back();
    f.index = fi;
    f.corners = {a, b, c};

    bool conflict = false;
    if (ffEnabled) {
        if (heEnabled) {
            const int h0 = static_cast<int>(halfEdges.size());
            const std::array<int, 3> ends{a, b, c};
            for (int k = 0; k < 3; ++k) {
                MMeshHalfEdge& h = halfEdges.emplace_back();
                h.index = h0 + k;
                h.from = ends[k];
                h.to = ends[(k + 1) % 3];
                h.face = fi;
                h.next = h0 + (k + 1) % 3;
            }
            faces[fi].halfEdge = h0;
        }
        linkFaceNeighbours(fi, conflict);
    }
    if (vfEnabled) {
        for (int v : {a, b, c}) {
            vertices[v].adjacentFaces.push_back(fi);
        }
    }
    if (vvEnabled) {
        // A vertex pair may already be linked through an earlier face, so each of the three sides
        // is checked before it is added to both rings.
        for (const auto& [u, w] : {std::pair{a, b}, std::pair{a, c}, std::pair{b, c}}) {
            // The rings hold each other alike: look in the shorter one.
            const auto& ringU = vertices[u].neighbours;
            const auto& ringW = vertices[w].neighbours;
            const bool linked = ringU.size() <= ringW.size()
                                    ? std::find(ringU.begin(), ringU.end(), w) != ringU.end()
                                    : std::find(ringW.begin(), ringW.end(), u) != ringW.end();
            if (!linked) {
                vertices[u].neighbours.push_back(w);
                vertices[w].neighbours.push_back(u);
            }
        }
    }
    if (conflict) {
        // Turning (a, b, c) into (a, c, b) reverses the direction of all three sides. The set of
        // corners is unchanged, so the vertex lists filled above still hold.
        std::swap(faces[fi].corners[1], faces[fi].corners[2]);
    }
    if (heEnabled && ffEnabled) {
        pairNewTwins(fi);
    }
    ++faceCount;
}

// Recomputes the ring from the remaining faces instead of erasing corners, because a corner of the
// deleted face may still be joined to vi by another face. After removing (0, 1, 2) beside (0, 2,
// 3), the ring of 0 is {2, 3}: 1 is gone and 2 stays.
void MMeshT::rebuildOneRing(int vi, int deletedFace) {
    MMeshVertex& v = vertices[vi];
    v.neighbours.clear();
    for (int g : v.adjacentFaces) {
        // The deleted face can still be listed here when the vertex-face lists are not being
        // maintained.
        if (g == deletedFace) {
            continue;
        }
        const std::array<int, 3>& cs = faces[g].corners;
        for (int k = 0; k < 3; ++k) {
            if (cs[k] != vi) {
                continue;
            }
            for (int w : {cs[(k + 1) % 3], cs[(k + 2) % 3]}) {
                if ((vertices[w].flags & kVisit) == 0) {
                    vertices[w].flags |= kVisit;
                    v.neighbours.push_back(w);
                }
            }
        }
    }
    // Clears the corners of every listed face, a superset of those marked above, so no mark
    // survives.
    for (int g : v.adjacentFaces) {
        for (int w : faces[g].corners) {
            vertices[w].flags &= ~kVisit;
        }
    }
}

void MMeshT::deleteFace(int fi) {
    // A second deletion returns here, so faceCount drops only once per face.
    if (!validFace(fi) || (faces[fi].flags & kDeleted) != 0) {
        return;
    }
    MMeshFace& f = faces[fi];
    f.flags |= kDeleted;
    // The face leaves the vertex lists before the rings are rebuilt from them. Its own corners and
    // neighbours are left in place, as the steps below still read them.
    if (vfEnabled) {
        for (int c : f.corners) {
            eraseFirst(vertices[c].adjacentFaces, fi);
        }
    }
    if (vvEnabled) {
        for (int c : f.corners) {
            rebuildOneRing(c, fi);
        }
    }
    if (ffEnabled) {
        for (int g : f.neighbours) {
            eraseFirst(faces[g].neighbours, fi);
        }
    }
    if (heEnabled) {
        int h = f.halfEdge;
        for (int step = 0; step < 3 && h >= 0; ++step, h = halfEdges[h].next) {
            // Twins on the other side keep pointing at these half-edges until compact turns such
            // links into -1.
            halfEdges[h].flags |= kDeleted;
        }
    }
    atomicDecrement(faceCount);
}

void MMeshT::deleteFace(const MMeshFace& face) {
    const std::ptrdiff_t i = &face - faces.data();
    if (i >= 0 && i < static_cast<std::ptrdiff_t>(faces.size())) {
        deleteFace(static_cast<int>(i));
    }
}

void MMeshT::deleteVertex(int vi) {
    if (!validVertex(vi) || (vertices[vi].flags & kDeleted) != 0) {
        return;
    }
    vertices[vi].flags |= kDeleted;
    if (vfEnabled && vvEnabled) {
        // A copy is needed because deleteFace erases from adjacentFaces while the loop runs.
        const std::vector<int> around(vertices[vi].adjacentFaces.begin(),
                                      vertices[vi].adjacentFaces.end());
        for (int g : around) {
            deleteFace(g);
        }
    }
    atomicDecrement(vertexCount);
    // Counts deletions since the last compact; markIncompleteFaces uses it to skip its walk.
    atomicIncrement(deletedVertices_);
}

void MMeshT::deleteVertex(const MMeshVertex& vertex) {
    deleteVertex(positionOf(vertex));
}

void MMeshT::markIncompleteFaces() {
    // With no vertex deleted no face lost a corner: a long text's mesh is
    // not walked for nothing.
    if (!ffEnabled || deletedVertices_ == 0) {
        return;
    }
    for (MMeshFace& f : faces) {
        if ((f.flags & kDeleted) != 0) {
            continue;
        }
        for (int c : f.corners) {
            if ((vertices[c].flags & kDeleted) != 0) {
                // The face is flagged but stays live; compact is what deletes it. Such faces arise
                // when deleteVertex ran without both vertex lists enabled.
                f.flags |= kIncomplete;
            }
        }
    }
}

// Rebuilds all half-edges from the corners, discarding earlier ones. Deleted faces get their three
// as well, so face fi starts at 3 * fi.
void MMeshT::buildHalfEdges() {
    if (!ffEnabled || !vfEnabled) {
        return;
    }
    heEnabled = true;
    halfEdges.clear();
    // Both choices meet at 4096 faces, where 4 * 4096 is 16384. Three per face are used now, and
    // the rest is room for appended faces.
    halfEdges.reserve(faces.size() >= 4096 ? 4 * faces.size() : 16384);
    for (std::size_t fi = 0; fi < faces.size(); ++fi) {
        MMeshFace& f = faces[fi];
        // Half-edges of deleted faces are born deleted: they never pair.
        const std::uint32_t flags = f.flags & kDeleted;
        const int h0 = static_cast<int>(halfEdges.size());
        for (int k = 0; k < 3; ++k) {
            MMeshHalfEdge& h = halfEdges.emplace_back();
            h.flags = flags;
            h.index = h0 + k;
            h.from = f.corners[k];
            h.to = f.corners[(k + 1) % 3];
            h.face = static_cast<int>(fi);
            h.next = h0 + (k + 1) % 3;
        }
        f.halfEdge = h0;
    }
    // Group half-edges by their undirected vertex pair; pairs of exactly two
    // are twins, border (one) and non-manifold (three or more) stay single.
    std::vector<std::pair<std::uint64_t, int>> keyed;
    keyed.reserve(halfEdges.size());
    for (const MMeshHalfEdge& h : halfEdges) {
        if ((h.flags & kDeleted) != 0) {
            continue;
        }
        const auto lo = static_cast<std::uint32_t>(std::min(h.from, h.to));
        const auto hi = static_cast<std::uint32_t>(std::max(h.from, h.to));
        // The larger vertex goes in the upper half, so 5 to 2 and 2 to 5 get the same key and
        // sorting puts them side by side.
        keyed.emplace_back((std::uint64_t(hi) << 32) | lo, h.index);
    }
    std::sort(keyed.begin(), keyed.end());
    for (std::size_t i = 0; i < keyed.size();) {
        std::size_t j = i;
        // j stops just past the run of equal keys, so j - i is the number of half-edges on that
        // edge.
        while (j < keyed.size() && keyed[j].first == keyed[i].first) {
            ++j;
        }
        if (j - i == 2) {
            halfEdges[keyed[i].second].twin = keyed[i + 1].second;
            halfEdges[keyed[i + 1].second].twin = keyed[i].second;
        }
        i = j;
    }
}

// Removes deleted records and renumbers the rest. Every position held outside the mesh, including
// those in the maps filled by the constructor, is stale afterwards. The live counts are not
// changed here, since deletions have already lowered them.
void MMeshT::compact() {
    // A live face whose corner was deleted cannot survive renumbering.
    for (std::size_t fi = 0; fi < faces.size(); ++fi) {
        if ((faces[fi].flags & kDeleted) != 0) {
            continue;
        }
        for (int c : faces[fi].corners) {
            if ((vertices[c].flags & kDeleted) != 0) {
                deleteFace(static_cast<int>(fi));
                break;
            }
        }
    }
    // All three maps are taken before any array moves, because the links rewritten below still
    // hold old positions. Faces had to be deleted before this point for their flags to count.
    const std::vector<int> vertexMap = liveMap(vertices);
    const std::vector<int> faceMap = liveMap(faces);
    const std::vector<int> edgeMap = liveMap(halfEdges);

    squeeze(vertices, vertexMap);
    deletedVertices_ = 0;
    squeeze(faces, faceMap);
    squeeze(halfEdges, edgeMap);

    for (MMeshVertex& v : vertices) {
        remapList(v.neighbours, vertexMap);
        remapList(v.adjacentFaces, faceMap);
    }
    for (MMeshFace& f : faces) {
        for (int& c : f.corners) {
            c = remapOne(c, vertexMap);
        }
        remapList(f.neighbours, faceMap);
        f.halfEdge = remapOne(f.halfEdge, edgeMap);
    }
    for (MMeshHalfEdge& h : halfEdges) {
        h.from = remapOne(h.from, vertexMap);
        h.to = remapOne(h.to, vertexMap);
        h.face = remapOne(h.face, faceMap);
        h.next = remapOne(h.next, edgeMap);
        // remapOne gives -1 for a twin that was deleted or never set, so the edge becomes a
        // border.
        h.twin = remapOne(h.twin, edgeMap);
    }
}

// Copies the live part out without compacting. Records stay where they are, but each live vertex
// has its index overwritten with its output number.
void MMeshT::toTriMesh(trimesh::TriMesh* out) {
    if (out == nullptr) {
        return;
    }
    out->clear();
    // A negative count cast to size_t would ask for an enormous reservation, hence the clamp.
    out->vertices.reserve(static_cast<std::size_t>(std::max(vertexCount, 0)));
    int deleted = 0;
    for (MMeshVertex& v : vertices) {
        if ((v.flags & kDeleted) != 0) {
            ++deleted;
            continue;
        }
        // If vertex 1 of three is deleted, vertex 2 gets index 1 while still sitting at position
        // 2.
        v.index = static_cast<int>(out->vertices.size());
        out->vertices.push_back(v.position);
    }
    out->faces.reserve(static_cast<std::size_t>(std::max(faceCount, 0)));
    for (const MMeshFace& f : faces) {
        if ((f.flags & kDeleted) != 0) {
            continue;
        }
        const MMeshVertex& a = vertices[f.corners[0]];
        const MMeshVertex& b = vertices[f.corners[1]];
        const MMeshVertex& c = vertices[f.corners[2]];
        if (((a.flags | b.flags | c.flags) & kDeleted) != 0) {
            continue; // a corner is gone: the face has nothing to refer to
        }
        out->faces.emplace_back(a.index, b.index, c.index);
    }
}

void MMeshT::exportWithAdjacency(trimesh::TriMesh* out) {
    if (out == nullptr) {
        return;
    }
    // After compacting, positions are the output numbers, so the faces and adjacency lists can be
    // copied unchanged.
    compact();
    out->clear();
    out->vertices.reserve(vertices.size());
    if (vvEnabled) {
        out->vertexneighbors.resize(vertices.size());
    }
    if (vfEnabled) {
        out->vertexfaces.resize(vertices.size());
    }
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const MMeshVertex& v = vertices[i];
        out->vertices.push_back(v.position);
        if (vvEnabled) {
            out->vertexneighbors[i].assign(v.neighbours.begin(), v.neighbours.end());
        }
        if (vfEnabled) {
            out->vertexfaces[i].assign(v.adjacentFaces.begin(), v.adjacentFaces.end());
        }
    }
    out->faces.reserve(faces.size());
    for (const MMeshFace& f : faces) {
        out->faces.emplace_back(f.corners[0], f.corners[1], f.corners[2]);
    }
}

// Appends a crossing for each edge that segment p-q properly cuts; out is not cleared. The edges
// are flattened to z = 0, whereas p and q are used as given.
void MMeshT::segmentEdgeCrossings(const std::vector<std::pair<int, int>>& edges,
                                  const trimesh::vec3& p, const trimesh::vec3& q,
                                  std::vector<EdgeCrossing>& out) const {
    const trimesh::vec3 y = p - q;
    for (const auto& [ia, ib] : edges) {
        if (!validVertex(ia) || !validVertex(ib)) {
            continue;
        }
        const trimesh::vec3 a(vertices[ia].position[0], vertices[ia].position[1], 0.0f);
        const trimesh::vec3 b(vertices[ib].position[0], vertices[ib].position[1], 0.0f);
        // A negative product puts a and b on opposite sides of the line through p and q; the next
        // test does the same for p and q against the edge. Zero is rejected, so touching an end or
        // lying along the edge is no crossing.
        if (trimesh::dot(trimesh::cross(y, p - a), trimesh::cross(y, p - b)) >= 0.0f) {
            continue;
        }
        const trimesh::vec3 d = b - a;
        if (trimesh::dot(trimesh::cross(d, p - a), trimesh::cross(d, q - a)) >= 0.0f) {
            continue;
        }
        // Solves for the point a + t(b - a) on the line p-q. With a = (0, 0), b = (4, 0), p = (1,
        // -1), q = (1, 1), the z parts are -2 and -8, so t is 0.25 and the crossing lies at x = 1.
        const trimesh::vec3 num = trimesh::cross(p - a, y);
        const trimesh::vec3 den = trimesh::cross(y, a - b);
        for (int k = 0; k < 3; ++k) {
            // The two vectors are parallel at a crossing, so one usable component is enough. When
            // p and q have z = 0, only the third component can be non-zero.
            if (num[k] != 0.0f && den[k] != 0.0f) {
                const float t = num[k] / den[k];
                if (t > 0.0f && t < 1.0f) {
                    out.push_back({t, ia, ib});
                }
                break;
            }
        }
    }
}

} // namespace facetweave
