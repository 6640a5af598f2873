#pragma once

// The generator of one export: turns one processed print (one plate) into one G-code file.
// It writes the file under a temporary name beside the target, lets the analyser read and
// post-process it, and renames it over the target only when everything succeeded, so a
// failed export never leaves a half file in the target's place. Its members are the state
// the generator's stages share.

#include "engine/config/DynamicConfig.hpp"
#include "engine/config/static/FullPrintConfig.hpp"
#include "engine/gcode/CoolingBuffer.hpp"
#include "engine/gcode/FanCommandShifter.hpp"
#include "engine/gcode/FlowCompensationModel.hpp"
#include "engine/gcode/FlowTemperatureGraph.hpp"
#include "engine/gcode/GCodeEmitter.hpp"
#include "engine/gcode/InternalRegionIndex.hpp"
#include "engine/gcode/IslandRouter.hpp"
#include "engine/gcode/LayerPipeline.hpp"
#include "engine/gcode/LayersToPrint.hpp"
#include "engine/gcode/MotionLimits.hpp"
#include "engine/gcode/OozePrevention.hpp"
#include "engine/gcode/OverhangEstimator.hpp"
#include "engine/gcode/PressureEqualizer.hpp"
#include "engine/gcode/SkirtBrimPlacement.hpp"
#include "engine/gcode/SpiralModeSmoother.hpp"
#include "engine/gcode/TemplateRunner.hpp"
#include "engine/gcode/ThumbnailsParams.hpp"
#include "engine/gcode/ToolpathGroups.hpp"
#include "engine/gcode/Wipe.hpp"
#include "engine/geometry/Point.hpp"
#include "engine/print/ToolChangePlan.hpp"
#include "engine/seam/SeamPlacer.hpp"
#include "engine/slicing/ExtrusionRole.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Plyvex {

struct CustomGCodeItem;
class ExportAnalyser;
class TextAhead;
class ExtrusionEntity;
class ExtrusionEntityCollection;
class ExtrusionLoop;
class ExtrusionMultiPath;
class ExtrusionPath;
class GCodeOutputStream;
class Layer;
class LoopStartsAhead;
class Print;
class PrintConfig;
class PrintObject;
struct PrintInstance;
struct PrintStatistics;
class WipeTowerIntegration;

// What the wipe tower used, by extruder id.
struct WipeTowerTotals {
    std::vector<float> used_filament;
    int32_t tool_changes = 0;
};

// Inputs of the start variables that the executable block decides.
struct StartPlaceholderInputs {
    unsigned initial_extruder = 0;
    unsigned initial_no_support_extruder = 0;
    bool has_wipe_tower = false;
    // Every extruder of the tool plan.
    std::vector<unsigned> used_extruders;
    int32_t wipe_tower_tool_changes = 0;
};

class GCodeComposer {
public:
    // Writes the executable block (start sequence, layers, end sequence) between the
    // file's executable markers. Installed by the stage that builds it; an export without
    // one fails with a RuntimeError instead of writing a file without toolpaths.
    using ExecutableBlockWriter = std::function<void(GCodeComposer&, Print&, GCodeOutputStream&)>;
    static void install_executable_block_writer(ExecutableBlockWriter writer);

    // The G-code of one print height: the layers of the objects there (one slot per
    // object, or the one object of a by-object run), the height's tools, whether it is the
    // last height, the instance order (null for one instance alone), that instance's index
    // and whether a tool change was just written. The generator's own write_layer unless
    // another is installed (null restores it).
    using LayerProcessor = std::function<LayerResult(
        GCodeComposer&, const Print&, const std::vector<ObjectLayerRef>& layers,
        const LayerToolSet& tools, bool last_layer,
        const std::vector<const PrintInstance*>* ordering, size_t single_instance,
        bool tool_changed)>;
    static void install_layer_processor(LayerProcessor processor);
    // Instance index of a layer printed for all instances.
    static constexpr size_t all_instances = size_t(-1);

