/*
 * Builds the skirt loops around the whole plate and one extra loop around each object's own hull.
 * The height to surround is found first, then the outline points up to that height are gathered
 * from slices, supports and the wipe tower and turned into one convex hull. Loops are offset
 * outwards from that hull with a flow based on first layer settings. The objects must already have
 * their layers, and m_first_layer_hull must be filled when the draft shield is disabled, since its
 * points are read here.
 */
#include "engine/geometry/ConvexHull.hpp"
#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"

#include <algorithm>

namespace Plyvex {

namespace {

constexpr double skirt_arc_tolerance = 100000;
constexpr double simplify_tolerance = 50000;

// The hull offset by `delta` with round joins, simplified.
Polygons skirt_outline(const Polygon& hull, float delta) {
    return simplify_polygons_each(
        offset_polygons(hull, delta, JoinType::Round, skirt_arc_tolerance), simplify_tolerance,
        false);
}

// The polygon must have at least one point; its first point is repeated at the end because a path,
// unlike a polygon, does not close itself.
ExtrusionLoop skirt_loop(const Polygon& polygon, const Flow& flow, float height) {
    ExtrusionPath path(ExtrusionRole::Skirt);
    path.polyline.points = polygon.points;
    path.polyline.points.push_back(polygon.points.front());
    path.mm3_per_mm = double(float(flow.mm3_per_mm()));
    path.width = flow.width();
    path.height = height;
    ExtrusionPaths paths;
    paths.push_back(std::move(path));
    return ExtrusionLoop(std::move(paths), uint8_t(4));
}

} // namespace

bool Print::skirt_on_every_layer() const {
    return (m_config.draft_shield.value == dsEnabled && m_config.skirt_loops.value > 0) ||
           (m_config.ooze_prevention.value && collect_extruders(false).size() > 1);
}

void Print::make_skirt() {
    const bool full_height = skirt_on_every_layer();
    // The skirt surrounds everything up to the top of the tallest skirted
    // layer; a skirt height of 0 still surrounds the first layer.
    double z = 0;
    for (const PrintObject* object : m_objects) {
        const size_t count = object->layers().size();
        if (count == 0)
            continue;
        // The clamp keeps the index n - 1 valid: a skirt height of 3 on an object of 2 layers
        // gives 2, and 0 or a negative height gives 1.
        const size_t n = full_height ? count
                                     : std::clamp(size_t(std::max(m_config.skirt_height.value, 0)),
                                                  size_t(1), count);
        z = std::max(z, object->layers()[n - 1]->print_z);
    }

    Points points;
    std::vector<std::pair<PrintObject*, Polygon>> object_hulls;
    for (PrintObject* object : m_objects) {
        if (object->layers().empty())
            continue;
        Points object_points;
        // Leaving at the first layer above z relies on the layers being sorted by rising print_z.
        for (const Layer* layer : object->layers()) {
            if (layer->print_z > z)
                break;
            for (const ExPolygon& island : layer->sliced_polygons)
                object_points.insert(object_points.end(), island.contour.points.begin(),
                                     island.contour.points.end());
        }
        for (const SupportLayer* layer : object->support_layers()) {
            if (layer->print_z > z)
                break;
            layer->support_fills.collect_points(object_points);
        }
        // This hull stays in the object's own coordinates, without instance shifts, while the
        // common points get one shifted copy per instance.
        object_hulls.emplace_back(object, convex_hull_of_points(object_points));
        for (const PrintInstance& instance : object->instances())
            for (const Point& p : object_points)
                points.push_back(p + instance.shift);
    }
    const Points corners = first_layer_wipe_tower_corners(true);
    points.insert(points.end(), corners.begin(), corners.end());
    if (m_config.draft_shield.value == dsDisabled)
        points.insert(points.end(), m_first_layer_hull.points.begin(),
                      m_first_layer_hull.points.end());
    // Fewer than three points enclose no area, so neither the skirt nor the objects' own loops are
    // made.
    if (points.size() < 3)
        return;
    raise_if_canceled();
    const Polygon hull = convex_hull_of_points(std::move(points));

    ConfigOptionFloatOrPercent width = m_config.initial_layer_line_width;
    const PrintObjectConfig& first_object =
        m_objects.empty() ? m_default_object_config : m_objects.front()->config();
    if (width.value <= 0)
        width = first_object.line_width;
    const int32_t support_filament = first_object.support_filament.value;
    // A support filament of 0 or less asks for the index one past the list, so get_at() is relied
    // on to answer that with a usable nozzle.
    const float nozzle = float(m_config.nozzle_diameter.get_at(
        support_filament >= 1 ? size_t(support_filament - 1) : m_config.nozzle_diameter.size()));
    const float first_layer_height = float(m_config.initial_layer_print_height.value);
    const Flow flow =
        Flow::new_from_config_width(FlowRole::InnerWall, width, nozzle, first_layer_height);
    const double spacing = double(flow.spacing()) / 1e-6;

    int32_t loops = m_config.skirt_loops.value;
    // Ooze prevention can demand a full height skirt while the loop count is 0; the draft shield
    // cannot, as it needs loops above 0.
    if (full_height && loops == 0)
        loops = 1;
    // Starting half a spacing short puts the first loop's inner edge at the skirt distance: for 2
    // mm and a spacing of 0.4 mm this is 1.8 mm, and the centre lines fall at 2.2, 2.6 and so on.
    float distance = float(m_config.skirt_distance.value / 1e-6 - spacing / 2);
    for (int32_t i = 0; i < loops; ++i) {
        raise_if_canceled();
        distance += float(spacing);
        const Polygons outline = skirt_outline(hull, distance);
        if (outline.empty())
            break;
        const ExtrusionLoop loop = skirt_loop(outline.front(), flow, first_layer_height);
        m_skirt.entities.push_back(loop.clone());
    }
    m_skirt.reverse();

    // Half a spacing beyond the last centre line is the skirt's outer edge. With no loops the
    // halves cancel and the hull lies at the skirt distance itself.
    for (const Polygon& polygon :
         offset_polygons(hull, distance + float(spacing / 2), JoinType::Round, skirt_arc_tolerance))
        m_skirt_hull.insert(m_skirt_hull.end(), polygon.points.begin(), polygon.points.end());

    // The offset of 1000000 units is 1 mm, measured from the object's unshifted hull.
    for (auto& [object, object_hull] : object_hulls) {
        const Polygons outline = skirt_outline(object_hull, 1000000.f);
        if (outline.empty())
            continue;
        ExtrusionLoop loop = skirt_loop(outline.front(), flow, first_layer_height);
        object->object_extrusions().entities.push_back(loop.clone_move());
    }
}

} // namespace Plyvex
