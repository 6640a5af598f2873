#pragma once

// The processing state of one model object on one plate: its settings, its
// placed copies, its layer stacks and the step table of its own steps (kept
// under its print's state mutex).

#include "engine/config/static/PrintObjectConfig.hpp"
#include "engine/geometry/BoundingBox.hpp"
#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Point3.hpp"
#include "engine/geometry/Polygon.hpp"
#include "engine/geometry/Transform3d.hpp"
#include "engine/model/ModelVolumeType.hpp"
#include "engine/model/ObjectBase.hpp"
#include "engine/model/PaintState.hpp"
#include "engine/print/ObjectRegionSet.hpp"
#include "engine/print/PrintInstance.hpp"
#include "engine/print/PrintStateTable.hpp"
#include "engine/print/SlicingParameters.hpp"
#include "engine/slicing/ExtrusionEntityCollection.hpp"
#include "engine/slicing/Flow.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Plyvex {

class Layer;
class ModelObject;
class ConfigBase;
class DynamicPrintConfig;
class Print;
class SupportLayer;
class Surface;
class TreeSupportData;
struct BridgeInfillStages;
class InfillClosings;
struct PreparedSeamModel;
struct VolumeSlices;
namespace FillAdaptive {
struct AdaptiveOctree;
}
namespace FillLightning {
class TreeBuilder;
}

// Bottom first; owned by the object.
using LayerPtrs = std::vector<Layer*>;
using SupportLayerPtrs = std::vector<SupportLayer*>;

// The first-layer outline of one volume.
struct FirstLayerVolumeSlices {
    uint64_t volume_id = 0;
    ExPolygons slices;
};

// The first-layer outline of a group of volumes.
struct FirstLayerGroup {
    int32_t group_id = 0;
    std::vector<uint64_t> volume_ids;
    ExPolygons slices;
};

class PrintObject : public ObjectBase {
public:
    using StepTable = PrintStateTable<PrintObjectStep, print_object_step_count>;

    // The tree support's data of an object, given the support's XY distance,
    // the largest move of a branch per layer and the radius sample
    // resolution. The tree support installs it.
    using TreeSupportDataFactory = std::function<std::shared_ptr<TreeSupportData>(
        const PrintObject& object, double xy_distance, double max_move,
        double radius_sample_resolution)>;

    explicit PrintObject(Print* print) : m_print(print) {}
    // The model object's copies sharing `transform` (which holds no XY
    // placement); `instances` must not be empty and the model object needs
    // a placement. Size and centre come from the model object's box, turned
    // about Z when the first instance is turned against the model object's
    // first placement by more than 1e-4 rad.
    PrintObject(Print* print, ModelObject* model_object, const Transform3d& transform,
                PrintInstances instances);
    PrintObject(const PrintObject&) = delete;
    PrintObject& operator=(const PrintObject&) = delete;
    // Releases the region set and deletes the layers and support layers
    // unless they are borrowed; objects borrowing this one's layers forget
    // them first.
    ~PrintObject() override;

    // The owning print; not owned.
    Print* print() const { return m_print; }
    // The model object this one was made from; not owned.
    ModelObject* model_object() const { return m_model_object; }
    // The transform of the instances without their XY placement.
    const Transform3d& trafo() const { return m_transform; }
    // X and Y extent and the highest point of the object, scaled.
    const Point3& size() const { return m_size; }
    void set_size(const Point3& size) { m_size = size; }
    // XY centre of the object's box, scaled; the slices are centred on it.
    const Point& center_offset() const { return m_center_offset; }
    void set_center_offset(const Point& offset) { m_center_offset = offset; }
    // The object's size centred on the origin (halves truncated), defined
    // when it has an extent on both axes: the frame that lines infill up
    // from layer to layer.
    BoundingBox centred_bounding_box() const;

    const PrintObjectConfig& config() const { return m_config; }
    PrintObjectConfig& config() { return m_config; }
    // A brim type other than none, with a width or automatic, and no raft.
    bool has_brim() const;
    // Support enabled or enforced on some layers, or a raft.
    bool has_support() const;

    // The placed copies of this object, in order.
    const PrintInstances& instances() const { return m_instances; }
    PrintInstances& instances() { return m_instances; }
    // Each instance's shift relative to the plate, in order.
    Points instance_shifts_relative_to_plate() const;
    // Takes the instances (their shifts moved by the centre offset): 0 when
    // they equal the current ones, else 2 when that reset the skirt and brim
    // (or, for a new count, the wipe tower), else 1. The caller holds the
    // print's state mutex.
    int replace_instances(PrintInstances instances);

