/*
 * Looks for the lowest print height at which toolpaths of two objects, or of an object and the
 * wipe tower, cross each other. Each object's walls with infill, its supports and the tower become
 * lanes of a queue, which hands out the segments of one height after another. Those groups are
 * searched in parallel, each through a grid that limits which segments are compared. Every segment
 * carries its owner; a null owner stands for the tower, and segments with the same owner never
 * conflict. The first group with a hit is turned into the report.
 */
#include "engine/gcode/ToolpathConflictDetector.hpp"

#include "engine/model/ModelObject.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/PrintInstance.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/slicing/ExtrusionEntityCollection.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"
#include "engine/slicing/ExtrusionMultiPath.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace Plyvex::ToolpathConflictDetector {

namespace {

// Millimetres per scaled unit.
constexpr double unit_mm = 0.000001;
// Cells of the per-group grid: 1 mm squares.
constexpr int64_t grid_cell = 1000000;

// The segments that all lanes contribute at one step of the queue, with the height the queue
// reports for it.
struct LayerGroup {
    std::vector<TaggedSegment> segments;
    float z = 0;
};

// C++ division cuts toward zero, which would put both sides of the origin into cell 0. Rounding
// down keeps the cells equal in size: -1 / 1000000 is 0, but the result here is -1.
int64_t floor_div(int64_t value, int64_t divisor) {
    int64_t quotient = value / divisor;
    if (value % divisor != 0 && (value < 0) != (divisor < 0))
        --quotient;
    return quotient;
}

bool is_support_role(ExtrusionRole role) {
    return role == ExtrusionRole::Support || role == ExtrusionRole::SupportInterface ||
           role == ExtrusionRole::SupportTransition;
}

// Only the outline matters for crossings, so the path is a closed rectangle that repeats its first
// point, with no width and no material.
ExtrusionPath tower_path(ExtrusionRole role, float layer_height, const Point& min,
                         const Point& max) {
    ExtrusionPath path(role);
    path.height = layer_height;
    path.width = 0;
    path.mm3_per_mm = 0;
    path.polyline.points = {min, Point(max.x, min.y), max, Point(min.x, max.y), min};
    return path;
}

int32_t rounded_coordinate(double value) {
    return int32_t(std::lround(value));
}

std::string model_name(const PrintObject& object) {
    return object.model_object() ? object.model_object()->name : std::string();
}

// Fills in everything but the paths. Layers store their top, so the bottom is the print height
// less the layer height.
LayerPathSet layer_set(const Layer& layer) {
    LayerPathSet set;
    set.layer = &layer;
    set.bottom_z = float(layer.print_z - layer.height);
    set.height = float(layer.height);
    return set;
}

// Searches the groups in parallel; every worker stops its sub-range at its
// first hit, so the lowest group with a conflict is always among the hits.
std::optional<std::pair<size_t, std::pair<ConflictOwner, ConflictOwner>>>
lowest_conflicting_group(const std::vector<LayerGroup>& groups) {
    // One slot per group, so the workers write to different elements and need no lock.
    std::vector<std::optional<std::pair<ConflictOwner, ConflictOwner>>> hits(groups.size());
    tbb::parallel_for(tbb::blocked_range<size_t>(0, groups.size(), 1),
                      [&](const tbb::blocked_range<size_t>& range) {
                          for (size_t g = range.begin(); g != range.end(); ++g) {
                              hits[g] = find_layer_conflict(groups[g].segments);
                              // Groups after the hit in this sub-range stay empty. They are higher
                              // than the hit and cannot change the answer.
                              if (hits[g])
                                  break;
                          }
                      });
    // Scanned from the bottom, so the result does not depend on which worker finished first.
    for (size_t g = 0; g < hits.size(); ++g)
        if (hits[g])
            return std::make_pair(g, *hits[g]);
    return std::nullopt;
}

} // namespace

