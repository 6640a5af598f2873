#include "engine/slicing/ExtrusionEntityCollection.hpp"

#include "engine/slicing/ExtrusionOrdering.hpp"
#include "engine/utils/Exception.hpp"

#include <algorithm>
#include <limits>
#include <utility>

namespace Plyvex {

ExtrusionEntityCollection::ExtrusionEntityCollection(const ExtrusionEntityCollection& other)
    : ExtrusionEntity(other), no_sort(other.no_sort), m_can_reverse(other.m_can_reverse) {
    append_copies(other.entities);
}

ExtrusionEntityCollection::ExtrusionEntityCollection(ExtrusionEntityCollection&& other) noexcept
    : ExtrusionEntity(std::move(other)), entities(std::move(other.entities)),
      no_sort(other.no_sort), m_can_reverse(other.m_can_reverse) {
    other.entities.clear();
}

ExtrusionEntityCollection&
ExtrusionEntityCollection::operator=(const ExtrusionEntityCollection& other) {
    if (this != &other) {
        ExtrusionEntityCollection copy(other);
        *this = std::move(copy);
    }
    return *this;
}

ExtrusionEntityCollection&
ExtrusionEntityCollection::operator=(ExtrusionEntityCollection&& other) noexcept {
    if (this != &other) {
        clear();
        ExtrusionEntity::operator=(std::move(other));
        entities = std::move(other.entities);
        other.entities.clear();
        no_sort = other.no_sort;
        m_can_reverse = other.m_can_reverse;
    }
    return *this;
}

ExtrusionEntityCollection
ExtrusionEntityCollection::chained_copy(const ExtrusionEntitiesPtr& entities,
                                        const std::optional<Point>& start, ExtrusionRole role) {
    ExtrusionEntityCollection out;
    out.entities.reserve(entities.size());
    for (const ExtrusionEntity* e : entities)
        if (role == ExtrusionRole::Multiple || e->role() == role)
            out.entities.push_back(e->clone());
    reorder_extrusion_entities_by_chaining(out.entities, start);
    return out;
}

ExtrusionRole ExtrusionEntityCollection::role() const {
    ExtrusionRole out = ExtrusionRole::Undefined;
    for (const ExtrusionEntity* e : entities) {
        ExtrusionRole r = e->role();
        if (out != ExtrusionRole::Undefined && r != out)
            r = ExtrusionRole::Multiple;
        out = r;
    }
    return out;
}

ExtrusionEntity* ExtrusionEntityCollection::clone_move() {
    return new ExtrusionEntityCollection(std::move(*this));
}

void ExtrusionEntityCollection::reverse() {
    for (ExtrusionEntity* e : entities)
        if (!e->is_loop())
            e->reverse();
    std::reverse(entities.begin(), entities.end());
}

Point ExtrusionEntityCollection::first_point() const {
    return entities.empty() ? Point{} : entities.front()->first_point();
}

Point ExtrusionEntityCollection::last_point() const {
    return entities.empty() ? Point{} : entities.back()->last_point();
}

void ExtrusionEntityCollection::covered_area_by_width(Polygons& out, float scaled_epsilon) const {
    for (const ExtrusionEntity* e : entities)
        e->covered_area_by_width(out, scaled_epsilon);
}

void ExtrusionEntityCollection::covered_area_by_spacing(Polygons& out, float scaled_epsilon) const {
    for (const ExtrusionEntity* e : entities)
        e->covered_area_by_spacing(out, scaled_epsilon);
}

double ExtrusionEntityCollection::min_mm3_per_mm() const {
    double min = std::numeric_limits<double>::max();
    for (const ExtrusionEntity* e : entities)
        min = std::min(min, e->min_mm3_per_mm());
    return min;
}

Polyline ExtrusionEntityCollection::as_polyline() const {
    throw RuntimeError("Calling as_polyline() on a ExtrusionEntityCollection");
}

void ExtrusionEntityCollection::collect_polylines(Polylines& out) const {
    for (const ExtrusionEntity* e : entities)
        e->collect_polylines(out);
}

void ExtrusionEntityCollection::collect_points(Points& out) const {
    for (const ExtrusionEntity* e : entities)
        e->collect_points(out);
}

double ExtrusionEntityCollection::length() const {
    throw RuntimeError("Calling length() on a ExtrusionEntityCollection");
}

double ExtrusionEntityCollection::total_volume() const {
    double sum = 0;
    for (const ExtrusionEntity* e : entities)
        sum += e->total_volume();
    return sum;
}

void ExtrusionEntityCollection::append_copies(const ExtrusionEntitiesPtr& more) {
    entities.reserve(entities.size() + more.size());
    for (const ExtrusionEntity* e : more)
        entities.push_back(e->clone());
}

void ExtrusionEntityCollection::append_moved(ExtrusionEntity& entity) {
    entities.push_back(entity.clone_move());
}

void ExtrusionEntityCollection::clear() {
    for (ExtrusionEntity* e : entities)
        delete e;
    entities.clear();
}

ExtrusionEntity* ExtrusionEntityCollection::replace(size_t index, const ExtrusionEntity& entity) {
    ExtrusionEntity*& slot = entities.at(index);
    ExtrusionEntity* copy = entity.clone();
    delete slot;
    slot = copy;
    return copy;
}

void ExtrusionEntityCollection::swap(ExtrusionEntityCollection& other) {
    if (this == &other)
        return;
    entities.swap(other.entities);
    std::swap(no_sort, other.no_sort);
}

size_t ExtrusionEntityCollection::leaf_count() const {
    size_t count = 0;
    for (const ExtrusionEntity* e : entities)
        count +=
            e->is_collection() ? static_cast<const ExtrusionEntityCollection*>(e)->leaf_count() : 1;
    return count;
}

ExtrusionEntityCollection ExtrusionEntityCollection::flatten(bool preserve_ordering) const {
    ExtrusionEntityCollection out;
    flatten_into(out, preserve_ordering);
    return out;
}

void ExtrusionEntityCollection::flatten_into(ExtrusionEntityCollection& out,
                                             bool preserve_ordering) const {
    if (preserve_ordering && no_sort) {
        out.entities.push_back(clone());
        return;
    }
    for (const ExtrusionEntity* e : entities) {
        if (e->is_collection())
            static_cast<const ExtrusionEntityCollection*>(e)->flatten_into(out, preserve_ordering);
        else
            out.entities.push_back(e->clone());
    }
}

} // namespace Plyvex
