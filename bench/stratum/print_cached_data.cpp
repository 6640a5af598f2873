// The print's cached data on the refined elephant (x100, 299 layers of
// 0.2 mm, one region): the export of the sliced object to its JSON file and
// the load back into fresh layers, one cycle per iteration.

#include "bench/stratum/made_once.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/ObjectRegionSet.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/slicing/MeshSlicer.hpp"
#include "engine/slicing/SurfaceLists.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace Plyvex {
namespace {

// The print is declared after the model and so is destroyed before it. Its object refers to the
// model's object and instance, which must still exist then.
struct CachedElephant {
    Model model;
    Print print;
    PrintObject* object = nullptr;
    std::string directory;

    explicit CachedElephant(const IndexedMesh& mm_mesh) {
        IndexedMesh mesh = mm_mesh;
        // Only the local copy is scaled; the height range and the slices below are taken from this
        // copy, so they are in the scaled size.
        for (Vec3f& v : mesh.vertices)
            v *= 100.f;
        ModelObject* model_object = model.add_object();
        model_object->name = "elephant";
        model_object->add_volume(TriangleMesh(mesh));
        model_object->add_instance()->loaded_id = 1;
        PrintInstances instances{{nullptr, model_object->instances[0], {}}};
        object = new PrintObject(&print, model_object, Transform3d::Identity(), instances);
        print.objects().push_back(object);
        auto* set = new ObjectRegionSet;
        set->regions.push_back(std::make_unique<PrintRegion>(PrintRegionConfig(), 1));
        // The region set has to be in place before the layers are made, because each layer takes
        // its region from the object's region list.
        object->set_region_set(ObjectRegionSetRef(set));

        float min_z = mesh.vertices.front().z(), max_z = min_z;
        for (const Vec3f& v : mesh.vertices) {
            min_z = std::min(min_z, v.z());
            max_z = std::max(max_z, v.z());
        }
        std::vector<float> zs;
        // A layer is added only if its top still lies within the mesh, and it is cut at its
        // middle. With z from 0 to 0.5 the tops 0.2 and 0.4 fit and give cuts at 0.1 and 0.3; the
        // top 0.6 does not, so the last 0.1 mm gets no layer. Working from i each time keeps
        // rounding errors from adding up.
        for (int i = 0; double(min_z) + 0.2 * (i + 1) <= double(max_z); ++i)
            zs.push_back(float(double(min_z) + 0.2 * i + 0.1));
        const std::vector<ExPolygons> slices = slice_mesh_to_expolygons(mesh, zs, {}, [] {});
        for (size_t i = 0; i < slices.size(); ++i) {
            // The print height counts from 0 while the cut height counts from the lowest vertex,
            // so the first layer prints at 0.2 wherever the mesh starts.
            Layer* layer = object->create_layer(int32_t(i), 0.2, 0.2 * double(i + 1), zs[i]);
            RegionLayer* r = layer->add_region(object->region_list().front());
            surfaces_append(r->slices.surfaces, slices[i], SurfaceType::Internal);
            // The fill area is the slice shrunk by 900000 units, 0.9 mm, as walls would leave it.
            r->fill_expolygons = offset_to_expolygons(slices[i], -900000.f);
            surfaces_append(r->fill_surfaces.surfaces, r->fill_expolygons, SurfaceType::Internal);
            layer->sliced_polygons = slices[i];
        }
        directory = (std::filesystem::temp_directory_path() / "plyvex_bench_cached_data").string();
    }
    // Each cycle writes to the same directory, so one removal clears them all. A directory that
    // was never created is not an error for remove_all.
    ~CachedElephant() { std::filesystem::remove_all(directory); }
};

CachedElephant* elephant(benchmark::State& state) {
    return BenchSupport::made_once<CachedElephant>(state, test::refined_elephant,
                                                   BenchSupport::no_elephant);
}

void BM_CachedDataExportAndLoad(benchmark::State& state) {
    CachedElephant* e = elephant(state);
    if (!e)
        return;
    for (auto _ : state) {
        // The load runs only if the export returned 0; a nonzero result from either one marks the
        // benchmark as failed.
        if (e->print.export_cached_data(e->directory, false) != 0 ||
            e->print.load_cached_data(e->directory) != 0)
            state.SkipWithError("cached data failed");
    }
    state.counters["layers"] = double(e->object->layers().size());
}
// Wall time is reported because waiting for the file system would not show up in CPU time.
BENCHMARK(BM_CachedDataExportAndLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace Plyvex
