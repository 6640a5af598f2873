#include "engine/model/MeshEdgeIds.hpp"

#include "engine/utils/HugePageAllocator.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <tuple>

namespace Plyvex {

namespace {

// Records built only to be numbered: huge pages spare the first fill its
// page faults.
using RecordBuffer = std::vector<EdgeRecord, NoInitAllocator<EdgeRecord>>;

// Pairs the records of each run of one vertex pair in order: a record takes
// the first later record running the other way, else the first later one.
// Two cursors per run, one per direction, only move forward, so a run of n
// records costs O(n) however many faces share the edge.
template <class Records>
std::vector<Vec3i32> edge_ids_from_records(size_t face_count, Records& records) {
    std::vector<Vec3i32> ids(face_count, Vec3i32(-1, -1, -1));
    int32_t n = 0;
    std::vector<size_t> forward, backward;
    for (size_t begin = 0; begin < records.size();) {
        size_t end = begin + 1;
        while (end < records.size() && records[end].low == records[begin].low &&
               records[end].high == records[begin].high)
            ++end;
        forward.clear();
        backward.clear();
        for (size_t i = begin; i < end; ++i)
            (records[i].side > 0 ? forward : backward).push_back(i);
        size_t next_forward = 0, next_backward = 0;
        // The first record of the list after `i` that is not yet paired.
        const auto first_after = [&records](const std::vector<size_t>& list, size_t& cursor,
                                            size_t i) -> EdgeRecord* {
            while (cursor < list.size() && (list[cursor] <= i || records[list[cursor]].face == -1))
                ++cursor;
            return cursor < list.size() ? &records[list[cursor]] : nullptr;
        };
        for (size_t i = begin; i < end; ++i) {
            EdgeRecord& r = records[i];
            if (r.face == -1)
                continue;
            const bool runs_forward = r.side > 0;
            EdgeRecord* partner = runs_forward ? first_after(backward, next_backward, i)
                                               : first_after(forward, next_forward, i);
            if (partner == nullptr)
                partner = runs_forward ? first_after(forward, next_forward, i)
                                       : first_after(backward, next_backward, i);
            ids[size_t(r.face)][std::abs(r.side) - 1] = n;
            if (partner != nullptr) {
                ids[size_t(partner->face)][std::abs(partner->side) - 1] = n;
                partner->face = -1;
            }
            ++n;
        }
        begin = end;
    }
    return ids;
}

// A counting sort by the lower vertex (face order kept inside a bucket), then
// each small bucket sorted on its own: the same total order as one comparison
// sort of all records, in linear time.
template <class Records>
void fill_edge_records(const IndexedMesh& mesh, const FaceMask* mask, Records& records) {
    auto selected = [&](size_t face) { return mask == nullptr || mask->test(face); };
    auto record = [](size_t face, int k, int32_t a, int32_t b) {
        return a <= b ? EdgeRecord{a, b, int32_t(face), k + 1}
                      : EdgeRecord{b, a, int32_t(face), -(k + 1)};
    };
    int32_t lo_min = INT32_MAX;
    int32_t lo_max = INT32_MIN;
    size_t count = 0;
    for (size_t face = 0; face < mesh.indices.size(); ++face) {
        if (!selected(face))
            continue;
        for (int k = 0; k < 3; ++k) {
            const int32_t low = std::min(mesh.indices[face][k], mesh.indices[face][next_corner(k)]);
            lo_min = std::min(lo_min, low);
            lo_max = std::max(lo_max, low);
        }
        count += 3;
    }
    records.resize(count);
    if (count == 0)
        return;
    std::vector<size_t> bucket(size_t(int64_t(lo_max) - lo_min) + 2, 0);
    for (size_t face = 0; face < mesh.indices.size(); ++face)
        if (selected(face))
            for (int k = 0; k < 3; ++k)
                ++bucket[size_t(int64_t(std::min(mesh.indices[face][k],
                                                 mesh.indices[face][next_corner(k)])) -
                                lo_min) +
                         1];
    for (size_t i = 1; i < bucket.size(); ++i)
        bucket[i] += bucket[i - 1];
    std::vector<size_t> cursor(bucket.begin(), bucket.end() - 1);
    for (size_t face = 0; face < mesh.indices.size(); ++face) {
        if (!selected(face))
            continue;
        const Vec3i32& corners = mesh.indices[face];
        for (int k = 0; k < 3; ++k) {
            const EdgeRecord r = record(face, k, corners[k], corners[next_corner(k)]);
            records[cursor[size_t(int64_t(r.low) - lo_min)]++] = r;
        }
    }
    tbb::parallel_for(tbb::blocked_range<size_t>(0, bucket.size() - 1, 1024),
                      [&](const tbb::blocked_range<size_t>& range) {
                          for (size_t i = range.begin(); i != range.end(); ++i)
                              std::sort(records.begin() + long(bucket[i]),
                                        records.begin() + long(bucket[i + 1]),
                                        [](const EdgeRecord& l, const EdgeRecord& r) {
                                            return std::tie(l.high, l.face, l.side) <
                                                   std::tie(r.high, r.face, r.side);
                                        });
                      });
}

} // namespace

std::vector<EdgeRecord> indexed_mesh_edge_records(const IndexedMesh& mesh, const FaceMask* mask) {
    std::vector<EdgeRecord> records;
    fill_edge_records(mesh, mask, records);
    return records;
}

std::vector<Vec3i32> indexed_mesh_edge_ids(const IndexedMesh& mesh) {
    RecordBuffer records;
    fill_edge_records(mesh, nullptr, records);
    return edge_ids_from_records(mesh.indices.size(), records);
}

std::vector<Vec3i32> indexed_mesh_edge_ids_masked(const IndexedMesh& mesh, const FaceMask& mask) {
    RecordBuffer records;
    fill_edge_records(mesh, &mask, records);
    return edge_ids_from_records(mesh.indices.size(), records);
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
