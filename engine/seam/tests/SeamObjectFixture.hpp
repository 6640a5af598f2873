#pragma once

// A print with one object whose layers are built by hand: each layer gets its
// islands and, in one region, outer wall loops along given polygons, the
// ground the seam stages work on.

#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <memory>
#include <vector>

namespace Plyvex::seam_test {

using testing_support::mm;

// A closed scaled polygon of millimetre corners.
inline Polygon polygon_mm(const std::vector<Vec2d>& corners) {
    Points points;
    for (const Vec2d& c : corners)
        points.emplace_back(int32_t(c.x() * mm), int32_t(c.y() * mm));
    return Polygon(std::move(points));
}

// The axis-aligned square [x0, x0 + side] x [y0, y0 + side], counter-clockwise.
inline Polygon square_mm(double x0, double y0, double side) {
    return polygon_mm({{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}});
}

// A wall loop along the polygon, closed, of one role.
inline ExtrusionLoop* wall_loop(const Polygon& polygon, ExtrusionRole role) {
    ExtrusionPath path(role);
    path.polyline = Polyline(polygon.points);
    path.polyline.points.push_back(polygon.points.front());
    path.width = 0.45f;
    ExtrusionPaths paths{path};
    return new ExtrusionLoop(std::move(paths), 0);
}

struct SeamObject {
    Print print;
    PrintObject* object = new PrintObject(&print);
    std::vector<std::unique_ptr<PrintRegion>> regions;

    SeamObject() {
        print.objects().push_back(object);
        print.config().nozzle_diameter.values = {0.4};
        print.config().initial_layer_line_width = ConfigOptionFloatOrPercent(0.45, false);
        object->config().line_width = ConfigOptionFloatOrPercent(0.45, false);
        object->config().layer_height.value = 0.2;
        add_region();
    }

    // A further object of the print; the layers added from now on are its.
    PrintObject* add_object() {
        object = new PrintObject(&print);
        print.objects().push_back(object);
        object->config().line_width = ConfigOptionFloatOrPercent(0.45, false);
        object->config().layer_height.value = 0.2;
        return object;
    }

    const PrintRegion* add_region() {
        PrintRegionConfig c;
        c.wall_filament.value = 1;
        c.sparse_infill_filament.value = 1;
        c.solid_infill_filament.value = 1;
        c.wall_loops.value = 1;
        c.outer_wall_line_width = ConfigOptionFloatOrPercent(0.45, false);
        c.inner_wall_line_width = ConfigOptionFloatOrPercent(0.45, false);
        regions.push_back(std::make_unique<PrintRegion>(c, regions.size()));
        return regions.back().get();
    }

    // A 0.2 mm layer on top: islands, and per region the loops of its polygons.
    Layer& add_layer(const ExPolygons& islands, const std::vector<Polygons>& walls_per_region,
                     ExtrusionRole role = ExtrusionRole::OuterWall) {
        const size_t id = object->layers().size();
        auto* layer = new Layer(id, object, 0.2, 0.2 * double(id + 1), 0.2 * double(id) + 0.1);
        if (id > 0) {
            layer->lower_layer = object->layers().back();
            object->layers().back()->upper_layer = layer;
        }
        object->layers().push_back(layer);
        layer->sliced_polygons = islands;
        for (const auto& region : regions)
            layer->add_region(region.get());
        for (size_t r = 0; r < walls_per_region.size(); ++r)
            for (const Polygon& wall : walls_per_region[r])
                layer->layer_regions[r]->perimeters.entities.push_back(wall_loop(wall, role));
        return *layer;
    }

    // A layer whose one region walls each island's contour.
    Layer& add_walled_layer(const ExPolygons& islands) {
        Polygons walls;
        for (const ExPolygon& island : islands)
            walls.push_back(island.contour);
        return add_layer(islands, {walls});
    }
};

} // namespace Plyvex::seam_test
