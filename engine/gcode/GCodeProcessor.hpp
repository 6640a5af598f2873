#pragma once

// The analyser of finished G-code: it simulates the printer line by line, stores every move,
// estimates the printing times and tallies the filament. It also owns the reserved comment
// tags that the export writes and the analyser reads back, in both dialects.

#include "engine/config/options/Enumerations.hpp"
#include "engine/gcode/FilamentUsage.hpp"
#include "engine/gcode/GCodeProcessorResult.hpp"
#include "engine/gcode/GCodeReader.hpp"
#include "engine/gcode/TimeOpLog.hpp"
#include "engine/gcode/TimeProcessor.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Plyvex {

class DynamicPrintConfig;
class PrintConfig;

// Comment tags reserved for the structure of the G-code (written after ';').
enum class ReservedTag : uint8_t {
    Role,
    WipeStart,
    WipeEnd,
    Height,
    Width,
    LayerChange,
    ColorChange,
    Pause,
    CustomGCode,
    FirstLinePlaceholder,
    LastLinePlaceholder,
    EstimatedTimePlaceholder,
    LayerCountPlaceholder,
    ManualToolChange,
    DuringPrintExhaustFan,
    WipeTowerStart,
    WipeTowerEnd,
};
inline constexpr size_t reserved_tag_count = 17;

class GCodeProcessor {
public:
    using Position = std::array<double, 4>;
    enum Axis : size_t { X, Y, Z, E };

    GCodeProcessor();

    // Back to the state before any line; the result takes a new id.
    void reset();
    // Tools, filaments, machine limits and accelerations of the print being exported.
    void configure(const PrintConfig& config);
    // The same from the configuration block of an analysed file; keys it lacks leave the
    // current values.
    void configure(const DynamicPrintConfig& config);
    // Largest file analyse_file reads: generated files of the largest prints stay far below.
    static constexpr uintmax_t gcode_file_max_bytes = uintmax_t(2) << 30;
    // Analyses a whole file; a file of this engine's producer family is configured from its
    // own configuration block. `cancel` (may be empty) is called every 10000 lines and
    // aborts the analysis by throwing. Read and configuration errors pass out; a path that
    // is not a regular file (a FIFO, a device) or a file past gcode_file_max_bytes throws
    // FileIOError before anything is read. Runs under lock_gcode_export_state.
    void analyse_file(const std::string& path, const std::function<void()>& cancel = {});
    // Feeds text that was just written to the output, line by line.
    void analyse_text(std::string_view text);
    // The same for a text split ahead (GCodeReader::split_text).
    void analyse_text(std::string_view text, const GCodeReader::SplitText& split);
    void handle_line(const GCodeReader::GCodeLine& line, bool producers_enabled);
    // Closes the analysis: plans the remaining blocks and fills the statistics; with
    // `post_process`, rewrites the file named by the result with its progress and time lines.
    // Once closed, a further call only rewrites the file.
    void finish(bool post_process, float filament_used, float seconds_per_tool_change);

    // Before the export writes `path`: names the result, gives it a new id and its first,
    // dummy move.
    void prepare_for_export(const std::string& path);
    // Queries of a time mode (0 normal, 1 stealth); a mode above 1 gives zeros and empty
    // lists.
    float mode_total_time(size_t mode) const;
    float mode_preparation_time(size_t mode) const;
    // With `with_remaining`, each entry's second time is what remains of the total at its
    // start.
    std::vector<ModeStatistics::CustomGCodeInterval>
    custom_code_time_list(size_t mode, bool with_remaining) const;
    std::vector<std::pair<MoveType, float>> move_type_time_list(size_t mode) const;
    std::vector<std::pair<ExtrusionRole, float>> role_time_list(size_t mode) const;
    std::vector<float> layer_time_list(size_t mode) const;
    void update_mode_statistics(size_t mode);
    // Bed temperature against the filaments, nozzle hardness and timelapse notices.
    void update_slicing_notices();
    // mm³ extruded since the last tool change.
    float volume_since_tool_change() const;
    // mm³ extruded by all tools so far; unlike the volume since the tool change it never
    // falls.
    double extruded_volume_total() const;
    // mm of filament each tool used so far (by tool id): what its moves pushed beyond the
    // furthest its filament had been.
    std::vector<double> used_filament_per_tool() const { return filament_usage_.used_per_tool(); }
    // Seconds of print time planned so far in both modes (the last 64 blocks still wait).
    float elapsed_print_time();

