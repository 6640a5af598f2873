// External surfaces of one region layer holding 100 bridges: a 10 x 10 grid
// of 4 x 2 mm bridges, each anchored at both short ends on solid infill
// strips, inside a sparse field. One classification per iteration.

#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintRegion.hpp"

#include <benchmark/benchmark.h>

#include <memory>

namespace Plyvex {
namespace {

constexpr int32_t mm = 1000000;

ExPolygon rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return ExPolygon(Polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}));
}

struct BridgeField {
    Print print;
    PrintObject* object = new PrintObject(&print);
    std::unique_ptr<PrintRegion> region;
    Layer* layer = nullptr;
    Surfaces fill;

    BridgeField() {
        print.objects().push_back(object);
        print.config().nozzle_diameter.values = {0.4};
        object->config().line_width = ConfigOptionFloatOrPercent(0.42, false);
        PrintRegionConfig config;
        config.wall_loops.value = 2;
        config.sparse_infill_density.value = 15;
        region = std::make_unique<PrintRegion>(config, 0);
        layer = object->create_layer(1, 0.2, 0.4, 0.3);
        layer->add_region(region.get());
        // Cells of 8 x 4 mm: a solid strip, the bridge, a solid strip; sparse
        // infill between the rows.
        for (int32_t row = 0; row < 10; ++row) {
            const int32_t y = row * 4 * mm;
            for (int32_t col = 0; col < 10; ++col) {
                const int32_t x = col * 8 * mm;
                fill.emplace_back(SurfaceType::InternalSolid, rect(x, y, x + 2 * mm, y + 2 * mm));
                fill.emplace_back(SurfaceType::BottomBridge,
                                  rect(x + 2 * mm, y, x + 6 * mm, y + 2 * mm));
                fill.emplace_back(SurfaceType::InternalSolid,
                                  rect(x + 6 * mm, y, x + 8 * mm, y + 2 * mm));
            }
            fill.emplace_back(SurfaceType::Internal, rect(0, y + 2 * mm, 80 * mm, y + 4 * mm));
        }
    }
};

void BM_ClassifyExternalSurfaces100Bridges(benchmark::State& state) {
    BridgeField field;
    RegionLayer& region_layer = *field.layer->layer_regions.front();
    for (auto _ : state) {
        state.PauseTiming();
        region_layer.fill_surfaces.surfaces = field.fill;
        state.ResumeTiming();
        region_layer.classify_external_surfaces();
    }
}
BENCHMARK(BM_ClassifyExternalSurfaces100Bridges)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Plyvex
