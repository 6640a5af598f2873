/*
 * Walks the layer stacks of several parties upwards together. Each lane finds the group of sets at
 * its current height and can list their segments or step past them; the queue picks the lowest
 * lanes and moves them on. Both binary searches depend on the sets being sorted by bottom z.
 */
#include "engine/gcode/ConflictLanes.hpp"

#include <algorithm>
#include <cmath>

namespace Plyvex {

// Needs a valid lane, since the current set is read without a check.
std::pair<size_t, size_t> ConflictLane::current_range() const {
    const std::vector<LayerPathSet>& sets = m_stack.sets;
    const float z = sets[m_index].bottom_z;
    const auto first =
        std::lower_bound(sets.begin(), sets.end(), z,
                         [](const LayerPathSet& set, float v) { return set.bottom_z < v; });
    const auto last =
        std::upper_bound(sets.begin(), sets.end(), z,
                         [](float v, const LayerPathSet& set) { return v < set.bottom_z; });
    return {size_t(first - sets.begin()), size_t(last - sets.begin())};
}

std::vector<TaggedSegment> ConflictLane::current_segments() const {
    std::vector<TaggedSegment> out;
    const auto [first, last] = current_range();
    for (size_t i = first; i < last; ++i)
        for (const ExtrusionPath& path : m_stack.sets[i].paths) {
            if (path.no_extrusion)
                continue;
            // The path is copied before the shift, so the stored stack keeps its own coordinates.
            Polyline polyline = path.polyline;
            polyline.shift_by(m_offset);
            for (const Line& line : polyline.to_lines())
                out.push_back({line, m_owner, path.role()});
        }
    return out;
}

void ConflictLane::step() {
    const auto [first, last] = current_range();
    // The index sits on the first set of its group, so adding the group's size lands on the first
    // set of the next.
    m_index += last - first;
    const std::vector<LayerPathSet>& sets = m_stack.sets;
    m_bottom_z = valid() ? sets[m_index].bottom_z : sets.back().bottom_z;
}

void LaneQueue::add_lane(LayerPathStack stack, ConflictOwner owner, const Point& offset) {
    m_lanes.emplace_back(std::move(stack), owner, offset);
    // The lane must exist before its index is pushed, because the ordering reads its height.
    m_queue.push(m_lanes.size() - 1);
}

std::vector<TaggedSegment> LaneQueue::current_segments() const {
    std::vector<TaggedSegment> out;
    for (const ConflictLane& lane : m_lanes)
        if (lane.valid()) {
            std::vector<TaggedSegment> segments = lane.current_segments();
            out.insert(out.end(), segments.begin(), segments.end());
        }
    return out;
}

// Needs a non-empty queue. Lanes are taken out before they step and put back afterwards, since
// changing the height of a queued lane would break the queue's order.
float LaneQueue::advance() {
    std::vector<size_t> popped{m_queue.top()};
    m_queue.pop();
    const float z = m_lanes[popped.front()].current_bottom_z();
    while (!m_queue.empty() && std::fabs(m_lanes[m_queue.top()].current_bottom_z() - z) < 0.0001f) {
        popped.push_back(m_queue.top());
        m_queue.pop();
    }
    for (size_t index : popped) {
        ConflictLane& lane = m_lanes[index];
        // A lane added without sets is dropped here; stepping it would read a set that does not
        // exist.
        if (!lane.valid())
            continue;
        lane.step();
        if (lane.valid())
            m_queue.push(index);
    }
    return z;
}

} // namespace Plyvex
