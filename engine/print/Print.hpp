#pragma once

// The print of one plate: the objects and their regions, the step table of
// the print-wide steps, and what those steps produce (skirt, brims, hulls,
// statistics, the wipe tower's footprint).

#include "engine/config/static/PrintConfig.hpp"
#include "engine/config/static/PrintObjectConfig.hpp"
#include "engine/config/static/PrintRegionConfig.hpp"
#include "engine/geometry/Polygon.hpp"
#include "engine/geometry/Vec.hpp"
#include "engine/print/ApplyStatus.hpp"
#include "engine/print/CalibParams.hpp"
#include "engine/print/ObjectStageWatch.hpp"
#include "engine/print/PathConflictReport.hpp"
#include "engine/print/PrintBase.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/PrintStatistics.hpp"
#include "engine/print/ToolChangePlan.hpp"
#include "engine/print/ValidationResult.hpp"
#include "engine/print/WipeTowerFootprint.hpp"
#include "engine/print/WipeTowerResults.hpp"
#include "engine/slicing/ExtrusionEntityCollection.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Plyvex {

class ExportAnalyser;
class Layer;
class PrintRegion;
struct ThumbnailData;
struct ThumbnailsParams;

class Print : public PrintBaseWithState<PrintStep, print_step_count> {
public:
    Print() = default;
    // Clears the print first, so that the objects go before anything they use.
    ~Print() override;

    PrinterTechnology printer_technology() const override { return ptFFF; }
    // Under the state mutex: resets every print step (the cancel callback runs
    // when one had started or finished), deletes the objects, forgets the
    // regions and removes every object from the print's model.
    void clear() override;
    bool empty() const override { return m_objects.empty(); }
    std::vector<uint64_t> object_ids() const override;
    bool export_done() const override { return is_step_done(PrintStep::GCodeExport); }

    // A step and, unless it is the export itself, the export that follows it;
    // true when either was reset. The caller holds the state mutex.
    bool invalidate_print_step(PrintStep step);
    bool invalidate_step(PrintStep step) { return invalidate_print_step(step); }
    bool invalidate_all_steps() { return reset_all_steps(); }
    // Resets the print and object steps whose results depend on the changed
    // option keys; a key known to no rule resets every print step. True when
    // anything was reset. The caller holds the state mutex.
    bool reset_steps_for_changed_options(std::span<const std::string> keys);

    // Runs every object step and the print-wide steps that are not done yet,
    // with progress: identical objects borrow one owner's layers (the first
    // in print order), then walls, curled extrusions, infill, ironing,
    // support (objects side by side), lift overhangs, tool plan and wipe
    // tower, skirt and brim, path simplification and the path-conflict check.
    // `time_cost`, when given, receives the whole seconds the skirt-and-brim
    // step took (0 when it did not run). With `use_cache` the objects that
    // hold layers (loaded from cached data) count as computed. Failures leave
    // as exceptions; steps done stay done.
    void process(int64_t* time_cost = nullptr, bool use_cache = false);

    // The first setting or placement that cannot be printed, checked in a
    // fixed order; an empty result when the print is valid. `warning`, when
    // given, receives warnings (the last one found); the outline lists go to
    // check_sequential_clearance. Renumbers the instances' arrange_order.
    ValidationResult validate(ValidationResult* warning = nullptr,
                              Polygons* collision_outlines = nullptr,
                              std::vector<std::pair<Polygon, float>>* height_outlines = nullptr);
    // Printing object by object: instances whose footprints, grown by half
    // the extruder clearance radius, meet; footprints in the exclusion area;
    // objects too tall for the gantry passing over them later. Messages are
    // joined by line breaks (the object is kept only for a single message).
    // Sets arrange_order to the printing order. `collision_outlines` (cleared
    // first) receives the grown outlines that meet, `height_outlines` the
    // outlines of objects too tall with their limit in mm.
    ValidationResult
    check_sequential_clearance(Polygons* collision_outlines,
                               std::vector<std::pair<Polygon, float>>* height_outlines);
    // Printing layer by layer: footprints in the exclusion area (an error) or
    // meeting each other (a warning), and the same for the wipe tower.
    ValidationResult check_layer_clearance(ValidationResult* warning);

