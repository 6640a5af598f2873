/*
 * Turns loose facets into a consistently wound, measured set and converts such a set into an
 * indexed mesh. repair_facet_set runs its steps in a fixed order because they build on each other:
 * links first, then winding, normals from the winding, volume from the normals, and an audit of
 * the result. The steps share the facets, links and counters of one FacetSet and change them in
 * place. Winding is read from the link codes, where a value above 2 marks a neighbour that runs
 * the other way, so each flip has to update the codes on both sides.
 */
#include "engine/model/FacetRepair.hpp"

#include "engine/model/FacetEdgeLinking.hpp"
#include "engine/utils/HugePageAllocator.hpp"
#include "engine/utils/LogLine.hpp"

#include <cmath>
#include <cstdio>

namespace Plyvex {

namespace {

bool near(const Vec3f& a, const Vec3f& b) {
    return ((a - b).cwiseAbs().array() < 0.001f).all();
}

} // namespace

void repair_facet_set(FacetSet& set) {
    FacetSetStats& stats = set.stats;
    LogLine() << "TriangleMesh::repair() started";
    link_exact_edges(set);
    // The linked counters are cumulative, so differences give exact counts. With 12 facets and
    // counters of 10, 8 and 5, three facets have one open edge, two have two and two have three.
    // This is the state before nearby linking.
    stats.facets_open_1 = stats.facets_linked_2 - stats.facets_linked_3;
    stats.facets_open_2 = stats.facets_linked_1 - stats.facets_linked_2;
    stats.facets_open_3 = int32_t(stats.facet_count) - stats.facets_linked_1;
    float tolerance = stats.min_edge_span;
    const float step = stats.diameter / 10000.f;
    // The first pass uses the smallest edge span, the second adds a ten-thousandth of the
    // diameter: with span 0.5 and diameter 200 the tolerances are 0.5 and 0.52.
    for (int pass = 0; pass < 2 && uint32_t(stats.facets_linked_3) < stats.facet_count; ++pass) {
        link_nearby_edges(set, tolerance);
        tolerance += step;
    }
    if (uint32_t(stats.facets_linked_3) < stats.facet_count)
        remove_unlinked_facets(set);
    unify_facet_orientation(set);
    recompute_facet_normals(set);
    measure_facet_volume(set);
    audit_facet_links(set);
    if (stats.facet_count != 0 && stats.degenerate_facets > 0)
        link_exact_edges(set);
    LogLine() << "TriangleMesh::repair() finished";
}

// A stored normal that fits neither direction gives false, so the winding then stands. With a
// computed normal of (0, 0, 1), a stored (0, 0, -1) gives true.
bool facet_normal_is_reversed(FacetSet& set, int32_t f) {
    Facet& facet = set.facets[size_t(f)];
    const Vec3f computed = facet_computed_normal(facet);
    if (near(computed, facet.normal)) {
        facet.normal = computed;
        return false;
    }
    Vec3f stored = facet.normal;
    normalize_vec3f(stored);
    return !near(computed, stored) && near(computed, -stored);
}

// Flipping twice restores corners and links, which the undo in unify_facet_orientation relies on.
// The stored normal is left alone, so callers must refresh it.
void flip_facet(FacetSet& set, int32_t f) {
    ++set.stats.facets_reversed;
    FacetLinks& links = set.links[size_t(f)];
    // Seen from a neighbour, the corner opposite edge 0 stays 2, the one opposite edge 1 goes from
    // 0 to 1, and the one opposite edge 2 from 1 to 0. Adding 3 for the changed winding gives 3, 4
    // and 2, modulo 6: code 0 across edge 1 becomes 4.
    static constexpr int back_offsets[3] = {3, 4, 2};
    for (size_t k = 0; k < 3; ++k) {
        const int32_t neighbor = links.facet[k];
        if (neighbor < 0 || size_t(neighbor) >= set.links.size())
            continue;
        int8_t& code = set.links[size_t(neighbor)].code[size_t((links.code[k] + 1) % 3)];
        code = int8_t((code + back_offsets[k]) % 6);
    }
    // With corners 0 and 1 swapped, edge 0 only reverses, while edges 1 and 2 trade places. The
    // neighbours' own corners do not change, so these codes just toggle by 3.
    std::swap(links.facet[1], links.facet[2]);
    std::swap(links.code[1], links.code[2]);
    for (int8_t& code : links.code)
        code = int8_t((code + 3) % 6);
    auto& corners = set.facets[size_t(f)].corners;
    std::swap(corners[0], corners[1]);
}

// A link between two facets is toggled once from each end, so their relative winding comes out
// unchanged.
void flip_all_facets(FacetSet& set) {
    for (uint32_t i = 0; i < set.stats.facet_count; ++i) {
        flip_facet(set, int32_t(i));
        Facet& facet = set.facets[i];
        facet.normal = facet_computed_normal(facet);
    }
}

// Walks each connected part depth first from a seed facet, whose stored normal decides the winding
// for the whole part. Neighbours are flipped to agree with the current facet before they are
// pushed.
void unify_facet_orientation(FacetSet& set) {
    FacetSetStats& stats = set.stats;
    const uint32_t count = stats.facet_count;
    if (count == 0)
        return;
    // Page faults of first touch dominate a walk this short; huge pages spare them.
    std::vector<uint8_t, HugePageAllocator<uint8_t>> fixed(count, 0);
    std::vector<int32_t> reversed;
    reversed.reserve(count);
    std::vector<int32_t, HugePageAllocator<int32_t>> stack;
    stack.reserve(count);
    const auto start_part = [&](int32_t facet) {
        if (facet_normal_is_reversed(set, facet)) {
            flip_facet(set, facet);
            reversed.push_back(facet);
        }
        fixed[size_t(facet)] = 1;
    };
    start_part(0);
    uint32_t done = 1;
    uint32_t lowest_unmarked = 1;
    int32_t current = 0;
    for (;;) {
        for (size_t j = 0; j < 3; ++j) {
            const int32_t neighbor = set.links[size_t(current)].facet[j];
            if (neighbor >= 0 && uint32_t(neighbor) < count &&
                set.links[size_t(current)].code[j] > 2) {
                // A marked neighbour has its winding settled, so a disagreement cannot be resolved
                // by flipping it. The undo covers the flips of earlier parts as well.
                if (fixed[size_t(neighbor)] != 0) {
                    // Not orientable this way: undo this pass's flips.
                    for (auto it = reversed.rbegin(); it != reversed.rend(); ++it)
                        flip_facet(set, *it);
                    return;
                }
                flip_facet(set, neighbor);
                reversed.push_back(neighbor);
            }
            const int32_t next = set.links[size_t(current)].facet[j];
            if (next >= 0 && uint32_t(next) < count && fixed[size_t(next)] == 0)
                stack.push_back(next);
        }
        if (!stack.empty()) {
            current = stack.back();
            stack.pop_back();
            // A facet can be pushed several times before it is popped, so it is counted only on
            // the first visit.
            if (fixed[size_t(current)] == 0) {
                fixed[size_t(current)] = 1;
                ++done;
            }
            continue;
        }
        ++stats.number_of_parts;
        if (done >= count)
            return;
        // Marks are never cleared, so the search can resume where it stopped, and done < count
        // guarantees that an unmarked facet is found.
        while (fixed[lowest_unmarked] != 0)
            ++lowest_unmarked;
        current = int32_t(lowest_unmarked);
        start_part(current);
        ++done;
    }
}

void recompute_facet_normals(FacetSet& set) {
    for (uint32_t i = 0; i < set.stats.facet_count; ++i) {
        Facet& facet = set.facets[i];
        const Vec3f computed = facet_computed_normal(facet);
        // Counts only normals that are off by 0.001 or more in some component; the stored normal
        // is replaced either way.
        if (!near(facet.normal, computed))
            ++set.stats.normals_corrected;
        facet.normal = computed;
    }
}

// The cross products of successive corners add up to twice the area along the normal. Corners
// (0,0,0), (2,0,0) and (0,3,0) sum to (0,0,6), which with normal (0,0,1) gives 3. Doubles limit
// the cancellation for facets far from the origin.
float facet_area(const Facet& facet) {
    Vec3d sum = Vec3d::Zero();
    for (size_t k = 0; k < 3; ++k)
        sum += facet.corners[k].cast<double>().cross(facet.corners[(k + 1) % 3].cast<double>());
    return facet_computed_normal(facet).dot(sum.cast<float>()) / 2.f;
}

// Sums signed pyramids from one corner of the set to each facet. For a unit cube with outward
// normals the three sides touching that corner add nothing and the other three add 1/3 each. The
// stored normals must already match the winding.
void measure_facet_volume(FacetSet& set) {
    FacetSetStats& stats = set.stats;
    if (stats.facet_count == 0) {
        stats.volume = 0.f;
        return;
    }
    const Vec3f origin = set.facets.front().corners[0];
    float volume = 0.f;
    for (uint32_t i = 0; i < stats.facet_count; ++i) {
        const Facet& facet = set.facets[i];
        volume += facet_area(facet) * facet.normal.dot(facet.corners[0] - origin) / 3.f;
    }
    if (volume < 0.f) {
        flip_all_facets(set);
        volume = std::abs(volume);
    }
    stats.volume = volume;
}

void audit_facet_links(FacetSet& set) {
    FacetSetStats& stats = set.stats;
    stats.backwards_edges = 0;
    for (uint32_t i = 0; i < stats.facet_count; ++i)
        for (size_t j = 0; j < 3; ++j) {
            const int32_t neighbor = set.links[i].facet[j];
            if (neighbor < 0 || uint32_t(neighbor) >= stats.facet_count)
                continue;
            const int code = set.links[i].code[j];
            const auto& other = set.facets[size_t(neighbor)].corners;
            const Vec3f& p = other[size_t((code + 1) % 3)];
            const Vec3f& q = other[size_t((code + 2) % 3)];
            const bool backwards = code > 2;
            if (backwards)
                ++stats.backwards_edges;
            // Neighbours wound alike run along their shared edge in opposite directions, so this
            // facet's start is the neighbour's corner code + 2. A backwards link swaps the two.
            // Mismatches are only logged.
            const Vec3f& from = backwards ? p : q;
            const Vec3f& to = backwards ? q : p;
            const auto& own = set.facets[i].corners;
            if (from == own[j] && to == own[(j + 1) % 3])
                continue;
            LogLine() << "edge " << j << " of facet " << i << " doesn't match edge " << (code + 1)
                      << " of facet " << neighbor;
            dump_facet(set, "first facet", int32_t(i));
            dump_facet(set, "second facet", neighbor);
        }
}

void dump_facet(const FacetSet& set, std::string_view label, int32_t f) {
    // A string_view need not end in a null character, which %s requires.
    const std::string text(label);
    log_line_printf("facet (%d)/ %s\n", f, text.c_str());
    for (int k = 0; k < 3; ++k) {
        const Vec3f& corner = set.facets[size_t(f)].corners[size_t(k)];
        log_line_printf("  vertex %d/%d % .8E % .8E % .8E\n", k, f, double(corner.x()),
                        double(corner.y()), double(corner.z()));
    }
}

void facet_set_to_indexed(const FacetSet& set, IndexedMesh& mesh) {
    const uint32_t count = set.stats.facet_count;
    mesh.indices.clear();
    mesh.indices.reserve(count);
    // The advice comes between reserve and resize so that it is in place before the elements are
    // first written.
    advise_huge_pages(mesh.indices.data(), count * sizeof(Vec3i32));
    mesh.indices.resize(count, Vec3i32(-1, -1, -1));
    mesh.vertices.clear();
    // A closed triangle mesh has about half as many vertices as faces; with more, push_back grows
    // the array.
    if (mesh.vertices.capacity() < count / 2) {
        mesh.vertices.reserve(count / 2);
        advise_huge_pages(mesh.vertices.data(), mesh.vertices.capacity() * sizeof(Vec3f));
    }
    for (uint32_t i = 0; i < count; ++i)
        for (int j = 0; j < 3; ++j) {
            // An earlier walk around the same vertex has already numbered this corner.
            if (mesh.indices[i][j] != -1)
                continue;
            const int32_t vertex = int32_t(mesh.vertices.size());
            mesh.vertices.push_back(set.facets[i].corners[size_t(j)]);
            uint32_t current = i;
            // This code makes the first step pivot on corner j and leave by edge j + 2. For j = 0
            // that is code 2, pivot 0, edge 2.
            int code = (j + 2) % 3;
            bool forward = true;
            bool second_sweep = false;
            for (;;) {
                const FanStep step = fan_step(code, forward);
                mesh.indices[current][step.pivot] = vertex;
                const int32_t next = set.links[current].facet[size_t(step.next_edge)];
                if (next < 0) {
                    if (second_sweep)
                        break;
                    // An open edge ends the first sweep, so the walk restarts at facet i and
                    // leaves by edge j to reach the rest of the fan. A second open edge ends it.
                    second_sweep = true;
                    current = i;
                    code = (j + 1) % 3;
                    forward = false;
                    continue;
                }
                // The new vertex is only ever given out by this walk, so a face
                // that holds it was met before: the fan closed.
                if (uint32_t(next) == i || uint32_t(next) >= count ||
                    (mesh.indices[size_t(next)].array() == vertex).any())
                    break;
                code = set.links[current].code[size_t(step.next_edge)];
                current = uint32_t(next);
            }
        }
}

} // namespace Plyvex
