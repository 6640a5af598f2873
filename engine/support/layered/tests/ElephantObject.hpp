#pragma once

// The refined elephant of CGAL's data (x100, mm) as a sliced print object with
// layered support enabled: the ground of the support tests and benchmarks.

#include "engine/model/Model.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/print/ObjectRegionSet.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"

#include <algorithm>
#include <memory>
#include <optional>

namespace Plyvex::support_test {

// The refined elephant sliced at 0.2 mm with support on.
struct ElephantContacts {
    Model model;
    ModelObject* model_object = model.add_object();
    Print print;
    PrintObject* object = nullptr;

    // With `raft_layers`, support fillers that exist: rectilinear base and
    // interfaces (support standing on the bed is first filled concentric).
    ElephantContacts(IndexedMesh mesh, int raft_layers) {
        model_object->add_instance();
        print.config().resolution.value = 0.01;
        print.config().filament_shrink.values = {100.};
        print.config().filament_diameter.values = {1.75};
        print.config().nozzle_diameter.values = {0.4};
        print.config().initial_layer_print_height.value = 0.2;
        float height = 0;
        for (const Vec3f& v : mesh.vertices)
            height = std::max(height, v.z());
        model_object->add_volume(TriangleMesh(std::move(mesh)), ModelVolumeType::MODEL_PART);
        PrintInstances instances{{nullptr, model_object->instances[0], {}}};
        object = new PrintObject(&print, model_object, Transform3d::Identity(), instances);
        print.objects().push_back(object);
        PrintObjectConfig& config = object->config();
        config.layer_height.value = 0.2;
        config.enable_support.value = true;
        config.support_type.value = stNormalAuto;
        config.support_threshold_angle.value = 30;
        config.support_object_xy_distance.value = 0.35;
        config.support_base_pattern_spacing.value = 2.5;
        config.support_line_width = ConfigOptionFloatOrPercent(0.42, false);
        config.elefant_foot_compensation_layers.value = 1;
        config.make_overhang_printable_angle.value = 90;
        config.raft_layers.value = raft_layers;
        if (raft_layers > 0) {
            config.support_base_pattern.value = smpZigzag;
            config.support_interface_spacing.value = 0;
        }
        auto* set = new ObjectRegionSet;
        PrintRegionConfig defaults;
        defaults.wall_filament.value = 1;
        defaults.sparse_infill_filament.value = 1;
        defaults.solid_infill_filament.value = 1;
        defaults.outer_wall_line_width = ConfigOptionFloatOrPercent(0.42, false);
        build_object_region_set(*set, model_object->volumes, build_layer_ranges({}), defaults,
                                Transform3d::Identity(), 1, 0, {});
        object->set_region_set(ObjectRegionSetRef(set));
        object->slicing_parameters() =
            ObjectSlicingParams::from_config(print.config(), config, double(height), {});
        object->slice();
    }
};

// Made once each, without a raft and on a 3-layer raft; null when
// libcgal-demo is not installed.
inline ElephantContacts* elephant_contacts(bool on_raft = false) {
    const auto make = [](int raft) -> std::unique_ptr<ElephantContacts> {
        std::optional<IndexedMesh> mesh = test::refined_elephant_on_bed();
        return mesh ? std::make_unique<ElephantContacts>(std::move(*mesh), raft) : nullptr;
    };
    static const std::unique_ptr<ElephantContacts> plain = make(0);
    if (!on_raft)
        return plain.get();
    static const std::unique_ptr<ElephantContacts> raft = make(3);
    return raft.get();
}

} // namespace Plyvex::support_test
