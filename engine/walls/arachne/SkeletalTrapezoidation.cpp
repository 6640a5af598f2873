/*
 * Carries one skeleton graph through its stages: the constructor fills it from the outline, then
 * generateWallLines has bead counts decided on it before lines are extracted from it.
 */
#include "engine/walls/arachne/SkeletalTrapezoidation.hpp"

#include "engine/walls/arachne/CentralTransitions.hpp"
#include "engine/walls/arachne/SkeletonConstruction.hpp"
#include "engine/walls/arachne/WallLineExtraction.hpp"

namespace Plyvex::Arachne {

// The strategy is held by reference and must outlive this object, since generateWallLines uses it
// again.
SkeletalTrapezoidation::SkeletalTrapezoidation(
    const Polygons& outline, const BeadingStrategy& strategy, double transitioning_angle,
    int32_t discretization_step, int32_t transition_filter_distance,
    int32_t allowed_filter_deviation, int32_t propagation_transition_distance, bool force_rotation)
    : m_strategy(strategy), m_transitioning_angle(transitioning_angle),
      m_discretization_step(discretization_step),
      m_transition_filter_distance(transition_filter_distance),
      m_allowed_filter_deviation(allowed_filter_deviation),
      m_propagation_transition_distance(propagation_transition_distance) {
    buildFromPolygons(outline, {discretization_step, transitioning_angle, force_rotation}, m_graph);
}

// The order matters: both steps work on the same m_graph, and extraction needs the bead counts to
// be decided by then.
void SkeletalTrapezoidation::generateWallLines(std::vector<VariableWidthLines>& output) {
    decide_bead_counts(
        m_graph, m_strategy,
        {m_discretization_step, m_transition_filter_distance, m_allowed_filter_deviation});
    extract_wall_lines(m_graph, m_strategy, m_propagation_transition_distance, output);
}

} // namespace Plyvex::Arachne
