/*
 * Pairs up the triangle edges of a facet set and records each pair in the links of both facets.
 * Both linking passes turn an edge into a slot whose key does not depend on the edge's direction
 * and send it through an EdgeHashTable, which either keeps the slot waiting or hands it on
 * together with its twin. The exact pass starts from cleared links; the nearby pass builds on its
 * result, takes only edges still open and also moves corners so that the two edges coincide.
 * Removing degenerate and unlinked facets relies on the counters that linking keeps.
 */
#include "engine/model/FacetEdgeLinking.hpp"
#include "engine/utils/LogLine.hpp"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>

namespace Plyvex {

namespace {

// A small start, doubled whenever half the places are taken.
constexpr size_t first_places = 4096;

} // namespace

// The number of places is a power of two so that mask_ can stand in for a modulo. One facet asks
// for 6 places and gets 16; 1000 facets ask for 6000 and start with 4096.
EdgeHashTable::EdgeHashTable(uint32_t facet_count) {
    // Two places per edge cover the worst case, every edge waiting.
    const size_t places =
        std::bit_ceil(std::clamp<size_t>(6 * size_t(facet_count), 16, first_places));
    places_.assign(places, EdgeSlot{});
    mask_ = places - 1;
}

// Only the key is hashed, not the facet or side, so both facets of an edge start probing at the
// same place.
size_t EdgeHashTable::home_of(const EdgeSlot& slot) const {
    const auto& k = slot.key;
    uint64_t h = 0;
    for (size_t i = 0; i < 6; i += 2) {
        h ^= uint64_t(k[i]) << 32 | k[i + 1];
        h *= 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
    return size_t(h ^ h >> 32) & mask_;
}

// Backward shift: the later slots of the probe run move up into the hole
// unless that would put them before their home, so a run never holds a gap
// and the slots of one key keep their order.
void EdgeHashTable::erase_at(size_t place) {
    --stored_;
    size_t hole = place;
    for (size_t next = (hole + 1) & mask_; places_[next].facet != -1; next = (next + 1) & mask_) {
        const size_t home = home_of(places_[next]);
        // A slot may fill the hole only if its home does not lie past it. With the hole at 3 and a
        // slot at 5, home 2 gives 3 >= 2 and the slot moves, while home 5 gives 0 >= 2 and it
        // stays. The mask keeps this right across the end of the table.
        if (((next - home) & mask_) >= ((next - hole) & mask_)) {
            places_[hole] = places_[next];
            hole = next;
        }
    }
    places_[hole].facet = -1;
}

void EdgeHashTable::grow() {
    std::vector<EdgeSlot, HugePageAllocator<EdgeSlot>> old(places_.size() * 2, EdgeSlot{});
    old.swap(places_);
    mask_ = places_.size() - 1;
    // Starting at a free place enters every probe run at its start, so the
    // slots of one key are moved in the order they came in.
    const size_t old_mask = old.size() - 1;
    size_t start = 0;
    // Ends because the table grows as soon as it is just over half full, so a free place exists.
    while (old[start].facet != -1)
        ++start;
    for (size_t i = 0; i < old.size(); ++i) {
        const EdgeSlot& slot = old[(start + i) & old_mask];
        if (slot.facet == -1)
            continue;
        size_t place = home_of(slot);
        while (places_[place].facet != -1)
            place = (place + 1) & mask_;
        places_[place] = slot;
    }
}

// Slots of the same facet are passed over, so a facet with two edges of one key is never linked to
// itself.
template <class OnMatch>
void EdgeHashTable::insert(const EdgeSlot& slot, OnMatch&& on_match) {
    size_t place = home_of(slot);
    for (; places_[place].facet != -1; place = (place + 1) & mask_) {
        const EdgeSlot& stored = places_[place];
        if (stored.facet != slot.facet && stored.key == slot.key) {
            // `stored` refers to a place in the table, so the pair must be handled before erase_at
            // overwrites it.
            on_match(stored);
            erase_at(place);
            return;
        }
    }
    places_[place] = slot;
    // The free half is what ends each probe loop. With 4096 places the 2049th waiting slot doubles
    // the table.
    if (2 * ++stored_ > places_.size())
        grow();
}

// A link code is the neighbour's corner opposite the shared edge, plus 3 when both facets run
// along the edge in the same direction. Sides 1 and 3 give a the code 2 at its edge 1 and b the
// code 0 at its edge 0; sides 1 and 0 give 5 and 3.
void link_facet_pair(FacetSet& set, const EdgeSlot& a, const EdgeSlot& b) {
    FacetLinks& la = set.links[size_t(a.facet)];
    FacetLinks& lb = set.links[size_t(b.facet)];
    const size_t ea = size_t(a.side % 3);
    const size_t eb = size_t(b.side % 3);
    la.facet[ea] = b.facet;
    la.code[ea] = int8_t((b.side + 2) % 3);
    lb.facet[eb] = a.facet;
    lb.code[eb] = int8_t((a.side + 2) % 3);
    if ((a.side < 3) == (b.side < 3)) {
        la.code[ea] = int8_t(la.code[ea] + 3);
        lb.code[eb] = int8_t(lb.code[eb] + 3);
    }
    FacetSetStats& stats = set.stats;
    stats.linked_edges += 2;
    // The counters are cumulative: a facet gaining its second link raises facets_linked_2 and
    // stays counted in facets_linked_1. That holds only if both edges were open before the call.
    for (const FacetLinks* links : {&la, &lb}) {
        const int linked = links->linked_count();
        if (linked == 1)
            ++stats.facets_linked_1;
        else if (linked == 2)
            ++stats.facets_linked_2;
        else if (linked == 3)
            ++stats.facets_linked_3;
    }
}

// `code` is the corner opposite the edge the walk came in by; the pivot is one end of that edge,
// and the walk leaves by the other edge at the pivot. Going forward, code 0 gives pivot 1 and edge
// 0, while code 3 gives pivot 2 and edge 2 and inverts `forward` for the following steps, as the
// winding changes there.
FanStep fan_step(int code, bool& forward) {
    if (code <= 2)
        return forward ? FanStep{(code + 1) % 3, code} : FanStep{(code + 2) % 3, (code + 2) % 3};
    const FanStep step =
        forward ? FanStep{(code + 2) % 3, (code + 2) % 3} : FanStep{(code + 1) % 3, code % 3};
    forward = !forward;
    return step;
}

void retarget_fan_vertex(FacetSet& set, int32_t facet, int code, const Vec3f& corner) {
    const int32_t first = facet;
    bool forward = true;
    // A fan never holds more facets than the set; a cycle that misses the first
    // facet (broken links) ends there.
    for (uint32_t steps = 0; steps < set.stats.facet_count; ++steps) {
        const FanStep step = fan_step(code, forward);
        set.facets[size_t(facet)].corners[size_t(step.pivot)] = corner;
        const FacetLinks& links = set.links[size_t(facet)];
        const int32_t next = links.facet[size_t(step.next_edge)];
        code = links.code[size_t(step.next_edge)];
        if (next < 0 || uint32_t(next) >= set.stats.facet_count)
            return;
        if (next == first) {
            LogLine() << "Back to the first facet changing vertices: probably a mobius part. Try "
                         "using a smaller tolerance or don't do a nearby check.";
            return;
        }
        facet = next;
    }
}

namespace {

// Key-first and key-second corners of a slot.
int key_first_corner(const EdgeSlot& s) {
    return s.side < 3 ? s.side : (s.side + 1) % 3;
}
int key_second_corner(const EdgeSlot& s) {
    return s.side < 3 ? (s.side + 1) % 3 : s.side % 3;
}

void link_nearby_pair(FacetSet& set, const EdgeSlot& a, const EdgeSlot& b) {
    link_facet_pair(set, a, b);
    const auto& ca = set.facets[size_t(a.facet)].corners;
    const auto& cb = set.facets[size_t(b.facet)].corners;
    const int b_first = key_first_corner(b);
    const int b_second = key_second_corner(b);
    // Copied by value, with both comparisons made before any move, because a fan walk writes
    // corners and may reach facet a itself.
    const Vec3f a_first = ca[size_t(key_first_corner(a))];
    const Vec3f a_second = ca[size_t(key_second_corner(a))];
    const bool move_first = a_first != cb[size_t(b_first)];
    const bool move_second = a_second != cb[size_t(b_second)];
    const auto move = [&](int b_corner, const Vec3f& to) {
        int code = (b.side + 2) % 3;
        // Picks the code whose first step pivots on b_corner and leads away from the shared edge.
        // For side 0, code 2 pivots on corner 0 and leaves by edge 2; code 5 pivots on corner 1
        // and leaves by edge 1.
        if ((code + 2) % 3 == b_corner)
            code += 3;
        retarget_fan_vertex(set, b.facet, code, to);
    };
    if (move_first)
        move(b_first, a_first);
    if (move_second)
        move(b_second, a_second);
    set.stats.edges_fixed += 2;
}

// 0 and -0 count as equal here, as they do in the float keys, so both facets of an edge order its
// ends alike.
bool lexicographically_lower(const Vec3f& a, const Vec3f& b) {
    if (a.x() != b.x())
        return a.x() < b.x();
    if (a.y() != b.y())
        return a.y() < b.y();
    return a.z() < b.z();
}

void put_float_key(std::array<uint32_t, 6>& key, size_t at, const Vec3f& corner) {
    for (int k = 0; k < 3; ++k)
        // + 0.f turns negative zero into positive zero.
        key[at + size_t(k)] = std::bit_cast<uint32_t>(corner[k] + 0.f);
}

// Tolerance cell of a coordinate, clamped to the 32-bit range; not a number
// falls into cell 0.
int32_t cell_of(float coordinate, float min, float tolerance) {
    const float q = (coordinate - min) / tolerance;
    if (std::isnan(q))
        return 0;
    if (q <= float(INT32_MIN))
        return INT32_MIN;
    // float(INT32_MAX) rounds up to 2147483648, which no longer fits, so equality has to be caught
    // before the conversion.
    if (q >= float(INT32_MAX))
        return INT32_MAX;
    // With min 1 and tolerance 0.5, coordinate 2.2 gives 2.4 and so cell 2. Corners at 1.45 and
    // 1.55 land in cells 0 and 1 and do not match, although they are closer than the tolerance.
    return int32_t(q);
}

} // namespace

void EdgeHashTable::add_exact(FacetSet& set, const EdgeSlot& slot) {
    insert(slot, [&](const EdgeSlot& stored) { link_facet_pair(set, slot, stored); });
}

void EdgeHashTable::add_nearby(FacetSet& set, const EdgeSlot& slot) {
    insert(slot, [&](const EdgeSlot& stored) { link_nearby_pair(set, slot, stored); });
}

void link_exact_edges(FacetSet& set) {
    FacetSetStats& stats = set.stats;
    stats.linked_edges = 0;
    stats.facets_linked_1 = stats.facets_linked_2 = stats.facets_linked_3 = 0;
    for (uint32_t i = 0; i < stats.facet_count;) {
        if (!facet_is_degenerate(set.facets[i])) {
            ++i;
            continue;
        }
        // The last facet fills the gap and i stays put, so that facet is tested too. Its links
        // need not move along, since all links are cleared below.
        set.facets[i] = set.facets[stats.facet_count - 1];
        --stats.facet_count;
        set.facets.pop_back();
        set.links.pop_back();
        ++stats.facets_removed;
        ++stats.degenerate_facets;
    }
    EdgeHashTable table(stats.facet_count);
    std::fill(set.links.begin(), set.links.end(), FacetLinks{});
    for (uint32_t i = 0; i < stats.facet_count; ++i) {
        const auto& corners = set.facets[i].corners;
        for (int j = 0; j < 3; ++j) {
            const Vec3f& from = corners[size_t(j)];
            const Vec3f& to = corners[size_t((j + 1) % 3)];
            // Measures the largest coordinate difference, not the length: an edge of (3, 4, 0)
            // counts as 4. The smallest value becomes the first nearby tolerance in
            // repair_facet_set.
            stats.min_edge_span = std::min(stats.min_edge_span, (to - from).cwiseAbs().maxCoeff());
            EdgeSlot slot;
            slot.facet = int32_t(i);
            if (lexicographically_lower(from, to)) {
                put_float_key(slot.key, 0, from);
                put_float_key(slot.key, 3, to);
                slot.side = j;
            } else {
                put_float_key(slot.key, 0, to);
                put_float_key(slot.key, 3, from);
                slot.side = j + 3;
            }
            table.add_exact(set, slot);
        }
    }
}

void link_nearby_edges(FacetSet& set, float tolerance) {
    FacetSetStats& stats = set.stats;
    // The negated comparison also turns away a tolerance that is not a number.
    if (stats.facet_count == uint32_t(stats.facets_linked_3) || !(tolerance > 0.f))
        return;
    EdgeHashTable table(stats.facet_count);
    for (uint32_t i = 0; i < stats.facet_count; ++i) {
        // A copy, because linking one edge can move corners of this very facet; all three keys
        // come from the coordinates it had on entry.
        const Facet facet = set.facets[i];
        for (int j = 0; j < 3; ++j) {
            if (set.links[i].facet[size_t(j)] != -1)
                continue;
            std::array<int32_t, 3> ends[2];
            for (int e = 0; e < 2; ++e)
                for (int k = 0; k < 3; ++k)
                    ends[e][size_t(k)] =
                        cell_of(facet.corners[size_t((j + e) % 3)][k], stats.min[k], tolerance);
            // With both ends in one cell the edge has no direction to order by, so it stays open.
            if (ends[0] == ends[1])
                continue;
            // The order is decided on signed cells; the unsigned key below serves only for hashing
            // and equality.
            const bool in_order = ends[0] < ends[1];
            EdgeSlot slot;
            slot.facet = int32_t(i);
            slot.side = in_order ? j : j + 3;
            const auto& lower = in_order ? ends[0] : ends[1];
            const auto& upper = in_order ? ends[1] : ends[0];
            for (size_t k = 0; k < 3; ++k) {
                slot.key[k] = uint32_t(lower[k]);
                slot.key[k + 3] = uint32_t(upper[k]);
            }
            table.add_nearby(set, slot);
        }
    }
}

void remove_unlinked_facets(FacetSet& set) {
    FacetSetStats& stats = set.stats;
    for (uint32_t i = 0; i < stats.facet_count;) {
        // Corners moved by nearby linking can coincide, so facets may have become degenerate since
        // the exact pass. After a removal the same index is tested again.
        if (facet_is_degenerate(set.facets[i]))
            drop_degenerate_facet(set, int32_t(i));
        else
            ++i;
    }
    // Here each facet has at least one link, which leaves nothing for the second loop.
    if (uint32_t(stats.facets_linked_1) >= stats.facet_count)
        return;
    for (uint32_t i = 0; i < stats.facet_count;) {
        if (set.links[i].linked_count() == 0)
            remove_facet(set, int32_t(i));
        else
            ++i;
    }
}

} // namespace Plyvex