// One list of paths per tower layer, from the bottom up. The tower's rectangle always comes first
// in a list, so no list is empty. A height of 0.5 with layers of 0.2 gives three lists, as the
// last layer may reach past the top.
std::vector<ExtrusionPaths> wipe_tower_paths(const WipeTowerFootprint& footprint) {
    std::vector<ExtrusionPaths> layers;
    // A zero layer height would never reach the top.
    if (!(footprint.height > 0) || !(footprint.layer_height > 0))
        return layers;
    const Point min(rounded_coordinate(double(footprint.position_x) / unit_mm),
                    rounded_coordinate(double(footprint.position_y) / unit_mm));
    const Point max(min.x + int32_t(double(footprint.width) / unit_mm),
                    min.y + int32_t(double(footprint.depth) / unit_mm));
    const int32_t brim = int32_t(double(footprint.brim_width) / unit_mm);
    float h = 0;
    do {
        ExtrusionPaths paths;
        paths.push_back(tower_path(ExtrusionRole::PrimeTower, footprint.layer_height, min, max));
        // Only the first pass has h at exactly 0, so the brim surrounds the bottom layer alone.
        if (h == 0)
            paths.push_back(tower_path(ExtrusionRole::Brim, footprint.layer_height,
                                       Point(min.x - brim, min.y - brim),
                                       Point(max.x + brim, max.y + brim)));
        layers.push_back(std::move(paths));
        h += footprint.layer_height;
    } while (footprint.height > h);
    return layers;
}

// Flattens nested collections into plain paths, in their order. Paths are copied and added at the
// end of the list, so several calls can fill the same one. Entities of other types are passed
// over.
void collect_extrusion_paths(const ExtrusionEntityCollection& collection, ExtrusionPaths& paths) {
    for (const ExtrusionEntity* entity : collection.entities) {
        if (const auto* nested = dynamic_cast<const ExtrusionEntityCollection*>(entity))
            collect_extrusion_paths(*nested, paths);
        else if (const auto* path = dynamic_cast<const ExtrusionPath*>(entity))
            paths.push_back(*path);
        else if (const auto* multi = dynamic_cast<const ExtrusionMultiPath*>(entity))
            paths.insert(paths.end(), multi->paths.begin(), multi->paths.end());
        else if (const auto* loop = dynamic_cast<const ExtrusionLoop*>(entity))
            paths.insert(paths.end(), loop->paths.begin(), loop->paths.end());
    }
}

// Makes one set per region, so a layer with two regions gives two sets with the same bottom and
// height. The kind is left for the caller to set.
LayerPathStack region_layer_paths(RegionLayerPtrs regions) {
    LayerPathStack stack;
    for (const RegionLayer* region : regions) {
        LayerPathSet set = layer_set(*region->layer());
        collect_extrusion_paths(region->perimeters, set.paths);
        collect_extrusion_paths(region->fills, set.paths);
        stack.sets.push_back(std::move(set));
    }
    return stack;
}

// Walls and supports are kept as two stacks because their layers can lie at different heights.
// Both later get the same owner, so an object does not conflict with its own support.
std::pair<LayerPathStack, LayerPathStack> object_layer_paths(const PrintObject& object) {
    LayerPathStack walls;
    walls.kind = PathStackKind::WallsAndInfill;
    for (const Layer* layer : object.layers()) {
        // Only the sets are taken over; the kind of this temporary stack is dropped.
        LayerPathStack regions = region_layer_paths(layer->layer_regions);
        std::move(regions.sets.begin(), regions.sets.end(), std::back_inserter(walls.sets));
    }
    LayerPathStack support;
    support.kind = PathStackKind::Support;
    for (const SupportLayer* layer : object.support_layers()) {
        LayerPathSet set = layer_set(*layer);
        collect_extrusion_paths(layer->support_fills, set.paths);
        support.sets.push_back(std::move(set));
    }
    return {std::move(walls), std::move(support)};
}

