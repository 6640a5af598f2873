/*
 * Builds a print object in memory and turns the support code's results into numbers and text that
 * tests can compare. SupportStack fills in fixed settings on construction; a test adjusts them,
 * then calls build_layers, which creates the layers and derives the slicing parameters from the
 * settings held at that moment. A setting changed afterwards reaches those parameters only through
 * another update_slicing call. The free functions work on the results: areas in square
 * millimetres, a textual dump of support layers, and a count of extrusions by role.
 */
#pragma once

// A print object built by hand for the support steps: a stack of layers with
// one region, islands and boxes from the slices, slicing parameters from the
// settings; and small geometry helpers in millimetres.

#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/print/tests/LayerStack.hpp"
#include "engine/slicing/ExtrusionEntityCollection.hpp"
#include "engine/support/layered/SupportGenLayer.hpp"

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace Plyvex::support_test {

using test::mm;
using test::rect;

// Sums signed areas, so a clockwise hole subtracts from its counter-clockwise contour. Coordinates
// are scaled integers, hence the division by the units per millimetre squared.
inline double area_mm2(const Polygons& polygons) {
    double a = 0;
    for (const Polygon& p : polygons)
        a += p.signed_area();
    return a / (double(mm) * mm);
}

inline double area_mm2(const ExPolygons& regions) {
    double a = 0;
    for (const ExPolygon& r : regions)
        a += r.net_area();
    return a / (double(mm) * mm);
}

// Takes only the contour, for callers that need plain polygons rather than regions with holes.
inline Polygons rect_polygons(double x0, double y0, double x1, double y1) {
    return {rect(x0, y0, x1, y1).contour};
}

struct SupportStack : test::LayerStack {
    SupportStack() {
        print.config().min_layer_height.values = {0.07};
        print.config().independent_support_layer_height.value = false;
        object->config().layer_height.value = 0.2;
        object->config().enable_support.value = true;
        object->config().support_type.value = stNormalAuto;
        object->config().support_top_z_distance.value = 0.2;
        object->config().support_bottom_z_distance.value = 0.2;
        object->config().support_object_xy_distance.value = 0.35;
        object->config().support_threshold_angle.value = 30;
        object->config().support_interface_top_layers.value = 2;
        object->config().support_interface_bottom_layers.value = 2;
        object->config().support_filament.value = 0;
        object->config().support_interface_filament.value = 0;
        object->config().support_line_width = ConfigOptionFloatOrPercent(0.42, false);
        object->config().support_base_pattern_spacing.value = 2.5;
        object->config().support_interface_spacing.value = 0.5;
        object->config().support_style.value = smsDefault;
        object->config().bridge_no_support.value = false;
        object->config().support_remove_small_overhang.value = false;
        object->config().raft_layers.value = 0;
    }
    // Layers of `h` mm with one region; boxes and slicing parameters follow.
    void build_layers(const std::vector<ExPolygons>& slices, double h = 0.2) {
        // A second build_layers call on the same stack reuses the region, which keeps the
        // one-region layout that per_region assumes.
        if (regions.empty())
            add_region();
        std::vector<std::vector<ExPolygons>> per_region;
        for (const ExPolygons& s : slices)
            per_region.push_back({s});
        build(per_region, h);
        for (Layer* layer : object->layers()) {
            // Boxes are refilled in island order, so box i belongs to island i of the same layer.
            layer->sliced_bboxes.clear();
            for (const ExPolygon& island : layer->sliced_polygons)
                layer->sliced_bboxes.push_back(BoundingBox(island.contour.points));
        }
        // Must come before update_slicing, which reads it; the first layer then has the same
        // height as the others.
        print.config().initial_layer_print_height.value = h;
        update_slicing();
    }
    void update_slicing() {
        // The object height is the top layer's print_z, for example 0.4 for two layers of 0.2.
        // Without layers, back() would be undefined, so 1 mm stands in.
        const double height = object->layers().empty() ? 1. : object->layers().back()->print_z;
        object->slicing_parameters() =
            ObjectSlicingParams::from_config(print.config(), object->config(), height, {});
    }
};

// The support layers' extrusions as text, for comparing whole results.
inline void describe_entity(const ExtrusionEntity& entity, std::ostream& out) {
    // Braces make the nesting part of the text, so equal paths grouped or ordered differently
    // compare as different.
    if (entity.is_collection()) {
        out << "{";
        for (const ExtrusionEntity* inner :
             static_cast<const ExtrusionEntityCollection&>(entity).entities)
            describe_entity(*inner, out);
        out << "}";
        return;
    }
    Polylines lines;
    entity.collect_polylines(lines);
    out << int(entity.role()) << ":";
    for (const Polyline& line : lines)
        for (const Point& p : line.points)
            out << p.x << "," << p.y << " ";
    out << ";";
}

inline std::string describe_support(const SupportLayerPtrs& layers) {
    std::ostringstream out;
    for (const SupportLayer* layer : layers) {
        // Doubles print with the stream's default six significant digits, so smaller differences
        // in height or z do not show in the comparison.
        out << layer->print_z << " " << layer->height << " " << layer->interface_id << "\n";
        for (const ExtrusionEntity* entity : layer->support_fills.entities)
            describe_entity(*entity, out);
        out << "\n";
    }
    return out.str();
}

// Counts leaves only: a collection adds what its members add and nothing for itself, so an empty
// one gives 0.
inline size_t count_role(const ExtrusionEntity& entity, ExtrusionRole role) {
    if (entity.is_collection()) {
        size_t n = 0;
        for (const ExtrusionEntity* inner :
             static_cast<const ExtrusionEntityCollection&>(entity).entities)
            n += count_role(*inner, role);
        return n;
    }
    return entity.role() == role ? 1 : 0;
}

} // namespace Plyvex::support_test
