#pragma once

// How visible each surface sample of an object is: 25 rays from the sample
// over the half-space in front of the surface, each blocked ray costing 0.04.
// A sample's rays are cast when its visibility is first read: the seam placer
// reads only the samples near its candidates, often a small share of them.

#include "engine/seam/RayHitSetTree.hpp"
#include "engine/seam/SeamRecords.hpp"

#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <vector>

namespace Plyvex {

// The 25 probe directions in a frame whose z axis is the surface normal: a
// 5 x 5 grid of cell centres (u, v) mapped to (cos(2 pi u) r, sin(2 pi u) r,
// |1 - 2 v|) with r = 2 sqrt(v - v^2). v and 1 - v give the same direction, so
// 15 are distinct (five in the tangent plane).
std::array<Vec3f, 25> visibility_probe_directions();

// The visibility of the samples of a mesh, each cast on its first read (or
// all at once) and kept. Builds a box tree over `mesh`; the mesh and the
// samples must outlive the object unchanged.
class SampleVisibility {
public:
    // Triangles from `negative_start` on belong to negative volumes: when there
    // are such, a probe counts the solid surfaces it crosses (a sample on a
    // negative volume looks inward) and is blocked when it starts outside every
    // solid; otherwise it is blocked when its first hit faces it.
    SampleVisibility(const IndexedMesh& mesh, const SurfaceSampleSet& samples,
                     size_t negative_start);

    // The visibility of sample `index`, from 1 (nothing in the way) down by
    // 0.04 per blocked probe, unclamped. Safe to call from several threads: a
    // sample read first by two at once is cast by both, to the same value.
    float operator()(size_t index) const;

    // Casts every sample not cast yet, in parallel, then drops the box trees:
    // reads are only look-ups from then on, which read neither the mesh nor
    // the samples.
    void cast_all();

private:
    float cast(size_t index) const;
    // Casts sample `index` and keeps its value.
    float cast_and_keep(size_t index) const;

    const IndexedMesh& m_mesh;
    const SurfaceSampleSet& m_samples;
    size_t m_negative_start;
    TriangleBoxTree m_tree;
    // Finds which triangles a probe hits, most often none, far faster than the
    // first-hit walk, which then enters only the subtrees that hold them.
    RayHitSetTree m_hit_sets;
    // The unit normal of every triangle, for the facing test of a first hit
    // (with the hit sets only).
    std::vector<Vec3f> m_normals;
    std::array<Vec3f, 25> m_probes;
    // NaN until the sample is cast.
    mutable std::vector<std::atomic<float>> m_values;
};

// Inline: the candidates read a value per sample near them, most often one
// cast already.
inline float SampleVisibility::operator()(size_t index) const {
    const float value = m_values[index].load(std::memory_order_relaxed);
    return std::isnan(value) ? cast_and_keep(index) : value;
}

} // namespace Plyvex
