#pragma once

#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Polygon.hpp"
#include "engine/geometry/Polyline.hpp"

#include <cstddef>
#include <vector>

// Read-only views that hand geometry to the clipping engine's batched add
// without copying it. Each yields its point lists in a fixed order through
// for_each and counts them itself (size), so no caller-supplied total can
// disagree with the walk. A view must not outlive the geometry it looks at.
namespace Plyvex::ClipperLib {

// One point list: a polygon's or polyline's points, or one clipper path.
struct PathView {
    const Points& path;
    size_t size() const { return 1; }
    template <class F>
    void for_each(F&& f) const {
        f(path);
    }
};

// Polygons, Polylines or clipper paths: anything listing MultiPoints or
// point lists.
template <class List>
struct ListView {
    const List& list;
    size_t size() const { return list.size(); }
    template <class F>
    void for_each(F&& f) const {
        for (const auto& item : list) {
            if constexpr (requires { item.points; })
                f(item.points);
            else
                f(item);
        }
    }
};

inline void for_each_outline(const ExPolygon& region, auto&& f) {
    f(region.contour.points);
    for (const Polygon& h : region.holes)
        f(h.points);
}

struct ExPolygonView {
    const ExPolygon& region;
    size_t size() const { return 1 + region.holes.size(); }
    template <class F>
    void for_each(F&& f) const {
        for_each_outline(region, f);
    }
};

// A list of ExPolygons, or of records holding one in `expolygon` (or of
// pointers to such records): contour, then holes, region by region.
template <class List>
struct RegionListView {
    const List& list;
    static const ExPolygon& region_of(const ExPolygon& r) { return r; }
    template <class S>
    static const ExPolygon& region_of(const S& s) {
        if constexpr (requires { s->expolygon; })
            return s->expolygon;
        else
            return s.expolygon;
    }
    size_t size() const {
        size_t n = 0;
        for (const auto& item : list)
            n += 1 + region_of(item).holes.size();
        return n;
    }
    template <class F>
    void for_each(F&& f) const {
        for (const auto& item : list)
            for_each_outline(region_of(item), f);
    }
};

// No clip shapes.
struct EmptySource {
    size_t size() const { return 0; }
    template <class F>
    void for_each(F&&) const {}
};

inline PathView path_source(const Points& path) {
    return {path};
}
inline PathView path_source(const Polygon& polygon) {
    return {polygon.points};
}
inline PathView path_source(const Polyline& polyline) {
    return {polyline.points};
}
inline ExPolygonView path_source(const ExPolygon& region) {
    return {region};
}
inline ListView<Polygons> path_source(const Polygons& list) {
    return {list};
}
inline ListView<Polylines> path_source(const Polylines& list) {
    return {list};
}
inline ListView<std::vector<Points>> path_source(const std::vector<Points>& list) {
    return {list};
}
inline RegionListView<ExPolygons> path_source(const ExPolygons& list) {
    return {list};
}
// Lists of records holding an `expolygon`, or of pointers to them.
template <class S>
requires requires(const S& s) {
    s.expolygon;
} || requires(const S& s) {
    s->expolygon;
}
RegionListView<std::vector<S>> path_source(const std::vector<S>& list) {
    return {list};
}

} // namespace Plyvex::ClipperLib
