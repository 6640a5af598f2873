/*
 * Turns the comments of G-code lines into analyser state. handle_comment compares the text after
 * ';' with the reserved tags in a fixed order: some tags set flags or sizes kept for later lines,
 * while others store a marker move with a custom G-code item. Colour changes go on to
 * handle_color_change, which splits the comma-separated fields and gives the tool a new colour id.
 * Volumes gathered so far are booked at the tags that end a role, a wipe tower or a colour, so the
 * order of booking and state change matters.
 */
#include "engine/gcode/GCodeProcessor.hpp"
#include "engine/utils/LogLine.hpp"

#include <charconv>
#include <limits>

namespace Plyvex {

namespace {

// Taken in rotation by handle_color_change when a colour change comment has no colour field.
constexpr std::array<std::string_view, 6> default_colors = {"#0B2C7A", "#1C8891", "#AAF200",
                                                            "#F5CE0A", "#D16830", "#942616"};

bool is_color(std::string_view text) {
    // Accepts '#' and six hex digits only, so "#FFF" and an eight-digit colour fail. The cast
    // below is needed because isxdigit is undefined for negative char values.
    if (text.size() != 7 || text[0] != '#')
        return false;
    return std::all_of(text.begin() + 1, text.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// A decimal number at the start of `text`; false when none, `whole` when nothing follows.
bool leading_float(std::string_view text, float& value, bool& whole) {
    // from_chars ignores the locale and skips no leading space, so " 0.2" is no number, while
    // "0.2mm" gives 0.2 with `whole` false.
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc())
        return false;
    whole = ptr == text.data() + text.size();
    return true;
}

} // namespace

void GCodeProcessor::handle_comment(std::string_view comment, bool producers_enabled) {
    // `starts` accepts text after the tag, `is` demands the tag alone, and `rest` is valid only
    // once `starts` has matched.
    const auto starts = [&comment](ReservedTag tag) { return comment.starts_with(tag_text(tag)); };
    const auto is = [&comment](ReservedTag tag) { return comment == tag_text(tag); };
    const auto rest = [&comment](ReservedTag tag) { return comment.substr(tag_text(tag).size()); };

    if (starts(ReservedTag::Role)) {
        // The volume gathered so far belongs to the outgoing role, so it is booked before
        // extrusion_role_ changes.
        filament_usage_.book_role_volume(uint8_t(extrusion_role_), filament_diameter(),
                                         filament_density());
        extrusion_role_ = extrusion_role_from_name(rest(ReservedTag::Role));
        // A search already running is left alone, so a repeated outer wall tag does not discard
        // its first vertex.
        if (extrusion_role_ == ExtrusionRole::OuterWall && !seam_finder_.active)
            seam_finder_ = {true, std::nullopt};
        // Custom G-code counts as start G-code only while motion_line_ is 0; the next role tag
        // evaluates this again.
        in_start_gcode_ = extrusion_role_ == ExtrusionRole::Custom && motion_line_ == 0;
        return;
    }
    if (starts(ReservedTag::WipeStart)) {
        wiping_ = true;
        return;
    }
    if (starts(ReservedTag::WipeEnd)) {
        wiping_ = false;
        return;
    }
    if (starts(ReservedTag::WipeTowerStart)) {
        in_wipe_tower_ = true;
        return;
    }
    if (starts(ReservedTag::WipeTowerEnd)) {
        in_wipe_tower_ = false;
        // Booked to the tool that is current when the tower ends.
        filament_usage_.book_wipe_tower_volume(extruder_id_);
        return;
    }
    if (comment.starts_with(flush_tags[0])) {
        flushing_ = true;
        return;
    }
    if (comment.starts_with(flush_tags[1])) {
        flushing_ = false;
        return;
    }
    if (comment.starts_with(flush_tags[2])) {
        firmware_flush_pending_ = true;
        return;
    }
    if (own_producer(producers_enabled)) {
        for (const auto& [tag, target, name] :
             {std::tuple{ReservedTag::Height, &forced_height_, "Height"},
              std::tuple{ReservedTag::Width, &forced_width_, "Width"}}) {
            if (!starts(tag))
                continue;
            float value = 0;
            bool whole = false;
            const bool found = leading_float(rest(tag), value, whole);
            // A leading number is used even with text behind it: "0.2mm" sets 0.2 and still warns.
            // Without a number the previous value stays.
            if (found)
                *target = value;
            if (!found || !whole)
                LogLine(scrivo::Level::warn) << "GCodeProcessor encountered an invalid value for "
                                             << name << " (" << comment << ").";
            return;
        }
        // The tool text keeps its 'T', as in "T1", because handle_tool_command takes a whole
        // command. This branch does not return; the comment runs on through the tests below.
        if (starts(ReservedTag::ManualToolChange) && manual_filament_change_) {
            const std::string_view tool = rest(ReservedTag::ManualToolChange);
            if (!tool.empty() && tool[0] == 'T')
                handle_tool_command(tool);
        }
    }
    if (starts(ReservedTag::ColorChange)) {
        handle_color_change(comment);
        return;
    }
    if (is(ReservedTag::Pause)) {
        store_move(MoveType::PausePrint);
        // Tool numbers in these items count from 1, so tool 0 is stored as 1.
        result_.custom_gcode_items.push_back({end_[Z], 1, extruder_id_ + 1, "", ""});
        set_marker();
        close_custom_gcode_interval(1);
        return;
    }
    if (is(ReservedTag::CustomGCode)) {
        store_move(MoveType::CustomGCode);
        result_.custom_gcode_items.push_back({end_[Z], 4, extruder_id_ + 1, "", ""});
        set_marker();
        return;
    }
    if (is(ReservedTag::LayerChange)) {
        ++layer_id_;
        if (layer_by_tag_) {
            size_t v = 0;
            if (!result_.moves.empty() && !result_.spiral_layers.empty()) {
                // Index of the latest move with the seams left out: 100 moves and 3 seams give 96.
                // It ends the previous layer and starts the new one; the first layer starts at 0.
                v = move_count() - seam_count_ - 1;
                result_.spiral_layers.back().moves.second = v;
            }
            result_.spiral_layers.push_back({std::numeric_limits<float>::max(), {v, v}});
        }
    }
}

void GCodeProcessor::handle_color_change(std::string_view comment) {
    std::string color(default_colors[0]);
    int extruder = 0;
    std::vector<std::string_view> pieces;
    for (size_t begin = 0;;) {
        const size_t comma = comment.find(',', begin);
        // At the last piece `comma` is npos and substr clamps the length to the end, so there is
        // always at least one piece.
        pieces.push_back(comment.substr(begin, comma - begin));
        if (comma == std::string_view::npos)
            break;
        begin = comma + 1;
    }
    if (pieces.size() >= 2 && pieces[1].starts_with("T")) {
        const std::string_view digits = pieces[1].substr(1);
        int value = -1;
        const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // The digits must fill the field and fit the 8-bit tool id: "T12" passes, while "T", "T1x"
        // and "T256" are dropped with a warning. A comment without a tool field means tool 0.
        if (ec != std::errc() || ptr != digits.data() + digits.size() || value < 0 || value > 255) {
            LogLine(scrivo::Level::warn)
                << "GCodeProcessor encountered an invalid value for Color_Change (" << comment
                << ").";
            return;
        }
        extruder = value;
    }
    if (pieces.size() >= 3) {
        // A malformed third field keeps the first default colour and does not advance the
        // rotation.
        if (is_color(pieces[2]))
            color = pieces[2];
    } else {
        color = default_colors[default_color_index_];
        default_color_index_ = (default_color_index_ + 1) % default_colors.size();
    }
    // Ids after a change start past the tools' own: with 4 tools the first change gives 4 and the
    // next 5, whichever tools they concern.
    if (size_t(extruder) < extruder_color_ids_.size())
        extruder_color_ids_[size_t(extruder)] =
            uint8_t(extruder_offsets_.size() + color_print_.counter);
    color_print_.counter = color_print_.counter == 254 ? 0 : uint8_t(color_print_.counter + 1);
    // A change for a tool not in use only updates its colour id; no move or item is stored for it.
    if (extruder != extruder_id_)
        return;
    color_print_.current = extruder_color_ids_[size_t(extruder)];
    store_move(MoveType::ColorChange);
    result_.custom_gcode_items.push_back({end_[Z], 0, extruder + 1, color, ""});
    set_marker();
    close_custom_gcode_interval(0);
    book_filament_caches(0);
}

} // namespace Plyvex
