#include "engine/model/MeshEdgeIds.hpp"

#include <tbb/parallel_sort.h>

#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace Plyvex {

namespace {

constexpr int next_corner(int k) {
    return k == 2 ? 0 : k + 1;
}

std::vector<Vec3i32> edge_ids_from_records(size_t face_count, std::vector<EdgeRecord> records) {
    std::vector<Vec3i32> ids(face_count, Vec3i32(-1, -1, -1));
    int32_t n = 0;
    for (auto r = records.begin(); r != records.end(); ++r) {
        if (r->face == -1)
            continue;
        auto same_pair_end = r + 1;
        while (same_pair_end != records.end() && same_pair_end->low == r->low &&
               same_pair_end->high == r->high)
            ++same_pair_end;
        auto partner = std::find_if(r + 1, same_pair_end, [&r](const EdgeRecord& p) {
            return p.face != -1 && (p.side > 0) != (r->side > 0);
        });
        if (partner == same_pair_end)
            partner = std::find_if(r + 1, same_pair_end,
                                   [](const EdgeRecord& p) { return p.face != -1; });
        ids[size_t(r->face)][std::abs(r->side) - 1] = n;
        if (partner != same_pair_end) {
            ids[size_t(partner->face)][std::abs(partner->side) - 1] = n;
            partner->face = -1;
        }
        ++n;
    }
    return ids;
}

} // namespace

std::vector<EdgeRecord> indexed_mesh_edge_records(const IndexedMesh& mesh, const FaceMask* mask) {
    std::vector<EdgeRecord> records;
    records.reserve(mesh.indices.size() * 3);
    for (size_t face = 0; face < mesh.indices.size(); ++face) {
        if (mask != nullptr && !mask->test(face))
            continue;
        const Vec3i32& corners = mesh.indices[face];
        for (int k = 0; k < 3; ++k) {
            const int32_t a = corners[k];
            const int32_t b = corners[next_corner(k)];
            if (a <= b)
                records.push_back({a, b, int32_t(face), k + 1});
            else
                records.push_back({b, a, int32_t(face), -(k + 1)});
        }
    }
    // The order is total, so the parallel sort gives the one sorted list.
    tbb::parallel_sort(records.begin(), records.end(),
                       [](const EdgeRecord& l, const EdgeRecord& r) {
                           return std::tie(l.low, l.high, l.face, l.side) <
                                  std::tie(r.low, r.high, r.face, r.side);
                       });
    return records;
}

std::vector<Vec3i32> indexed_mesh_edge_ids(const IndexedMesh& mesh) {
    return edge_ids_from_records(mesh.indices.size(), indexed_mesh_edge_records(mesh));
}

std::vector<Vec3i32> indexed_mesh_edge_ids_masked(const IndexedMesh& mesh, const FaceMask& mask) {
    return edge_ids_from_records(mesh.indices.size(), indexed_mesh_edge_records(mesh, &mask));
}

std::vector<Vec3i32> indexed_mesh_edge_ids_from_neighbors(const IndexedMesh& mesh,
                                                          const std::vector<Vec3i32>& neighbors,
                                                          bool number_open_edges, size_t* count) {
    std::vector<Vec3i32> ids(mesh.indices.size(), Vec3i32(-1, -1, -1));
    int32_t n = 0;
    for (size_t i = 0; i < mesh.indices.size(); ++i) {
        for (int k = 0; k < 3; ++k) {
            const int32_t m = neighbors[i][k];
            if (m == -1) {
                if (number_open_edges)
                    ids[i][k] = n++;
                continue;
            }
            if (m < int32_t(i))
                continue; // numbered when face m was visited
            const int32_t s = mesh.indices[i][k];
            const int32_t e = mesh.indices[i][next_corner(k)];
            const Vec3i32& other = mesh.indices[size_t(m)];
            int found = -1;
            for (int j = 0; j < 3 && found < 0; ++j)
                if (other[j] == e && other[next_corner(j)] == s)
                    found = j;
            for (int j = 0; j < 3 && found < 0; ++j)
                if (other[j] == s && other[next_corner(j)] == e)
                    found = j;
            ids[i][k] = n;
            if (found >= 0)
                ids[size_t(m)][found] = n;
            ++n;
        }
    }
    if (count != nullptr)
        *count = size_t(n);
    return ids;
}

} // namespace Plyvex