    // Brings the print up to date with `model` (not kept; the print updates
    // its own copy) and `config` (taken over), matching objects by id and
    // resetting exactly the steps whose inputs changed.
    ApplyStatus apply(const Model& model, DynamicPrintConfig config);

    const PrintConfig& config() const { return m_config; }
    PrintConfig& config() { return m_config; }
    const PrintObjectConfig& default_object_config() const { return m_default_object_config; }
    PrintObjectConfig& default_object_config() { return m_default_object_config; }
    const PrintRegionConfig& default_region_config() const { return m_default_region_config; }
    PrintRegionConfig& default_region_config() { return m_default_region_config; }

    // The print objects in print order; the print owns and deletes them.
    const PrintObjectPtrs& objects() const { return m_objects; }
    PrintObjectPtrs& objects() { return m_objects; }
    // The distinct regions of all objects in first-seen order; not owned.
    const std::vector<PrintRegion*>& regions() const { return m_regions; }
    std::vector<PrintRegion*>& regions() { return m_regions; }

    // Set by the slice driver from the printer model and the filaments.
    bool is_vendor_printer() const { return m_vendor_printer; }
    void set_vendor_printer(bool vendor) { m_vendor_printer = vendor; }
    bool is_multi_colour() const { return m_multi_colour; }
    void set_multi_colour(bool multi) { m_multi_colour = multi; }
    bool is_model_family() const { return m_model_family; }
    void set_model_family(bool family) { m_model_family = family; }

    // Skirt loops, outermost first.
    const ExtrusionEntityCollection& skirt() const { return m_skirt; }
    ExtrusionEntityCollection& skirt() { return m_skirt; }
    // Brims of each object and of each object's support, by object id.
    const std::map<uint64_t, ExtrusionEntityCollection>& object_brims() const {
        return m_object_brims;
    }
    std::map<uint64_t, ExtrusionEntityCollection>& object_brims() { return m_object_brims; }
    const std::map<uint64_t, ExtrusionEntityCollection>& object_support_brims() const {
        return m_object_support_brims;
    }
    std::map<uint64_t, ExtrusionEntityCollection>& object_support_brims() {
        return m_object_support_brims;
    }
    const Polygon& first_layer_convex_hull() const { return m_first_layer_hull; }
    Polygon& first_layer_convex_hull() { return m_first_layer_hull; }
    // Outline points of the outer edge of the outermost skirt loop.
    const Points& skirt_convex_hull() const { return m_skirt_hull; }
    Points& skirt_convex_hull() { return m_skirt_hull; }

    const PrintStatistics& print_statistics() const { return m_statistics; }
    PrintStatistics& print_statistics() { return m_statistics; }
    bool support_used() const { return m_support_used; }
    void set_support_used(bool used) { m_support_used = used; }
    // Where the plate lies on the bed, mm.
    const Vec3d& plate_origin() const { return m_plate_origin; }
    void set_plate_origin(const Vec3d& origin) { m_plate_origin = origin; }
    // Counts the applies that changed anything.
    int32_t modified_count() const { return m_modified_count; }
    void increase_modified_count() { ++m_modified_count; }
    // The first path conflict the latest processing found.
    const std::optional<PathConflictReport>& conflict_report() const { return m_conflict_report; }
    void set_conflict_report(std::optional<PathConflictReport> report) {
        m_conflict_report = std::move(report);
    }
    const WipeTowerFootprint& wipe_tower_footprint() const { return m_wipe_tower_footprint; }
    WipeTowerFootprint& wipe_tower_footprint() { return m_wipe_tower_footprint; }
    // The watcher an object's steps call at their stage boundaries (debug
    // dumps); empty by default. Not reset by apply.
    const ObjectStageWatch& stage_watch() const { return m_stage_watch; }
    void set_stage_watch(ObjectStageWatch watch) { m_stage_watch = std::move(watch); }
    const Calib_Params& calib_params() const { return m_calib_params; }
    void set_calib_params(const Calib_Params& params) { m_calib_params = params; }
    // The print is processed and exported once, never processed again: what
    // only its steps read may go once the last of them has read it. Off by
    // default; not reset by apply.
    bool processed_once() const { return m_processed_once; }
    void set_processed_once(bool once) { m_processed_once = once; }

