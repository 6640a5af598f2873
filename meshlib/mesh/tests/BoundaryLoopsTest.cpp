/*
 * Checks how MeshEdgeTopology turns a mesh's boundary edges into vertex loops. Small meshes with
 * known borders pin down direction, loop count and failure, while grids with random holes compare
 * the tracer with literalTrace, a slow second implementation. A trace may turn edges round in the
 * topology's own table and must put them back before returning, so the tests compare that table
 * too. Edge numbers are positions in the table, and a list collected from one topology serves
 * another built from the same mesh.
 */
#include "facetweave/MeshEdgeTopology.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <set>
#include <vector>

#include "testing/SplitMix.hpp"

using facetweave::MeshEdgeTopology;
using trimesh::TriMesh;
using Loops = std::vector<std::vector<int>>;

namespace {

// n x n squares in the xy plane, two counter-clockwise triangles each;
// squares listed in `holes` (as i + n * j) are left out.
TriMesh grid(int n, const std::set<int>& holes = {}) {
    TriMesh m;
    for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i) {
            m.vertices.emplace_back(float(i), float(j), 0.0f);
        }
    }
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            if (holes.count(i + n * j) != 0) {
                continue;
            }
            // Vertex i + (n + 1) * j sits at (i, j). For n = 4, square (1, 1) has corners 6, 7, 11
            // and 12, giving faces 6, 7, 12 and 6, 12, 11.
            const int a = i + (n + 1) * j;
            const int b = a + 1;
            const int c = a + n + 1;
            const int d = c + 1;
            m.faces.push_back({a, b, d});
            m.faces.push_back({a, d, c});
        }
    }
    return m;
}

