// Boundary-loop tracing. Every queue step of the chaining is reproduced, but
// the search for the next fitting edge goes through per-vertex edge lists
// instead of rotating the whole queue, so tracing is O(m log m).

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "facetweave/MeshEdgeTopology.h"

namespace facetweave {

namespace {

// The queue of listed edges. Entries only move from the front to the back or
// leave, so its cyclic order is always the input order: a cursor names the
// front and a Fenwick tree over input positions counts the live entries.
class EdgeQueue {
public:
    // Builds the Fenwick tree in linear time: each node adds its finished sum to its parent. For m
    // = 4, nodes 1 to 4 end as 1, 2, 1, 4.
    explicit EdgeQueue(int m) : tree_(static_cast<std::size_t>(m) + 1, 0), alive_(m, 1), size_(m) {
        for (int i = 1; i <= m; ++i) {
            tree_[i] += 1;
            const int parent = i + (i & -i);
            if (parent <= m) {
                tree_[parent] += tree_[i];
            }
        }
        while ((1 << log_) <= m) {
            ++log_;
        }
    }

    bool empty() const { return size_ == 0; }
    int size() const { return size_; }
    int front() const { return cursor_; }
    bool alive(int p) const { return alive_[p] != 0; }

    // Steps from the front to the back of the queue needed to bring p first.
    int distance(int p) const { return (countBefore(p) - countBefore(cursor_) + size_) % size_; }
    // Stands for rotating the queue until p is first; p must be live, because distance and
    // popFront take the cursor's rank among live entries.
    void moveTo(int p) { cursor_ = p; }
    // k front entries moved to the back, one after the other.
    void advance(long long k) {
        if (size_ == 0) {
            return;
        }
        // Works on ranks, so dead positions are skipped. With 0, 2 and 3 live and 2 in front, k =
        // 5 gives (1 + 2) % 3 = 0, and position 0 becomes the front.
        const long long r = (countBefore(cursor_) + k % size_) % size_;
        cursor_ = select(static_cast<int>(r));
    }
    // Needs a non-empty queue. Once p is gone, its rank belongs to the next live entry, and the
    // modulo wraps to the first one if p was last. When the queue empties, the cursor keeps its
    // old value.
    int popFront() {
        const int p = cursor_;
        const int rank = countBefore(p);
        alive_[p] = 0;
        for (int i = p + 1; i < static_cast<int>(tree_.size()); i += i & -i) {
            --tree_[i];
        }
        --size_;
        if (size_ > 0) {
            cursor_ = select(rank % size_);
        }
        return p;
    }

private:
    // Tree nodes are numbered from 1, so the prefix sum up to node p covers positions 0 to p - 1
    // and leaves p itself out.
    int countBefore(int p) const {
        int sum = 0;
        for (int i = p; i > 0; i -= i & -i) {
            sum += tree_[i];
        }
        return sum;
    }
    int select(int r) const { // position of the live entry of rank r
        int pos = 0;
        // Binary descent: a block is skipped while its live count does not exceed the remaining
        // rank. With 0, 2 and 3 of four positions live and r = 1, the block of 4 holds 3 and is
        // refused, the block of 2 holds 1 and is skipped, and the result is position 2.
        for (int step = 1 << log_; step > 0; step >>= 1) {
            if (pos + step < static_cast<int>(tree_.size()) && tree_[pos + step] <= r) {
                pos += step;
                r -= tree_[pos];
            }
        }
        return pos;
    }

