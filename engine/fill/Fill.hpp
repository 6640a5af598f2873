#pragma once

// The infill filler: turns one surface of a layer region into infill lines,
// then into extrusions. Each pattern is a subclass; the base holds what all
// of them share and the factory maps a pattern value to its class.

#include "engine/config/options/Enumerations.hpp"
#include "engine/fill/InfillParams.hpp"
#include "engine/geometry/BoundingBox.hpp"
#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Polyline.hpp"
#include "engine/geometry/ThickPolyline.hpp"
#include "engine/slicing/ExtrusionEntity.hpp"
#include "engine/slicing/Surface.hpp"

#include <cstdint>
#include <limits>
#include <memory>
#include <utility>

namespace Plyvex {

class ExtrusionEntityCollection;
class PrintConfig;
class PrintObjectConfig;

namespace FillAdaptive {
struct AdaptiveOctree;
} // namespace FillAdaptive

// Pattern values without an option key: the support base and the concentric
// fill of narrow internal solid areas.
inline constexpr InfillPattern ipSupportBase = InfillPattern(18);
inline constexpr InfillPattern ipConcentricInternal = InfillPattern(19);
// The largest value the factory knows.
inline constexpr uint32_t infill_pattern_last = 24;

// Angle and reference point of the lines of one surface.
using FillDirection = std::pair<float, Point>;

class Fill {
public:
    // Set when the filler fills for one layer.
    static constexpr uint64_t no_layer = std::numeric_limits<uint64_t>::max();
    // The angle no caller has set.
    static constexpr float undefined_angle = std::numeric_limits<float>::max();

    uint64_t layer_id = no_layer;
    // Millimetres: print height of the layer.
    double z = 0;
    // Millimetres between neighbouring line centres; a pattern may change it
    // while filling (solid fills fitted to the width).
    double spacing = 0;
    // Millimetres the filled area reaches beyond the surface outline.
    double overlap = 0;
    // Radians.
    float angle = undefined_angle;
    // Scaled units: the longest boundary link a pattern may draw; 0 lets it decide.
    int32_t max_link_length = 0;
    // Scaled units cut from the end of every closed loop.
    int32_t loop_clip_length = 0;
    // Frame shared by all layers so that the lines of successive layers line up.
    BoundingBox bounding_box{Point(0, 0), Point(-1, -1)};
    // Not owned.
    FillAdaptive::AdaptiveOctree* octree = nullptr;
    const PrintConfig* print_config = nullptr;
    const PrintObjectConfig* object_config = nullptr;
    // Where the fill must not overlap the neighbouring extrusions; gap fill
    // works inside it.
    ExPolygons no_overlap_areas;

    virtual ~Fill() = default;

    // A new filler of the pattern's class with every member at its start
    // value; throws InvalidArgument "unknown type" past the last pattern.
    static std::unique_ptr<Fill> create_for_pattern(InfillPattern pattern);
    // Whether the pattern's fillers want bridging flow (asked once per
    // pattern, then remembered).
    static bool pattern_uses_bridge_flow(InfillPattern pattern);

    virtual std::unique_ptr<Fill> clone() const = 0;
    virtual bool wants_bridge_flow() const { return false; }
    // The extrusions made from this filler's lines must keep their order.
    virtual bool keeps_path_order() const { return false; }

    virtual Polylines generate_paths(const Surface& surface, const InfillParams& params);
    virtual ThickPolylines generate_variable_width_paths(const Surface& surface,
                                                         const InfillParams& params);
    // Appends at most one collection to out (owned by out's owner), holding
    // the surface's extrusions and its gap fill.
    virtual void generate_extrusions(const Surface& surface, const InfillParams& params,
                                     ExtrusionEntitiesPtr& out);

    // Pattern engines: append the lines of one region.
    virtual void fill_region_variable_width(const InfillParams& params,
                                            unsigned int thickness_layers,
                                            const FillDirection& direction, ExPolygon region,
                                            ThickPolylines& out);
    virtual void fill_region(const InfillParams& params, unsigned int thickness_layers,
                             const FillDirection& direction, ExPolygon region, Polylines& out);

    // Turn of the lines from one layer (step index) to the next, radians.
    virtual float layer_angle_step(size_t index) const;
    virtual FillDirection direction_for_surface(const Surface& surface) const;

    // Gap fill of solid infill inside no_overlap_areas, appended to collection.
    void fill_uncovered_gaps(const Surface& surface, const InfillParams& params,
                             ExtrusionEntityCollection& collection) const;

    // Joins line ends along the boundary (the region's contour, then its
    // holes) where the boundary between them is shorter than the parameters'
    // anchor_length_max, anchors the other ends by up to anchor_length, and
    // appends the results to out. spacing in mm is the pattern's line spacing.
    static void join_infill_ends(Polylines&& lines, const ExPolygon& region, Polylines& out,
                                 double spacing, const InfillParams& params);
    static void join_infill_ends(Polylines&& lines, const Polygons& boundary,
                                 const BoundingBox& box, Polylines& out, double spacing,
                                 const InfillParams& params);

    // Joins support base lines (parallel to y, in the frame of boundary and
    // box) along the boundary and appends the paths to out; lines are consumed.
    static void join_support_base_lines(Polylines&& lines, const Polygons& boundary,
                                        const BoundingBox& box, Polylines& out, double spacing,
                                        const InfillParams& params);

    // The line distance (scaled) stretched so that a whole number of lines
    // fits the width, by at most 20 %.
    static int32_t fit_spacing_to_width(int32_t width, int32_t distance);

protected:
    Fill() = default;
    Fill(const Fill&) = default;
    Fill& operator=(const Fill&) = default;
};

// The point before index, the last one before index 0.
inline const Point& prev_point_wrapped(size_t index, const Points& points) {
    return index == 0 ? points.back() : points[index - 1];
}

// Throws RuntimeError naming the pattern: its engine is not part of the
// engine yet, and an empty fill would pass for a successful one.
[[noreturn]] void throw_pattern_not_built(const char* pattern);

} // namespace Plyvex
