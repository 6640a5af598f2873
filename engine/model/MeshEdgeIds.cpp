#include "engine/model/MeshEdgeIds.hpp"

#include "engine/utils/FileByKey.hpp"
#include "engine/utils/HugePageAllocator.hpp"
#include "engine/utils/WholeParallel.hpp"

#include <tbb/blocked_range.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <tuple>
#include <utility>

namespace Plyvex {

namespace {

// Records built only to be numbered: huge pages spare the first fill its
// page faults.
using RecordBuffer = std::vector<EdgeRecord, NoInitAllocator<EdgeRecord>>;

// Faces and records are handled in fixed runs of this many, in parallel; the
// runs do not depend on the thread count, and the results are those of one pass
// in order. Short enough that a mesh of 80,000 faces makes ten runs, not two.
constexpr size_t edge_run = size_t(1) << 13;

size_t run_count(size_t size) {
    return (size + edge_run - 1) / edge_run;
}

bool same_pair(const EdgeRecord& a, const EdgeRecord& b) {
    return a.low == b.low && a.high == b.high;
}

// Pairs the records of [begin, end), whole runs of one vertex pair, in order and
// numbers the edges from `first`; returns the next number. A record takes the
// first later record running the other way, else the first later one. Two
// cursors per run, one per direction, only move forward, so a run of n records
// costs O(n) however many faces share the edge. `paired` marks the records
// taken as partners.
template <class Records>
int32_t number_edges(const Records& records, size_t begin, size_t end, int32_t first,
                     std::vector<uint8_t>& paired, std::vector<Vec3i32>& ids) {
    int32_t n = first;
    std::vector<size_t> forward, backward;
    for (size_t run = begin; run < end;) {
        size_t run_end = run + 1;
        while (run_end < end && same_pair(records[run_end], records[run]))
            ++run_end;
        forward.clear();
        backward.clear();
        for (size_t i = run; i < run_end; ++i)
            (records[i].side > 0 ? forward : backward).push_back(i);
        size_t next_forward = 0, next_backward = 0;
        // The first record of the list after `i` that is not yet paired.
        const auto first_after = [&paired](const std::vector<size_t>& list, size_t& cursor,
                                           size_t i) -> size_t {
            while (cursor < list.size() && (list[cursor] <= i || paired[list[cursor]] != 0))
                ++cursor;
            return cursor < list.size() ? list[cursor] : SIZE_MAX;
        };
        for (size_t i = run; i < run_end; ++i) {
            if (paired[i] != 0)
                continue;
            const EdgeRecord& r = records[i];
            const bool runs_forward = r.side > 0;
            size_t partner = runs_forward ? first_after(backward, next_backward, i)
                                          : first_after(forward, next_forward, i);
            if (partner == SIZE_MAX)
                partner = runs_forward ? first_after(forward, next_forward, i)
                                       : first_after(backward, next_backward, i);
            ids[size_t(r.face)][std::abs(r.side) - 1] = n;
            if (partner != SIZE_MAX) {
                const EdgeRecord& other = records[partner];
                ids[size_t(other.face)][std::abs(other.side) - 1] = n;
                paired[partner] = 1;
            }
            ++n;
        }
        run = run_end;
    }
    return n;
}

// Numbers the edges of sorted records: each run of records is numbered on its own
// from 0, then moved by the count of the runs before it, so the numbers are
// those of one pass in order.
template <class Records>
std::vector<Vec3i32> edge_ids_from_records(size_t face_count, const Records& records) {
    // Left unset by the constructor and set in parallel: a large mesh's table
    // is tens of megabytes.
    std::vector<Vec3i32> ids(face_count);
    parallel_for_whole(tbb::blocked_range<size_t>(0, face_count, edge_run),
                       [&ids](const tbb::blocked_range<size_t>& range) {
                           std::fill(ids.begin() + std::ptrdiff_t(range.begin()),
                                     ids.begin() + std::ptrdiff_t(range.end()),
                                     Vec3i32(-1, -1, -1));
                       });
    // Runs start at the first record of a vertex pair at or after each multiple
    // of edge_run (a pair's records all fall in one run).
    const size_t runs = run_count(records.size());
    std::vector<size_t> starts(runs + 1, records.size());
    for (size_t k = 0; k < runs; ++k) {
        size_t start = k * edge_run;
        while (start > 0 && start < records.size() && same_pair(records[start], records[start - 1]))
            ++start;
        starts[k] = start;
    }
    std::vector<uint8_t> paired(records.size(), 0);
    std::vector<int32_t> counts(runs + 1, 0);
    parallel_for_whole(size_t(0), runs, [&](size_t k) {
        counts[k + 1] = number_edges(records, starts[k], starts[k + 1], 0, paired, ids);
    });
    for (size_t k = 1; k <= runs; ++k)
        counts[k] += counts[k - 1];
    parallel_for_whole(size_t(1), runs, [&](size_t k) {
        for (size_t i = starts[k]; i < starts[k + 1]; ++i)
            ids[size_t(records[i].face)][std::abs(records[i].side) - 1] += counts[k];
    });
    return ids;
}

EdgeRecord edge_record(size_t face, int k, int32_t a, int32_t b) {
    return a <= b ? EdgeRecord{a, b, int32_t(face), k + 1}
                  : EdgeRecord{b, a, int32_t(face), -(k + 1)};
}

// Records are sorted by their lower vertex in two steps: spread over fixed
// parts of the vertex range (each part's records in face order), then each
// part sorted on its own by counting, and each small bucket of one lower vertex
// sorted by the rest. The same total order as one comparison sort of all
// records, in linear time.
template <class Records>
void fill_edge_records(const IndexedMesh& mesh, const FaceMask* mask, Records& records) {
    const auto selected = [&](size_t face) { return mask == nullptr || mask->test(face); };
    const auto low_of = [&mesh](size_t face, int k) {
        return std::min(mesh.indices[face][k], mesh.indices[face][next_corner(k)]);
    };
    const size_t faces = mesh.indices.size();
    const size_t face_runs = run_count(faces);
    struct Span {
        int32_t low = INT32_MAX;
        int32_t high = INT32_MIN;
    };
    std::vector<Span> spans(face_runs);
    parallel_for_whole(size_t(0), face_runs, [&](size_t run) {
        Span& span = spans[run];
        for (size_t face = run * edge_run; face < std::min(faces, (run + 1) * edge_run); ++face)
            if (selected(face))
                for (int k = 0; k < 3; ++k) {
                    span.low = std::min(span.low, low_of(face, k));
                    span.high = std::max(span.high, low_of(face, k));
                }
    });
    Span all;
    for (const Span& span : spans) {
        all.low = std::min(all.low, span.low);
        all.high = std::max(all.high, span.high);
    }
    if (all.low > all.high) {
        records.resize(0);
        return;
    }
    // Parts of the lower vertices' range, a power of two long, about as many as
    // face runs.
    const size_t range = size_t(int64_t(all.high) - all.low) + 1;
    int part_bits = 0;
    while ((range >> part_bits) > face_runs)
        ++part_bits;
    const size_t part_size = size_t(1) << part_bits;
    const size_t parts = (range + part_size - 1) / part_size;
    const auto part_of = [&](int32_t low) { return size_t(int64_t(low) - all.low) >> part_bits; };
    const std::vector<size_t> part_start = file_by_key(
        3 * faces, parts, 3 * edge_run,
        [&mesh](size_t i) {
            const size_t face = i / 3;
            const int k = int(i % 3);
            const Vec3i32& corners = mesh.indices[face];
            return edge_record(face, k, corners[k], corners[next_corner(k)]);
        },
        [&](const EdgeRecord& r) { return selected(size_t(r.face)) ? part_of(r.low) : parts; },
        records);
    parallel_for_whole(size_t(0), parts, [&](size_t part) {
        const auto first = records.begin() + std::ptrdiff_t(part_start[part]);
        const auto last = records.begin() + std::ptrdiff_t(part_start[part + 1]);
        const std::vector<EdgeRecord> spread(first, last);
        const int64_t part_low = int64_t(all.low) + int64_t(part * part_size);
        std::vector<size_t> bucket(part_size + 1, 0);
        for (const EdgeRecord& r : spread)
            ++bucket[size_t(r.low - part_low) + 1];
        for (size_t i = 1; i < bucket.size(); ++i)
            bucket[i] += bucket[i - 1];
        std::vector<size_t> cursor(bucket.begin(), bucket.end() - 1);
        for (const EdgeRecord& r : spread)
            first[std::ptrdiff_t(cursor[size_t(r.low - part_low)]++)] = r;
        for (size_t i = 0; i + 1 < bucket.size(); ++i)
            std::sort(first + std::ptrdiff_t(bucket[i]), first + std::ptrdiff_t(bucket[i + 1]),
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