    std::vector<int> tree_;
    std::vector<char> alive_;
    int size_;
    int cursor_ = 0;
    int log_ = 0;
};

// Queue positions grouped by a vertex, ascending within each vertex.
class VertexIndex {
public:
    // A counting sort: offsets_ first collects counts, then their running sums. Keys must lie in 0
    // to vertexCount - 1.
    VertexIndex(const std::vector<int>& keyOf, int vertexCount)
        : offsets_(static_cast<std::size_t>(vertexCount) + 1, 0), positions_(keyOf.size()) {
        for (int v : keyOf) {
            ++offsets_[v + 1];
        }
        for (std::size_t i = 1; i < offsets_.size(); ++i) {
            offsets_[i] += offsets_[i - 1];
        }
        // Write cursors are a copy, since offsets_ must keep the group starts for later lookups.
        std::vector<int> fill(offsets_.begin(), offsets_.end() - 1);
        for (std::size_t p = 0; p < keyOf.size(); ++p) {
            positions_[fill[keyOf[p]]++] = static_cast<int>(p);
        }
    }

    // Counts listed edges whether or not they are still in the queue, so the number never falls
    // while chains are taken.
    int count(int v) const { return offsets_[v + 1] - offsets_[v]; }

    // The live entry of v that the queue would reach first, or -1.
    int nextFrom(int v, const EdgeQueue& q) const {
        // Positions ascend, so the first live one at or after the front is nearest; failing that,
        // the smallest live one comes first after the wrap. For positions 1, 4 and 6, all live,
        // front 5 finds 6 and front 7 finds 1.
        int wrapped = -1;
        for (int i = offsets_[v]; i < offsets_[v + 1]; ++i) {
            const int p = positions_[i];
            if (!q.alive(p)) {
                continue;
            }
            if (p >= q.front()) {
                return p;
            }
            if (wrapped < 0) {
                wrapped = p;
            }
        }
        return wrapped;
    }

private:
    std::vector<int> offsets_;
    std::vector<int> positions_;
};

constexpr double kFullTurn = 6.283185307179586;

} // namespace

bool MeshEdgeTopology::traceBoundaryLoops(const std::vector<int>& boundaryEdges,
                                          std::vector<std::vector<int>>& loops) {
    const int m = static_cast<int>(boundaryEdges.size());
    const int vertexTotal = static_cast<int>(vertices.size());
    // All edges are checked before anything is changed, so a refusal leaves both edges and loops
    // as they were.
    for (int e : boundaryEdges) {
        if (e < 0 || e >= static_cast<int>(edges.size()) ||
            e >= static_cast<int>(edgeFaces.size()) || edgeFaces[e].empty()) {
            return false; // not a boundary edge of this topology
        }
        const auto [a, b] = edges[e];
        if (a < 0 || b < 0 || a >= vertexTotal || b >= vertexTotal) {
            return false; // the faces it came from name missing vertices
        }
    }
    if (m == 0) {
        return true;
    }

    // Remembers by edge number which pairs must be swapped back at the end. From here on the
    // function must not return early, or edges would keep the temporary directions.
    std::vector<bool> swapped(edges.size(), false);
    for (int e : boundaryEdges) {
        if (orientAgainstFace(e)) {
            swapped[e] = true;
        }
    }
    // Read after the orientation step, so the directions are final. From here on, chains hold
    // positions in boundaryEdges, not edge numbers.
    std::vector<int> start(m);
    std::vector<int> end(m);
    int vertexCount = 0;
    for (int p = 0; p < m; ++p) {
        start[p] = edges[boundaryEdges[p]].first;
        end[p] = edges[boundaryEdges[p]].second;
        vertexCount = std::max({vertexCount, start[p] + 1, end[p] + 1});
    }
    const VertexIndex byStart(start, vertexCount);
    const VertexIndex byEnd(end, vertexCount);
    EdgeQueue queue(m);
    bool ok = true;

    using Chain = std::deque<int>;
    const auto closed = [&](const Chain& c) { return end[c.back()] == start[c.front()]; };
    std::vector<Chain> edgeLoops;

    // A vertex with several outgoing edges leaves the continuation ambiguous. Chains are cut at
    // such vertices first and joined afterwards by comparing angles.
    std::vector<char> branch(vertexCount, 0);
    std::vector<int> branchVertices;
    for (int v = 0; v < vertexCount; ++v) {
        if (byStart.count(v) > 1) {
            branch[v] = 1;
            branchVertices.push_back(v);
        }
    }

    if (!branchVertices.empty()) {
        std::vector<Chain> pending;
        for (int v : branchVertices) {
            if (queue.empty()) {
                break;
            }
            // Both counts are fixed totals, so a vertex starts at most min(outgoing, incoming)
            // chains, fewer if the queue runs out.
            int outgoing = byStart.count(v);
            int incoming = byEnd.count(v);
            while (!queue.empty() && outgoing > 0 && incoming > 0) {
                const int p = byStart.nextFrom(v, queue);
                if (p >= 0) {
                    queue.moveTo(p);
                } else {
                    // No live edge leaves v any more: the entry just before the front in cyclic
                    // order is brought forward and starts the chain instead.
                    queue.advance(queue.size() - 1);
                }
                Chain chain{queue.popFront()};
                const int k = queue.size();
                while (!queue.empty()) {
                    const int w = end[chain.back()];
                    // Also ends a chain that has come back to v, since v is itself a branch
                    // vertex.
                    if (branch[w]) {
                        break;
                    }
                    const int r = byStart.nextFrom(w, queue);
                    if (r < 0) {
                        // k is the queue length before the chain grew, and the steps wrap over the
                        // present length: with k = 5 and two more edges taken, 6 steps over 3
                        // entries leave the front in place.
                        queue.advance(static_cast<long long>(k) + 1);
                        ok = false;
                        break;
                    }
                    queue.moveTo(r);
                    chain.push_back(queue.popFront());
                }
                pending.push_back(std::move(chain));
                --outgoing;
                --incoming;
            }
        }

        // Closed chains are loops already; the rest are joined at branch vertices.
        std::vector<Chain> open;
        for (Chain& c : pending) {
            if (closed(c)) {
                edgeLoops.push_back(std::move(c));
            } else {
                open.push_back(std::move(c));
            }
        }
        std::vector<std::vector<int>> chainsAt(vertexCount);
        for (std::size_t i = 0; i < open.size(); ++i) {
            chainsAt[start[open[i].front()]].push_back(static_cast<int>(i));
        }
        std::vector<char> taken(open.size(), 0);
        std::size_t remaining = open.size();
        std::size_t front = 0;
        // The index comes by value because callers pass front itself, which the loop here moves on
        // to the first chain not yet taken.
        const auto take = [&](std::size_t i) {
            taken[i] = 1;
            --remaining;
            while (front < open.size() && taken[front]) {
                ++front;
            }
        };
        const auto faceArea = [this](int listedPosition, const std::vector<int>& listed) {
            // Half the cross product points along the face normal and has the face's area as its
            // length: corners (0, 0, 0), (2, 0, 0), (0, 2, 0) give (0, 0, 2). The earlier check
            // for an empty edgeFaces entry makes index 0 valid.
            const trimesh::TriMesh::Face& f = faces[edgeFaces[listed[listedPosition]][0]];
            const trimesh::vec3& p0 = vertices[f[0]];
            return trimesh::cross(vertices[f[1]] - p0, vertices[f[2]] - p0) * 0.5f;
        };
        while (remaining > 0) {
            // The chain must be moved out before take, which changes front.
            Chain loop = std::move(open[front]);
            take(front);
            while (remaining > 0 && !closed(loop)) {
                const int eIn = loop.back();
                // Points from the joint back along the incoming edge, while d2 points from the
                // joint along the candidate, so theta is the angle between the two edges at their
                // shared vertex.
                trimesh::vec3 d1 = vertices[start[eIn]] - vertices[end[eIn]];
                trimesh::normalize(d1);
                const trimesh::vec3 areaIn = faceArea(eIn, boundaryEdges);
                float best = static_cast<float>(kFullTurn);
                int winner = -1;
                for (int ci : chainsAt[end[eIn]]) {
                    if (taken[ci]) {
                        continue;
                    }
                    const int eOut = open[ci].front();
                    trimesh::vec3 d2 = vertices[end[eOut]] - vertices[start[eOut]];
                    trimesh::normalize(d2);
                    float theta = std::acos(trimesh::dot(d1, d2));
                    const trimesh::vec3 areaOut = faceArea(eOut, boundaryEdges);
                    const float aIn = trimesh::len(areaIn);
                    const float aOut = trimesh::len(areaOut);
                    // Two faces without area give no normal to judge the side by, and would make
                    // the division below divide by zero; theta then stays as acos gave it.
                    if (aIn + aOut > 0.0f) {
                        trimesh::vec3 uIn = areaIn;
                        trimesh::vec3 uOut = areaOut;
                        trimesh::normalize(uIn);
                        trimesh::normalize(uOut);
                        const trimesh::vec3 mean = (uOut * aOut + uIn * aIn) / (aOut + aIn);
                        // acos cannot tell the two sides apart, so the area-weighted normal
                        // decides. With normal +z and d1 = (-1, 0, 0), d2 = (0, 1, 0) keeps 90
                        // degrees, while d2 = (0, -1, 0) becomes 270. The smallest angle wins.
                        if (trimesh::dot(mean, trimesh::cross(d2, d1)) < 0.0f) {
                            theta = static_cast<float>(kFullTurn - double(theta));
                        }
                    }
                    // On equal angles the later chain in open wins.
                    if (theta <= best) {
                        best = theta;
                        winner = ci;
                    }
                }
                // Without a winner, the first remaining chain is appended even if it does not
                // start at the loop's end vertex.
                const std::size_t next = winner >= 0 ? static_cast<std::size_t>(winner) : front;
                Chain& joined = open[next];
                loop.insert(loop.end(), joined.begin(), joined.end());
                take(next);
            }
            if (loop.size() < 3) {
                ok = false;
            }
            edgeLoops.push_back(std::move(loop));
        }
    }

    // Takes the edges the branch stage left, or all of them when there is no branch vertex. Here a
    // chain may grow at both ends.
    while (!queue.empty()) {
        Chain chain{queue.popFront()};
        const int k = queue.size();
        while (!queue.empty()) {
            const int before = byEnd.nextFrom(start[chain.front()], queue);
            const int after = byStart.nextFrom(end[chain.back()], queue);
            int r = before;
            // Of the two fitting edges, the one the queue would reach first is used; the edge
            // before the chain stays chosen unless the other is strictly nearer.
            if (r < 0 || (after >= 0 && queue.distance(after) < queue.distance(r))) {
                r = after;
            }
            if (closed(chain) && (r < 0 || queue.distance(r) > 0)) {
                queue.advance(1); // a lone edge closing on itself: one miss, then done
                break;
            }
            if (r < 0) {
                queue.advance(static_cast<long long>(k) + 1);
                ok = false;
                break;
            }
            queue.moveTo(r);
            queue.popFront();
            // Tested again rather than remembered, so an edge that fits both ends goes to the
            // front; it closes the chain either way.
            if (end[r] == start[chain.front()]) {
                chain.push_front(r);
            } else {
                chain.push_back(r);
            }
            if (closed(chain)) {
                break;
            }
        }
        edgeLoops.push_back(std::move(chain));
    }

    for (const Chain& chain : edgeLoops) {
        std::vector<int> ids;
        ids.reserve(chain.size() + 1);
        // Each edge contributes its end vertex, so a closed chain 0-1, 1-2, 2-0 gives 1, 2, 0 with
        // no repeat. An open chain 0-1, 1-2 needs its first start added to give 0, 1, 2.
        if (!closed(chain)) {
            ids.push_back(start[chain.front()]);
        }
        for (int p : chain) {
            ids.push_back(end[p]);
        }
        // A result this short makes the return value false but is still handed out, so loops can
        // hold entries even after a failure.
        if (ids.size() < 3) {
            ok = false;
        }
        loops.push_back(std::move(ids));
    }
    for (std::size_t e = 0; e < swapped.size(); ++e) {
        if (swapped[e]) {
            std::swap(edges[e].first, edges[e].second);
        }
    }
    return ok;
}

} // namespace facetweave
