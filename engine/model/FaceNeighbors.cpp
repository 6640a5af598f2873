#include "engine/model/FaceNeighbors.hpp"

#include "engine/utils/FileByKey.hpp"
#include "engine/utils/WholeParallel.hpp"

#include <algorithm>
#include <span>
#include <tuple>
#include <utility>

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/task_arena.h>

namespace Plyvex {

namespace {

// Corners are filed by runs of this many vertices, each run's table then built
// by one task: no two tasks write the same entry, and the result does not
// depend on the thread count.
constexpr unsigned vertex_run_bits = 12;
constexpr size_t corner_chunk = size_t(1) << 14;

struct FaceCorner {
    uint32_t face;
    int32_t vertex;
};

} // namespace

VertexFaceTable::VertexFaceTable(const IndexedMesh& mesh)
    : m_offsets(mesh.vertices.size() + 1), m_faces(mesh.indices.size() * 3) {
    if (tbb::this_task_arena::max_concurrency() == 1)
        fill_in_one_pass(mesh);
    else
        fill_by_runs(mesh);
}

void VertexFaceTable::fill_in_one_pass(const IndexedMesh& mesh) {
    std::fill(m_offsets.begin(), m_offsets.end(), uint64_t(0));
    for (const Vec3i32& face : mesh.indices)
        for (int k = 0; k < 3; ++k)
            ++m_offsets[size_t(face[k]) + 1];
    for (size_t v = 1; v < m_offsets.size(); ++v)
        m_offsets[v] += m_offsets[v - 1];
    // Each vertex's start serves as its cursor; afterwards it holds the next
    // vertex's start, so the table shifts back by one.
    for (size_t f = 0; f < mesh.indices.size(); ++f)
        for (int k = 0; k < 3; ++k)
            m_faces[m_offsets[size_t(mesh.indices[f][k])]++] = uint32_t(f);
    for (size_t v = m_offsets.size() - 1; v > 0; --v)
        m_offsets[v] = m_offsets[v - 1];
    m_offsets[0] = 0;
}

void VertexFaceTable::fill_by_runs(const IndexedMesh& mesh) {
    const size_t vertices = mesh.vertices.size();
    const size_t runs = (vertices + (size_t(1) << vertex_run_bits) - 1) >> vertex_run_bits;
    // In face order within each run, as the table lists them.
    std::vector<FaceCorner, NoInitAllocator<FaceCorner>> corners;
    const std::vector<size_t> run_start = file_by_key(
        m_faces.size(), runs, corner_chunk,
        [&mesh](size_t c) {
            return FaceCorner{uint32_t(c / 3), mesh.indices[c / 3][int(c % 3)]};
        },
        [](const FaceCorner& corner) { return size_t(corner.vertex) >> vertex_run_bits; }, corners);
    parallel_for_whole(size_t(0), runs, [&](size_t run) {
        const size_t first = run << vertex_run_bits;
        const size_t last = std::min(vertices, first + (size_t(1) << vertex_run_bits));
        uint64_t* offsets = m_offsets.data();
        std::fill(offsets + first, offsets + last, uint64_t(0));
        for (size_t i = run_start[run]; i != run_start[run + 1]; ++i)
            ++offsets[corners[i].vertex];
        uint64_t at = run_start[run];
        for (size_t v = first; v != last; ++v)
            at += std::exchange(offsets[v], at);
        // Cursors as in the single pass, the run's entries shifted back after.
        for (size_t i = run_start[run]; i != run_start[run + 1]; ++i)
            m_faces[offsets[corners[i].vertex]++] = corners[i].face;
        for (size_t v = last - 1; v > first; --v)
            offsets[v] = offsets[v - 1];
        offsets[first] = run_start[run];
    });
    m_offsets[vertices] = m_faces.size();
}

namespace {

// Position of vertex v in the face (the first one), or -1.
int position_of(const Vec3i32& face, int32_t v) {
    return face[0] == v ? 0 : face[1] == v ? 1 : face[2] == v ? 2 : -1;
}

// Vertices in more face corners than this have their edges paired edge by
// edge (pair_edges_of_vertex); elsewhere the serial builder's claims scan the
// faces of their start vertex, which costs less on an ordinary mesh.
constexpr size_t crowded_corners = 64;

bool crowded(const VertexFaceTable& table, int32_t vertex) {
    return table.faces_of(size_t(vertex)).size() > crowded_corners;
}

// One claim of the serial builder: edge k of face a takes the first face
// above a that runs it the other way with that slot still free.
void pair_edge_serially(const IndexedMesh& mesh, const VertexFaceTable& table,
                        std::vector<Vec3i32>& neighbors, size_t a, int k) {
    const int32_t s = mesh.indices[a][k];
    const int32_t e = mesh.indices[a][next_corner(k)];
    for (const uint32_t b : table.faces_of(size_t(s))) {
        if (b <= a)
            continue;
        const Vec3i32& other = mesh.indices[b];
        const int f = position_of(other, e);
        if (f < 0 || other[next_corner(f)] != s || neighbors[b][f] != -1)
            continue;
        neighbors[a][k] = int32_t(b);
        neighbors[b][f] = int32_t(a);
        return;
    }
}

// A table of unlinked entries, its pages offered for huge pages before the fill.
std::vector<Vec3i32> unlinked_table(size_t face_count) {
    std::vector<Vec3i32> table;
    table.reserve(face_count);
    advise_huge_pages(table.data(), face_count * sizeof(Vec3i32));
    table.resize(face_count, Vec3i32(-1, -1, -1));
    return table;
}

// An edge slot seen from the edge's lower vertex: the edge's other vertex, the
// face and slot, whether the slot runs away from the lower vertex, and whether
// it starts at the first position of its start vertex in the face (only such
// a slot is ever taken as a partner).
struct EdgeUse {
    int32_t other;
    uint32_t face;
    int32_t slot;
    bool outgoing;
    bool first;
};

// Working lists of one task, kept from vertex to vertex.
struct PairingScratch {
    std::vector<EdgeUse> uses;
    std::vector<uint32_t> candidates[2]; // indices into the group, by outgoing, in face order
    std::vector<uint32_t> next_free[2];  // per candidate: no untaken one lies before it
};

// The first untaken candidate at or after i (the list ends with a sentinel
// that is never taken); halves the paths it walks.
uint32_t first_untaken(std::vector<uint32_t>& next_free, uint32_t i) {
    while (next_free[i] != i) {
        next_free[i] = next_free[next_free[i]];
        i = next_free[i];
    }
    return i;
}

// Pairs the slots of one edge as the serial builder's claims would: each
// slot, in (face, slot) order and while still free, takes the lowest later
// face that runs the edge the other way from its first position of the edge's
// far end, where that slot is still free. Claims skip the candidates already
// taken, so an edge shared by many faces costs about its number of slots, not
// their square.
void pair_edge_group(std::span<const EdgeUse> group, bool degenerate, PairingScratch& scratch,
                     std::vector<Vec3i32>& neighbors) {
    for (std::vector<uint32_t>& list : scratch.candidates)
        list.clear();
    for (size_t u = 0; u < group.size(); ++u)
        if (group[u].first)
            scratch.candidates[group[u].outgoing].push_back(uint32_t(u));
    for (int d = 0; d < 2; ++d) {
        const auto count = uint32_t(scratch.candidates[d].size());
        scratch.next_free[d].resize(count + 1);
        for (uint32_t i = 0; i <= count; ++i)
            scratch.next_free[d][i] = i;
    }
    uint32_t cursor[2] = {0, 0}; // first candidate of a face above the claim's
    for (const EdgeUse& claim : group) {
        if (neighbors[claim.face][claim.slot] != -1)
            continue;
        // An edge from a vertex to itself runs the same way in every slot.
        const int d = degenerate ? int(claim.outgoing) : int(!claim.outgoing);
        const std::vector<uint32_t>& list = scratch.candidates[d];
        uint32_t& from = cursor[d];
        while (from < list.size() && group[list[from]].face <= claim.face)
            ++from;
        const uint32_t taken = first_untaken(scratch.next_free[d], from);
        if (taken == list.size())
            continue;
        const EdgeUse& partner = group[list[taken]];
        neighbors[claim.face][claim.slot] = int32_t(partner.face);
        neighbors[partner.face][partner.slot] = int32_t(claim.face);
        scratch.next_free[d][taken] = taken + 1;
    }
}

// Pairs every edge of `vertex` to an `other` vertex that owns(other) names,
// writing only those edges' slots.
template <class Owns>
void pair_edges_of_vertex(const IndexedMesh& mesh, const VertexFaceTable& table, size_t vertex,
                          const Owns& owns, PairingScratch& scratch,
                          std::vector<Vec3i32>& neighbors) {
    std::vector<EdgeUse>& uses = scratch.uses;
    const auto s = int32_t(vertex);
    uses.clear();
    uint32_t previous = UINT32_MAX;
    for (const uint32_t f : table.faces_of(vertex)) {
        // A face naming this vertex twice is listed twice, next to itself.
        if (f == previous)
            continue;
        previous = f;
        const Vec3i32& face = mesh.indices[f];
        for (int k = 0; k < 3; ++k) {
            const int32_t p = face[k];
            const int32_t q = face[next_corner(k)];
            const int32_t other = p == s ? q : q == s ? p : -1;
            if (other >= 0 && owns(other))
                uses.push_back({other, f, k, p == s, position_of(face, p) == k});
        }
    }
    // The uses come in (face, slot) order: ordered by the other vertex alone
    // without reordering equal ones, each edge's slots stay in that order.
    // Most vertices have a handful, which an insertion sort orders fastest.
    if (uses.size() <= 32) {
        for (size_t i = 1; i < uses.size(); ++i) {
            const EdgeUse u = uses[i];
            size_t j = i;
            for (; j > 0 && uses[j - 1].other > u.other; --j)
                uses[j] = uses[j - 1];
            uses[j] = u;
        }
    } else {
        std::sort(uses.begin(), uses.end(), [](const EdgeUse& l, const EdgeUse& r) {
            return std::tie(l.other, l.face, l.slot) < std::tie(r.other, r.face, r.slot);
        });
    }
    for (size_t begin = 0, end = 0; begin < uses.size(); begin = end) {
        end = begin + 1;
        while (end < uses.size() && uses[end].other == uses[begin].other)
            ++end;
        const EdgeUse& first = uses[begin];
        if (end - begin == 1)
            continue; // open
        if (end - begin == 2) {
            // Two faces running the edge opposite ways, each naming its ends
            // once: no other pairing is possible.
            const EdgeUse& second = uses[begin + 1];
            if (first.face != second.face && first.outgoing != second.outgoing) {
                neighbors[first.face][first.slot] = int32_t(second.face);
                neighbors[second.face][second.slot] = int32_t(first.face);
                continue;
            }
        }
        pair_edge_group(std::span<const EdgeUse>(uses.data() + begin, end - begin),
                        first.other == s, scratch, neighbors);
    }
}

} // namespace

std::vector<Vec3i32> indexed_mesh_face_neighbors(const IndexedMesh& mesh) {
    std::vector<Vec3i32> neighbors = unlinked_table(mesh.indices.size());
    if (mesh.indices.empty())
        return neighbors;
    const VertexFaceTable table(mesh);
    // An edge at a crowded vertex is paired there (at the lower one where both
    // ends are crowded); every other edge by the claims of its faces.
    PairingScratch scratch;
    for (size_t vertex = 0; vertex < mesh.vertices.size(); ++vertex) {
        const auto s = int32_t(vertex);
        if (crowded(table, s))
            pair_edges_of_vertex(
                mesh, table, vertex,
                [&table, s](int32_t other) { return other >= s || !crowded(table, other); },
                scratch, neighbors);
    }
    for (size_t a = 0; a < mesh.indices.size(); ++a)
        for (int k = 0; k < 3; ++k)
            if (neighbors[a][k] == -1 && !crowded(table, mesh.indices[a][k]) &&
                !crowded(table, mesh.indices[a][next_corner(k)]))
                pair_edge_serially(mesh, table, neighbors, a, k);
    return neighbors;
}

std::vector<Vec3i32> indexed_mesh_face_neighbors_parallel(const IndexedMesh& mesh) {
    return indexed_mesh_face_neighbors_parallel(mesh, VertexFaceTable(mesh));
}

std::vector<Vec3i32> indexed_mesh_face_neighbors_parallel(const IndexedMesh& mesh,
                                                          const VertexFaceTable& table) {
    const size_t face_count = mesh.indices.size();
    std::vector<Vec3i32> neighbors = unlinked_table(face_count);
    if (face_count == 0)
        return neighbors;
    // Every edge is settled by the task of its lower vertex, the only one that
    // writes its slots, in the face order of the serial builder.
    tbb::enumerable_thread_specific<PairingScratch> scratch;
    const auto grain = size_t(tbb::this_task_arena::max_concurrency());
    parallel_for_whole(tbb::blocked_range<size_t>(0, mesh.vertices.size(), grain),
                       [&](const tbb::blocked_range<size_t>& range) {
                           PairingScratch& local = scratch.local();
                           for (size_t vertex = range.begin(); vertex != range.end(); ++vertex) {
                               const auto s = int32_t(vertex);
                               pair_edges_of_vertex(
                                   mesh, table, vertex, [s](int32_t other) { return other >= s; },
                                   local, neighbors);
                           }
                       });
    return neighbors;
}

} // namespace Plyvex