    // --- G-code export entry and the queries the export and the file name use.
    using ThumbnailsFunction = std::function<std::vector<ThumbnailData>(const ThumbnailsParams&)>;
    // Expands the path, reports progress and writes the G-code through the
    // installed writer; returns the path written. `analyser` is the caller's
    // result record (may be null); after a successful export the print's
    // conflict report is copied to `conflict_out` when given. Any failure of
    // the writer leaves as std::runtime_error with the same text.
    std::string generate_gcode_file(const std::string& path_template, ExportAnalyser* analyser,
                                    std::optional<PathConflictReport>* conflict_out,
                                    ThumbnailsFunction thumbnails);
    // The file name from "filename_format": the statistics once exported,
    // else their "{key}" markers, "num_filaments" and "plate_name".
    std::string output_file_name(const std::string& base) const;
    // An existing directory gets output_file_name(base) appended; an empty
    // path is that name beside the model's proposed export name; any other
    // path is returned as it is.
    std::string output_file_path(const std::string& path, const std::string& base) const;
    // Whether the G-code export is done.
    bool finished() const { return export_done(); }
    // 0-based extruders of the objects' regions, and of the support of the
    // objects that have support; sorted, without duplicates.
    std::vector<unsigned int> object_extruders() const;
    std::vector<unsigned int> support_material_extruders() const;
    // Both of the above, with the tool changes of the custom G-code when asked;
    // sorted, without duplicates.
    std::vector<unsigned int> collect_extruders(bool include_tool_changes) const;

    // --- Print queries.
    // Instances summed over the objects.
    uint32_t instance_count() const;
    double skirt_first_layer_height() const { return m_config.initial_layer_print_height.value; }
    // The skirt's flow on the first layer; needs at least one object.
    Flow skirt_flow() const;
    // The whole print's tool plan, made by the wipe-tower step.
    const ToolChangePlan& tool_plan() const { return m_tool_plan; }

    // --- Feature queries and plate geometry.
    bool any_object_has_brim() const;
    // Skirt loops asked for, or a draft shield.
    bool skirt_enabled() const;
    bool any_object_has_support() const;
    // A prime tower asked for that has something to do: a smooth timelapse,
    // or several filaments outside spiral vase mode.
    bool wipe_tower_enabled() const;
    // The wipe tower record; until the wipe-tower step is done (and for at
    // least one filament) its depth and brim width are estimated from the
    // settings for `filament_count` filaments.
    const WipeTowerFootprint& wipe_tower_footprint(size_t filament_count);
    // The objects' layers with print_z from `low` to `high` (+1e-4 mm), with
    // the box of those layers and each object's instance shifts; returns the
    // object indices, largest box first (ties in index order).
    std::vector<size_t> objects_in_z_band(float low, float high,
                                          std::vector<std::vector<Layer*>>& layers,
                                          std::vector<BoundingBox>& boxes,
                                          std::vector<Points>& instance_shifts) const;
    // A point in mm (or scaled) relative to the plate origin, in mm.
    Vec2d plate_relative(const Vec2d& point) const;
    Vec2d unscaled_relative(const Point& point) const;