// The chaining exactly as worded: a queue rotated front to back, searched
// edge by edge. Slow, but the reference the indexed tracer must match.
bool literalTrace(MeshEdgeTopology& t, const std::vector<int>& listed, Loops& loops,
                  bool* hadBranches = nullptr) {
    bool ok = true;
    std::vector<int> swapped;
    for (int e : listed) {
        // Turns each edge to run against its face and notes those whose ends were swapped, so that
        // the end of the function can undo it.
        if (t.orientAgainstFace(e)) {
            swapped.push_back(e);
        }
    }
    const auto S = [&](int e) { return t.edges[e].first; };
    const auto E = [&](int e) { return t.edges[e].second; };
    using Chain = std::deque<int>;
    const auto closed = [&](const Chain& c) { return E(c.back()) == S(c.front()); };
    std::deque<int> q(listed.begin(), listed.end());
    const auto rotate = [&q] {
        q.push_back(q.front());
        q.pop_front();
    };
    // Counts the edges that leave and enter each vertex. A vertex that more than one edge leaves
    // is a branch, where the next edge is ambiguous.
    std::map<int, int> starts;
    std::map<int, int> ends;
    for (int e : listed) {
        ++starts[S(e)];
        ++ends[E(e)];
    }
    std::set<int> branch;
    for (const auto& [v, count] : starts) {
        if (count > 1) {
            branch.insert(v);
        }
    }
    if (hadBranches != nullptr) {
        *hadBranches = !branch.empty();
    }
    std::vector<Chain> edgeLoops;
    // With branches present, borders are first cut into chains that stop at branch vertices, and
    // the open chains are then joined by angle.
    if (!branch.empty()) {
        std::deque<Chain> c;
        for (int v : branch) {
            int outs = starts[v];
            int ins = ends[v];
            while (!q.empty() && outs > 0 && ins > 0) {
                // Brings an edge that starts at v to the front. At most size - 1 turns are made,
                // so if none starts there, whichever edge ends up in front is used.
                for (std::size_t tested = 0; tested + 1 < q.size() && S(q.front()) != v; ++tested) {
                    rotate();
                }
                Chain chain{q.front()};
                q.pop_front();
                const std::size_t k = q.size();
                std::size_t miss = 0;
                while (!q.empty()) {
                    const int w = E(chain.back());
                    if (branch.count(w) != 0) {
                        break;
                    }
                    if (S(q.front()) == w) {
                        chain.push_back(q.front());
                        q.pop_front();
                        miss = 0;
                    } else {
                        rotate();
                        ++miss;
                    }
                    // More than k misses in a row mean that every queued edge was tried without a
                    // fit, so the chain stays open and the trace fails.
                    if (miss > k) {
                        ok = false;
                        break;
                    }
                }
                c.push_back(chain);
                --outs;
                --ins;
            }
            if (q.empty()) {
                break;
            }
        }
        std::deque<Chain> rest;
        for (const Chain& chain : c) {
            (closed(chain) ? edgeLoops.push_back(chain) : rest.push_back(chain));
        }
        while (!rest.empty()) {
            Chain loop = rest.front();
            rest.pop_front();
            while (!rest.empty() && !closed(loop)) {
                const int in = loop.back();
                // d1 points back along the incoming edge and d2 forward along the outgoing one, so
                // theta is the angle between the two edges at their common vertex.
                trimesh::vec3 d1 = t.vertices[S(in)] - t.vertices[E(in)];
                trimesh::normalize(d1);
                float best = 6.2831855f;
                int win = -1;
                for (std::size_t i = 0; i < rest.size(); ++i) {
                    const int out = rest[i].front();
                    if (S(out) != E(in)) {
                        continue;
                    }
                    trimesh::vec3 d2 = t.vertices[E(out)] - t.vertices[S(out)];
                    trimesh::normalize(d2);
                    float theta = std::acos(trimesh::dot(d1, d2));
                    const auto area = [&](int e) {
                        // Half the cross product has the direction of the face normal and the
                        // length of the face area.
                        const auto& f = t.faces[t.edgeFaces[e][0]];
                        return trimesh::cross(t.vertices[f[1]] - t.vertices[f[0]],
                                              t.vertices[f[2]] - t.vertices[f[0]]) *
                               0.5f;
                    };
                    trimesh::vec3 uIn = area(in), uOut = area(out);
                    const float aIn = trimesh::len(uIn), aOut = trimesh::len(uOut);
                    // The area-weighted mean normal tells to which side the angle opens. When it
                    // points against cross(d2, d1), the angle is more than half a turn: 1.57
                    // becomes 6.28 - 1.57 = 4.71. With both areas zero the mean would divide by
                    // zero, so the angle stays as acos gave it.
                    if (aIn + aOut > 0.0f) {
                        trimesh::normalize(uIn);
                        trimesh::normalize(uOut);
                        const trimesh::vec3 mean = (uOut * aOut + uIn * aIn) / (aOut + aIn);
                        if (trimesh::dot(mean, trimesh::cross(d2, d1)) < 0.0f) {
                            theta = float(6.283185307179586 - double(theta));
                        }
                    }
                    // The smallest angle wins, and on a tie the later chain. The starting value is
                    // a full turn, so a lone candidate can still win, while a NaN angle cannot.
                    if (theta <= best) {
                        best = theta;
                        win = int(i);
                    }
                }
                // When no chain starts at this vertex, the first one left is appended all the
                // same.
                const std::size_t w = win < 0 ? 0 : std::size_t(win);
                loop.insert(loop.end(), rest[w].begin(), rest[w].end());
                rest.erase(rest.begin() + long(w));
            }
            ok = ok && loop.size() >= 3;
            edgeLoops.push_back(loop);
        }
    }
    // Edges still queued are chained at both ends: each is tried before the front, then after the
    // back, until the chain closes.
    while (!q.empty()) {
        Chain chain{q.front()};
        q.pop_front();
        const std::size_t k = q.size();
        std::size_t miss = 0;
        while (!q.empty()) {
            const int r = q.front();
            if (E(r) == S(chain.front())) {
                q.pop_front();
                chain.push_front(r);
                miss = 0;
            } else if (S(r) == E(chain.back())) {
                q.pop_front();
                chain.push_back(r);
                miss = 0;
            } else {
                rotate();
                ++miss;
            }
            if (closed(chain)) {
                break;
            }
            if (miss > k) {
                ok = false;
                break;
            }
        }
        edgeLoops.push_back(chain);
    }
    for (const Chain& chain : edgeLoops) {
        std::vector<int> ids;
        // A closed chain lists only the end of each edge, as the last end is the start: edges 0-2,
        // 2-1, 1-0 give 2, 1, 0. An open chain needs its start vertex in front.
        if (!closed(chain)) {
            ids.push_back(S(chain.front()));
        }
        for (int e : chain) {
            ids.push_back(E(e));
        }
        ok = ok && ids.size() >= 3;
        loops.push_back(ids);
    }
    for (int e : swapped) {
        std::swap(t.edges[e].first, t.edges[e].second);
    }
    return ok;
}

