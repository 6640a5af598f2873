/*
 * Searches custom G-code for lines the analyser would take for its own tags. validate_custom_gcode
 * passes each text with its display name to collect_reserved_keywords, which appends to one shared
 * list; once that list is full, the remaining calls return at once, so earlier texts take
 * precedence in the report.
 */
#include "engine/gcode/CustomGCodeCheck.hpp"

#include "engine/config/static/PrintConfig.hpp"
#include "engine/gcode/GCodeProcessor.hpp"

namespace Plyvex {

void collect_reserved_keywords(ReservedKeywordReports& reports, const std::string& display_name,
                               const std::string& gcode) {
    if (reports.size() >= max_reserved_keyword_reports)
        return;
    std::vector<std::string> found;
    GCodeProcessor::find_reserved_tags(gcode, unsigned(max_reserved_keyword_reports), found);
    for (std::string& line : found) {
        // Checked again for each line because the search does not know how many reports are
        // already held: with 3 held and 4 found, only 2 are added.
        if (reports.size() >= max_reserved_keyword_reports)
            break;
        reports.emplace_back(display_name, std::move(line));
    }
}

ReservedKeywordReports validate_custom_gcode(const PrintConfig& config) {
    ReservedKeywordReports reports;
    // Holds pointers into the config, so no G-code is copied. The order here decides which texts
    // are reported when there are more findings than places.
    const std::pair<const char*, const std::string*> single[] = {
        {"Machine start G-code", &config.machine_start_gcode.value},
        {"Machine end G-code", &config.machine_end_gcode.value},
        {"Before layer change G-code", &config.before_layer_change_gcode.value},
        {"Layer change G-code", &config.layer_change_gcode.value},
        {"Time lapse G-code", &config.time_lapse_gcode.value},
        {"Change filament G-code", &config.change_filament_gcode.value},
        {"Printing by object G-code", &config.printing_by_object_gcode.value},
        {"Change extrusion role G-code", &config.change_extrusion_role_gcode.value},
        {"Pause G-code", &config.machine_pause_gcode.value},
        {"Template Custom G-code", &config.template_custom_gcode.value},
    };
    for (const auto& [name, gcode] : single)
        collect_reserved_keywords(reports, name, *gcode);
    // Every entry is reported under the same name, so the report does not tell which one it came
    // from.
    for (const std::string& gcode : config.filament_start_gcode.values)
        collect_reserved_keywords(reports, "Filament start G-code", gcode);
    for (const std::string& gcode : config.filament_end_gcode.values)
        collect_reserved_keywords(reports, "Filament end G-code", gcode);
    return reports;
}

} // namespace Plyvex