    // Whether the result keeps every move, their arc points and the line ends of the file
    // (the bulk of a large print's analysis, tens of MB). Without, it holds only the latest
    // move, which the analysis itself reads; the times, tallies and statistics are the same.
    // A reset leaves the choice.
    void keep_moves(bool keep) { keep_moves_ = keep; }
    // Whether the analysed file is its writer's scratch, which the post-processing may remove
    // once read, whether or not it then succeeds (see TimeProcessor::post_process). A reset
    // leaves the choice.
    void rewrite_over_scratch(bool scratch) { scratch_file_ = scratch; }
    void enable_stealth_mode(bool enabled) {
        time_processor_.planners[size_t(TimeMode::Stealth)].enabled = enabled;
    }
    const GCodeProcessorResult& result() const { return result_; }
    GCodeProcessorResult& result() { return result_; }
    TimeProcessor& time_processor() { return time_processor_; }
    void set_flavor(GCodeFlavor flavor) { flavor_ = flavor; }

    void handle_tool_command(std::string_view command);
    // Time every enabled planner's queue, the first block taking `extra_time` more.
    void sync_machines(float extra_time) {
        if (time_log_)
            time_log_->sync(extra_time);
        else
            time_processor_.sync(extra_time);
    }
    // While a log is set, the calls of the time model are recorded in it instead of being run
    // and nothing else touches the time model, so that another thread may meanwhile run an
    // earlier log on it (run_time_log); the elapsed time and the statistics wait for that.
    // Null runs the calls as they come again. A reset leaves the choice.
    void record_timing(TimeOpLog* log) { time_log_ = log; }
    // Runs a log recorded earlier on the time model; returns the elapsed times it read.
    std::vector<float> run_time_log(TimeOpLog& log) { return log.run(time_processor_); }
    // The comment of a line after its ';'.
    void handle_comment(std::string_view comment, bool producers_enabled);

    // The spaced tag dialect (" FEATURE: ") when set, the plain one ("TYPE:") otherwise.
    // Process-wide; the export sets it before it writes anything.
    static bool vendor_dialect;
    // Hardness (HRC) of a nozzle type when the printer states none; 0 when unknown.
    // Defaults to the nozzle information table of the print; the host may install its own.
    static int32_t (*nozzle_hrc_of_type)(int32_t nozzle_type);

    // Text of a reserved tag in the current dialect.
    static std::string_view tag_text(ReservedTag tag);
    // Tags of the flushing sequences, the same in both dialects.
    static const std::array<std::string_view, 3> flush_tags;

    // Scans user G-code for comment lines that start with a reserved tag of the current
    // dialect and appends each such comment (without ';') to `found`, stopping once `found`
    // holds `max_count` entries (0 counts as 1). Returns whether any was found.
    static bool find_reserved_tags(std::string_view gcode, unsigned max_count,
                                   std::vector<std::string>& found);

private:
    // Room for the moves and blocks of `lines` more lines.
    void reserve_for_lines(size_t lines);
    // The post-processing of the result's file with the closed analysis.
    void rewrite_output(float filament_used, float seconds_per_tool_change);
    // The process-wide analysis counter, incremented.
    static uint32_t next_result_id();

    struct SeamFinder {
        bool active = false;
        std::optional<Point3f> first_vertex;
    };
    struct MarkerMover {
        std::optional<size_t> pending_move;
        std::optional<size_t> pending_custom_gcode;
    };
    struct ColorPrint {
        uint8_t counter = 0;
        uint8_t current = 0;
    };

