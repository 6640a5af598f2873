#include "engine/gcode/OverhangEstimator.hpp"

#include "engine/geometry/Polygon.hpp"
#include "engine/geometry/Tolerances.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/slicing/ExtrusionPath.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Plyvex {

namespace {

Vec2d unscaled(const Point& p) {
    return Vec2d(double(p.x) * mm_per_unit, double(p.y) * mm_per_unit);
}

// Truncated toward zero.
Point scaled(const Vec2d& p) {
    return Point(int32_t(p.x() / mm_per_unit), int32_t(p.y() / mm_per_unit));
}

// Speed (mm/s) by the distance (mm) the extrusion reaches beyond the lower layer's edge:
// the path's own speed up to the first distance of the table, the last speed from the
// last distance on, blended linearly in between.
class OverhangSpeedTable {
public:
    OverhangSpeedTable(const ConfigOptionPercents& levels,
                       const ConfigOptionFloatsOrPercents& entries, float width,
                       float reference_speed, float path_speed)
        : path_speed_(path_speed) {
        const size_t n = std::min(levels.values.size(), entries.values.size());
        table_.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            const FloatOrPercent& entry = entries.values[i];
            table_.emplace_back(float((1 - levels.values[i] / 100) * width),
                                entry.percent ? float(reference_speed * entry.value / 100)
                                              : float(entry.value));
        }
        std::sort(table_.begin(), table_.end(), [](const Row& l, const Row& r) {
            return l.first != r.first ? l.first < r.first : l.second > r.second;
        });
        // Of rows at one distance the fastest wins.
        for (size_t i = 1; i < table_.size(); ++i)
            if (table_[i].first == table_[i - 1].first)
                table_[i].second = table_[i - 1].second;
    }

    // Up to this distance (mm) every point keeps the path's speed.
    float first_distance() const {
        return table_.empty() ? std::numeric_limits<float>::infinity() : table_.front().first;
    }

    float speed(float x) const {
        if (table_.empty() || x <= table_.front().first)
            return path_speed_;
        if (x >= table_.back().first)
            return table_.back().second;
        size_t i = 0;
        while (x > table_[i + 1].first)
            ++i;
        const Row& lo = table_[i];
        const Row& hi = table_[i + 1];
        const float t = std::clamp((x - lo.first) / (hi.first - lo.first), 0.f, 1.f);
        return (1 - t) * lo.second + t * hi.second;
    }

private:
    using Row = std::pair<float, float>;
    std::vector<Row> table_;
    float path_speed_;
};

// The overhang a curled piece of the layer below adds around the segment a → b of a path
// (mm): the highest of the nearby pieces' curl, scaled down with their distance from the
// segment's middle. On a long segment, pieces that run along it for less than 0.4 of its
// length add nothing.
float curled_overhang(const Vec2d& a, const Vec2d& b, const CurledLinesIndex& curled, float width,
                      float height) {
    if (curled.index.empty())
        return 0;
    const double radius = 10. * width;
    const Vec2d mid = (a + b) * 0.5;
    const double scaled_radius = radius / mm_per_unit;
    std::vector<int64_t> candidates =
        curled.index.lines_within(scaled(mid), scaled_radius * scaled_radius);
    if (candidates.empty())
        return 0;
    const double length = (b - a).norm();
    if (length > 8) {
        const Vec2d u = (b - a) / length;
        const Vec2d n = radius * Vec2d(-u.y(), u.x());
        const Polygons rectangle{
            Polygon{scaled(a + n), scaled(b + n), scaled(b - n), scaled(a - n)}};
        double along = 0;
        for (int64_t c : candidates) {
            const Lines pieces = clip_intersect_lines(
                ops::ClipType::Intersection, Lines{curled.index.lines()[size_t(c)]}, rectangle);
            if (!pieces.empty())
                along += std::abs(u.dot(unscaled(pieces.back().b) - unscaled(pieces.back().a)));
        }
        if (along < 0.4 * length)
            return 0;
    }
    float overhang = 0;
    for (int64_t c : candidates) {
        const Line& line = curled.index.lines()[size_t(c)];
        Vec2d foot;
        const float dd = float(std::sqrt(
            segmentd_foot_point_sq_distance(LineD(unscaled(line.a), unscaled(line.b)), mid, foot)));
        const float q = float(1 - dd / radius);
        overhang = std::max(overhang, curled.heights[size_t(c)] / (height * 10) * width * q * q);
    }
    return overhang;
}

const LineAabbIndex<LineD> no_boundaries;
const CurledLinesIndex no_curled;
const KnownDistances no_known;

template <class Map>
const typename Map::mapped_type& entry_or(const Map& map, const PrintObject* object,
                                          const typename Map::mapped_type& none) {
    if (!object)
        return none;
    const auto it = map.find(object->id());
    return it == map.end() ? none : it->second;
}