// Lists the grid cells a segment passes through, from the cell of its start to the cell of its
// end, by stepping to whichever cell boundary comes next. With cells of 1000000, a segment from
// (500000, 500000) to (2500000, 500000) gives (0,0), (1,0) and (2,0).
std::vector<std::pair<int64_t, int64_t>> segment_grid_cells(const Line& segment, int64_t cell_width,
                                                            int64_t cell_height) {
    const int64_t x0 = segment.a.x, y0 = segment.a.y, x1 = segment.b.x, y1 = segment.b.y;
    std::pair<int64_t, int64_t> current(floor_div(x0, cell_width), floor_div(y0, cell_height));
    const std::pair<int64_t, int64_t> last(floor_div(x1, cell_width), floor_div(y1, cell_height));
    const int64_t dx = x1 - x0;
    const int64_t dy = y1 - y0;
    const int64_t step_x = dx >= 0 ? 1 : -1;
    const int64_t step_y = dy >= 0 ? 1 : -1;
    // Parameter along the segment of the next cell boundary, and of one cell.
    constexpr double never = std::numeric_limits<double>::max();
    // The edge where the segment leaves the cell: the far edge going up, the near edge going down.
    // From cell 2 of size 1000000 that is 3000000 with step 1 and 2000000 with step -1.
    const auto boundary = [](int64_t cell, int64_t step, int64_t size) {
        return double((cell + step) * size + (step < 0 ? size : 0));
    };
    // Measured as a share of the segment, 0 at its start and 1 at its end, so both axes can be
    // compared. An axis without movement gets the largest value and no division by zero.
    double t_max_x =
        dx == 0 ? never : (boundary(current.first, step_x, cell_width) - double(x0)) / double(dx);
    double t_max_y =
        dy == 0 ? never : (boundary(current.second, step_y, cell_height) - double(y0)) / double(dy);
    // The step has the sign of dx, so the result is positive in either direction.
    const double t_delta_x = dx == 0 ? never : double(cell_width) / double(dx) * double(step_x);
    const double t_delta_y = dy == 0 ? never : double(cell_height) / double(dy) * double(step_y);

    std::vector<std::pair<int64_t, int64_t>> cells{current};
    while (true) {
        // Once one axis has reached its last cell, only the other is stepped. Rounding in the
        // parameters can therefore never carry the walk past the end cell, and the loop always
        // ends.
        if (current.first == last.first) {
            while (current.second != last.second) {
                current.second += step_y;
                cells.push_back(current);
            }
            break;
        }
        if (current.second == last.second) {
            while (current.first != last.first) {
                current.first += step_x;
                cells.push_back(current);
            }
            break;
        }
        // On a tie Y goes first. From (500000, 500000) to (1500000, 1500000) both parameters are
        // 0.5, and the cells are (0,0), (0,1) and (1,1).
        if (t_max_x < t_max_y) {
            current.first += step_x;
            t_max_x += t_delta_x;
        } else {
            current.second += step_y;
            t_max_y += t_delta_y;
        }
        cells.push_back(current);
    }
    return cells;
}

std::optional<std::pair<ConflictOwner, ConflictOwner>> segment_conflict(const TaggedSegment& a,
                                                                        const TaggedSegment& b) {
    if (a.owner == b.owner)
        return std::nullopt;
    Point crossing;
    if (!a.segment.segment_intersection_point(b.segment, crossing))
        return std::nullopt;
    // Distance in mm from the crossing to the closest of the four segment ends. A crossing right
    // at an end is a touch and not a conflict.
    const double nearest_end =
        std::min({distance(crossing, a.segment.a), distance(crossing, a.segment.b),
                  distance(crossing, b.segment.a), distance(crossing, b.segment.b)}) *
        unit_mm;
    // Support is sparse enough to pass through another object's support.
    const double threshold = is_support_role(a.role) && is_support_role(b.role) ? 100.0 : 0.01;
    if (nearest_end > threshold)
        return std::make_pair(a.owner, b.owner);
    return std::nullopt;
}