    GCodeComposer();
    GCodeComposer(const GCodeComposer&) = delete;
    GCodeComposer& operator=(const GCodeComposer&) = delete;

    // Writes `path`: the body goes to `path` + ".tmp" (created fresh, a link there is
    // refused), which replaces `path` by rename once written, checked, synced and
    // analysed. On any failure the temporary file is removed, the old `path` is left as it
    // was, and the error is thrown. `analyser` may be null (the text then only goes to
    // the file). Exports of the process run one at a time (lock_gcode_export_state).
    void export_gcode(Print& print, const std::string& path, ExportAnalyser* analyser,
                      const ThumbnailsCallback& thumbnails);
    // export_gcode once it holds the lock of the process-wide G-code state.
    void export_gcode_locked(Print& print, const std::string& path, ExportAnalyser* analyser,
                             const ThumbnailsCallback& thumbnails);
    // The whole file body.
    void write_gcode(Print& print, GCodeOutputStream& stream, const ThumbnailsCallback& thumbnails);
    // Runs the installed executable block writer.
    void write_executable_block(Print& print, GCodeOutputStream& stream);
    // The executable block of this generator: start sequence, the layers (all objects
    // together, object by object, or the pressure-advance pattern) and end sequence.
    void write_start_layers_end(Print& print, GCodeOutputStream& stream);

    // The layers of all objects at once, through the layer pipeline into `stream`.
    void run_layer_pipeline(const Print& print, const ToolChangePlan& plan,
                            const std::vector<const PrintInstance*>& ordering,
                            const std::vector<PrintZLayers>& heights, GCodeOutputStream& stream);
    // The layers of one object for one of its instances.
    void run_object_pipeline(const Print& print, const ToolChangePlan& plan,
                             const std::vector<ObjectLayerRef>& layers, size_t instance_index,
                             GCodeOutputStream& stream, bool tool_changed);
    // The installed per-height generation.
    LayerResult process_layer(const Print& print, const std::vector<ObjectLayerRef>& layers,
                              const LayerToolSet& tools, bool last_layer,
                              const std::vector<const PrintInstance*>* ordering,
                              size_t single_instance, bool tool_changed);
    // Everything of one print height: header and templates, first- and second-layer
    // settings, then extruder by extruder the tool change, skirt and every instance.
    LayerResult write_layer(const Print& print, const std::vector<ObjectLayerRef>& layers,
                            const LayerToolSet& tools, bool last_layer,
                            const std::vector<const PrintInstance*>* ordering,
                            size_t single_instance, bool tool_changed);
    // The move to a new layer height: progress, retraction and labels before it; in
    // spiral mode the Z move itself, otherwise the next extrusion lifts to it.
    std::string move_to_layer(double print_z);
    // The timelapse template for this layer, empty without one.
    std::string expand_timelapse(double print_z);
    // Everything a switch to `extruder_id` writes; empty when it is the tool in use.
    std::string change_extruder(unsigned extruder_id, double print_z, bool by_object);
    // mm³ flushed changing from `previous` to `next` by the flush matrix; 0 (logged) when
    // the matrix holds no entry for the pair.
    float flush_volume(unsigned previous, unsigned next) const;
    // The writer's extruders for these ids; wiping on when any of them wipes.
    void set_extruders(const std::vector<unsigned>& ids);
    // The program frame's first lines; the writer's Z goes to the Z offset unwritten.
    std::string preamble();
    // Bed temperature of `extruder` on the current plate type.
    int bed_temperature(unsigned extruder, bool first_layer) const;
    // The pipeline's last stage: the nozzle temperature for the flow of the layer before
    // (once a run has written its first text), the text, and the elapsed-time comment.
    void write_layer_output(const Print& print, std::string&& text, bool& first_output,
                            GCodeOutputStream& stream);
    // The same with the temperature command formatted from a snapshot of the writer taken
    // before the layers started, so that it never reads the writer generation changes, and
    // what the analyser read of the text ahead (may be null).
    void write_layer_output(const Print& print, std::string&& text, bool& first_output,
                            GCodeOutputStream& stream, const NozzleTemperatureFormat& format,
                            const TextAhead* ahead = nullptr);