// The distance (mm) a path point of an extrusion `h` half wide reaches beyond the edges of
// `lower`, as the measurement and its shortcut both take it.
float point_overhang(const Point& q, const Vec2d& p, float h, const LineAabbIndex<LineD>& lower,
                     const KnownDistances& known) {
    const double* d = known.find(q);
    return d ? float(h + *d) : float(h + lower.signed_distance(p));
}

// A point that far lies beyond the edge (the path crosses it between two points of which
// one is beyond and one is not).
bool overhang_beyond(float d, float h) {
    return double(d) > double(h) + 1e-4;
}

// A point that far is near the edge: on a long segment points are added near such ends.
bool overhang_near_edge(float d, float h) {
    return -h < d && d < h + 2.f;
}

// A segment that long (mm) with an end near the edge gets points added.
constexpr double overhang_refined_length = 4;

// The points of a path (scaled) with their distances against `lower` for an extrusion `h`
// half wide, in path order, into `at_points`.
void path_point_overhangs(const Points& points, const LineAabbIndex<LineD>& lower, float h,
                          const KnownDistances& known, std::vector<OverhangPoint>& at_points) {
    at_points.clear();
    at_points.reserve(points.size() + points.size() / 2);
    for (const Point& q : points) {
        const Vec2d p = unscaled(q);
        at_points.push_back({p, point_overhang(q, p, h, lower, known)});
    }
}

// Whether no point of `at_points` (of an extrusion `h` half wide) lies past `limit`, nor gets
// points added beside it by measure_path_overhang.
bool no_point_past(const std::vector<OverhangPoint>& at_points, float h, float limit) {
    for (size_t i = 0; i < at_points.size(); ++i) {
        const float d = at_points[i].distance;
        // Written so that a NaN distance fails.
        if (!(d <= limit) || overhang_beyond(d, h))
            return false;
        if (i > 0 &&
            (overhang_near_edge(at_points[i - 1].distance, h) || overhang_near_edge(d, h)) &&
            (at_points[i].position - at_points[i - 1].position).norm() > overhang_refined_length)
            return false;
    }
    return true;
}

// measure_path_overhang from the path's own points, into `refined`; `crossing` is room for
// the points with the edge crossings added.
void add_edge_points(const std::vector<OverhangPoint>& at_points, const LineAabbIndex<LineD>& lower,
                     float h, std::vector<OverhangPoint>& crossing,
                     std::vector<OverhangPoint>& refined) {
    const auto distance = [&](const Vec2d& p) { return float(h + lower.signed_distance(p)); };
    const auto beyond = [h](float d) { return overhang_beyond(d, h); };
    bool crosses = false;
    for (size_t i = 1; i < at_points.size() && !crosses; ++i)
        crosses = beyond(at_points[i - 1].distance) != beyond(at_points[i].distance);
    refined.clear();
    if (crosses) {
        crossing.clear();
        crossing.reserve(at_points.size() + at_points.size() / 2);
        crossing.push_back(at_points.front());
        for (size_t i = 1; i < at_points.size(); ++i) {
            const OverhangPoint& q = at_points[i - 1];
            const OverhangPoint& p = at_points[i];
            // Where the path crosses the edge it sits exactly on it.
            if (beyond(q.distance) != beyond(p.distance))
                for (const auto& [at, index] :
                     lower.segment_crossings(LineD(q.position, p.position)))
                    crossing.push_back({at, h});
            crossing.push_back(p);
        }
    }
    const std::vector<OverhangPoint>& crossed = crosses ? crossing : at_points;
    if (crossed.empty())
        return;

    // Near the edge the distance changes fast over a short stretch at each end of a long
    // segment: points there let the speed follow.
    const auto near_edge = [h](float d) { return overhang_near_edge(d, h); };
    refined.reserve(2 * crossed.size());
    refined.push_back(crossed.front());
    for (size_t i = 1; i < crossed.size(); ++i) {
        const OverhangPoint& u = crossed[i - 1];
        const OverhangPoint& v = crossed[i];
        const double length = (v.position - u.position).norm();
        if ((near_edge(u.distance) || near_edge(v.distance)) && length > overhang_refined_length) {
            const double a0 = std::clamp((3 * h + u.distance) / length, 0., 1.);
            const double a1 = std::clamp(1 - (3 * h + v.distance) / length, 0., 1.);
            const double t0 = std::min(a0, a1), t1 = std::max(a0, a1);
            const auto add = [&](double t) {
                const Vec2d p = u.position + t * (v.position - u.position);
                refined.push_back({p, distance(p)});
            };
            if (t0 < 1)
                add(t0);
            if (t1 > 0)
                add(t1);
        }
        refined.push_back(v);
    }
}

// Working points kept from one profile to the next, at most: a longer wall's room goes back at
// once, or the longest walls' would stay in use beside the layers for the rest of the export.
constexpr size_t kept_profile_points = 1024;

void drop_large_room(std::vector<OverhangPoint>& points) {
    if (points.capacity() > kept_profile_points)
        std::vector<OverhangPoint>().swap(points);
}

} // namespace