// Each segment is compared with those already listed in its cells and listed only afterwards, so
// it never meets itself. Segments without a common cell are not compared. The search ends at the
// first conflict, and the later segment's owner comes first in the pair.
std::optional<std::pair<ConflictOwner, ConflictOwner>>
find_layer_conflict(const std::vector<TaggedSegment>& segments) {
    std::map<std::pair<int64_t, int64_t>, std::vector<size_t>> cells;
    for (size_t i = 0; i < segments.size(); ++i)
        for (const auto& cell : segment_grid_cells(segments[i].segment, grid_cell, grid_cell)) {
            std::vector<size_t>& listed = cells[cell];
            for (size_t j : listed)
                if (auto conflict = segment_conflict(segments[i], segments[j]))
                    return conflict;
            listed.push_back(i);
        }
    return std::nullopt;
}

// Returns nothing when no paths conflict, otherwise the lowest conflict. A single object without a
// tower has nothing to collide with, so that case ends before any path is collected.
std::optional<PathConflictReport> find_conflict_between_objects(PrintObjectPtrs objects,
                                                                const WipeTowerFootprint* tower) {
    if (objects.size() < 2 && tower == nullptr)
        return std::nullopt;

    LaneQueue lanes;
    if (tower != nullptr) {
        LayerPathStack stack;
        stack.kind = PathStackKind::WipeTower;
        std::vector<ExtrusionPaths> layers = wipe_tower_paths(*tower);
        for (size_t i = 0; i < layers.size(); ++i) {
            LayerPathSet set;
            // Relies on wipe_tower_paths putting at least the rectangle into each layer.
            set.height = layers[i].front().height;
            // Multiplied from the index instead of summed up, so rounding does not grow with the
            // height.
            set.bottom_z = float(i) * set.height;
            set.paths = std::move(layers[i]);
            stack.sets.push_back(std::move(set));
        }
        // The null owner marks these paths as the tower's. The naming of the pair at the end
        // depends on it.
        lanes.add_lane(std::move(stack), nullptr,
                       Point(rounded_coordinate(tower->plate_origin_x),
                             rounded_coordinate(tower->plate_origin_y)));
    }
    for (const PrintObject* object : objects) {
        // An object without a placement prints nothing.
        if (object->instances().empty())
            continue;
        auto [walls, support] = object_layer_paths(*object);
        const Point& shift = object->instances().front().shift;
        lanes.add_lane(std::move(walls), object, shift);
        lanes.add_lane(std::move(support), object, shift);
    }

    std::vector<LayerGroup> groups;
    // The segments are read before advance, which moves the queue on and returns the height for
    // the group. All groups are gathered first, because the parallel search needs the complete
    // list.
    while (lanes.valid()) {
        LayerGroup group;
        group.segments = lanes.current_segments();
        group.z = lanes.advance();
        groups.push_back(std::move(group));
    }

    const auto hit = lowest_conflicting_group(groups);
    if (!hit)
        return std::nullopt;
    // The two owners always differ, so at most one is null. After the swap only the first can be
    // the tower, which is why the second is used below without a test.
    auto [first, second] = hit->second;
    // The tower is always named first.
    if (second == nullptr)
        std::swap(first, second);
    PathConflictReport report;
    report.height = double(groups[hit->first].z);
    report.first_object = first;
    report.first_name = first == nullptr ? "WipeTower" : model_name(*first);
    report.second_object = second;
    report.second_name = model_name(*second);
    // The height was stored as a float, so it can differ slightly from the layer's own value and
    // needs the tolerance. The layer is that of the second object, and -1 is reported when it has
    // none at this height.
    const Layer* layer = second->find_layer_at_print_z(report.height, 0.0001);
    report.layer = layer == nullptr ? -1 : int32_t(layer->layer_id);
    if (second->model_object())
        report.second_model_object_id = second->model_object()->id();
    return report;
}

} // namespace Plyvex::ToolpathConflictDetector