    // The print regions of the model object, shared with the other print
    // objects made from it.
    const ObjectRegionSetRef& region_set() const { return m_region_set; }
    void set_region_set(ObjectRegionSetRef set) { m_region_set = std::move(set); }
    // The regions of the set in its order; none without a set.
    PrintRegionPtrs region_list() const;

    const ObjectSlicingParams& slicing_parameters() const { return m_slicing_params; }
    ObjectSlicingParams& slicing_parameters() { return m_slicing_params; }
    // Recomputes the slicing parameters when they are not valid, from the
    // print's settings, the object's, its height and used_extruders().
    void update_slicing_parameters();

    // `defaults` with the model object's own settings over them; a support
    // filament past `extruder_count` becomes 1 (0, the default, stays).
    static PrintObjectConfig config_for_model_object(const PrintObjectConfig& defaults,
                                                     const ModelObject& object,
                                                     size_t extruder_count);
    // The layout of a model object before any print object exists: from the
    // full settings, the filaments its parts print with (layer ranges that
    // choose filaments included) and `object_height`, the height of the
    // object's raw box when not positive.
    static ObjectSlicingParams slicing_parameters(const DynamicPrintConfig& full_config,
                                                  const ModelObject& object, float object_height);
    // Keeps `profile` (the model object's stored one when empty) while it
    // spans the object and starts with its first layer; otherwise it is
    // replaced by the profile of the object's layer ranges. True when the
    // profile was taken or replaced.
    static bool refresh_layer_height_profile(const ModelObject& object,
                                             const ObjectSlicingParams& params,
                                             HeightProfile& profile);
    // The 0-based extruders of the volumes' colour painting and the volumes'
    // own extruders, sorted and unique.
    std::vector<unsigned int> used_extruders() const;

    const LayerPtrs& layers() const { return m_layers; }
    LayerPtrs& layers() { return m_layers; }
    const SupportLayerPtrs& support_layers() const { return m_support_layers; }
    SupportLayerPtrs& support_layers() { return m_support_layers; }
    // A new layer appended to the layers; the caller links its neighbours.
    Layer* create_layer(int32_t id, double height, double print_z, double slice_z);
    // A new support layer (slice_z -1) appended to the support layers.
    SupportLayer* add_support_layer(int32_t id, int32_t interface_id, double height,
                                    double print_z);
    // A new support layer at `position` of the support layers (the tool ordering puts
    // layers between others); returns its position.
    size_t insert_support_layer(size_t position, int32_t id, int32_t interface_id, double height,
                                double print_z, double slice_z);
    // A new support layer of the layer-based tree support, appended.
    SupportLayer* add_tree_support_layer(int32_t id, double height, double print_z, double slice_z);
    // Deletes every layer; nothing while the layers are borrowed.
    void delete_layers();
    // Deletes every support layer and forgets what the tree support found
    // on the layers (sharp tails, cantilevers and their heights); nothing
    // while the layers are borrowed.
    void delete_support_layers();

    // The lowest layer whose print_z lies within z +- epsilon.
    Layer* find_layer_at_print_z(double z, double epsilon) const;
    SupportLayer* find_support_layer_at_print_z(double z, double epsilon) const;
    // The highest layer whose print_z is below z + epsilon.
    Layer* last_layer_below(double z, double epsilon) const;
    // The lowest layer whose bottom lies above z - epsilon, when that bottom
    // is below z + epsilon.
    Layer* layer_with_bottom_at(double z, double epsilon) const;
    // Appends the layers with print_z from `lower` to `upper` (+1e-4) and the
    // box of their overhangs (undefined when none), also when there are none.
    void collect_layers_in_range(float lower, float upper, std::vector<LayerPtrs>& groups,
                                 std::vector<BoundingBox>& overhang_boxes) const;

    // Borrows the layers and support layers of `lender` (which keeps owning
    // them); null gives them back. A lender that deletes its layers takes
    // them away from its borrowers first; one that is destroyed also
    // forgets its borrowers.
    void borrow_layers_from(PrintObject* lender);
    PrintObject* shared_object() const { return m_shared_object; }
    // Borrows from `object` (logged), see borrow_layers_from.
    void set_shared_object(PrintObject* object);
    // Gives the borrowed layers back (logged) and makes every object step
    // fresh again without the cancel callback; nothing without a lender.
    void clear_shared_object();
    // After the owner's steps: the borrower takes the owner's current layers
    // and support layers (not owned) and copies of its first-layer volume
    // slices and groups. Nothing without an owner.
    void copy_layers_from_shared_object();
    // Copies the owner's overhang areas and boxes into the borrower's own
    // layers, position by position. Nothing without an owner.
    void copy_layers_overhang_from_shared_object();
    // Every object step fresh again, without the cancel callback; true when
    // any step was not fresh.
    bool invalidate_all_step_states();

