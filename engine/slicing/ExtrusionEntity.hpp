#pragma once

// A toolpath: a polyline with the role, cross-section and flow needed to turn
// it into G-code. Entities are polymorphic heap objects and form trees: a
// path, an open chain of paths, a closed loop of paths, or a collection that
// owns any entities. Owners hold them through pointers and delete them.

#include "engine/geometry/Point.hpp"
#include "engine/geometry/Polygon.hpp"
#include "engine/geometry/Polyline.hpp"
#include "engine/slicing/ExtrusionRole.hpp"

#include <cstdint>
#include <vector>

namespace Plyvex {

class ExtrusionEntity {
public:
    // Which wall of its island a wall loop is, 0 being the outermost; -1 for
    // everything that is not a wall loop. Copies and moves keep it.
    int32_t wall_index = -1;

    virtual ExtrusionRole role() const = 0;
    virtual bool is_collection() const { return false; }
    virtual bool is_loop() const { return false; }
    virtual bool can_reverse() const { return true; }
    virtual bool can_sort() const { return true; }
    virtual void forbid_reverse() {}
    // A deep copy owned by the caller.
    virtual ExtrusionEntity* clone() const = 0;
    // A new entity that takes this one's contents over.
    virtual ExtrusionEntity* clone_move() = 0;
    virtual ~ExtrusionEntity() = default;
    virtual void reverse() = 0;
    // Where the tool enters and leaves; unspecified for an entity without points.
    virtual Point first_point() const = 0;
    virtual Point last_point() const = 0;
    // The area swept at the full width, or at the line spacing (which may
    // throw FlowErrorNegativeSpacing), each side grown by scaled_epsilon;
    // appended to out.
    virtual void covered_area_by_width(Polygons& out, float scaled_epsilon) const = 0;
    virtual void covered_area_by_spacing(Polygons& out, float scaled_epsilon) const = 0;
    virtual double min_mm3_per_mm() const = 0;
    virtual Polyline as_polyline() const = 0;
    // Append to out.
    virtual void collect_polylines(Polylines& out) const = 0;
    virtual void collect_points(Points& out) const = 0;
    virtual Polylines as_polylines() const {
        Polylines out;
        collect_polylines(out);
        return out;
    }
    // Scaled units.
    virtual double length() const = 0;
    // Cubic millimetres.
    virtual double total_volume() const = 0;

protected:
    ExtrusionEntity() = default;
    ExtrusionEntity(const ExtrusionEntity&) = default;
    ExtrusionEntity(ExtrusionEntity&&) = default;
    ExtrusionEntity& operator=(const ExtrusionEntity&) = default;
    ExtrusionEntity& operator=(ExtrusionEntity&&) = default;
};

using ExtrusionEntitiesPtr = std::vector<ExtrusionEntity*>;

} // namespace Plyvex
