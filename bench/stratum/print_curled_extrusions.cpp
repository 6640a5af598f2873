// The curled-extrusion estimate over every layer of the refined elephant
// (x100, 0.2 mm layers), each island's contour, and each hole, carrying an
// outer wall of 0.42 mm.

#include "bench/stratum/made_once.hpp"
#include "engine/print/CurledExtrusions.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/slicing/ExtrusionPath.hpp"
#include "engine/slicing/MeshSlicer.hpp"
#include "engine/slicing/tests/CgalSlicerPeer.hpp"

#include <benchmark/benchmark.h>

#include <memory>

namespace Plyvex {
namespace {

// The print comes before the object because the object's initializer is given its address.
struct CurledElephant {
    Print print;
    PrintObject* object = new PrintObject(&print);
    std::unique_ptr<PrintRegion> region;
    size_t walls = 0;

    explicit CurledElephant(const test::LayeredMesh& layered) {
        print.objects().push_back(object);
        print.config().nozzle_diameter.values = {0.4};
        PrintRegionConfig config;
        config.wall_filament.value = 1;
        // The false marks the width as an absolute 0.42 mm rather than a percentage.
        config.outer_wall_line_width = ConfigOptionFloatOrPercent(0.42, false);
        region = std::make_unique<PrintRegion>(config, 0);
        const std::vector<float>& zs = layered.zs;
        const std::vector<ExPolygons> slices =
            slice_mesh_to_expolygons(layered.mesh, zs, {}, [] {});
        for (size_t i = 0; i < slices.size(); ++i) {
            auto* layer = new Layer(i, object, 0.2, 0.2 * double(i + 1), zs[i]);
            // The layers are constructed directly, so they are linked to their neighbours by hand.
            // This must happen before the push_back below, while back() is still the layer
            // underneath; afterwards it would be the new layer itself. Layer 0 has nothing below
            // and is left unlinked on that side.
            if (i > 0) {
                layer->lower_layer = object->layers().back();
                object->layers().back()->upper_layer = layer;
            }
            object->layers().push_back(layer);
            layer->sliced_polygons = slices[i];
            RegionLayer* lm = layer->add_region(region.get());
            auto add = [&](const Polygon& outline) {
                ExtrusionPath wall(ExtrusionRole::OuterWall);
                wall.polyline = Polyline(outline.points);
                // A polygon's last edge back to its start is implied, but a polyline needs the
                // point repeated. A square of 4 points becomes 5 points and 4 segments; without
                // the repeat the wall would lack its closing side. The outline must have at least
                // one point for front() to be valid.
                wall.polyline.points.push_back(outline.points.front());
                lm->perimeters.append_moved(wall);
                ++walls;
            };
            // Contours and holes count alike: an island with two holes adds three walls to the
            // region layer and to the counter.
            for (const ExPolygon& island : slices[i]) {
                add(island.contour);
                for (const Polygon& hole : island.holes)
                    add(hole);
            }
        }
    }
};

// The result can be null, in which case the benchmark returns before its loop.
CurledElephant* curled_elephant(benchmark::State& state) {
    return BenchSupport::made_once<CurledElephant>(state, test::elephant_slices,
                                                   BenchSupport::no_elephant);
}

void BM_CurledExtrusionEstimate(benchmark::State& state) {
    CurledElephant* e = curled_elephant(state);
    if (e == nullptr)
        return;
    // The parameters are built once, ahead of the loop, so their construction is not timed.
    const SupportSpotsParams params({"PLA"}, 1000.f, 0, 0, 0.f);
    size_t curled = 0;
    for (auto _ : state) {
        SupportSpotsGenerator::estimate_curled_extrusions(e->object->layers(), params);
        // Starting again from zero makes the counter the total of the last pass, not a sum over
        // all iterations. The count is inside the timed loop but reads just one size per layer.
        curled = 0;
        for (const Layer* layer : e->object->layers())
            curled += layer->curled_lines.size();
    }
    state.counters["layers"] = double(e->object->layers().size());
    state.counters["walls"] = double(e->walls);
    state.counters["curled"] = double(curled);
}
BENCHMARK(BM_CurledExtrusionEstimate)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Plyvex