    // Custom G-code of `name` expanded with the writer's state; a failure yields its error
    // report and is recorded. `config_override` may be null.
    std::string expand_template(const std::string& name, const std::string& text,
                                unsigned extruder_id, const DynamicConfig* config_override);
    // Throws PlaceholderParserError naming every template that failed.
    void check_failed_templates() const;

    // The template parser for this export: the print's own, with the time variables and a
    // freshly seeded random engine.
    void prepare_template_parser(const Print& print);
    // The print-wide variables of the start G-code, set in the template parser.
    void set_start_placeholders(const Print& print, const StartPlaceholderInputs& inputs);
    // Every placed object declared for firmware object skipping (empty when the flavour
    // has no such commands).
    std::string object_definitions(const Print& print) const;
    // The vendor's label mask of `ids`: bit k (mod 64) for the k-th of label_ids, as base64
    // of its 8 bytes, least significant first. Throws LogicError for no id or an unknown one.
    std::string encode_label_ids(const std::vector<uint64_t>& ids) const;
    // Before and after one instance's G-code in a layer: the "; printing object" comments
    // go into `gcode`, the firmware labels wait in the writer for its next move, so an
    // instance that moves nowhere leaves no label.
    void start_instance_label(const Print& print, const PrintObject& object, size_t instance_index,
                              std::string& gcode);
    void stop_instance_label(const Print& print, const PrintObject& object, size_t instance_index,
                             std::string& gcode);
    // The first-layer bed temperature of `extruder` on this plate: the command keeps the
    // writer's state and is written unless `gcode` sets the bed itself (M140 or M190).
    void emit_first_layer_bed_temperature(GCodeOutputStream& stream, const Print& print,
                                          const std::string& gcode, unsigned extruder, bool wait);
    // The first-layer nozzle temperatures, unless `gcode` sets a nozzle itself (M104, M109,
    // and G10 with an S word for RepRapFirmware), whose value then becomes the current
    // temperature.
    void emit_first_layer_extruder_temperatures(GCodeOutputStream& stream, const Print& print,
                                                const std::string& gcode, unsigned extruder,
                                                bool wait);
    // The wait for the first extruder's first-layer temperature, written after the start
    // G-code unless that waits itself (M109, or M116 for firmware that waits apart) or
    // the engine already wrote the waits (`engine_waited`): a print must not start with a
    // cold nozzle.
    void emit_first_extruder_wait(GCodeOutputStream& stream, const Print& print,
                                  const std::string& gcode, unsigned extruder, bool engine_waited);
    // Machine limit lines for the flavours that take them.
    void emit_machine_limits(GCodeOutputStream& stream, const Print& print) const;
    // Per-extruder filament lines (no final line feed); resets and fills `statistics`.
    // `read_lengths` is what the analysis of the written text found each tool (by id) used,
    // mm; empty when nothing analysed it, and the writer's own count stands in.
    static std::string filament_statistics(bool has_wipe_tower, const WipeTowerTotals& tower,
                                           const std::vector<Extruder>& extruders,
                                           PrintStatistics& statistics,
                                           const std::vector<double>& read_lengths = {});

