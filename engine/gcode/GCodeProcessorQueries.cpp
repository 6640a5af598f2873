/*
 * Hands out what the processor has computed: times per mode from the planners, filament volumes,
 * and the warnings of the result. The time queries accept any mode index and answer 0 or an empty
 * list when it is out of range. update_mode_statistics gathers them into a snapshot in result_, so
 * it has to be called again once the planners have changed. prepare_for_export sets the result up
 * under a new id.
 */
#include "engine/gcode/GCodeProcessor.hpp"
#include "engine/print/Print.hpp"

#include <algorithm>

namespace Plyvex {

// One pointer shared by all processors and open to replacement. update_slicing_notices calls it
// when the result carries no positive hardness of its own.
int32_t (*GCodeProcessor::nozzle_hrc_of_type)(int32_t nozzle_type) = &Print::get_hrc_by_nozzle_type;

float GCodeProcessor::mode_total_time(size_t mode) const {
    return mode < time_mode_count ? time_processor_.planners[mode].time : 0.f;
}

float GCodeProcessor::mode_preparation_time(size_t mode) const {
    return mode < time_mode_count ? time_processor_.planners[mode].preparation_time : 0.f;
}

std::vector<ModeStatistics::CustomGCodeInterval>
GCodeProcessor::custom_code_time_list(size_t mode, bool with_remaining) const {
    std::vector<ModeStatistics::CustomGCodeInterval> list;
    if (mode >= time_mode_count)
        return list;
    const ModePlanner& planner = time_processor_.planners[mode];
    float elapsed = 0;
    for (const ModePlanner::CustomInterval::Entry& entry : planner.custom_interval.list) {
        // The remaining time is taken before the entry is subtracted, so it holds for the start of
        // the interval: a total of 100 with entries 30 and 20 lists 100 and 70.
        list.push_back({entry.type, {entry.time, with_remaining ? planner.time - elapsed : 0.f}});
        elapsed += entry.time;
    }
    return list;
}

std::vector<std::pair<MoveType, float>> GCodeProcessor::move_type_time_list(size_t mode) const {
    std::vector<std::pair<MoveType, float>> list;
    if (mode >= time_mode_count)
        return list;
    const ModePlanner& planner = time_processor_.planners[mode];
    // Types without time are left out, so a position in the list says nothing about the type; the
    // pair carries it.
    for (size_t type = 0; type < move_type_count; ++type)
        if (planner.time_per_move_type[type] > 0)
            list.emplace_back(MoveType(type), planner.time_per_move_type[type]);
    return list;
}

std::vector<std::pair<ExtrusionRole, float>> GCodeProcessor::role_time_list(size_t mode) const {
    std::vector<std::pair<ExtrusionRole, float>> list;
    if (mode >= time_mode_count)
        return list;
    const ModePlanner& planner = time_processor_.planners[mode];
    for (size_t role = 0; role < extrusion_role_count; ++role)
        if (planner.time_per_role[role] > 0)
            list.emplace_back(ExtrusionRole(role), planner.time_per_role[role]);
    return list;
}

std::vector<float> GCodeProcessor::layer_time_list(size_t mode) const {
    return mode < time_mode_count ? time_processor_.planners[mode].time_per_layer
                                  : std::vector<float>{};
}

void GCodeProcessor::update_mode_statistics(size_t mode) {
    // The queries check the index themselves, but the access to modes below does not.
    if (mode >= time_mode_count)
        return;
    ModeStatistics& stats = result_.statistics.modes[mode];
    stats.time = mode_total_time(mode);
    stats.preparation_time = mode_preparation_time(mode);
    stats.custom_gcode_intervals = custom_code_time_list(mode, true);
    stats.time_by_move_type = move_type_time_list(mode);
    stats.time_by_role = role_time_list(mode);
    stats.time_by_layer = layer_time_list(mode);
}

// Rebuilds the list from nothing, so repeated calls do not pile up duplicates. A tool is checked
// if it has an entry in the volume map, whatever the volume.
void GCodeProcessor::update_slicing_notices() {
    std::vector<SlicingNotice>& notices = result_.warnings;
    notices.clear();
    const auto& used = filament_usage_.model_volume_per_tool;
    std::vector<std::string> params;
    if (highest_bed_temperature_ != 0 && !used.empty()) {
        const auto& limits = result_.filament_vitrification_temperatures;
        // A limit of 0 or a missing one exempts the tool. Reaching the limit is enough: a bed at
        // 60 with a limit of 60 is reported.
        for (const auto& [tool, volume] : used)
            if (tool < limits.size() && limits[tool] != 0 &&
                highest_bed_temperature_ >= limits[tool])
                params.push_back(std::to_string(tool));
        if (!params.empty())
            notices.push_back(
                {1, "bed_temperature_too_high_than_filament", "1000C001", std::move(params)});
    }
    // The list may have been moved from or may hold tools from the first check, so it is cleared
    // before reuse.
    params.clear();
    int32_t hardness = result_.nozzle_hrc;
    if (hardness <= 0)
        hardness = nozzle_hrc_of_type(result_.nozzle_type);
    // Still 0 after the lookup means the hardness is unknown, and there is nothing to compare.
    // Equal hardness passes, unlike the temperature check above.
    if (hardness != 0) {
        const auto& required = result_.required_nozzle_hrc;
        for (const auto& [tool, volume] : used)
            if (tool < required.size() && required[tool] != 0 && hardness < required[tool])
                params.push_back(std::to_string(tool));
        if (!params.empty())
            notices.push_back({1, "the_actual_nozzle_hrc_smaller_than_the_required_nozzle_hrc",
                               "1000C002", std::move(params)});
    }
    if (!result_.traditional_timelapse_ok)
        notices.push_back({1, "not_support_traditional_timelapse", "1000C003", {}});
    // The two bits are independent: a value of 3 adds both notices, which differ in their code
    // alone.
    if (result_.timelapse_warning & 1)
        notices.push_back({1, "not_generate_timelapse", "1001C001", {}});
    if (result_.timelapse_warning & 2)
        notices.push_back({1, "not_generate_timelapse", "1001C002", {}});
    notices.shrink_to_fit();
}

void GCodeProcessor::prepare_for_export(const std::string& path) {
    result_.filename = path;
    result_.id = next_result_id();
    // The blank record gives the first move something to start from, as find_seam and set_marker
    // do nothing on an empty list.
    result_.moves.emplace_back();
    finished_ = false;
}

// Reads the running counter that book_used_volume fills, so wipe tower and flushed filament are
// not in it.
float GCodeProcessor::volume_since_tool_change() const {
    return float(filament_usage_.tool_change_volume);
}

// The running volume is not yet booked to a tool and has to be added to the booked ones: 120
// running with tools at 300 and 80 gives 500.
double GCodeProcessor::extruded_volume_total() const {
    double total = filament_usage_.tool_change_volume;
    for (const auto& [tool, volume] : filament_usage_.model_volume_per_tool)
        total += volume;
    return total;
}

float GCodeProcessor::elapsed_print_time() {
    return time_processor_.elapsed_time();
}

} // namespace Plyvex