std::vector<OverhangPoint> measure_path_overhang(const Points& points,
                                                 const LineAabbIndex<LineD>& lower, float width,
                                                 const KnownDistances& known) {
    const float h = width / 2;
    std::vector<OverhangPoint> at_points, crossing, refined;
    path_point_overhangs(points, lower, h, known, at_points);
    add_edge_points(at_points, lower, h, crossing, refined);
    return refined;
}

void OverhangEstimator::prepare_for_layer(const PrintObject* object, const Layer* layer) {
    if (!object || !layer)
        return;
    const uint64_t id = object->id();
    OverhangLayerAhead ahead;
    {
        std::scoped_lock lock(ahead_mutex_);
        if (const auto it = ahead_.find(layer); it != ahead_.end()) {
            ahead = std::move(it->second);
            ahead_.erase(it);
        }
    }
    LineAabbIndex<LineD>& next = next_boundaries[id];
    prev_boundaries[id] = std::move(next);
    CurledLinesIndex& next_lines = next_curled[id];
    prev_curled[id] = std::move(next_lines);
    const Layer*& current = current_layers[id];
    // Distances measured ahead hold only against the layer that is below now.
    KnownDistances& known = prev_known[id];
    known = ahead.layer && ahead.lower && ahead.lower == current ? std::move(ahead.distances)
                                                                 : KnownDistances();
    current = layer;
    if (ahead.layer) {
        next = std::move(ahead.edges);
        next_lines = std::move(ahead.curled);
    } else {
        next = island_edges_index(*layer);
        next_lines = curled_lines_index(*layer);
    }
}

void OverhangEstimator::add_ahead(OverhangLayerAhead&& ahead) {
    const Layer* layer = ahead.layer;
    std::scoped_lock lock(ahead_mutex_);
    ahead_[layer] = std::move(ahead);
}

void OverhangEstimator::drop_ahead(const Layer* layer) {
    std::scoped_lock lock(ahead_mutex_);
    ahead_.erase(layer);
}

void OverhangEstimator::clear_ahead() {
    std::scoped_lock lock(ahead_mutex_);
    ahead_.clear();
}

std::vector<ProcessedPoint>
OverhangEstimator::speed_profile(const ExtrusionPath& path, const ConfigOptionPercents& levels,
                                 const ConfigOptionFloatsOrPercents& entries, float reference_speed,
                                 float path_speed, bool slow_down_for_curled) {
    return profile(path, levels, entries, reference_speed, path_speed, slow_down_for_curled, false);
}

std::vector<ProcessedPoint> OverhangEstimator::changing_speed_profile(
    const ExtrusionPath& path, const ConfigOptionPercents& levels,
    const ConfigOptionFloatsOrPercents& entries, float reference_speed, float path_speed,
    bool slow_down_for_curled) {
    return profile(path, levels, entries, reference_speed, path_speed, slow_down_for_curled, true);
}

std::vector<ProcessedPoint>
OverhangEstimator::profile(const ExtrusionPath& path, const ConfigOptionPercents& levels,
                           const ConfigOptionFloatsOrPercents& entries, float reference_speed,
                           float path_speed, bool slow_down_for_curled, bool changing_only) {
    struct RoomLimit {
        Scratch& scratch;
        ~RoomLimit() {
            drop_large_room(scratch.at_points);
            drop_large_room(scratch.crossing);
            drop_large_room(scratch.measured);
        }
    } room_limit{scratch_};
    const OverhangSpeedTable table(levels, entries, path.width, reference_speed, path_speed);
    const LineAabbIndex<LineD>& lower = entry_or(prev_boundaries, current_object, no_boundaries);
    const CurledLinesIndex& curled = entry_or(prev_curled, current_object, no_curled);
    const float h = path.width / 2;
    std::vector<OverhangPoint>& at_points = scratch_.at_points;
    path_point_overhangs(path.polyline.points, lower, h,
                         entry_or(prev_known, current_object, no_known), at_points);
    // Curled pieces nearby would slow a point down however far it reaches.
    if (changing_only && (!slow_down_for_curled || curled.index.empty()) &&
        no_point_past(at_points, h, table.first_distance()))
        return {};
    std::vector<OverhangPoint>& measured = scratch_.measured;
    add_edge_points(at_points, lower, h, scratch_.crossing, measured);

    std::vector<ProcessedPoint> profile;
    profile.reserve(measured.size());
    for (size_t i = 0; i < measured.size(); ++i) {
        const OverhangPoint& p = measured[i];
        const OverhangPoint& next = i + 1 < measured.size() ? measured[i + 1] : p;
        float artifact = 0;
        float speed = std::min(table.speed(next.distance), table.speed(p.distance));
        if (slow_down_for_curled) {
            artifact = curled_overhang(p.position, next.position, curled, path.width, path.height);
            speed = std::min(speed, table.speed(artifact));
        }
        const float overlap = std::min(1 - (artifact + next.distance) / path.width,
                                       1 - (artifact + p.distance) / path.width);
        const Point at = scaled(p.position);
        profile.push_back({at.x, at.y, speed, overlap});
    }
    return profile;
}

} // namespace Plyvex