    // Extrusion, travel and retraction.
    // Travel to `point` (object coordinates) ahead of an extrusion of `role`: retraction,
    // lift and wipe as the travel needs them, the travel acceleration and jerk, then the
    // moves. `z` is the target height, or no_z_target to stay at the layer's height.
    static constexpr double no_z_target = std::numeric_limits<double>::max();
    std::string travel_to(const Point& point, ExtrusionRole role, const std::string& comment,
                          double z = no_z_target);
    // Wipe (when the extruder wipes and a path is left), full retraction, extrusion reset
    // and the lift the extruder's enforcement allows, deferred to the next travel.
    std::string retract(bool toolchange, bool last_retraction, LiftType lift);
    // Whether the travel must retract; sets `lift` to the kind of lift it needs.
    bool travel_needs_retraction(const Polyline& travel, ExtrusionRole role, LiftType& lift);
    // Whether the first stretch of a travel (print coordinates) passes over an overhang of
    // any object at the current layer or less than 0.4 mm below it; "Auto Lift" then lifts
    // in a spiral.
    bool travel_crosses_overhang(const Polyline& clipped_travel) const;
    // A machine point (mm) as a scaled point of the current object.
    Point tower_to_object_point(const Vec2f& point) const;
    // Lowers the writer's lift back to the layer and gives back the retracted filament.
    std::string unlift_and_unretract(double speed_cap);
    // The speed cap (mm/s) of the motion limits at the filament printed so far and the
    // current height; 0 for none. Lowers the limits as the lookup does.
    double current_speed_cap();
    // Grams of filament all extruders used so far.
    double printed_filament_mass() const;
    // The current layer starts on the bed.
    bool printing_first_layer() const;
    // Scaled object coordinates to G-code millimetres (origin added, the current
    // extruder's offset taken off); the quantized form rounds each to 3 decimals.
    Vec2d point_to_gcode(const Point& point) const {
        return point_to_gcode(point, current_extruder_offset());
    }
    Vec2d point_to_gcode_quantized(const Point& point) const;
    // The offset point_to_gcode takes off: the current extruder's (mm).
    Vec2d current_extruder_offset() const;
    // point_to_gcode with that offset looked up once for many points.
    Vec2d point_to_gcode(const Point& point, const Vec2d& offset) const {
        return Vec2d(point.x * 1e-6 + origin.x() - offset.x(),
                     point.y * 1e-6 + origin.y() - offset.y());
    }

    // One path: travel, labels, unretract, acceleration and jerk, role G-code and tags,
    // feed rate with its markers, the moves. `speed` in mm/s, -1 choosing it by role.
    // Throws InvalidArgument "Invalid speed" for a role without a speed or a speed that
    // is not a positive finite number. These writers append to `gcode` (a layer's text)
    // rather than return a text of their own to be copied into it.
    void write_path(std::string& gcode, const ExtrusionPath& path, std::string description,
                    double speed = -1);
    // A path, multi-path or loop; InvalidArgument for anything else.
    void extrude(std::string& gcode, const ExtrusionEntity& entity, const std::string& description,
                 double speed = -1, const RegionToolpaths& region = {});
    void write_path_and_wipe(std::string& gcode, const ExtrusionPath& path,
                             const std::string& description, double speed);
    void write_multi_path(std::string& gcode, const ExtrusionMultiPath& multipath,
                          const std::string& description, double speed);
    // The regions' walls, or their infill (or ironing), appended to a layer's `gcode`.
    void write_perimeters(const Print& print, const std::vector<RegionToolpaths>& regions,
                          std::string& gcode);
    void write_infill(const Print& print, const std::vector<RegionToolpaths>& regions, bool ironing,
                      std::string& gcode);
    std::string write_support(const ExtrusionEntityCollection& support);
    // One closed loop: its start at the seam, the seam gap or scarf, small-loop speed, the
    // moves inwards around an outer wall, and the wipe path along its start. A non-null
    // `seam_overhang` says that `loop` starts at its seam already, with that overhang.
    void write_loop(std::string& gcode, ExtrusionLoop loop, const std::string& description,
                    double speed = -1, const RegionToolpaths& region = {},
                    const float* seam_overhang = nullptr);
    // Skirt and brims. The skirt loops of the first layer (when no skirt was written yet)
    // and of a later one (up to the skirt height, or on every layer with an endless
    // skirt); each appends the layer's height to skirt_progress when it gives loops.
    SkirtLoops skirt_loops_first_layer(const Print& print, const SkirtLayerTools& tools);
    SkirtLoops skirt_loops_later_layer(const Print& print, const SkirtLayerTools& tools);
    // The loops of `loops` that `extruder` writes, in plate coordinates around the objects.
    std::string write_skirt(const Print& print, unsigned extruder, const SkirtLoops& loops,
                            bool first_layer);
    // The object skirt at each of the instances (by-object printing, first layer), except
    // around objects that have a brim.
    std::string write_object_skirt(const Print& print, const PrintObject& object,
                                   const std::vector<const PrintInstance*>& instances);
    // The object's support brim, or its brim: once per export, in plate coordinates.
    std::string write_support_brim(const Print& print, const PrintObject& object);
    std::string write_object_brim(const Print& print, const PrintObject& object);
    // Moves the origin to `shift` (mm), keeping the last position and the wipe path where
    // they are on the plate.
    void set_origin(const Vec2d& shift);