    // Built by the installed factory on first use, then shared; built anew
    // when the XY distance, the largest branch move or the layer count
    // changed since, or the layers were rebuilt. Throws RuntimeError when no
    // tree support is installed.
    std::shared_ptr<TreeSupportData> tree_support_data();
    // The next tree_support_data() builds it anew.
    void drop_tree_support_data() { m_tree_support_data.reset(); }
    static void set_tree_support_data_factory(TreeSupportDataFactory factory);

    // Flows of the object's support on layers of the given height (0: the
    // object's layer height) with the nozzle of the support filament.
    static Flow make_support_flow(const PrintObject& object, float layer_height);
    static Flow make_support_interface_flow(const PrintObject& object, float layer_height);

    // Box of the first layer and its brim over all instances, scaled.
    const BoundingBox& first_layer_bbox() const { return m_first_layer_bbox; }
    BoundingBox& first_layer_bbox() { return m_first_layer_bbox; }
    // Extruders of the first layer's walls, written by tool ordering.
    const std::vector<int32_t>& first_layer_wall_extruders() const {
        return m_first_layer_wall_extruders;
    }
    std::vector<int32_t>& first_layer_wall_extruders() { return m_first_layer_wall_extruders; }
    std::vector<FirstLayerVolumeSlices>& first_layer_volume_slices() {
        return m_first_layer_volume_slices;
    }
    // The seam placer's surface model made at slicing (ObjectStepStages::seam_model), or null.
    const std::shared_ptr<const PreparedSeamModel>& prepared_seam_model() const {
        return m_prepared_seam_model;
    }
    void set_prepared_seam_model(std::shared_ptr<const PreparedSeamModel> model) {
        m_prepared_seam_model = std::move(model);
    }
    const std::vector<FirstLayerGroup>& first_layer_groups() const { return m_first_layer_groups; }
    std::vector<FirstLayerGroup>& first_layer_groups() { return m_first_layer_groups; }
    // Extrusions the print adds to this object, printed with it.
    const ExtrusionEntityCollection& object_extrusions() const { return m_object_extrusions; }
    ExtrusionEntityCollection& object_extrusions() { return m_object_extrusions; }

    // Start and finish of an object step under the print's state mutex (see
    // PrintBase). These throw RuntimeError for an object without a print.
    bool mark_step_started(PrintObjectStep step);
    uint64_t mark_step_done(PrintObjectStep step);
    bool is_step_done(PrintObjectStep step) const;
    // Records a warning of the running object step (see PrintStateTable).
    std::pair<int32_t, bool> record_warning(int32_t level, const std::string& message,
                                            int32_t message_id);
    // Read under the print's state mutex.
    const StepTable& step_table() const { return m_state; }

    // The resets below expect the caller to hold the print's state mutex.
    // The step, the object steps and print steps built on its results, and
    // then always the print's wipe tower and export; true when anything was
    // reset.
    bool reset_step(PrintObjectStep step);
    // Exactly the listed steps; the print's cancel callback runs once.
    bool reset_steps(std::span<const PrintObjectStep> steps);
    // Every object step, then the print steps that use them.
    bool reset_all_steps();
    // The object steps (with their dependants) and print steps that the
    // changed keys make stale; `old_config` and `new_config` are the
    // object's or a region's settings before and after the change. A key
    // no rule knows resets everything. True when anything was reset.
    bool reset_steps_for_changed_options(const ConfigBase& old_config, const ConfigBase& new_config,
                                         std::span<const std::string> keys);
    // Every object step and nothing else; `cancel` runs once when any was
    // not fresh.
    bool invalidate_all_steps(const std::function<void()>& cancel);

    // The object steps and the passes of infill preparation.

