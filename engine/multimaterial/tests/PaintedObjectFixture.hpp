#pragma once

// An object of 0.2 mm layers over a painted mesh, each layer's slices cut
// from the mesh itself, for the tests of the whole colour segmentation.

#include "engine/model/Model.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/multimaterial/PaintedColourSegmentation.hpp"
#include "engine/print/tests/ObjectStackFixture.hpp"
#include "engine/slicing/MeshSlicer.hpp"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <string>
#include <vector>

namespace Plyvex::test {

struct PaintedObject : ObjectStack {
    Model model;
    ModelObject* model_object = model.add_object();

    // One paint string per facet of `mesh` (empty: not painted); `colours`
    // filaments; `layers` layers of `height` mm from the bed up.
    void make(const IndexedMesh& mesh, const std::vector<std::string>& paint, size_t colours,
              size_t layers, double height = 0.2,
              const PrintRegionConfig& config = region_config()) {
        ModelVolume* volume = model_object->add_volume(TriangleMesh(mesh));
        volume->mmu_segmentation_facets.reset();
        for (size_t t = 0; t < paint.size(); ++t)
            if (!paint[t].empty())
                volume->mmu_segmentation_facets.triangle_from_hex(int(t), paint[t]);
        model_object->add_instance();
        print.objects().clear();
        delete object;
        object = new PrintObject(&print, model_object, Transform3d::Identity(),
                                 {{nullptr, model_object->instances[0], {}}});
        print.objects().push_back(object);
        print.config().filament_colour.values = std::vector<std::string>(colours, "#808080");
        print.config().filament_diameter.values = std::vector<double>(colours, 1.75);
        add_region(config);
        make_layers(layers, height);
        // Slices are centred on the object's middle.
        const Point offset = object->center_offset();
        MeshSliceExOptions options;
        options.transform =
            Eigen::Translation3d(-double(offset.x) * 1e-6, -double(offset.y) * 1e-6, 0);
        std::vector<float> zs;
        for (const Layer* layer : object->layers())
            zs.push_back(float(layer->slice_z));
        const std::vector<ExPolygons> sliced = slice_mesh_to_expolygons(mesh, zs, options, [] {});
        for (size_t i = 0; i < layers; ++i)
            set_slices(i, 0, sliced[i]);
    }

    ColorSegmentsByLayer segment(size_t threads = 8) {
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        return painted_colour_segmentation(*object, [] {});
    }
};

} // namespace Plyvex::test
