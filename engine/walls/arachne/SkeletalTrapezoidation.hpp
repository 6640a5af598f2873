#pragma once

// Variable-width bead lines of one region from its skeleton: the object
// builds the skeleton graph of the outline at construction, then decides the
// bead counts and extracts the lines in generateWallLines. One object per
// region and thread; the strategy chain is only read and may be shared.

#include "engine/geometry/Polygon.hpp"
#include "engine/walls/arachne/BeadingStrategy.hpp"
#include "engine/walls/arachne/ExtrusionLine.hpp"
#include "engine/walls/arachne/SkeletonGraph.hpp"

#include <vector>

namespace Plyvex::Arachne {

class SkeletalTrapezoidation {
public:
    // outline: contours counter-clockwise, holes clockwise, no crossing
    // edges. Lengths in units, the angle in radians. force_rotation builds
    // on the outline rotated by pi/6 (and back) as a nearly degenerate
    // diagram would.
    SkeletalTrapezoidation(const Polygons& outline, const BeadingStrategy& strategy,
                           double transitioning_angle, int32_t discretization_step,
                           int32_t transition_filter_distance, int32_t allowed_filter_deviation,
                           int32_t propagation_transition_distance, bool force_rotation = false);

    // Appends open lines to output[wall index] (grown as needed); call once.
    void generateWallLines(std::vector<VariableWidthLines>& output);

    const SkeletonGraph& graph() const { return m_graph; }

private:
    const BeadingStrategy& m_strategy;
    double m_transitioning_angle;
    int32_t m_discretization_step;
    int32_t m_transition_filter_distance;
    int32_t m_allowed_filter_deviation;
    int32_t m_propagation_transition_distance;
    SkeletonGraph m_graph;
};

} // namespace Plyvex::Arachne
