#pragma once

// The painting of one volume: for each painted facet its split tree with the
// paint state of every piece, in the paint string format.
//
// A paint string holds one facet's tree in upper-case hexadecimal digits, read
// from the last character to the first, each digit a nibble whose bit 0 comes
// first. A node nibble N has split sides s = N & 3 and N >> 2 as the state of a
// leaf (3: escape, the next nibble plus 3 is the state) or the special side of a
// split node, whose s + 1 children follow, last child first.

#include "engine/model/IndexedMesh.hpp"
#include "engine/model/ObjectWithTimestamp.hpp"
#include "engine/model/PaintBitStream.hpp"
#include "engine/model/PaintState.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Plyvex {

class ModelVolume;

// Painted facets in ascending facet index with the position where each facet's
// tree starts in the bit stream; a facet's bits run to the next entry's start.
struct PaintData {
    std::vector<std::pair<int32_t, int32_t>> triangles;
    PaintBitStream bits;

    bool operator==(const PaintData&) const = default;
};

class FacetsAnnotation final : public ObjectWithTimestamp {
public:
    // Empty, with a fresh id and timestamp 1.
    FacetsAnnotation() = default;
    // Copies keep the id and the timestamp.
    FacetsAnnotation(const FacetsAnnotation&) = default;
    FacetsAnnotation& operator=(const FacetsAnnotation&) = default;

    const PaintData& data() const { return m_data; }
    bool empty() const { return m_data.triangles.empty(); }

    // Empties the painting and takes a fresh timestamp; the id stays.
    void reset();
    // Replaces the painting (a selector's saved state) and takes a fresh timestamp.
    // Throws InvalidArgument, keeping the painting, when the facets are not in strictly
    // ascending order from 0 or a facet's bits start before the previous facet's or past
    // the end of the stream.
    void set_data(PaintData data);

    // Appends the string of one facet; facets come in ascending order, each once.
    // Characters other than "0"-"9" and "A"-"F" read as 0. A string that is not one
    // complete tree (it ends early, or names special side 3 or a special side
    // other than 0 with three split sides), or a negative facet index, is rejected
    // with a log line and false, and nothing is stored for that facet.
    bool triangle_from_hex(int triangle, std::string_view digits);
    // The digits of a facet's bits, one per four bits; empty for an unpainted facet.
    std::string triangle_to_hex(int triangle) const;
    // Room for `triangles` painted facets, before a reader appends them.
    void reserve(size_t triangles) { m_data.triangles.reserve(triangles); }
    // Releases the spare room of the facet list and the bit stream.
    void shrink_to_fit() {
        m_data.triangles.shrink_to_fit();
        m_data.bits.shrink_to_fit();
    }

    // Same painting, whatever the ids and timestamps.
    bool equals(const FacetsAnnotation& other) const { return m_data == other.m_data; }
    // Brings this copy up to date: copies painting and timestamp when the
    // timestamps differ. The id stays.
    void assign(const FacetsAnnotation& other);

    // The volume's mesh pieces in exactly that state (the volume must own this
    // annotation's mesh facets).
    IndexedMesh facets_of_state(const ModelVolume& volume, PaintState state) const;
    // The same pieces re-split where finer neighbouring splits end on their edges.
    IndexedMesh facets_of_state_exact(const ModelVolume& volume, PaintState state) const;
    // Whether any piece has exactly that raw state value, read from the bits alone.
    bool contains_state(const ModelVolume& volume, PaintState state) const;

private:
    PaintData m_data;
};

} // namespace Plyvex
