#pragma once

// The records the seam placer's stages share: seam candidates on the
// perimeter loops of every object layer, the loops' chosen seams, and the
// per-object working data (painted seam meshes, the visibility model) that
// the preparation drops once the candidates are scored.
//
// Lengths are millimetres in the frame of the object's layers (print
// coordinates shifted by the object's centre offset); angles are radians.

#include "engine/geometry/Vec.hpp"
#include "engine/model/IndexedMesh.hpp"
#include "engine/seam/PointKdTree.hpp"
#include "engine/seam/SampleGrid.hpp"
#include "engine/seam/SurfaceSampleSet.hpp"
#include "engine/seam/TriangleBoxTree.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Plyvex {

// The painted state of a candidate; a larger value is preferred.
enum class CandidateKind : uint8_t {
    // Inside a painted seam blocker.
    Blocked = 0,
    // Not painted.
    Neutral = 1,
    // Inside a painted seam enforcer.
    Enforced = 2,
};

// One perimeter polygon of a layer: its run of candidates and its seam.
struct PerimeterLoop {
    // The loop's candidates are [begin_index, end_index) of its layer's list.
    size_t begin_index = 0;
    size_t end_index = 0;
    // The chosen candidate, once the pick or the alignment ran.
    size_t seam_index = 0;
    // Width of the outer-wall flow of the loop's region (mm); 0 without region.
    float wall_width = 0;
    // Set when final_position (not necessarily a candidate) is the seam.
    bool has_final_position = false;
    Vec3f final_position = Vec3f::Zero();
};

// A place on a perimeter polygon where its loop may start.
struct CandidatePoint {
    // z is the layer's slice height.
    Vec3f position = Vec3f::Zero();
    // The loop this candidate belongs to: its index in the layer's `loops` (an
    // index, not a pointer: every layer's candidates live through the export).
    uint32_t loop_index = 0;
    // 0 (hidden) to 1 (fully visible); computed for "nearest" and "aligned" only.
    float visibility = 0;
    // How far the point hangs out over the layer below beyond what the
    // overhang angle allows (mm, never negative).
    float overhang = 0;
    // Signed distance to the layer below plus 0.4 wall widths (mm).
    float unsupported_distance = 0;
    // Signed distance to the layer's own outline plus 0.6 wall widths (mm);
    // below -0.5 the point lies hidden inside the print.
    float embedding_distance = 0;
    // Signed turn of the polygon at the point, positive to the left in the
    // polygon's own orientation; 0 for points added between vertices.
    float corner_angle = 0;
    CandidateKind kind = CandidateKind::Neutral;
    // The middle of its loop's longest enforced run.
    bool enforcer_centre = false;
};

// Coordinates of a layer's candidates, for the KD tree over them. Holds the
// list's storage, which must stay where it is while the tree is used.
struct CandidatePositions {
    const CandidatePoint* candidates = nullptr;
    float operator()(size_t index, int axis) const { return candidates[index].position[axis]; }
};
using CandidateTree = PointKdTree<CandidatePositions>;

// The seam data of one object layer.
struct LayerCandidates {
    // One per perimeter polygon in the order they were processed.
    std::vector<PerimeterLoop> loops;
    // Every loop's candidates, loop after loop.
    std::vector<CandidatePoint> candidates;
    // Over `candidates`, built once the layer's candidates are complete.
    CandidateTree candidate_tree;

    PerimeterLoop& loop_of(const CandidatePoint& candidate) { return loops[candidate.loop_index]; }
    const PerimeterLoop& loop_of(const CandidatePoint& candidate) const {
        return loops[candidate.loop_index];
    }
};

// The seam data of one object: one entry per object layer, in layer order
// (raft and support layers have none).
struct ObjectSeamLayers {
    std::vector<LayerCandidates> layers;
};

// The working record of one object while its candidates are made and scored.
// The trees refer to the record's own meshes and samples, so it never moves.
struct SeamModelInfo {
    // The visibility model, for "nearest" and "aligned" only: the samples, the
    // decimated surface their probes are cast against (the model parts, then
    // from `negative_start` on the negative volumes; a model cast ahead keeps
    // neither it nor the samples' triangles), the radius of the samples a
    // candidate reads and the samples' grid for that radius.
    SurfaceSampleSet samples;
    IndexedMesh occlusion;
    size_t negative_start = 0;
    float sample_radius = 0;
    SampleGrid sample_grid;
    // The triangles painted as seam enforcers and blockers on the object's
    // volumes, in the object's frame, with their trees.
    IndexedMesh enforcers;
    IndexedMesh blockers;
    TriangleBoxTree enforcers_tree;
    TriangleBoxTree blockers_tree;

    SeamModelInfo() = default;
    SeamModelInfo(const SeamModelInfo&) = delete;
    SeamModelInfo& operator=(const SeamModelInfo&) = delete;
};

} // namespace Plyvex
