#pragma once

// An open chain of paths printed in order; consecutive paths share their
// joint point.

#include "engine/slicing/ExtrusionPath.hpp"

namespace Plyvex {

class ExtrusionMultiPath : public ExtrusionEntity {
public:
    ExtrusionPaths paths;

private:
    bool m_can_reverse = true;

public:
    ExtrusionMultiPath() = default;
    ExtrusionMultiPath(const ExtrusionMultiPath&) = default;
    ExtrusionMultiPath(ExtrusionMultiPath&&) = default;
    ExtrusionMultiPath& operator=(const ExtrusionMultiPath&) = default;
    ExtrusionMultiPath& operator=(ExtrusionMultiPath&&) = default;

    ExtrusionRole role() const override;
    bool can_reverse() const override { return m_can_reverse; }
    void forbid_reverse() override { m_can_reverse = false; }
    ExtrusionEntity* clone() const override { return new ExtrusionMultiPath(*this); }
    ExtrusionEntity* clone_move() override;
    void reverse() override;
    Point first_point() const override;
    Point last_point() const override;
    void covered_area_by_width(Polygons& out, float scaled_epsilon) const override;
    void covered_area_by_spacing(Polygons& out, float scaled_epsilon) const override;
    double min_mm3_per_mm() const override;
    // The paths joined: each path's points after the first path's first point
    // skip their own first point. Arc spans are not carried over.
    Polyline as_polyline() const override;
    void collect_polylines(Polylines& out) const override;
    void collect_points(Points& out) const override;
    double length() const override;
    double total_volume() const override;
};

} // namespace Plyvex
