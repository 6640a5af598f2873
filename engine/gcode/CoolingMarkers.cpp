/*
 * Removes the generator's private marker comments from G-code and returns the rest byte for byte.
 * The text is taken line by line: a line that opens with a whole-line marker goes entirely,
 * newline included, while an inline marker is cut out of its line and the move stays.
 */
#include "engine/gcode/CoolingMarkers.hpp"

#include <array>

namespace Plyvex {

namespace {

// Matched as prefixes, so whatever follows the marker on its line goes too: ";_EXTRUSION_ROLE:3"
// leaves not even an empty line.
constexpr std::array<std::string_view, 8> line_markers = {";_EXTRUDE_END",
                                                          ";_OVERHANG_FAN_START",
                                                          ";_OVERHANG_FAN_END",
                                                          ";_SUPP_INTERFACE_FAN_START",
                                                          ";_SUPP_INTERFACE_FAN_END",
                                                          ";_FORCE_RESUME_FAN_SPEED",
                                                          ";_SET_FAN_SPEED_CHANGING_LAYER",
                                                          ";_EXTRUSION_ROLE:"};
constexpr std::array<std::string_view, 3> inline_markers = {";_EXTRUDE_SET_SPEED",
                                                            ";_EXTERNAL_PERIMETER", ";_WIPE"};

bool is_marker_line(std::string_view line) {
    for (std::string_view marker : line_markers)
        if (line.starts_with(marker))
            return true;
    return false;
}

} // namespace

std::string strip_cooling_markers(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const size_t length = end == std::string_view::npos ? text.size() : end + 1;
        std::string_view line = text.substr(0, length);
        text.remove_prefix(length);
        if (is_marker_line(line))
            continue;
        // Every inline marker starts with ";_", so a line without it can be copied as it stands.
        if (line.find(";_") == std::string_view::npos) {
            out += line;
            continue;
        }
        std::string kept(line);
        // Searching from the front again after a cut catches repeats and several markers on one
        // line: "G1 F1200;_EXTRUDE_SET_SPEED;_WIPE" becomes "G1 F1200".
        for (std::string_view marker : inline_markers)
            for (size_t at = kept.find(marker); at != std::string::npos; at = kept.find(marker))
                kept.erase(at, marker.size());
        out += kept;
    }
    return out;
}

} // namespace Plyvex