    // The slice step; returns at once when it is done. The first-layer
    // volume records receive each sliced volume's first layer. Throws
    // CanceledException, and SlicingError when no layer is left.
    void slice();
    // Layers for the flat interval list (bottom, top, bottom, top, ... mm),
    // appended and linked; their ids follow the raft layers.
    void create_layers(const std::vector<double>& intervals);
    // The volumes sliced at the layers' heights (kept in `volume_slices`,
    // ascending by volume id) into the regions of every layer; empty top
    // layers removed, painted colours, overhangs, XY and elephant-foot
    // compensation and the islands. Throws CanceledException.
    void slice_volumes(std::vector<VolumeSlices>& volume_slices);
    // The groups of touching model parts, each with the islands of layer
    // `layer_index` it covers best. Throws SlicingError without layers.
    void build_first_layer_groups(const std::vector<VolumeSlices>& volume_slices,
                                  const LayerPtrs& layers, size_t layer_index);
    // Per layer, the outlines of the volumes of one type (support enforcers
    // or blockers); empty when none of them slices.
    std::vector<Polygons> slice_volumes_of_type(ModelVolumeType type) const;
    // The transform with its XY placement reduced by the centre offset.
    Transform3d centred_transformation() const;
    // Adds to `layer_polygons` (empty, or one entry per layer) the areas of
    // the model parts' facets painted exactly with `state` (support enforcer
    // or blocker) that face down, each layer receiving what lies between its
    // slicing plane and the one below; the parts in order.
    void project_painted_facets(PaintState state, std::vector<Polygons>& layer_polygons) const;

    // Every region layer's slices end up Internal, Top, then Bottom or
    // BottomBridge; its fill surfaces are the slices clipped by the fill
    // area, kind by kind. Sets the typed-slices flag. Throws
    // CanceledException when the print is canceled (the flag then stays).
    void detect_solid_surfaces();
    // Projects the top surfaces of the layers above and the bottom surfaces
    // of the layers below (within the shell counts and thicknesses) onto
    // each layer and rewrites its Internal, InternalVoid and InternalSolid
    // fill surfaces. Throws CanceledException. The closings of the layers'
    // internal outlines it makes stay in `closings` for the bridges.
    void discover_vertical_shells();
    void discover_vertical_shells(InfillClosings& closings);
    // Serial: a layer rewritten as a neighbour is read again by later
    // layers. Throws CanceledException.
    void discover_horizontal_shells();
    // The top, bottom and bridge fill surfaces of every region layer grown
    // into the infill around them, region by region, every layer in
    // parallel. Throws CanceledException.
    void process_external_surfaces();
    // Sparse infill stays wherever the shells left it: it is never clipped
    // to the areas above that need support.
    void trim_sparse_infill() {}
    // Internal solid infill over sparse infill turned into anchored internal
    // bridges (see BridgeOverInfill.hpp); without stages the layers' own
    // sparse fill is used and lightning bridging fails.
    void bridge_over_infill();
    void bridge_over_infill(const BridgeInfillStages& stages);
    // The same, taking the closings the vertical shells left.
    void bridge_over_infill(const BridgeInfillStages& stages, InfillClosings& closings);
    // Groups consecutive layers (the first layer never joins) while their
    // summed height stays below the smaller nozzle of the region's infill
    // filaments; the area the group has in common goes to its top layer as
    // one surface spanning the group, the layers below keep a void there.
    // Throws CanceledException.
    void apply_infill_combination();

    // The object steps the print runs, each skipped when done and left
    // Started when it fails or is canceled. Stages built elsewhere (support
    // generators, curled extrusions) come from the installed
    // ObjectStepStages; a missing one is a RuntimeError.
    // Walls (after the slice step).
    void make_perimeters();
    // Infill preparation: surface kinds, fill surfaces, shells, external
    // surfaces, bridges over infill, combination.
    void prepare_infill();
    // Infill preparation if needed, then the fills of every layer.
    void generate_infill();
    void ironing();
    // Only when some print region asks for overhang speeds.
    void estimate_curled_extrusions();
    // Support and raft, or a warning when the object would need support.
    void generate_support();
    // Per layer above the raft, the areas overhanging the layer below.
    void detect_overhangs_for_lift();
    // Wall, infill and support paths simplified, each its own step.
    void simplify_extrusion_paths();
    // Throws CanceledException once the print is canceled.
    void raise_if_canceled() const;

    // Takes out of `overhang_areas` (of `current_layer`, resting on
    // `lower_layer`) the straight walls bridging between lower islands
    // within `max_bridge_length` and the bottom bridges that short (both
    // scaled); with `break_bridges`, longer ones keep only anchor strips as
    // overhang. A length of 0 or less leaves the areas as they are.
    void remove_bridges_from_overhangs(const Layer& lower_layer, const Layer& current_layer,
                                       float extrusion_width, ExPolygons& overhang_areas,
                                       float max_bridge_length, bool break_bridges) const;