struct Traced {
    bool ok;
    Loops loops;
};

Traced trace(const TriMesh& mesh) {
    MeshEdgeTopology t(&mesh);
    std::vector<int> boundary;
    t.collectBoundaryEdges(boundary, false);
    Traced r;
    r.ok = t.traceBoundaryLoops(boundary, r.loops);
    return r;
}

} // namespace

// Loops run against the faces, so face 0, 1, 2 gives 2, 1, 0. In the pair, edge 1-2 has two faces
// and drops out; in the tetrahedron every edge has two, so nothing is left and the trace still
// succeeds.
TEST(BoundaryLoops, SmallMeshes) {
    TriMesh triangle;
    triangle.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    triangle.faces = {{0, 1, 2}};
    Traced r = trace(triangle);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.loops, (Loops{{2, 1, 0}}));

    TriMesh pair = triangle;
    pair.vertices.push_back({1, 1, 0});
    pair.faces.push_back({2, 1, 3});
    r = trace(pair);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.loops, (Loops{{1, 0, 2, 3}})); // clockwise: against the faces

    TriMesh tetra;
    tetra.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    tetra.faces = {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}};
    r = trace(tetra);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.loops.empty());
}

TEST(BoundaryLoops, HolesTouchingAtAVertexComeOutAsLoopsOfTheirOwn) {
    // Squares (1,1) and (2,2) of a 4 x 4 grid are missing; they share vertex (2,2).
    const TriMesh mesh = grid(4, {1 + 4 * 1, 2 + 4 * 2});
    Traced r = trace(mesh);
    EXPECT_TRUE(r.ok);
    ASSERT_EQ(r.loops.size(), 3u);
    std::vector<std::size_t> sizes;
    for (const auto& l : r.loops) {
        sizes.push_back(l.size());
    }
    std::sort(sizes.begin(), sizes.end());
    // Four edges run round each hole and 4 * 4 = 16 round the outside. Joining the holes at vertex
    // 12 would give one loop of 8 instead.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{4, 4, 16}));
    const int shared = 2 + 5 * 2;
    for (const auto& l : r.loops) {
        if (l.size() == 4) {
            EXPECT_EQ(std::count(l.begin(), l.end(), shared), 1);
        }
    }
}

TEST(BoundaryLoops, UnclosableChainsFailButAreReturnedAndEdgesAreRestored) {
    TriMesh two;
    two.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}};
    two.faces = {{0, 1, 2}, {3, 4, 5}};
    MeshEdgeTopology t(&two);
    std::vector<int> boundary;
    t.collectBoundaryEdges(boundary, false);
    const auto before = t.edges;
    // Two edges of each triangle: neither chain can close.
    const std::vector<int> partial{boundary[0], boundary[1], boundary[3], boundary[4]};
    Loops loops;
    EXPECT_FALSE(t.traceBoundaryLoops(partial, loops));
    EXPECT_EQ(t.edges, before);
    ASSERT_FALSE(loops.empty());
    EXPECT_EQ(loops[0].size(), 3u); // open: start vertex first, then two ends

    // The same topology then traces the full list, which shows that the failure left nothing
    // behind.
    Loops full;
    EXPECT_TRUE(t.traceBoundaryLoops(boundary, full));
    EXPECT_EQ(t.edges, before);
    EXPECT_EQ(full.size(), 2u);

    // Collecting again does not rebuild the edge tables.
    std::vector<int> again;
    t.collectBoundaryEdges(again, false);
    EXPECT_EQ(t.edges.size(), before.size());
    EXPECT_EQ(again, boundary);
}