    // --- First-layer footprint.
    const WipeTowerResults& wipe_tower_results() const { return m_wipe_tower_results; }
    WipeTowerResults& wipe_tower_results() { return m_wipe_tower_results; }
    // The contours of every object's first-layer islands (and of its first
    // support layer) at each instance, objects in print order; objects
    // without layers give nothing.
    Polygons first_layer_islands() const;
    // The wipe tower's first-layer corners on the plate, scaled; with the
    // check, none unless the tower exists and has tool changes.
    Points first_layer_wipe_tower_corners(bool check_existence) const;
    // The first-layer hull from the skirt outline (or, without one, the
    // islands) and the tower corners, added to the points already there.
    void finalize_first_layer_convex_hull();

    // --- Skirt.
    // A skirt on every layer: an enabled draft shield with loops, or ooze
    // prevention with more than one extruder.
    bool skirt_on_every_layer() const;
    // Skirt loops (outermost first) around everything printed up to the
    // skirt height, the outline of the outermost loop, and one loop 1 mm
    // around each object in its own extrusions. Throws CanceledException.
    void make_skirt();

    // --- Shared-object slices.
    // Whether `object` can borrow the layers of `owner`: equal object
    // transforms, the same meshes (by identity) with nearly equal volume
    // transforms, equal types, extruders, paint and settings.
    static bool can_share_slices(const PrintObject& object, const PrintObject& owner);

    // --- Cached data: one JSON file per object that owns its layers,
    // "obj_<identify id>.json" in `directory`.
    // Writes the files (indented by 4 with `with_space`, else one item a
    // line): 0, -53 when the path is not a directory and cannot be made one,
    // -54 when an object's file could not be built or written. Each file
    // replaces its old version only once complete; files of objects no
    // longer present go only after a complete export.
    int export_cached_data(const std::string& directory, bool with_space);
    // Replaces every object's layers, support layers and first-layer groups
    // by those in `directory`: 0, -14 when a layer cannot be made, -55 for no
    // directory, -56 for a region layer of no known region, -57 for a file
    // that cannot be read or holds a bad record.
    int load_cached_data(const std::string& directory);

    // --- Wipe tower.
    // The body of the wipe-tower step: results cleared, then the tool plan
    // and the tower. Throws CanceledException.
    void make_wipe_tower();
    // A message when the print mixes high- and low-temperature filaments.
    ValidationResult check_filament_temperature_mix() const;
    // A FilamentTempType from the filament information file (see
    // FilamentInfo.hpp).
    static int32_t get_filament_temp_type(const std::string& filament_type);
    // The hardness of a "nozzle_type" value; 0 when the table has none.
    static int32_t get_hrc_by_nozzle_type(int32_t nozzle_type);

private:
    PrintConfig m_config;
    PrintObjectConfig m_default_object_config;
    PrintRegionConfig m_default_region_config;
    PrintObjectPtrs m_objects;
    std::vector<PrintRegion*> m_regions;
    // The slice driver sets these before use; until then they say no.
    bool m_vendor_printer = false;
    bool m_multi_colour = false;
    bool m_model_family = false;
    ExtrusionEntityCollection m_skirt;
    std::map<uint64_t, ExtrusionEntityCollection> m_object_brims;
    std::map<uint64_t, ExtrusionEntityCollection> m_object_support_brims;
    Polygon m_first_layer_hull;
    Points m_skirt_hull;
    PrintStatistics m_statistics;
    bool m_support_used = false;
    Vec3d m_plate_origin = Vec3d::Zero();
    int32_t m_modified_count = 0;
    std::optional<PathConflictReport> m_conflict_report;
    WipeTowerFootprint m_wipe_tower_footprint;
    Calib_Params m_calib_params;
    ObjectStageWatch m_stage_watch;
    bool m_processed_once = false;
    WipeTowerResults m_wipe_tower_results;
    ToolChangePlan m_tool_plan;
};

// Whether the support type grows trees.
constexpr bool support_type_is_tree(SupportType type) {
    return type == stTreeAuto || type == stTree;
}

} // namespace Plyvex
