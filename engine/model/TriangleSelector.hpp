#pragma once

// Expands the painting of one volume over its mesh: every painted facet becomes
// a tree of sub-triangles whose edge midpoints are shared with the neighbouring
// facets, and the pieces of one paint state can be extracted.

#include "engine/model/FacetsAnnotation.hpp"
#include "engine/model/PaintState.hpp"
#include "engine/model/TriangleMesh.hpp"
#include "engine/utils/HugePageAllocator.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace Plyvex {

class TriangleSelector {
public:
    // The mesh must outlive the selector; `edge_limit` is carried for painting
    // tools and not read here.
    TriangleSelector(const TriangleMesh& mesh, float edge_limit);

    float edge_limit() const { return m_edge_limit; }

    // Back to one unpainted triangle per mesh facet.
    void reset();
    // Loads painting. An annotation naming a facet the mesh does not have loads
    // nothing; a facet whose tree is malformed is skipped with a log line; states
    // above `max_state` load as None.
    void deserialize(const PaintData& data, bool needs_reset,
                     PaintState max_state = PaintState(max_paint_state));
    // The painting in the same format: every facet that is split or painted, in
    // facet order, children last first.
    PaintData serialize() const;

    // Leaf triangles in exactly that state, in list order, vertices numbered by
    // first use.
    IndexedMesh facets_of_state(PaintState state) const;
    // One set per state 0 to 16.
    void facets_by_state(std::vector<IndexedMesh>& out) const;
    // The leaves in that state re-split where a finer neighbouring split leaves a
    // vertex in the middle of their edge, over every live vertex of the selector.
    IndexedMesh facets_of_state_exact(PaintState state) const;

    // Whether some leaf has exactly that raw state value, read from the bits.
    static bool contains_state(const PaintData& data, PaintState state);

private:
    struct Vertex {
        Vec3f position;
        int32_t ref_count;
    };
    struct Triangle {
        std::array<int32_t, 3> verts;
        // Children are appended together, so child c is first_child + c.
        int32_t first_child = -1;
        int8_t split_sides = 0;
        int8_t special_side = 0;
        PaintState state = PaintState::None;

        bool is_split() const { return split_sides != 0; }
        int32_t child(int c) const { return first_child + c; }
    };
    using Neighbors = std::array<int32_t, 3>;
    enum class Partition { First, Second };

    void add_triangle(int32_t a, int32_t b, int32_t c, PaintState state);
    void split_triangle(int32_t t, const Neighbors& neighbors, PaintState state);
    int32_t edge_midpoint(int32_t t, int32_t x, int32_t y) const;
    int32_t edge_midpoint_or_new(int32_t n, int32_t x, int32_t y);
    int32_t edge_child(int32_t t, int32_t x, int32_t y, Partition partition) const;
    Neighbors neighbours_of_child(int32_t t, const Neighbors& n, int child) const;
    void split_at_t_junctions(const std::array<int32_t, 3>& v, const Neighbors& n,
                              std::vector<Vec3i32>& out) const;
    void collect_exact(int32_t t, const Neighbors& n, PaintState state,
                       std::vector<Vec3i32>& out) const;
    void serialize_tree(int32_t t, PaintBitStream& bits) const;
    Neighbors mesh_neighbors(int32_t facet) const;

    const TriangleMesh& m_mesh;
    std::vector<Vec3i32> m_neighbors;
    float m_edge_limit;
    std::vector<Vertex, HugePageAllocator<Vertex>> m_vertices;
    std::vector<Triangle, HugePageAllocator<Triangle>> m_triangles;
    int32_t m_orig_size_indices = 0;
};

} // namespace Plyvex