TEST(BoundaryLoops, IndexedTracingMatchesTheQueueRotatingChaining) {
    testing_support::SplitMix rng(2024);
    int branched = 0;
    int failed = 0;
    for (int round = 0; round < 60; ++round) {
        const int n = 3 + int(rng.next() % 6);
        std::set<int> holes;
        // Draws up to half of the squares, for n = 3 at most 4 of 9; repeated draws fall together
        // in the set.
        const int removed = int(rng.next() % std::uint64_t(n * n / 2 + 1));
        for (int h = 0; h < removed; ++h) {
            holes.insert(int(rng.next() % std::uint64_t(n * n)));
        }
        TriMesh mesh = grid(n, holes);
        if (mesh.faces.empty()) {
            continue;
        }
        // Drop single triangles too, so borders pass through branch vertices.
        for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
            if (rng.next() % 5 == 0) {
                mesh.faces.erase(mesh.faces.begin() + long(f));
            }
        }
        MeshEdgeTopology fast(&mesh);
        std::vector<int> boundary;
        fast.collectBoundaryEdges(boundary, false);
        // Shuffled and thinned input orders exercise the queue's rotations and failures.
        for (std::size_t i = boundary.size(); i > 1; --i) {
            std::swap(boundary[i - 1], boundary[rng.next() % i]);
        }
        // Every third round, from round 2 on, loses one edge, so that some border cannot close.
        if (round % 3 == 2 && boundary.size() > 4) {
            boundary.erase(boundary.begin() + long(rng.next() % boundary.size()));
        }
        MeshEdgeTopology slow(&mesh);
        std::vector<int> unused;
        slow.collectBoundaryEdges(unused, false);

        Loops expected;
        Loops actual;
        bool hadBranches = false;
        const bool expectedOk = literalTrace(slow, boundary, expected, &hadBranches);
        branched += hadBranches ? 1 : 0;
        failed += expectedOk ? 0 : 1;
        const bool actualOk = fast.traceBoundaryLoops(boundary, actual);
        EXPECT_EQ(actualOk, expectedOk) << "round " << round;
        // The order of the loops and the vertex each begins with must match too, not just the sets
        // of vertices.
        EXPECT_EQ(actual, expected) << "round " << round;
        EXPECT_EQ(fast.edges, slow.edges);
    }
    // The fixtures must reach both the branch-vertex stage and failures.
    EXPECT_GT(branched, 10);
    EXPECT_GT(failed, 5);
}

TEST(BoundaryLoops, UnweldedSoupGivesOneLoopPerTriangle) {
    // The triangles touch in space but share no vertex numbers, so each edge has one face.
    // Triangle 7 owns vertices 21, 22 and 23, and its loop runs 23, 22, 21.
    TriMesh soup;
    for (int i = 0; i < 200; ++i) {
        const int b = int(soup.vertices.size());
        soup.vertices.push_back({float(i), 0, 0});
        soup.vertices.push_back({float(i) + 1, 0, 0});
        soup.vertices.push_back({float(i), 1, 0});
        soup.faces.push_back({b, b + 1, b + 2});
    }
    Traced r = trace(soup);
    EXPECT_TRUE(r.ok);
    ASSERT_EQ(r.loops.size(), 200u);
    EXPECT_EQ(r.loops[7], (std::vector<int>{23, 22, 21}));
}
