/*
 * Keeps the painting of a mesh as a forest in one triangle array: the mesh facets come first, and
 * each split appends its children behind them. Painting is read from a stream of nibbles into
 * these trees, written back from them in the same order, and turned into a mesh for a wanted
 * state. Triangles store no neighbours below the facet level; they are derived on the way down
 * from the facet neighbour table and the trees across each edge. Through them a split reuses the
 * midpoint its neighbour already made, and the exact extraction finds midpoints lying on a leaf's
 * edges. The split, the edge lookups and the neighbour derivation all assume the same order of
 * children and corners, so they have to change together.
 */
#include "engine/model/TriangleSelector.hpp"

#include "engine/model/FaceNeighbors.hpp"
#include "engine/model/PaintTreeCheck.hpp"
#include "engine/utils/LogLine.hpp"
#include "engine/utils/PowerOfTwo.hpp"

#include <scrivo/KVLog.h>

#include <algorithm>

namespace Plyvex {

namespace {

// Edge k of a triangle runs from corner k to corner next3(k); the split and neighbour code relies
// on this numbering.
constexpr int next3(int k) {
    return k == 2 ? 0 : k + 1;
}
constexpr int prev3(int k) {
    return k == 0 ? 2 : k - 1;
}

// Edge of a triangle that starts at vertex x.
int edge_from(const std::array<int32_t, 3>& verts, int32_t x) {
    // x has to be a corner: whatever matches neither of the first two counts as corner 2. For
    // corners {4, 7, 9} and x = 7 the result is edge 1, from 7 to 9.
    return x == verts[0] ? 0 : x == verts[1] ? 1 : 2;
}

// `sides` is the number of split edges, 0 for a leaf; a split node is followed by sides + 1
// subtrees.
struct Node {
    int sides;
    // Special side of a split node, state of a leaf.
    int value;
};

// Reads one node of a tree that was checked to lie within the bits.
Node read_node(const PaintBitStream& bits, size_t& position) {
    // The low two bits are the sides and the high two the value: 0x6 is a split of two sides with
    // special side 1, 0x8 a leaf of state 2.
    const uint8_t nibble = bits.nibble(position);
    position += 4;
    Node node{nibble & 3, nibble >> 2};
    // A leaf value of 3 is an escape: the state is the next nibble plus 3. 0xC followed by 0x2
    // gives state 5, and 18 is the largest state that fits.
    if (node.sides == 0 && node.value == 3) {
        node.value = bits.nibble(position) + 3;
        position += 4;
    }
    return node;
}

// Data that never passed FacetsAnnotation::set_data may name starts past the stream.
size_t run_end(const PaintData& data, size_t entry) {
    // No length is stored. A run lasts until the next entry's start, or to the end of the stream
    // for the last one, so entries have to be in order of their starts.
    if (entry + 1 >= data.triangles.size())
        return data.bits.size();
    // A negative start is raised to 0 before the cast, which would otherwise turn it into a huge
    // size.
    return std::min(size_t(std::max(data.triangles[entry + 1].second, 0)), data.bits.size());
}

// Says why an entry cannot be read; deserialize takes null as leave to read the tree with
// read_node, which does no bounds checks of its own.
const char* entry_fault(const PaintData& data, size_t entry) {
    if (data.triangles[entry].first < 0)
        return "negative facet index";
    const size_t end = run_end(data, entry);
    size_t position = size_t(data.triangles[entry].second);
    if (data.triangles[entry].second < 0 || position > end)
        return "its bits lie outside the stream";
    // The callback gives -1 at the end of this entry's run, not of the stream, so a tree cut short
    // cannot continue into the next facet's bits.
    return paint_tree_fault([&]() -> int {
        if (position + 4 > end)
            return -1;
        const uint8_t nibble = data.bits.nibble(position);
        position += 4;
        return nibble;
    });
}

bool repeats_a_corner(const std::array<int32_t, 3>& v) {
    return v[0] == v[1] || v[1] == v[2] || v[2] == v[0];
}

bool repeats_a_corner(const Vec3i32& v) {
    return repeats_a_corner(std::array<int32_t, 3>{v[0], v[1], v[2]});
}

// The face neighbours of the mesh with every facet that repeats a corner left
// out: such a facet has no area, and an edge of it names a corner twice, so the
// edge a split looks up there may be another one (a midpoint off the facet's
// line). Given to its neighbours, or taken from them, that midpoint cut pieces
// with area out of nothing; left out, such a facet neither gives nor takes.
std::vector<Vec3i32> neighbors_of_facets_with_area(const IndexedMesh& its) {
    if (std::none_of(its.indices.begin(), its.indices.end(),
                     [](const Vec3i32& f) { return repeats_a_corner(f); }))
        return indexed_mesh_face_neighbors(its);
    IndexedMesh kept;
    // All vertices are copied, so the corner indices of the kept facets stay valid and only facet
    // numbers shift.
    kept.vertices = its.vertices;
    std::vector<int32_t> facet_of_kept;
    for (size_t f = 0; f < its.indices.size(); ++f)
        if (!repeats_a_corner(its.indices[f])) {
            kept.indices.push_back(its.indices[f]);
            facet_of_kept.push_back(int32_t(f));
        }
    const std::vector<Vec3i32> kept_neighbors = indexed_mesh_face_neighbors(kept);
    // Translates back to mesh facet numbers. If facet 1 of three is left out, kept facets 0 and 1
    // stand for 0 and 2, so a neighbour 1 is entered as 2. Left-out facets keep -1 on every edge.
    std::vector<Vec3i32> neighbors(its.indices.size(), Vec3i32(-1, -1, -1));
    for (size_t k = 0; k < kept_neighbors.size(); ++k)
        for (int e = 0; e < 3; ++e)
            if (const int32_t n = kept_neighbors[k][e]; n >= 0)
                neighbors[size_t(facet_of_kept[k])][e] = facet_of_kept[size_t(n)];
    return neighbors;
}

} // namespace

// The neighbour table is built once and survives reset(), since it depends on the mesh facets and
// not on their splits.
TriangleSelector::TriangleSelector(const TriangleMesh& mesh, float edge_limit)
    : m_mesh(mesh), m_neighbors(neighbors_of_facets_with_area(mesh.its)), m_edge_limit(edge_limit) {
    reset();
}

// Drops all splits and paint. The vertices go in first because add_triangle counts uses on them,
// and the facets go in mesh order so that triangle f is mesh facet f, as the neighbour table and
// the paint data expect.
void TriangleSelector::reset() {
    const IndexedMesh& its = m_mesh.its;
    m_vertices.clear();
    m_vertices.reserve(its.vertices.size());
    for (const Vec3f& v : its.vertices)
        m_vertices.push_back({v, 0});
    m_triangles.clear();
    m_triangles.reserve(its.indices.size());
    for (size_t f = 0; f < its.indices.size(); ++f)
        add_triangle(its.indices[f][0], its.indices[f][1], its.indices[f][2], PaintState::None);
    // Triangles from this index on are children of splits.
    m_orig_size_indices = int32_t(m_triangles.size());
}

// Appends a triangle and counts one use for each corner. Splitting a triangle later does not take
// its counts back, so a count of 0 means that no triangle, split or not, names the vertex.
void TriangleSelector::add_triangle(int32_t a, int32_t b, int32_t c, PaintState state) {
    Triangle t;
    t.verts = {a, b, c};
    t.state = state;
    m_triangles.push_back(t);
    for (const int32_t v : {a, b, c})
        ++m_vertices[size_t(v)].ref_count;
}

// Entry e lies across edge e, -1 where there is none. Only for mesh facets; for children,
// neighbours_of_child works downwards from this result.
TriangleSelector::Neighbors TriangleSelector::mesh_neighbors(int32_t facet) const {
    const Vec3i32& n = m_neighbors[size_t(facet)];
    return {n[0], n[1], n[2]};
}

// Returns the vertex at which the tree under t halves the edge starting at x, or -1 if it leaves
// the edge whole or t is -1. A neighbour runs along a common edge in the opposite direction, so
// callers pass their own edge's end as x. While a split leaves the edge whole, the walk goes on
// into the one child that has it.
int32_t TriangleSelector::edge_midpoint(int32_t t, int32_t x, int32_t y) const {
    (void)y; // the edge is named by its start; y only documents it
    while (t != -1) {
        const Triangle& tr = m_triangles[size_t(t)];
        if (!tr.is_split())
            return -1;
        const int e = edge_from(tr.verts, x);
        const int i = tr.special_side;
        const int j = next3(i);
        switch (tr.split_sides) {
        // With a, b, c the corners from the special side on, one split side halves b-c into (a, b,
        // m) and (m, c, a). Edge a-b lives on in child 0 and c-a in child 1.
        case 1:
            if (e == j)
                return m_triangles[size_t(tr.child(0))].verts[2];
            t = e == i ? tr.child(0) : tr.child(1);
            break;
        // Two split sides halve a-b at m1 and c-a at m2, giving (a, m1, m2), (m1, b, m2) and (b,
        // c, m2). Only b-c stays whole, in child 2.
        case 2:
            if (e == i)
                return m_triangles[size_t(tr.child(0))].verts[1];
            if (e == j) {
                t = tr.child(2);
                break;
            }
            return m_triangles[size_t(tr.child(1))].verts[2];
        // Children 0 to 2 hold the corners of the same number and child 3 is the middle. Edge 0's
        // midpoint is the second corner of child 0; those of edges 1 and 2 are the last corner of
        // child 1 and child 2.
        default:
            return e == 0 ? m_triangles[size_t(tr.child(0))].verts[1]
                          : m_triangles[size_t(tr.child(e))].verts[2];
        }
    }
    return -1;
}

// Whichever side of an edge is split first creates the midpoint and the other finds it here, so
// the two share one vertex index. Without a neighbour (n is -1) a new vertex is made; its uses are
// counted once add_triangle names it.
int32_t TriangleSelector::edge_midpoint_or_new(int32_t n, int32_t x, int32_t y) {
    const int32_t existing = edge_midpoint(n, x, y);
    if (existing != -1)
        return existing;
    const Vec3f middle = (m_vertices[size_t(x)].position + m_vertices[size_t(y)].position) * 0.5f;
    m_vertices.push_back({middle, 0});
    return int32_t(m_vertices.size() - 1);
}

// Walks like edge_midpoint but returns the child on one half of the edge: First is the half at x,
// Second the half at the other end. The child may be split itself. -1 means the tree does not
// halve the edge.
int32_t TriangleSelector::edge_child(int32_t t, int32_t x, int32_t y, Partition partition) const {
    (void)y;
    const bool first = partition == Partition::First;
    while (t != -1) {
        const Triangle& tr = m_triangles[size_t(t)];
        if (!tr.is_split())
            return -1;
        const int e = edge_from(tr.verts, x);
        const int i = tr.special_side;
        const int j = next3(i);
        switch (tr.split_sides) {
        case 1:
            if (e == j)
                return first ? tr.child(0) : tr.child(1);
            t = e == i ? tr.child(0) : tr.child(1);
            break;
        case 2:
            if (e == i)
                return first ? tr.child(0) : tr.child(1);
            if (e == j) {
                t = tr.child(2);
                break;
            }
            // Edge c-a is left: its half at c belongs to child 2, its half at a to child 0.
            return first ? tr.child(2) : tr.child(0);
        default:
            return first ? tr.child(e) : tr.child(next3(e));
        }
    }
    return -1;
}

// Gives the triangles across the three edges of a child of t, in the child's own edge order, from
// the neighbours n of t. Edges inside t get a sibling, halves of a split edge get the matching
// half of the neighbour, and an unsplit edge keeps the neighbour of t.
TriangleSelector::Neighbors TriangleSelector::neighbours_of_child(int32_t t, const Neighbors& n,
                                                                  int child) const {
    const Triangle& tr = m_triangles[size_t(t)];
    constexpr Partition first = Partition::First;
    constexpr Partition second = Partition::Second;
    if (tr.split_sides == 3) {
        const auto& v = tr.verts;
        switch (child) {
        // Child 0 is (v0, m01, m20). Its first edge is the half of v0-v1 at v0; the neighbour runs
        // that edge from v1, so it is the neighbour's second half.
        case 0:
            return {edge_child(n[0], v[1], v[0], second), tr.child(3),
                    edge_child(n[2], v[0], v[2], first)};
        case 1:
            return {edge_child(n[0], v[1], v[0], first), edge_child(n[1], v[2], v[1], second),
                    tr.child(3)};
        case 2:
            return {edge_child(n[1], v[2], v[1], first), edge_child(n[2], v[0], v[2], second),
                    tr.child(3)};
        default:
            return {tr.child(1), tr.child(2), tr.child(0)};
        }
    }
    const int i = tr.special_side;
    const int j = next3(i);
    const int k = next3(j);
    const int32_t a = tr.verts[size_t(i)];
    const int32_t b = tr.verts[size_t(j)];
    const int32_t c = tr.verts[size_t(k)];
    if (tr.split_sides == 1)
        return child == 0 ? Neighbors{n[i], edge_child(n[j], c, b, second), tr.child(1)}
                          : Neighbors{edge_child(n[j], c, b, first), n[k], tr.child(0)};
    switch (child) {
    case 0:
        return {edge_child(n[i], b, a, second), tr.child(1), edge_child(n[k], a, c, first)};
    case 1:
        return {edge_child(n[i], b, a, first), tr.child(2), tr.child(0)};
    default:
        return {n[j], edge_child(n[k], a, c, second), tr.child(1)};
    }
}

// Appends the children of t, whose split_sides and special_side have to be set beforehand. n has
// to be the neighbours of t, or midpoints would be looked up on the wrong edges.
void TriangleSelector::split_triangle(int32_t t, const Neighbors& n, PaintState state) {
    const int sides = m_triangles[size_t(t)].split_sides;
    const size_t needed = m_triangles.size() + size_t(sides) + 1;
    // Rounding the capacity up keeps a long series of splits from reallocating at each one, as
    // reserving the exact need could.
    if (m_triangles.capacity() < needed)
        m_triangles.reserve(round_up_to_power_of_two(needed));

    // Copied, since the calls below append to the array that holds t.
    const std::array<int32_t, 3> v = m_triangles[size_t(t)].verts;
    const int i = m_triangles[size_t(t)].special_side;
    const int j = next3(i);
    const int k = next3(j);
    const int32_t a = v[size_t(i)];
    const int32_t b = v[size_t(j)];
    const int32_t c = v[size_t(k)];
    // Only the first child's index is stored, so the children have to be appended in one run and
    // in the order the edge lookups assume.
    const auto first_child = int32_t(m_triangles.size());
    if (sides == 1) {
        const int32_t m = edge_midpoint_or_new(n[j], c, b);
        add_triangle(a, b, m, state);
        add_triangle(m, c, a, state);
    } else if (sides == 2) {
        const int32_t m1 = edge_midpoint_or_new(n[i], b, a);
        const int32_t m2 = edge_midpoint_or_new(n[k], a, c);
        add_triangle(a, m1, m2, state);
        add_triangle(m1, b, m2, state);
        add_triangle(b, c, m2, state);
    } else {
        const int32_t m01 = edge_midpoint_or_new(n[0], v[1], v[0]);
        const int32_t m12 = edge_midpoint_or_new(n[1], v[2], v[1]);
        const int32_t m20 = edge_midpoint_or_new(n[2], v[0], v[2]);
        add_triangle(v[0], m01, m20, state);
        add_triangle(m01, v[1], m12, state);
        add_triangle(m12, v[2], m20, state);
        add_triangle(m01, m12, m20, state);
    }
    m_triangles[size_t(t)].first_child = first_child;
}

// Rebuilds the trees from paint data. A facet index past the mesh rejects all the data before any
// entry is applied, while an entry with a fault is skipped and logged alone. Without needs_reset,
// the entries are applied to what the selector already holds.
void TriangleSelector::deserialize(const PaintData& data, bool needs_reset, PaintState max_state) {
    if (needs_reset)
        reset();
    // Only mesh facets can be painted (a selector loaded before holds children
    // past them).
    for (const auto& entry : data.triangles)
        if (entry.first >= m_orig_size_indices) {
            LogLine() << "Plyvex::TriangleSelector::deserialize"
                      << "array bound:error:triangle_id >= int(m_triangles.size())";
            return;
        }
    // Only a starting size, taken from the nibble count; split_triangle grows the array where it
    // is too small.
    m_triangles.reserve(std::max(m_mesh.its.indices.size(), data.bits.size() / 4));
    m_vertices.reserve(std::max(m_mesh.its.vertices.size(), m_triangles.capacity() / 2));

    // A split triangle whose children are still being read, with the neighbours from which theirs
    // are derived.
    struct Frame {
        int32_t triangle;
        Neighbors neighbors;
        int processed;
        int total;
    };
    std::vector<Frame> stack;
    for (size_t entry = 0; entry < data.triangles.size(); ++entry) {
        const int32_t facet = data.triangles[entry].first;
        if (const char* fault = entry_fault(data, entry)) {
            scrivo::KVLog::Instance().warn(
                "TriangleSelector::deserialize: painting of facet {} skipped: {}", facet, fault);
            continue;
        }
        size_t position = size_t(data.triangles[entry].second);
        // States above max_state load as unpainted: with a max_state of 2, a stored 5 becomes
        // None.
        const auto leaf_state = [max_state](int value) {
            return value > int(max_state) ? PaintState::None : PaintState(value);
        };
        const Node root = read_node(data.bits, position);
        if (root.sides == 0) {
            m_triangles[size_t(facet)].state = leaf_state(root.value);
            continue;
        }
        m_triangles[size_t(facet)].split_sides = int8_t(root.sides);
        m_triangles[size_t(facet)].special_side = int8_t(root.value);
        const Neighbors facet_neighbors = mesh_neighbors(facet);
        split_triangle(facet, facet_neighbors, PaintState::None);
        stack.clear();
        stack.push_back({facet, facet_neighbors, 0, root.sides + 1});
        while (!stack.empty()) {
            const Node node = read_node(data.bits, position);
            const Frame& top = stack.back();
            // The stream holds children last first: with four children and none processed, the
            // next node is child 3.
            const int child_number = top.total - top.processed - 1;
            const int32_t child = m_triangles[size_t(top.triangle)].child(child_number);
            if (node.sides != 0) {
                // Taken before the push below, which may move the stack and leave `top` dangling.
                const Neighbors neighbors =
                    neighbours_of_child(top.triangle, top.neighbors, child_number);
                m_triangles[size_t(child)].split_sides = int8_t(node.sides);
                m_triangles[size_t(child)].special_side = int8_t(node.value);
                split_triangle(child, neighbors, PaintState::None);
                stack.push_back({child, neighbors, 0, node.sides + 1});
                continue;
            }
            m_triangles[size_t(child)].state = leaf_state(node.value);
            ++stack.back().processed;
            // A finished triangle counts as one processed child of its parent, so a single leaf
            // can close several levels. The check for an empty stack has to come before the parent
            // is touched.
            while (stack.back().processed == stack.back().total) {
                stack.pop_back();
                if (stack.empty())
                    break;
                ++stack.back().processed;
            }
        }
    }
}

// Writes the tree in the order deserialize reads it, each split node before its children. An
// explicit stack takes the place of recursion, so depth does not use up the call stack.
void TriangleSelector::serialize_tree(int32_t root, PaintBitStream& bits) const {
    std::vector<int32_t> pending{root};
    while (!pending.empty()) {
        const Triangle& tr = m_triangles[size_t(pending.back())];
        pending.pop_back();
        if (tr.is_split()) {
            // The inverse of read_node: two sides with special side 1 give 2 | 4 = 0x6.
            bits.push_nibble(uint8_t(tr.split_sides | tr.special_side << 2));
            // Children are written last first, so child 0 is pushed first.
            for (int c = 0; c <= tr.split_sides; ++c)
                pending.push_back(tr.child(c));
            continue;
        }
        const int state = int(tr.state);
        if (state < 3) {
            bits.push_nibble(uint8_t(state << 2));
        } else {
            // States from 3 up take two nibbles, the escape and the state less 3: state 5 is
            // written as 0xC, 0x2.
            bits.push_nibble(0xC);
            bits.push_nibble(uint8_t(state - 3));
        }
    }
}

// Facets that are whole and unpainted are left out, as a reset selector already has them so. A
// split facet is written even if all its leaves are unpainted, which keeps its split.
PaintData TriangleSelector::serialize() const {
    PaintData out;
    for (int32_t f = 0; f < m_orig_size_indices; ++f) {
        const Triangle& tr = m_triangles[size_t(f)];
        if (!tr.is_split() && tr.state == PaintState::None)
            continue;
        // The start is taken before the tree is written, so starts rise with the entries and
        // run_end can use the next one as this run's end.
        out.triangles.emplace_back(f, int32_t(out.bits.size()));
        serialize_tree(f, out.bits);
    }
    return out;
}

// Emits each leaf of the state as one face, even where a neighbour has a midpoint on its edge;
// facets_of_state_exact cuts such leaves instead.
IndexedMesh TriangleSelector::facets_of_state(PaintState state) const {
    IndexedMesh out;
    std::vector<int32_t> new_index(m_vertices.size(), -1);
    for (const Triangle& tr : m_triangles) {
        if (tr.is_split() || tr.state != state)
            continue;
        Vec3i32 face;
        for (int k = 0; k < 3; ++k) {
            int32_t& index = new_index[size_t(tr.verts[size_t(k)])];
            // Vertices are numbered at first use, so the result holds only those its faces name.
            if (index == -1) {
                index = int32_t(out.vertices.size());
                out.vertices.push_back(m_vertices[size_t(tr.verts[size_t(k)])].position);
            }
            face[k] = index;
        }
        out.indices.push_back(face);
    }
    return out;
}

// out[s] is the mesh of state s, empty if nothing has that state; each mesh numbers its own
// vertices.
void TriangleSelector::facets_by_state(std::vector<IndexedMesh>& out) const {
    out.clear();
    out.reserve(paint_state_count);
    for (int state = 0; state < paint_state_count; ++state)
        out.push_back(facets_of_state(PaintState(state)));
}

// Cuts a leaf at the midpoints its neighbours' trees put on its edges, so that its faces meet the
// finer ones vertex to vertex. The pieces exist only in the output. Each is examined again,
// because a neighbour may halve its half of the edge further.
void TriangleSelector::split_at_t_junctions(const std::array<int32_t, 3>& corners,
                                            const Neighbors& neighbors,
                                            std::vector<Vec3i32>& out) const {
    struct Piece {
        std::array<int32_t, 3> v;
        Neighbors n;
        bool emit_only;
    };
    constexpr Partition first = Partition::First;
    constexpr Partition second = Partition::Second;
    std::vector<Piece> pending{{corners, neighbors, false}};
    while (!pending.empty()) {
        const Piece piece = pending.back();
        pending.pop_back();
        const auto& v = piece.v;
        const auto& n = piece.n;
        if (piece.emit_only) {
            out.emplace_back(v[0], v[1], v[2]);
            continue;
        }
        // m[e] is the midpoint on edge e or -1; the neighbour's edge starts at the far corner,
        // hence the reversed ends.
        const std::array<int32_t, 3> m{edge_midpoint(n[0], v[1], v[0]),
                                       edge_midpoint(n[1], v[2], v[1]),
                                       edge_midpoint(n[2], v[0], v[2])};
        const int count = int(m[0] != -1) + int(m[1] != -1) + int(m[2] != -1);
        // Pieces are pushed in reverse so they come out in emission order.
        if (count == 0) {
            out.emplace_back(v[0], v[1], v[2]);
        } else if (count == 1) {
            // Picks i so that edge j is the halved one. With corners (0, 1, 2) and midpoint 7 on
            // edge 0, i is 2 and j is 0, and the pieces come out as (2, 0, 7) and (7, 1, 2).
            const int i = m[0] != -1 ? 2 : m[1] != -1 ? 0 : 1;
            const int j = next3(i);
            const int k = next3(j);
            // An edge inside the leaf gets -1: the piece beyond it is no stored triangle, and no
            // midpoint can lie there.
            pending.push_back(
                {{m[j], v[k], v[i]}, {edge_child(n[j], v[k], v[j], first), n[k], -1}, false});
            pending.push_back(
                {{v[i], v[j], m[j]}, {n[i], edge_child(n[j], v[k], v[j], second), -1}, false});
        } else if (count == 2) {
            // Here edge j is the one left whole, so the pieces are laid out like the children of a
            // two-sided split.
            const int i = m[0] == -1 ? 2 : m[1] == -1 ? 0 : 1;
            const int j = next3(i);
            const int k = next3(j);
            pending.push_back(
                {{v[j], v[k], m[k]}, {n[j], edge_child(n[k], v[i], v[k], second), -1}, false});
            pending.push_back(
                {{m[i], v[j], m[k]}, {edge_child(n[i], v[j], v[i], first), -1, -1}, false});
            pending.push_back(
                {{v[i], m[i], m[k]},
                 {edge_child(n[i], v[j], v[i], second), -1, edge_child(n[k], v[i], v[k], first)},
                 false});
        } else {
            // The middle piece has only inside edges, so it is emitted without another lookup.
            pending.push_back({{m[0], m[1], m[2]}, {-1, -1, -1}, true});
            pending.push_back(
                {{m[1], v[2], m[2]},
                 {edge_child(n[1], v[2], v[1], first), edge_child(n[2], v[0], v[2], second), -1},
                 false});
            pending.push_back(
                {{m[0], v[1], m[1]},
                 {edge_child(n[0], v[1], v[0], first), edge_child(n[1], v[2], v[1], second), -1},
                 false});
            pending.push_back(
                {{v[0], m[0], m[2]},
                 {edge_child(n[0], v[1], v[0], second), -1, edge_child(n[2], v[0], v[2], first)},
                 false});
        }
    }
}

// Goes down a facet's tree, carrying each triangle's neighbours along, and hands the leaves of the
// state to split_at_t_junctions. It reads the trees across the edges too, so those have to be
// complete.
void TriangleSelector::collect_exact(int32_t root, const Neighbors& root_neighbors,
                                     PaintState state, std::vector<Vec3i32>& out) const {
    // A facet that repeats a corner has no area to give.
    if (repeats_a_corner(m_triangles[size_t(root)].verts))
        return;
    std::vector<std::pair<int32_t, Neighbors>> pending{{root, root_neighbors}};
    while (!pending.empty()) {
        // Copied out, since pop_back destroys the element and the pushes may move the rest.
        const auto [t, n] = pending.back();
        pending.pop_back();
        const Triangle& tr = m_triangles[size_t(t)];
        if (tr.is_split()) {
            // Children are visited 0 to s.
            for (int c = tr.split_sides; c >= 0; --c)
                pending.emplace_back(tr.child(c), neighbours_of_child(t, n, c));
            continue;
        }
        if (tr.state == state)
            split_at_t_junctions(tr.verts, n, out);
    }
}

// The vertices are those named by any triangle, whatever the state, so the meshes of different
// states of one selector number their vertices alike. Mesh vertices that no facet uses are
// dropped.
IndexedMesh TriangleSelector::facets_of_state_exact(PaintState state) const {
    IndexedMesh out;
    std::vector<int32_t> new_index(m_vertices.size(), -1);
    for (size_t v = 0; v < m_vertices.size(); ++v)
        if (m_vertices[v].ref_count >= 1) {
            new_index[v] = int32_t(out.vertices.size());
            out.vertices.push_back(m_vertices[v].position);
        }
    // Faces are collected with the selector's own vertex indices and renumbered below. Every
    // corner or midpoint emitted belongs to some triangle, so it has a new index.
    for (int32_t f = 0; f < m_orig_size_indices; ++f)
        collect_exact(f, mesh_neighbors(f), state, out.indices);
    for (Vec3i32& face : out.indices)
        for (int32_t& index : face)
            index = new_index[size_t(index)];
    return out;
}

// Searches the stream for a leaf of the state without building trees. There is no check
// beforehand, so each read tests the run's end itself, and a tree that breaks off only ends the
// search of its own entry.
bool TriangleSelector::contains_state(const PaintData& data, PaintState state) {
    const int wanted = int(state);
    std::vector<int> stack;
    stack.reserve(64);
    for (size_t entry = 0; entry < data.triangles.size(); ++entry) {
        const size_t end = run_end(data, entry);
        size_t position = size_t(std::max(data.triangles[entry].second, 0));
        // A split node gives minus its child count, a leaf its raw state; -100
        // past the facet's bits.
        const auto read = [&]() {
            if (position + 4 > end)
                return -100;
            const uint8_t nibble = data.bits.nibble(position);
            position += 4;
            const int sides = nibble & 3;
            if (sides != 0)
                return -(sides + 1);
            const int value = nibble >> 2;
            if (value != 3)
                return value;
            if (position + 4 > end)
                return -100;
            const int escaped = data.bits.nibble(position) + 3;
            position += 4;
            return escaped;
        };
        const int root = read();
        if (root == wanted)
            return true;
        // A leaf root of another state, or no bits at all: nothing more to look at in this entry.
        if (root >= 0 || root == -100)
            continue;
        stack.clear();
        // The stack holds the number of children still to read on each level. A split of two sides
        // reads as -3 and pushes 3; three nodes are read, and the fourth decrement goes below zero
        // and pops the level.
        stack.push_back(-root);
        while (!stack.empty()) {
            if (--stack.back() < 0) {
                stack.pop_back();
                continue;
            }
            const int node = read();
            if (node == -100)
                break;
            if (node < 0)
                stack.push_back(-node);
            else if (node == wanted)
                return true;
        }
    }
    return false;
}

} // namespace Plyvex