    // Replaces the round holes of regions that ask for it, running straight
    // through layers (or on the first layer), by polyholes; the same holes
    // of the islands follow. Throws CanceledException, changing nothing, when
    // the print is canceled while holes are sought.
    void convert_holes_to_polyholes();

    // The octrees of adaptive and support cubic infill and the lightning
    // generator, built by infill preparation with their own deleters (their
    // types live with the infill patterns); null when not built.
    FillAdaptive::AdaptiveOctree* adaptive_fill_octree() const {
        return m_adaptive_fill_octree.get();
    }
    FillAdaptive::AdaptiveOctree* support_fill_octree() const {
        return m_support_fill_octree.get();
    }
    void set_fill_octrees(std::shared_ptr<FillAdaptive::AdaptiveOctree> adaptive,
                          std::shared_ptr<FillAdaptive::AdaptiveOctree> support) {
        m_adaptive_fill_octree = std::move(adaptive);
        m_support_fill_octree = std::move(support);
    }
    // The two octrees (adaptive, support) for the object's mesh and the
    // internal bridge surfaces given with their bottom z (mm), each null
    // when no region needs it (see engine/fill/AdaptiveOctree.hpp). Throws
    // CanceledException. Defined by the infill area: the print's steps reach
    // it through the object step stages only.
    std::pair<std::shared_ptr<FillAdaptive::AdaptiveOctree>,
              std::shared_ptr<FillAdaptive::AdaptiveOctree>>
    prepare_adaptive_infill_data(
        const std::vector<std::pair<const Surface*, double>>& surfaces) const;
    const FillLightning::TreeBuilder* lightning_generator() const {
        return m_lightning_generator.get();
    }
    void set_lightning_generator(std::shared_ptr<const FillLightning::TreeBuilder> generator) {
        m_lightning_generator = std::move(generator);
    }

    // Set when the region slices carry surface kinds.
    bool typed_slices() const { return m_typed_slices; }
    void set_typed_slices(bool typed) { m_typed_slices = typed; }

private:
    Print& owning_print() const;
    // Borrowers forget the layers before the lender deletes them; they keep
    // their link and take the new layers once the lender has made them.
    void take_layers_from_borrowers();
    // Borrowers forget the layers and this object too.
    void release_borrowers();

    Print* m_print;
    ModelObject* m_model_object = nullptr;
    StepTable m_state;
    BoundingBox m_first_layer_bbox;
    std::vector<int32_t> m_first_layer_wall_extruders;
    Point3 m_size;
    PrintObjectConfig m_config;
    Transform3d m_transform = Transform3d::Identity();
    PrintInstances m_instances;
    Point m_center_offset;
    ObjectRegionSetRef m_region_set;
    ObjectSlicingParams m_slicing_params;
    LayerPtrs m_layers;
    SupportLayerPtrs m_support_layers;
    std::shared_ptr<TreeSupportData> m_tree_support_data;
    // What m_tree_support_data was built from.
    double m_tree_support_xy_distance = 0;
    double m_tree_support_max_move = 0;
    size_t m_tree_support_layer_count = 0;
    bool m_typed_slices = false;
    std::shared_ptr<FillAdaptive::AdaptiveOctree> m_adaptive_fill_octree;
    std::shared_ptr<FillAdaptive::AdaptiveOctree> m_support_fill_octree;
    std::shared_ptr<const FillLightning::TreeBuilder> m_lightning_generator;
    std::vector<FirstLayerVolumeSlices> m_first_layer_volume_slices;
    std::vector<FirstLayerGroup> m_first_layer_groups;
    std::shared_ptr<const PreparedSeamModel> m_prepared_seam_model;
    ExtrusionEntityCollection m_object_extrusions;
    PrintObject* m_shared_object = nullptr;
    std::vector<PrintObject*> m_borrowers;
};

using PrintObjectPtrs = std::vector<PrintObject*>;

// The support flow of the first layer: the first-layer line width when set,
// else the support's or the object's line width; height 0 takes the first
// layer's height.
Flow support_flow_for_height(const PrintObject& object, float layer_height);

// Support placed wherever overhangs ask for it, not only where painted.
constexpr bool is_auto_support_type(SupportType type) {
    return type == stNormalAuto || type == stTreeAuto;
}

// The slice_z of each layer, in single precision.
std::vector<float> slice_zs_of_layers(const LayerPtrs& layers);

// Sum of the signed areas, scaled units squared (counter-clockwise positive).
double polygons_total_area(const Polygons& polygons);

} // namespace Plyvex
