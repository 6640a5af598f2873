/*
 * Joins two tower blocks into one text with one set of results, and scans a block's text for a
 * line that is neither blank nor a comment.
 */
#include "engine/multimaterial/ToolChangeBlocks.hpp"

#include "engine/utils/NumberText.hpp"

namespace Plyvex {

ToolChangeBlock merge_blocks(const ToolChangeBlock& first, const ToolChangeBlock& second) {
    ToolChangeBlock merged = first;
    // The comparison is exact, so even a gap that rounding to three decimals hides adds a travel
    // line.
    if (first.end_pos.x() != second.start_pos.x() || first.end_pos.y() != second.start_pos.y())
        merged.gcode += "G1 X" + float_to_string_decimal_point(second.start_pos.x(), 3) + " Y" +
                        float_to_string_decimal_point(second.start_pos.y(), 3) + " F7200\n";
    merged.gcode += second.gcode;
    merged.preview_extrusions.insert(merged.preview_extrusions.end(),
                                     second.preview_extrusions.begin(),
                                     second.preview_extrusions.end());
    merged.end_pos = second.end_pos;
    merged.wipe_path = second.wipe_path;
    merged.new_tool = second.new_tool;
    merged.purge_volume = first.purge_volume + second.purge_volume;
    return merged;
}

bool has_effective_gcode(std::string_view text) {
    // Text after the last newline is never looked at, so "G1 X5" without one counts as nothing.
    for (size_t end = text.find('\n'); end != std::string_view::npos;
         text.remove_prefix(end + 1), end = text.find('\n')) {
        std::string_view line = text.substr(0, end);
        const size_t from = line.find_first_not_of(' ');
        if (from == std::string_view::npos)
            continue;
        // The line holds a non-space character here, so the second search cannot fail.
        line = line.substr(from, line.find_last_not_of(' ') + 1 - from);
        if (line.front() != ';')
            return true;
    }
    return false;
}

} // namespace Plyvex