    // The text of the custom G-code item placed at a layer's height (none: empty), after
    // its reserved tag line.
    std::string custom_gcode_for_height(const CustomGCodeItem* item, unsigned extruder_id,
                                        const PrintConfig& print_config);

    // The generator's own settings: the print's full configuration over the defaults.
    FullPrintConfig config;
    // The region settings `config` holds as they were applied, null when anything else may
    // have written them since: a region's settings are copied in only when they change.
    const PrintRegionConfig* applied_region = nullptr;
    DynamicConfig calibration_overrides;
    double scaled_resolution = 0;
    GCodeEmitter writer;
    TemplateRunner templates;
    // Shift of the object being printed, mm.
    Vec2d origin = Vec2d::Zero();
    Point last_pos = Point(0, 0);
    bool last_pos_defined = false;
    bool cooling_markers_enabled = false;
    bool role_markers_enabled = false;
    bool object_labels_enabled = false;
    std::vector<uint64_t> label_ids;
    bool overhang_fan_on = false;
    bool support_interface_fan_on = false;
    int total_layer_count = 0;
    float last_height = 0;
    float current_print_z = 0;
    float max_layer_z = 0;
    bool traditional_timelapse_supported = true;
    bool silent_estimator_enabled = false;
    // Set by the executable block: whether the tower prints, what it used, which tool
    // starts, the extruders that print on the first layer.
    bool has_wipe_tower = false;
    WipeTowerTotals wipe_tower;
    // Splices the tower's blocks into the layers; null without a tower.
    std::shared_ptr<WipeTowerIntegration> tower_integration;
    int32_t initial_extruder = 0;
    std::set<unsigned> first_layer_extruders;
    // Created per export from the options; the stages that use them read these flags.
    bool spiral_smoothing = false;
    bool pressure_equalizing = false;
    bool small_area_compensation = false;
    // The generation stage sets these while the output stage reads them for an earlier
    // layer.
    std::atomic<int32_t> current_extruder{0};
    std::atomic<int32_t> current_nozzle_temperature{0};
    // Extruded volume (mm³) and print time (s) when the last layer text was written.
    double last_volume = 0;
    double last_time = 0;
    // Layers one after the other on the calling thread instead of through the parallel
    // pipeline; the file is the same.
    bool serial_layers = false;
    // Bytes of the last generated layer text: the next one, mostly alike, is given that
    // room at once instead of growing into it.
    size_t last_layer_text_size = 0;
    // State of extrusion, travel and retraction. The per-layer code sets the layer,
    // its index and nominal height and the pending layer lift.
    const Layer* current_layer = nullptr;
    int32_t layer_index = -1;
    double nominal_z = 0;
    bool layer_lift_pending = false;
    ExtrusionRole last_extrusion_role = ExtrusionRole::Undefined;
    // Role of the last role tag written; Prime tower after a wipe-tower block.
    ExtrusionRole last_processor_role = ExtrusionRole::Undefined;
    ExtrusionRole last_non_gap_fill_role = ExtrusionRole::Undefined;
    float last_width = 0;
    // Cleared for spiral layers: their loops keep no seam gap.
    bool loop_clipping_enabled = true;
    Wipe wipe;
    IslandRouter router;
    // The current layer's internal regions, for travels that need not retract.
    InternalRegionIndex internal_regions;
    // Print heights that got skirt loops; the objects whose brim and support brim are still
    // to be written.
    std::vector<double> skirt_progress;
    std::set<uint64_t> objects_with_brim;
    std::set<uint64_t> objects_with_support_brim;
    // Created per export when a compensation model is set.
    std::optional<FlowCompensationModel> flow_compensator;
    // Read from the options per export when enabled.
    MotionLimits motion_limits;
    FlowTemperatureGraph flow_temperature_graph;

