#include "engine/gcode/FilamentChangeTravel.hpp"

#include "engine/model/ModelObject.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace Plyvex {

namespace {

// The machine's bed width the road is planned on, and how far it keeps from an object.
constexpr double bed_width = 255;
constexpr double object_clearance = 2;

using Interval = std::pair<double, double>;

// Adds [lo, hi] to disjoint intervals, merging every one it overlaps or touches.
void add_interval(std::vector<Interval>& intervals, Interval added) {
    std::vector<Interval> kept;
    for (const Interval& interval : intervals) {
        if (interval.first <= added.second && added.first <= interval.second) {
            added.first = std::min(added.first, interval.first);
            added.second = std::max(added.second, interval.second);
        } else {
            kept.push_back(interval);
        }
    }
    kept.push_back(added);
    intervals = std::move(kept);
}

} // namespace

std::array<Vec2d, 3> filament_change_travel_points(const Print& print) {
    const PrintConfig& config = print.config();
    const std::vector<Vec2d>& start_end = config.start_end_points.values;
    const std::vector<Vec2d>& excluded = config.bed_exclude_area.values;
    if (start_end.size() != 2 || excluded.size() != 4)
        return {Vec2d(54, 0), Vec2d(54, 0), Vec2d(54, 245)};
    const double c = start_end[0].x(), d = start_end[1].x(), e = start_end[1].y();
    const double b = excluded[2].y() + 2;

    // Objects standing left of the start in front of the excluded area's edge close the
    // way along it.
    bool free_left = true;
    std::vector<Interval> occupied;
    for (const PrintObject* object : print.objects()) {
        if (object->model_object() == nullptr)
            continue;
        const BoundingBox3d& box = object->model_object()->instances_bounding_box();
        if (box.min.x() < c && box.min.y() < b)
            free_left = false;
        add_interval(occupied, {box.min.x() - object_clearance, box.max.x() + object_clearance});
    }
    std::sort(occupied.begin(), occupied.end());
    std::vector<Interval> gaps;
    double w = 0;
    for (const auto& [lo, hi] : occupied) {
        if (lo > w)
            gaps.emplace_back(w, lo);
        w = hi;
    }
    gaps.emplace_back(w, bed_width);

    // The free x nearest to the change position.
    double x = bed_width;
    for (const auto& [lo, hi] : gaps) {
        if (lo > d) {
            if (!(lo - d > std::abs(d - x)))
                x = lo;
            break;
        }
        if (hi >= d) {
            x = d;
            break;
        }
        if (free_left || hi >= c)
            x = hi;
    }
    if (c > x)
        return {Vec2d(c, b), Vec2d(x, b), Vec2d(x, e)};
    return {Vec2d(x, 0), Vec2d(x, 0), Vec2d(x, e)};
}

} // namespace Plyvex
