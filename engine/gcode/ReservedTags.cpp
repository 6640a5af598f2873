/*
 * Holds the texts of the reserved comment tags in two dialects and searches G-code for them. The
 * static vendor_dialect picks the table at the time of each call, for tag_text and
 * find_reserved_tags alike, so writing and searching agree only while it is unchanged.
 */
#include "engine/gcode/GCodeProcessor.hpp"
#include "engine/gcode/GCodeReader.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/NumericLocaleGuard.hpp"

namespace Plyvex {

namespace {

using TagTable = std::array<std::string_view, reserved_tag_count>;

// Indexed by ReservedTag, so both tables must keep the enum's order: entry 0 is " FEATURE: " here
// and "TYPE:" below. The leading space belongs to the tag, since the text is compared right after
// the ';'. A table with too few entries would end in empty tags, which match any comment.
constexpr TagTable spaced_tags = {
    " FEATURE: ",
    " WIPE_START",
    " WIPE_END",
    " LAYER_HEIGHT: ",
    " LINE_WIDTH: ",
    " CHANGE_LAYER",
    " COLOR_CHANGE",
    " PAUSE_PRINTING",
    " CUSTOM_GCODE",
    "_GP_FIRST_LINE_M73_PLACEHOLDER",
    "_GP_LAST_LINE_M73_PLACEHOLDER",
    "_GP_ESTIMATED_PRINTING_TIME_PLACEHOLDER",
    "_GP_TOTAL_LAYER_NUMBER_PLACEHOLDER",
    " MANUAL_TOOL_CHANGE ",
    "_DURING_PRINT_EXHAUST_FAN",
    " WIPE_TOWER_START",
    " WIPE_TOWER_END",
};

constexpr TagTable plain_tags = {
    "TYPE:",
    "WIPE_START",
    "WIPE_END",
    "HEIGHT:",
    "WIDTH:",
    "LAYER_CHANGE",
    "COLOR_CHANGE",
    "PAUSE_PRINT",
    "CUSTOM_GCODE",
    "_GP_FIRST_LINE_M73_PLACEHOLDER",
    "_GP_LAST_LINE_M73_PLACEHOLDER",
    "_GP_ESTIMATED_PRINTING_TIME_PLACEHOLDER",
    "_GP_TOTAL_LAYER_NUMBER_PLACEHOLDER",
    " MANUAL_TOOL_CHANGE ",
    "_DURING_PRINT_EXHAUST_FAN",
    " WIPE_TOWER_START",
    " WIPE_TOWER_END",
};

const TagTable& current_tags() {
    return GCodeProcessor::vendor_dialect ? spaced_tags : plain_tags;
}

} // namespace

bool GCodeProcessor::vendor_dialect = true;

const std::array<std::string_view, 3> GCodeProcessor::flush_tags = {" FLUSH_START", " FLUSH_END",
                                                                    "FIRMWARE FLUSH"};

std::string_view GCodeProcessor::tag_text(ReservedTag tag) {
    if (size_t(tag) >= reserved_tag_count)
        throw InvalidArgument("Unknown reserved G-code tag " + std::to_string(size_t(tag)));
    return current_tags()[size_t(tag)];
}

bool GCodeProcessor::find_reserved_tags(std::string_view gcode, unsigned max_count,
                                        std::vector<std::string>& found) {
    // A `max_count` of 0 counts as 1. Entries already in `found` count too: with a limit of 2 and
    // one entry present, the search stops at its first match.
    const size_t limit = max_count == 0 ? 1 : max_count;
    const NumericLocaleGuard locale_guard;
    const TagTable& tags = current_tags();
    bool any = false;
    GCodeReader reader;
    reader.parse_text(gcode, [&](GCodeReader& r, const GCodeReader::GCodeLine& line) {
        const std::string& raw = line.raw();
        if (raw.size() <= 2 || raw[0] != ';')
            return;
        const std::string_view comment = std::string_view(raw).substr(1);
        // No tag in a table is a prefix of another, so a line is added at most once.
        for (const std::string_view tag : tags) {
            if (!comment.starts_with(tag))
                continue;
            any = true;
            found.emplace_back(comment);
            if (found.size() >= limit) {
                r.stop_parsing();
                return;
            }
        }
    });
    return any;
}

} // namespace Plyvex