    // Counts a motion command and moves the end position; returns the filament's section, mm².
    double begin_motion(const GCodeReader::GCodeLine& line);
    void handle_linear_move(const GCodeReader::GCodeLine& line);
    void handle_arc_move(const GCodeReader::GCodeLine& line);
    void handle_homing(const GCodeReader::GCodeLine& line);
    void dwell(const GCodeReader::GCodeLine& line);
    void handle_set_position(const GCodeReader::GCodeLine& line);
    void handle_acceleration_command(const GCodeReader::GCodeLine& line);
    void handle_jerk_command(const GCodeReader::GCodeLine& line);
    void handle_jerk_per_minute_command(const GCodeReader::GCodeLine& line);
    void handle_velocity_limit_command(const GCodeReader::GCodeLine& line);
    void handle_machine_limit(const GCodeReader::GCodeLine& line, bool speeds);
    void handle_color_change(std::string_view comment);
    void store_move(MoveType type, MovePathType path_type = MovePathType::NotArc);
    // Moves stored so far, the dropped ones included.
    size_t move_count() const { return result_.moves.size() + dropped_moves_; }
    MoveType classify_move(const Position& delta) const;
    // Volumes, mm³ per mm, height and width of an extrusion of `delta_e` mm over `length`
    // mm that uses `used` mm³.
    void tally_extrusion(double delta_e, double length, double filament_area, double used);
    // Flushed volume after a tool change, or the pending firmware flush; `used` mm³ of the
    // move's filament are new.
    void tally_unretract(double used);
    // `volume` mm³ used by the current tool, to the tower's or the model's tallies.
    void book_used_volume(double volume);
    void find_seam(MoveType type);
    void book_filament_caches(int custom_gcode_type);
    void set_marker();
    void update_marker(float height);
    void close_custom_gcode_interval(int type) {
        time_call([type](TimeProcessor& time) { time.close_custom_gcode_interval(type); });
    }
    // Runs `op` on the time model, or records it while a log is set.
    template <class Op>
    void time_call(Op&& op) {
        if (time_log_)
            time_log_->call(std::forward<Op>(op));
        else
            op(time_processor_);
    }
    // Limit commands change only the normal planner until the first move.
    size_t limit_modes() const { return stealth_limits_enabled_ ? 2 : 1; }
    // The current tool's entry of a per-tool list, the last one beyond it.
    template <class T>
    T tool_entry(const std::vector<T>& list, T fallback) const {
        if (list.empty())
            return fallback;
        return extruder_id_ < list.size() ? list[extruder_id_] : list.back();
    }
    float filament_diameter() const { return tool_entry(result_.filament_diameters, 1.75f); }
    float filament_density() const { return tool_entry(result_.filament_densities, 1.245f); }
    float unit_scale() const { return inches_ ? 25.4f : 1.f; }
    Point3f tool_offset() const { return tool_entry(extruder_offsets_, Point3f{}); }
    bool own_producer(bool producers_enabled) const { return !producers_enabled || producer_ == 1; }

    GCodeReader reader_;
    bool inches_ = false;
    bool relative_ = false;
    bool relative_e_ = false;
    std::vector<Point3f> extruder_offsets_;
    GCodeFlavor flavor_ = gcfRepRapSprinter;
    float nozzle_volume_ = 0;
    Position start_{};
    Position end_{};
    Position origin_{};
    Position saved_position_{};
    float saved_feedrate_ = 0;
    bool wiping_ = false;
    bool flushing_ = false;
    bool firmware_flush_pending_ = false;
    bool in_wipe_tower_ = false;
    float old_filament_volume_ = 0;
    bool manual_filament_change_ = false;
    double x_offset_ = 0;
    double y_offset_ = 0;
    MovePathType arc_path_type_ = MovePathType::NotArc;
    Point3f arc_center_{};
    std::vector<Point3f> arc_points_;
    uint32_t line_id_ = 0;
    uint32_t last_line_id_ = 0;
    float feedrate_ = 0;
    float width_ = 0;
    float height_ = 0;
    float forced_width_ = 0;
    float forced_height_ = 0;
    float mm3_per_mm_ = 0;
    float fan_speed_ = 0;
    float z_offset_ = 0;
    ExtrusionRole extrusion_role_ = ExtrusionRole::Undefined;
    uint8_t extruder_id_ = 0;
    uint8_t last_extruder_id_ = 0;
    std::vector<uint8_t> extruder_color_ids_;
    std::vector<float> extruder_temperatures_;
    int32_t highest_bed_temperature_ = 0;
    float last_extrusion_z_ = 0;
    float first_layer_height_ = 0;
    bool in_start_gcode_ = false;
    uint32_t motion_line_ = 0;
    uint32_t layer_id_ = 0;
    ColorPrint color_print_;
    SeamFinder seam_finder_;
    MarkerMover marker_mover_;
    size_t default_color_index_ = 0;
    bool layer_by_tag_ = false;
    uint32_t seam_count_ = 0;
    bool keep_moves_ = true;
    bool scratch_file_ = false;
    // Moves overwritten by a later one while no moves are kept.
    size_t dropped_moves_ = 0;
    bool finished_ = false;
    int32_t producer_ = 0;
    // A motion command was read.
    bool stealth_limits_enabled_ = false;
    TimeOpLog* time_log_ = nullptr;
    TimeProcessor time_processor_;
    FilamentUsage filament_usage_;
    GCodeProcessorResult result_;
};

} // namespace Plyvex
