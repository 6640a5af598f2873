#pragma once

// The analysis of one finished G-code file: its moves, estimated times, filament tallies,
// per-filament properties, notices and the toolpath conflict of the print.

#include "engine/gcode/EstimateStatistics.hpp"
#include "engine/gcode/GCodeMoveRecord.hpp"
#include "engine/gcode/SlicingNotice.hpp"
#include "engine/model/CustomGCode.hpp"
#include "engine/print/PathConflictReport.hpp"

#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Plyvex {

struct FilamentPrintability {
    bool printable = true;
    std::string detail;
    int32_t filament_id = -1;
};

struct SpiralLayer {
    float z = 0;
    // First and last move index.
    std::pair<size_t, size_t> moves{};
};

struct GCodeProcessorResult {
    struct PresetIds {
        std::string print;
        std::vector<std::string> filament;
        std::string printer;
    };
    using Point2 = std::array<double, 2>;

    std::optional<PathConflictReport> path_conflict;
    FilamentPrintability filament_printability;
    std::string filename;
    uint32_t id = 0;
    // Asked by the caller before the export that fills this result: whether the analysis
    // keeps every move, the arc points and the line ends, which only a viewer of the moves
    // needs. Without, `moves` holds the last move alone. The caller's own: neither reset
    // nor copied.
    bool keep_moves = true;
    // Asked by the caller too, and like it neither reset nor copied: the caller exports the
    // print once and keeps nothing of it, so the export may free each layer's data once no
    // later layer reads it. Same bytes either way.
    bool release_written_layers = false;
    // In file order; the first is a dummy move of all zeros.
    GCodeMoveList moves;
    // Interpolated arc points of all moves, in move order.
    std::vector<Point3f> arc_points;
    // Offset just past each line end of the final file.
    std::vector<size_t> line_end_offsets;
    std::vector<Point2> printable_area;
    std::vector<Point2> bed_exclude_area;
    // Only cleared and copied here; its meaning belongs to the host.
    bool reserved_flag = false;
    bool has_object_labels = false;
    int32_t timelapse_warning = 0;
    bool traditional_timelapse_ok = true;
    float printable_height = 0;
    PresetIds preset_ids;
    size_t tool_count = 0;
    std::vector<std::string> tool_colors;
    std::vector<float> filament_diameters;
    std::vector<int32_t> required_nozzle_hrc;
    std::vector<float> filament_densities;
    std::vector<float> filament_costs;
    std::vector<int32_t> filament_vitrification_temperatures;
    EstimateStatistics statistics;
    std::vector<CustomGCodeItem> custom_gcode_items;
    std::vector<SpiralLayer> spiral_layers;
    std::vector<SlicingNotice> warnings;
    int32_t nozzle_hrc = 0;
    int32_t nozzle_type = 0;
    // 5: none chosen.
    int32_t bed_type = 5;

    GCodeProcessorResult() { statistics.reset(); }
    GCodeProcessorResult(const GCodeProcessorResult& other) { *this = other; }
    GCodeProcessorResult& operator=(const GCodeProcessorResult& other);

    std::span<const Point3f> arc_points_of(const GCodeMoveRecord& move) const {
        return std::span<const Point3f>(arc_points)
            .subspan(move.arc_points_first, move.arc_points_count);
    }

    // Clears the analysis; the identity (id, filename), the conflict, the statistics and the
    // nozzle and bed fields stay.
    void reset();
    // Counted under the record's lock, so another thread may read it during an analysis.
    void count_tool_change();
    int32_t tool_change_count() const;

private:
    // Guards reset and the tool-change counter only.
    mutable std::mutex mutex_;
};

} // namespace Plyvex
