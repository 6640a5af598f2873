#pragma once

// An owning list of entities, collections included. Copies clone every
// member; the destructor deletes them.

#include "engine/slicing/ExtrusionEntity.hpp"

#include <cstddef>
#include <optional>

namespace Plyvex {

class ExtrusionEntityCollection : public ExtrusionEntity {
public:
    ExtrusionEntitiesPtr entities;
    // Set when the members must keep their order.
    bool no_sort = false;

private:
    bool m_can_reverse = true;

public:
    ExtrusionEntityCollection() = default;
    ExtrusionEntityCollection(const ExtrusionEntityCollection& other);
    ExtrusionEntityCollection(ExtrusionEntityCollection&& other) noexcept;
    ExtrusionEntityCollection& operator=(const ExtrusionEntityCollection& other);
    ExtrusionEntityCollection& operator=(ExtrusionEntityCollection&& other) noexcept;
    ~ExtrusionEntityCollection() override { clear(); }

    // Clones of the entities of that role (any role for Multiple), put in
    // travel order from the start point; the given entities stay with their owner.
    static ExtrusionEntityCollection chained_copy(const ExtrusionEntitiesPtr& entities,
                                                  const std::optional<Point>& start,
                                                  ExtrusionRole role);

    // Undefined when empty, Multiple when the members' roles differ.
    ExtrusionRole role() const override;
    bool is_collection() const override { return true; }
    bool can_reverse() const override { return !no_sort && m_can_reverse; }
    bool can_sort() const override { return !no_sort; }
    void forbid_reverse() override { m_can_reverse = false; }
    ExtrusionEntity* clone() const override { return new ExtrusionEntityCollection(*this); }
    ExtrusionEntity* clone_move() override;
    // Reverses every member that is not a loop, then the order of the members.
    void reverse() override;
    Point first_point() const override;
    Point last_point() const override;
    void covered_area_by_width(Polygons& out, float scaled_epsilon) const override;
    void covered_area_by_spacing(Polygons& out, float scaled_epsilon) const override;
    double min_mm3_per_mm() const override;
    // Throws RuntimeError: a collection has no single polyline.
    Polyline as_polyline() const override;
    void collect_polylines(Polylines& out) const override;
    void collect_points(Points& out) const override;
    // Throws RuntimeError.
    double length() const override;
    double total_volume() const override;

    void append_copies(const ExtrusionEntitiesPtr& more);
    // Appends an entity that takes the given one's contents over.
    void append_moved(ExtrusionEntity& entity);
    // Deletes every member.
    void clear();
    // Deletes the member at index and stores a clone of entity there.
    ExtrusionEntity* replace(size_t index, const ExtrusionEntity& entity);
    // Exchanges the members and the no_sort flags (the reversal flags stay).
    void swap(ExtrusionEntityCollection& other);
    // Members that are not collections, counted through nested collections.
    size_t leaf_count() const;
    // Every leaf as a clone in one flat collection; with preserve_ordering a
    // no_sort collection is kept whole.
    ExtrusionEntityCollection flatten(bool preserve_ordering) const;

private:
    void flatten_into(ExtrusionEntityCollection& out, bool preserve_ordering) const;
};

} // namespace Plyvex
