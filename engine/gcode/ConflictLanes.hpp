#pragma once

// The toolpaths of the parties of a print (objects, their support, the wipe
// tower) as layer stacks, and the walk that groups the layers of all parties
// by height for the conflict search.

#include "engine/geometry/Line.hpp"
#include "engine/slicing/ExtrusionPath.hpp"

#include <cstddef>
#include <cstdint>
#include <queue>
#include <utility>
#include <vector>

namespace Plyvex {

class Layer;
class PrintObject;

// A party of the conflict search: a print object (walls, infill and its own
// support alike), or null for the wipe tower.
using ConflictOwner = const PrintObject*;

// One straight piece of toolpath in plate coordinates.
struct TaggedSegment {
    Line segment;
    ConflictOwner owner = nullptr;
    ExtrusionRole role = ExtrusionRole::Undefined;
};

// The paths of one layer (or of one region of a layer) of one party.
struct LayerPathSet {
    ExtrusionPaths paths;
    // Null for the wipe tower.
    const Layer* layer = nullptr;
    // Millimetres.
    float bottom_z = 0;
    float height = 0;
};

enum class PathStackKind : uint8_t { WallsAndInfill = 1, Support = 2, WipeTower = 3 };

// Sets in ascending bottom z.
struct LayerPathStack {
    std::vector<LayerPathSet> sets;
    PathStackKind kind = PathStackKind::WallsAndInfill;
};

// One party's stack walked layer by layer.
class ConflictLane {
public:
    ConflictLane(LayerPathStack stack, ConflictOwner owner, const Point& offset)
        : m_stack(std::move(stack)), m_owner(owner), m_offset(offset) {}

    bool valid() const { return m_index < m_stack.sets.size(); }
    float current_bottom_z() const { return m_bottom_z; }
    // [first, last): the sets sharing the current set's bottom z.
    std::pair<size_t, size_t> current_range() const;
    // The extruding paths of the current sets, moved by the offset, one
    // segment per polyline edge.
    std::vector<TaggedSegment> current_segments() const;
    // Moves past the current sets.
    void step();

private:
    LayerPathStack m_stack;
    ConflictOwner m_owner;
    Point m_offset;
    // Every lane starts at 0, whatever its first set's height.
    float m_bottom_z = 0;
    size_t m_index = 0;
};

// All lanes, and the valid ones ordered by current bottom z.
class LaneQueue {
public:
    LaneQueue() = default;
    // The queue's ordering refers to this object's own lanes.
    LaneQueue(const LaneQueue&) = delete;
    LaneQueue& operator=(const LaneQueue&) = delete;

    void add_lane(LayerPathStack stack, ConflictOwner owner, const Point& offset);
    // The current segments of every valid lane, lanes in the order added.
    std::vector<TaggedSegment> current_segments() const;
    // Moves every lane within 0.0001 mm of the lowest current bottom z past
    // its current sets; returns that lowest bottom z.
    float advance();
    bool valid() const { return !m_queue.empty(); }

private:
    struct HigherBottom {
        const std::vector<ConflictLane>* lanes;
        bool operator()(size_t a, size_t b) const {
            return (*lanes)[a].current_bottom_z() > (*lanes)[b].current_bottom_z();
        }
    };
    std::vector<ConflictLane> m_lanes;
    // Indices into m_lanes, so that growing the array invalidates nothing.
    std::priority_queue<size_t, std::vector<size_t>, HigherBottom> m_queue{HigherBottom{&m_lanes}};
};

} // namespace Plyvex
