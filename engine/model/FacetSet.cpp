/*
 * Turns an indexed mesh into separate facets, measures them, and removes facets while keeping the
 * facet array, the link array and the counters in step. The count in the stats drives the array
 * sizes, so it is set before sizing, and measuring comes after the corners are filled. Dropping a
 * degenerate facet first joins its neighbours, then hands over to the general removal, which moves
 * the last facet into the gap. A facet index held across a removal may therefore name another
 * facet or none.
 */
#include "engine/model/FacetSet.hpp"
#include "engine/utils/LogLine.hpp"

#include <cmath>

namespace Plyvex {

void normalize_vec3f(Vec3f& v) {
    // The products are taken in double, so squares of very small or very large floats neither
    // vanish nor overflow.
    const double length =
        std::sqrt(double(v.x()) * v.x() + double(v.y()) * v.y() + double(v.z()) * v.z());
    if (length < 1e-12) {
        v = Vec3f::Zero();
        return;
    }
    v *= float(1. / length);
}

Vec3f facet_computed_normal(const Facet& facet) {
    Vec3f normal = (facet.corners[1] - facet.corners[0]).cross(facet.corners[2] - facet.corners[0]);
    normalize_vec3f(normal);
    return normal;
}

void size_facet_set(FacetSet& set) {
    // Assigning instead of resizing also overwrites entries left from an earlier use.
    set.facets.assign(set.stats.facet_count, Facet{});
    set.links.assign(set.stats.facet_count, FacetLinks{});
}

void measure_facet_set_extent(FacetSet& set) {
    FacetSetStats& stats = set.stats;
    if (stats.facet_count == 0)
        return;
    // The box starts from a real corner: starting from zero would stretch a box spanning 5 to 7
    // down to the origin.
    stats.min = stats.max = set.facets.front().corners[0];
    for (uint32_t i = 0; i < stats.facet_count; ++i)
        for (const Vec3f& corner : set.facets[i].corners) {
            stats.min = stats.min.cwiseMin(corner);
            stats.max = stats.max.cwiseMax(corner);
        }
    stats.size = stats.max - stats.min;
    stats.diameter = std::sqrt(stats.size.x() * stats.size.x() + stats.size.y() * stats.size.y() +
                               stats.size.z() * stats.size.z());
}

FacetSet facet_set_from_indexed(const IndexedMesh& mesh) {
    FacetSet set;
    set.stats.facet_count = uint32_t(mesh.indices.size());
    set.stats.initial_facet_count = int32_t(mesh.indices.size());
    set.stats.source_kind = 2;
    size_facet_set(set);
    for (size_t i = 0; i < mesh.indices.size(); ++i) {
        Facet& facet = set.facets[i];
        for (int k = 0; k < 3; ++k)
            facet.corners[size_t(k)] = mesh.vertices[size_t(mesh.indices[i][k])];
        // Needs all three corners in place. The links stay at -1 here.
        facet.normal = facet_computed_normal(facet);
    }
    measure_facet_set_extent(set);
    return set;
}

bool facet_is_degenerate(const Facet& facet) {
    const auto& c = facet.corners;
    // Compares exactly, so three distinct corners on one line do not count as degenerate, although
    // their computed normal is zero.
    return c[0] == c[1] || c[1] == c[2] || c[0] == c[2];
}

namespace {

// Lowers the "at least n linked" counters a facet with `linked` links counted in.
void uncount_all_levels(FacetSetStats& stats, int linked) {
    // The counters are cumulative: a facet with 2 links was counted in the first two, so both drop
    // and the third stays.
    if (linked >= 1)
        --stats.facets_linked_1;
    if (linked >= 2)
        --stats.facets_linked_2;
    if (linked >= 3)
        --stats.facets_linked_3;
}

// A facet lost one link: it no longer counts at its old level.
void uncount_lost_link(FacetSetStats& stats, int linked) {
    // Takes the link count from before the loss. Falling from 3 to 2 lowers only the third
    // counter, as the facet still has at least one and two links.
    if (linked == 1)
        --stats.facets_linked_1;
    else if (linked == 2)
        --stats.facets_linked_2;
    else if (linked == 3)
        --stats.facets_linked_3;
}

} // namespace

void remove_facet(FacetSet& set, int32_t f) {
    FacetSetStats& stats = set.stats;
    ++stats.facets_removed;
    // Reads the links of the facet before its slot is overwritten below.
    uncount_all_levels(stats, set.links[size_t(f)].linked_count());
    const int32_t last = int32_t(--stats.facet_count);
    // If the removed facet is itself the last one, nothing moves and truncating the arrays is
    // enough.
    if (f < last) {
        set.facets[size_t(f)] = set.facets[size_t(last)];
        set.links[size_t(f)] = set.links[size_t(last)];
        const FacetLinks& moved = set.links[size_t(f)];
        for (int k = 0; k < 3; ++k) {
            const int32_t neighbor = moved.facet[size_t(k)];
            if (neighbor == -1)
                continue;
            // The code names the neighbour's corner off the shared edge, and the edge after that
            // corner is the shared one: code 2 gives edge (2 + 1) % 3 = 0. The extra 3 for equal
            // direction drops out, as code 5 also gives 0.
            int32_t* back = nullptr;
            if (neighbor >= 0 && size_t(neighbor) < set.links.size())
                back = &set.links[size_t(neighbor)].facet[size_t((moved.code[size_t(k)] + 1) % 3)];
            // The neighbour must still name the moved facet by its old index; a mismatch is logged
            // and ends the relinking.
            if (back == nullptr || *back != last) {
                LogLine() << "in remove_facet: neighbor = " << (back ? *back : neighbor)
                          << " numfacets = " << last << " this is wrong";
                break;
            }
            *back = f;
        }
    }
    // The arrays follow the count even after a broken back link, so the live
    // facets stay the first entries.
    set.facets.resize(stats.facet_count);
    set.links.resize(stats.facet_count);
}

void drop_degenerate_facet(FacetSet& set, int32_t f) {
    const auto& c = set.facets[size_t(f)].corners;
    FacetLinks& links = set.links[size_t(f)];
    int e;
    if (c[0] == c[1]) {
        e = 0;
        if (c[1] == c[2]) {
            e = 2;
            // With all corners equal any edge can be the collapsed one, so an unlinked edge is
            // preferred and no neighbour is cut off across it. Links 7, -1, 4 give e = 1, which
            // leaves 4 and 7 to be joined.
            for (int k = 0; k < 3; ++k)
                if (links.facet[size_t(k)] == -1) {
                    e = k;
                    break;
                }
        }
    } else if (c[1] == c[2]) {
        e = 1;
    } else if (c[2] == c[0]) {
        e = 2;
    } else {
        return;
    }
    // Edge e has zero length, so the other two edges coincide; u0 and u1 lie across those, u2
    // across e itself.
    const int32_t u0 = links.facet[size_t((e + 1) % 3)];
    const int32_t u1 = links.facet[size_t((e + 2) % 3)];
    const int32_t u2 = links.facet[size_t(e)];
    int c0 = links.code[size_t((e + 1) % 3)];
    int c1 = links.code[size_t((e + 2) % 3)];
    const int c2 = links.code[size_t(e)];
    FacetSetStats& stats = set.stats;
    // A neighbour without a partner on the other side ends up unlinked there. Its count must be
    // read before its link is overwritten below.
    if (u0 != -1 && u1 == -1)
        uncount_lost_link(stats, set.links[size_t(u0)].linked_count());
    if (u1 != -1 && u0 == -1)
        uncount_lost_link(stats, set.links[size_t(u1)].linked_count());
    // Combines the direction marks of both old links: two marks cancel, so 4 and 5 become 1 and 2,
    // while a single mark passes to both codes, so 4 and 2 become 4 and 5.
    if (u0 != -1 && u1 != -1) {
        if (c0 > 2 && c1 > 2) {
            c0 -= 3;
            c1 -= 3;
        } else if (c0 > 2) {
            c1 += 3;
        } else if (c1 > 2) {
            c0 += 3;
        }
    }
    if (u0 != -1) {
        FacetLinks& other = set.links[size_t(u0)];
        // A facet lying across both edges would become its own neighbour, so it gets -1 instead.
        other.facet[size_t((c0 + 1) % 3)] = u0 == u1 ? -1 : u1;
        other.code[size_t((c0 + 1) % 3)] = int8_t(c1);
    }
    if (u1 != -1) {
        FacetLinks& other = set.links[size_t(u1)];
        other.facet[size_t((c1 + 1) % 3)] = u0 == u1 ? -1 : u0;
        other.code[size_t((c1 + 1) % 3)] = int8_t(c0);
    }
    if (u2 != -1) {
        uncount_lost_link(stats, set.links[size_t(u2)].linked_count());
        set.links[size_t(u2)].facet[size_t((c2 + 1) % 3)] = -1;
    }
    // Comes last because it renumbers the moved facet, after which u0, u1 and u2 could be stale.
    remove_facet(set, f);
}

} // namespace Plyvex
