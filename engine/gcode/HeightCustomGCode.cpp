#include "engine/config/static/PrintConfig.hpp"
#include "engine/gcode/DeferredMoveLines.hpp"
#include "engine/gcode/GCodeComposer.hpp"
#include "engine/gcode/GCodeProcessor.hpp"
#include "engine/model/CustomGCode.hpp"

namespace Plyvex {

std::string GCodeComposer::custom_gcode_for_height(const CustomGCodeItem* item,
                                                   unsigned extruder_id,
                                                   const PrintConfig& print_config) {
    if (!item)
        return {};
    std::string gcode = ";";
    if (item->type == 1) {
        gcode += GCodeProcessor::tag_text(ReservedTag::Pause);
        gcode += '\n';
        gcode += expand_template("machine_pause_gcode", print_config.machine_pause_gcode.value,
                                 extruder_id, nullptr);
        gcode += '\n';
    } else {
        gcode += GCodeProcessor::tag_text(ReservedTag::CustomGCode);
        gcode += '\n';
        if (item->type == 3)
            gcode +=
                expand_template("template_custom_gcode", print_config.template_custom_gcode.value,
                                extruder_id, nullptr);
        else if (writer.defer_move_lines) {
            std::string extra = item->extra;
            escape_deferred_markers(extra);
            gcode += extra;
        } else {
            gcode += item->extra;
        }
    }
    gcode += '\n';
    return gcode;
}

} // namespace Plyvex