    // Layer state (kept across the layers of one export).
    bool object_layer_over_raft = false;
    bool second_layer_done = false;
    bool brim_done = false;
    // The object and instance shift printed last.
    std::pair<const PrintObject*, Point> last_object_copy{
        nullptr, Point(std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max())};
    // The tool the machine start G-code selected, -1 for none.
    int start_gcode_filament = -1;
    int toolchange_count = 0;
    // The print targets the vendor's printers (its tower and flush rules).
    bool vendor_printer = false;
    // Where each wall loop starts.
    SeamPlacer seam_placer;
    // The layer below of each object, for the speed over overhangs.
    OverhangEstimator overhang_estimator;
    // The extrusions of the height being written, grouped ahead of its generation by the
    // layer pipeline (null: write_layer groups them itself). They depend on the layers and
    // the tool plan alone.
    const ToolpathsByExtruder* toolpaths_ahead = nullptr;
    // The perimeter loops of that height started at their seams ahead (null: none).
    const LoopStartsAhead* loop_starts_ahead = nullptr;
    // Standby points of idle extruders, and the filament-change road (several extruders),
    // both set by the start sequence.
    OozePreventionState ooze_prevention;
    std::array<Vec2d, 3> filament_change_travel{Vec2d::Zero(), Vec2d::Zero(), Vec2d::Zero()};
    // The layer post-processors of this export, made by its first layer run when the
    // options ask for them (the cooling buffer always); the object-by-object road moves the
    // cooling buffer to each object's start. The fan-command shifter is made by the fan
    // stage on first use.
    std::unique_ptr<SpiralModeSmoother> spiral_smoother;
    std::unique_ptr<PressureEqualizer> pressure_equalizer;
    std::unique_ptr<CoolingBuffer> cooling_buffer;
    std::unique_ptr<FanCommandShifter> fan_shifter;
};

// Layer count for the "; total layers count" line and the layer-count placeholder, the
// file's own: distinct print heights of the layers and support layers that print something
// (heights closer than 1e-4 mm count once); printing object by object, each object's count
// times its instances.
int total_layer_count(const Print& print);

// Appends "; key = value" for every option of the print's full configuration in key order,
// leaving out the print-host settings and nil values.
void append_full_config(const Print& print, std::string& text);

// One per-extruder value to a statistics line: entries stand at their extruder's id, "0"
// filling the gaps; values with two decimals.
void append_extruder_value(std::string& line, size_t& count, unsigned id, double value);

// Whether `gcode` holds a line "M<code_a>" or "M<code_b>" (or, with `include_g10`, a G10
// line with an S word); `value` receives the S value of the last such line, -1 without one.
bool find_temperature_command(const std::string& gcode, int code_a, int code_b, bool include_g10,
                              int& value);

// Whether `gcode` itself selects tool `id`: the last line that starts (after blanks) with
// `prefix` and a number decides.
bool custom_gcode_selects_tool(std::string_view gcode, std::string_view prefix, unsigned id);

// Installs GCodeComposer as the print's G-code export.
void install_gcode_export();

} // namespace Plyvex
