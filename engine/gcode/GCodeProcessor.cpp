/*
 * Interprets G-code line by line as a printer would, tracking position, units, temperatures,
 * limits and the current tool, and passes what follows from them to the time planners, the
 * filament counters and the result. analyse_text splits text into lines for handle_line, which
 * finds the command word and either changes the state itself or calls the handler for that
 * command. Limit and acceleration commands write into the time processor's per-mode values, and
 * commands that take time reach it through sync_machines. A run begins with reset(), which the
 * constructor also calls, and ends with finish(), which settles the planners, books the pending
 * volumes and copies the totals into the result.
 */
#include "engine/gcode/GCodeProcessor.hpp"
#include "engine/utils/Exception.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <iostream>
#include <limits>
#include <regex>

namespace Plyvex {

namespace {

// Marks a saved coordinate or feedrate that M401 has not filled since the last reset; M402 leaves
// the matching state alone when it finds this value.
constexpr float unset_value = std::numeric_limits<float>::max();
// Raised by each reset, so successive results carry different ids, the first being 1.
uint32_t result_counter = 0;

// The command word: after leading blanks, up to a blank, line end or comment.
std::string_view command_word(const std::string& raw) {
    size_t begin = 0;
    while (begin < raw.size() && (raw[begin] == ' ' || raw[begin] == '\t'))
        ++begin;
    // A semicolon ends the word too: "G28;home" gives "G28", while a comment line gives an empty
    // word, which is how handle_line tells it from a command.
    size_t end = begin;
    while (end < raw.size() && raw[end] != '\0' && raw[end] != '\t' && raw[end] != '\n' &&
           raw[end] != '\r' && raw[end] != ' ' && raw[end] != ';')
        ++end;
    // The view borrows from raw and must not outlive the line's text.
    return std::string_view(raw).substr(begin, end - begin);
}

// The casts to unsigned char are needed because toupper is undefined for negative char values,
// which bytes above 127 can be.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// The digits after the command letter; false when anything else follows.
bool command_number(std::string_view word, unsigned& number) {
    if (word.size() < 2)
        return false;
    // The digits must reach the end of the word. "G92" gives 92, but "G92.1" stops at the dot and
    // is refused, so it is not taken for a G92. A number too large for unsigned is refused as
    // well.
    const auto [ptr, ec] = std::from_chars(word.data() + 1, word.data() + word.size(), number);
    return ec == std::errc() && ptr == word.data() + word.size();
}

} // namespace

GCodeProcessor::GCodeProcessor() {
    reset();
    ModePlanner& normal = time_processor_.planners[size_t(TimeMode::Normal)];
    ModePlanner& stealth = time_processor_.planners[size_t(TimeMode::Stealth)];
    normal.progress_mask = "M73 P%s R%s\n";
    normal.stop_mask = "M73 C%s\n";
    stealth.progress_mask = "M73 Q%s S%s\n";
    stealth.stop_mask = "M73 D%s\n";
}

void GCodeProcessor::reset() {
    inches_ = relative_ = relative_e_ = false;
    extruder_offsets_.assign(5, Point3f{});
    flavor_ = gcfRepRapSprinter;
    nozzle_volume_ = 0;
    start_ = end_ = origin_ = Position{};
    saved_position_.fill(unset_value);
    saved_feedrate_ = unset_value;
    wiping_ = flushing_ = firmware_flush_pending_ = in_wipe_tower_ = false;
    old_filament_volume_ = 0;
    arc_path_type_ = MovePathType::NotArc;
    arc_center_ = {};
    line_id_ = last_line_id_ = 0;
    feedrate_ = width_ = height_ = forced_width_ = forced_height_ = mm3_per_mm_ = fan_speed_ = 0;
    z_offset_ = 0;
    extrusion_role_ = ExtrusionRole::Undefined;
    extruder_id_ = last_extruder_id_ = 0;
    // Tool n starts with color n. The lengths of this list and of the temperature list below also
    // bound the tool numbers that handle_tool_command accepts.
    extruder_color_ids_ = {0, 1, 2, 3, 4};
    extruder_temperatures_.assign(5, 0.f);
    highest_bed_temperature_ = 0;
    last_extrusion_z_ = first_layer_height_ = 0;
    in_start_gcode_ = false;
    motion_line_ = layer_id_ = 0;
    color_print_ = {};
    producer_ = 0;
    time_processor_.reset();
    filament_usage_.reset();
    result_.reset();
    // Set after result_.reset(), so that the new id is the one that stays.
    result_.id = ++result_counter;
    default_color_index_ = 0;
    marker_mover_ = {};
    layer_by_tag_ = false;
    seam_count_ = 0;
}

void GCodeProcessor::analyse_text(std::string_view text) {
    reader_.parse_text(text, [this](GCodeReader&, const GCodeReader::GCodeLine& line) {
        handle_line(line, false);
    });
}

void GCodeProcessor::handle_line(const GCodeReader::GCodeLine& line, bool producers_enabled) {
    // Counted before any of the early returns, so lines that are skipped below have a number too;
    // the first line is 1.
    ++line_id_;
    // A line starts where the last one ended. Handlers change end_, and a command without motion
    // leaves both equal.
    start_ = end_;
    const std::string& raw = line.raw();
    const std::string_view word = command_word(raw);
    // This has to be tested before the letter: the word starts with S, so the G and M filter
    // further down would drop it.
    if ((flavor_ == gcfKlipper || flavor_ == gcfNorvantaOS) &&
        equals_ignoring_case(word, "SET_VELOCITY_LIMIT")) {
        handle_velocity_limit_command(line);
        return;
    }
    // No command is shorter than a letter and a digit. Among these lines, only text whose very
    // first character is a semicolon goes on as a comment, without that semicolon.
    if (word.size() < 2) {
        if (raw.size() > 2 && raw[0] == ';')
            handle_comment(std::string_view(raw).substr(1), producers_enabled);
        return;
    }
    const char letter = char(std::toupper(static_cast<unsigned char>(word[0])));
    // Tool words skip command_number because their handler parses the digits itself and reports
    // numbers it cannot use.
    if (letter == 'T') {
        handle_tool_command(word);
        return;
    }
    unsigned number = 0;
    if ((letter != 'G' && letter != 'M') || !command_number(word, number))
        return;
    float value = 0;
    if (letter == 'G') {
        switch (number) {
        case 0:
        case 1:
            handle_linear_move(line);
            break;
        case 2:
        case 3:
            handle_arc_move(line);
            break;
        case 4:
            dwell(line);
            break;
        case 10:
        case 22:
            store_move(MoveType::Retract);
            break;
        case 11:
        case 23:
            store_move(MoveType::Unretract);
            break;
        case 20:
            inches_ = true;
            break;
        case 21:
            inches_ = false;
            break;
        case 28:
            handle_homing(line);
            break;
        case 29:
            // The line does not say how long bed probing takes, so a fixed 260 s is charged.
            sync_machines(260);
            break;
        case 90:
            relative_ = false;
            break;
        case 91:
            relative_ = true;
            break;
        case 92:
            handle_set_position(line);
            break;
        default:
            break;
        }
        return;
    }
    switch (number) {
    case 1:
        sync_machines(0);
        break;
    case 82:
        relative_e_ = false;
        break;
    case 83:
        relative_e_ = true;
        break;
    case 104:
        if (line.word_value('S', value))
            extruder_temperatures_[extruder_id_] = value;
        break;
    case 106: {
        // Starting at 1 lets an M106 without P through. Any other P, or one without a readable
        // value, leaves the stored fan speed unchanged.
        float p = 1;
        if (line.has_word('P') && (!line.word_value('P', p) || p != 1))
            break;
        // S is scaled to percent: S255 gives 100 and S128 about 50.2. Without a value the fan
        // counts as fully on.
        fan_speed_ = line.word_value('S', value) ? value * 0.39215687f : 100.f;
        break;
    }
    case 107:
        fan_speed_ = 0;
        break;
    case 108:
    case 135: {
        // Each of these numbers selects a tool in one dialect only; under any other flavor the
        // line is ignored.
        if ((number == 108 && flavor_ != gcfSailfish) || (number == 135 && flavor_ != gcfMakerWare))
            break;
        // The rest of the line from the T on is handled like a plain tool command, so "M135 T1"
        // acts as "T1".
        const size_t t = raw.find('T', 1);
        if (t != std::string::npos)
            handle_tool_command(std::string_view(raw).substr(t));
        break;
    }
    case 109: {
        // R is tried first, and a T beside it picks the tool. S is read only when R gives no
        // value, and sets the current tool.
        if (line.word_value('R', value)) {
            float tool = 0;
            if (line.word_value('T', tool)) {
                // The sign is tested before the cast, since converting a negative float to size_t
                // is undefined. A tool beyond the list is ignored.
                if (tool >= 0 && size_t(tool) < extruder_temperatures_.size())
                    extruder_temperatures_[size_t(tool)] = value;
            } else
                extruder_temperatures_[extruder_id_] = value;
        } else if (line.word_value('S', value))
            extruder_temperatures_[extruder_id_] = value;
        break;
    }
    case 132:
        for (const auto& [axis, letter_word] :
             {std::pair{X, 'X'}, std::pair{Y, 'Y'}, std::pair{Z, 'Z'}, std::pair{E, 'E'}})
            if (line.has_word(letter_word))
                origin_[axis] = 0;
        break;
    case 140:
    case 190:
        // Keeps the maximum, so a later cool-down does not lower it: S60 followed by S0 leaves 60.
        if (line.word_value('S', value))
            highest_bed_temperature_ = std::max(highest_bed_temperature_, int32_t(value));
        break;
    case 191:
        // Heating above 40 is charged a fixed 720 s; lower targets add no time.
        if (line.word_value('S', value) && value > 40)
            sync_machines(720);
        break;
    case 201:
        handle_machine_limit(line, false);
        break;
    case 203:
        handle_machine_limit(line, true);
        break;
    case 204:
        handle_acceleration_command(line);
        break;
    case 205:
        handle_jerk_command(line);
        break;
    case 221:
        // S95 becomes a factor of 0.95 in every planner. The factor is not kept per tool, so a
        // line that names one with T is skipped.
        if (line.word_value('S', value) && !line.has_word('T'))
            for (ModePlanner& planner : time_processor_.planners)
                planner.extrusion_override = value * 0.01f;
        break;
    case 400:
        dwell(line);
        break;
    case 401:
        if (flavor_ == gcfRepetier) {
            saved_position_ = start_;
            saved_feedrate_ = feedrate_;
        }
        break;
    case 402:
        if (flavor_ == gcfRepetier) {
            // A bare axis letter names the axis to restore. The end position is restored
            // too: the next line starts from it.
            const bool all = !line.has_word('X') && !line.has_word('Y') && !line.has_word('Z');
            for (const auto& [axis, letter_word] :
                 {std::pair{X, 'X'}, std::pair{Y, 'Y'}, std::pair{Z, 'Z'}})
                if ((all || line.has_word(letter_word)) && saved_position_[axis] != unset_value)
                    start_[axis] = end_[axis] = saved_position_[axis];
            // E and the feedrate come back whichever axes are named, provided M401 has saved them.
            if (saved_position_[E] != unset_value)
                start_[E] = end_[E] = saved_position_[E];
            if (saved_feedrate_ != unset_value)
                feedrate_ = saved_feedrate_;
        }
        break;
    case 566:
        handle_jerk_per_minute_command(line);
        break;
    case 702:
        if (line.has_word('C')) {
            // The flag stays set until the next completed tool change, which clears it between
            // taking its unload time and its load time.
            time_processor_.no_filament_loaded = true;
            sync_machines(0);
        }
        break;
    default:
        break;
    }
}

// Serves both G4 and M400. P500 waits 0.5 s, and S2 P500 waits 2 s. With neither word it returns
// without syncing at all.
void GCodeProcessor::dwell(const GCodeReader::GCodeLine& line) {
    // S in seconds; P in milliseconds, read only without S.
    float t = 0;
    if (line.has_word('S'))
        line.word_value('S', t);
    else if (line.has_word('P')) {
        line.word_value('P', t);
        t *= 0.001f;
    } else
        return;
    sync_machines(t);
}

void GCodeProcessor::handle_set_position(const GCodeReader::GCodeLine& line) {
    const double s = unit_scale();
    bool any_position = false;
    for (const auto& [axis, reader_axis] :
         {std::pair{X, GCodeAxis::X}, std::pair{Y, GCodeAxis::Y}, std::pair{Z, GCodeAxis::Z}})
        if (line.has(reader_axis)) {
            // The position itself does not change; only the origin shifts. At 30 mm, G92 X10 gives
            // an origin of 20, the difference between the position and the coordinate the file now
            // uses for it.
            origin_[axis] = end_[axis] - s * line.value(reader_axis);
            any_position = true;
        }
    if (line.has(GCodeAxis::E)) {
        // E has no such shift: its end value is overwritten. The return means that a line with E
        // neither syncs the planners nor reaches the case of a bare G92.
        end_[E] = s * line.value(GCodeAxis::E);
        return;
    }
    sync_machines(0);
    // Only a G92 without axes makes the present position the origin. A line that carries some
    // other word is not bare and leaves the origin alone.
    if (!any_position && !(line.mask() & GCodeReader::GCodeLine::other_word_bit))
        origin_ = end_;
}

// Handles M201 (accelerations) and M203 (speeds), which differ only in their scale and in the
// lists they fill.
void GCodeProcessor::handle_machine_limit(const GCodeReader::GCodeLine& line, bool speeds) {
    MachineEnvelopeConfig& limits = time_processor_.machine_limits;
    double s = 1;
    if (speeds) {
        if (flavor_ == gcfRepetier)
            return;
        const bool per_second = flavor_ == gcfMarlinLegacy || flavor_ == gcfKlipper ||
                                flavor_ == gcfMarlinFirmware || flavor_ == gcfSmoothie ||
                                flavor_ == gcfNorvantaOS;
        // Flavors outside the list above give speeds per minute, and the limits are kept per
        // second: X6000 is stored as 100.
        s = per_second ? 1 : 0.016666668f;
    } else if (flavor_ != gcfRepRapFirmware && flavor_ != gcfRepRapSprinter && inches_)
        s = 25.4;
    const std::array<std::pair<GCodeAxis, ConfigOptionFloats*>, 4> lists =
        speeds ? std::array<std::pair<GCodeAxis, ConfigOptionFloats*>,
                            4>{{{GCodeAxis::X, &limits.machine_max_speed_x},
                                {GCodeAxis::Y, &limits.machine_max_speed_y},
                                {GCodeAxis::Z, &limits.machine_max_speed_z},
                                {GCodeAxis::E, &limits.machine_max_speed_e}}}
               : std::array<std::pair<GCodeAxis, ConfigOptionFloats*>, 4>{
                     {{GCodeAxis::X, &limits.machine_max_acceleration_x},
                      {GCodeAxis::Y, &limits.machine_max_acceleration_y},
                      {GCodeAxis::Z, &limits.machine_max_acceleration_z},
                      {GCodeAxis::E, &limits.machine_max_acceleration_e}}};
    // Without stealth limits only index 0 is written. The size test below keeps a list with fewer
    // entries from being written past its end.
    const size_t modes = time_processor_.stealth_limits_enabled ? 2 : 1;
    for (size_t mode = 0; mode < modes; ++mode)
        for (const auto& [axis, list] : lists)
            if (line.has(axis) && mode < list->values.size())
                list->values[mode] = s * line.value(axis);
}

namespace {

// A cap of 0 means no limit: 1500 stays 1500 with cap 0 and becomes 1000 with cap 1000.
float capped(float value, float cap) {
    return cap != 0 ? std::min(value, cap) : value;
}

// Never grows the list; a mode without an entry is skipped.
void set_entry(ConfigOptionFloats& list, size_t mode, double value) {
    if (mode < list.values.size())
        list.values[mode] = value;
}

} // namespace

void GCodeProcessor::handle_acceleration_command(const GCodeReader::GCodeLine& line) {
    const size_t modes = time_processor_.stealth_limits_enabled ? 2 : 1;
    for (size_t mode = 0; mode < modes; ++mode) {
        ModePlanner& planner = time_processor_.planners[mode];
        float value = 0;
        // The meaning of T depends on S. "M204 S1000 T1500" sets printing and travel to 1000 and
        // retraction to 1500, whereas "M204 P1000 T1500" sets printing to 1000 and travel to 1500.
        // The continue keeps the first form from reaching the second reading of T below.
        if (line.word_value('S', value)) {
            planner.acceleration = capped(value, planner.acceleration_cap);
            planner.travel_acceleration = capped(value, planner.travel_acceleration_cap);
            if (line.word_value('T', value))
                planner.retract_acceleration = capped(value, planner.retract_acceleration_cap);
            continue;
        }
        if (line.word_value('P', value))
            planner.acceleration = capped(value, planner.acceleration_cap);
        if (line.word_value('R', value))
            planner.retract_acceleration = capped(value, planner.retract_acceleration_cap);
        if (line.word_value('T', value))
            planner.travel_acceleration = capped(value, planner.travel_acceleration_cap);
    }
}

void GCodeProcessor::handle_jerk_command(const GCodeReader::GCodeLine& line) {
    MachineEnvelopeConfig& limits = time_processor_.machine_limits;
    const size_t modes = time_processor_.stealth_limits_enabled ? 2 : 1;
    for (size_t mode = 0; mode < modes; ++mode) {
        // X stands for Y as well until a Y word overrides it, so X must be read first: "X8" gives
        // 8 and 8, "X8 Y10" gives 8 and 10.
        if (line.has(GCodeAxis::X)) {
            set_entry(limits.machine_max_jerk_x, mode, line.value(GCodeAxis::X));
            set_entry(limits.machine_max_jerk_y, mode, line.value(GCodeAxis::X));
        }
        if (line.has(GCodeAxis::Y))
            set_entry(limits.machine_max_jerk_y, mode, line.value(GCodeAxis::Y));
        if (line.has(GCodeAxis::Z))
            set_entry(limits.machine_max_jerk_z, mode, line.value(GCodeAxis::Z));
        if (line.has(GCodeAxis::E))
            set_entry(limits.machine_max_jerk_e, mode, line.value(GCodeAxis::E));
        // In this command S and T are not jerks but the minimum rates for extruding and for
        // travel.
        float value = 0;
        if (line.word_value('S', value))
            set_entry(limits.machine_min_extruding_rate, mode, value);
        if (line.word_value('T', value))
            set_entry(limits.machine_min_travel_rate, mode, value);
    }
}

// The values come per minute and are stored per second, so X600 becomes 10. Unlike M205, this sets
// every mode whether or not stealth limits are enabled, and X does not carry over to Y.
void GCodeProcessor::handle_jerk_per_minute_command(const GCodeReader::GCodeLine& line) {
    MachineEnvelopeConfig& limits = time_processor_.machine_limits;
    for (size_t mode = 0; mode < time_mode_count; ++mode)
        for (const auto& [axis, list] : {std::pair{GCodeAxis::X, &limits.machine_max_jerk_x},
                                         std::pair{GCodeAxis::Y, &limits.machine_max_jerk_y},
                                         std::pair{GCodeAxis::Z, &limits.machine_max_jerk_z},
                                         std::pair{GCodeAxis::E, &limits.machine_max_jerk_e}})
            if (line.has(axis))
                set_entry(*list, mode, line.value(axis) * 0.016666668f);
}

void GCodeProcessor::handle_velocity_limit_command(const GCodeReader::GCodeLine& line) {
    // Each pattern demands a blank before the name. Without it, VELOCITY would also match the tail
    // of SQUARE_CORNER_VELOCITY and take the corner speed for the maximum speed. The patterns are
    // static so that they are compiled once rather than for each command.
    static const std::regex square_corner(R"(\sSQUARE_CORNER_VELOCITY\s*=\s*([0-9]*\.*[0-9]*))");
    static const std::regex accel(R"(\sACCEL\s*=\s*([0-9]*\.*[0-9]*))");
    static const std::regex velocity(R"(\sVELOCITY\s*=\s*([0-9]*\.*[0-9]*))");
    const auto find = [&line](const std::regex& pattern, float& value) {
        std::smatch match;
        if (!std::regex_search(line.raw(), match, pattern))
            return false;
        const std::string text = match[1].str();
        // from_chars leaves its output untouched when there is no number to read, so value is
        // cleared first; otherwise the result of an earlier search could leak into this one.
        value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return true;
    };
    MachineEnvelopeConfig& limits = time_processor_.machine_limits;
    float value = 0;
    if (find(square_corner, value))
        for (size_t mode = 0; mode < time_mode_count; ++mode) {
            // The planner limits have no corner velocity of their own, so it is kept as the jerk
            // of both X and Y.
            set_entry(limits.machine_max_jerk_x, mode, value);
            set_entry(limits.machine_max_jerk_y, mode, value);
        }
    if (find(accel, value))
        for (ModePlanner& planner : time_processor_.planners) {
            // Accelerations live in the planners, not in the limit lists, and obey the same caps
            // as in M204.
            planner.acceleration = capped(value, planner.acceleration_cap);
            planner.travel_acceleration = capped(value, planner.travel_acceleration_cap);
        }
    if (find(velocity, value))
        for (size_t mode = 0; mode < time_mode_count; ++mode) {
            set_entry(limits.machine_max_speed_x, mode, value);
            set_entry(limits.machine_max_speed_y, mode, value);
        }
}

void GCodeProcessor::handle_tool_command(std::string_view command) {
    // A T without a digit right after it, such as "Tx", names no tool and is ignored without a
    // message.
    if (command.size() < 2 || !std::isdigit(static_cast<unsigned char>(command[1])))
        return;
    size_t digits = 1;
    while (digits < command.size() && std::isdigit(static_cast<unsigned char>(command[digits])))
        ++digits;
    uint32_t number = 0;
    if (std::from_chars(command.data() + 1, command.data() + digits, number).ec != std::errc())
        number = 0;
    // The current tool is stored in a uint8_t, so larger numbers must not get as far as the cast
    // below. A few values are accepted silently in some dialects; the others are reported.
    if (number > 254) {
        const bool marlin = flavor_ == gcfMarlinLegacy || flavor_ == gcfMarlinFirmware;
        const bool reprap = flavor_ == gcfRepRapFirmware || flavor_ == gcfRepRapSprinter;
        if ((marlin && (number == 255 || number == 1000 || number == 1100)) ||
            (reprap && number == 4294967295u))
            return;
        std::cout << "Invalid T command (" << command << ").";
        return;
    }
    // Selecting the current tool again costs no time, books nothing and stores no move.
    if (number == extruder_id_)
        return;
    // Per-tool lists hold at least one slot; a tool beyond the file's count is reported.
    if (number >= result_.tool_count || number >= extruder_color_ids_.size() ||
        number >= extruder_temperatures_.size()) {
        // The move list still records the command, but the current tool, its color and the booked
        // volumes stay as they were.
        std::cout << "Invalid T command (" << command << ").";
        store_move(MoveType::ToolChange);
        return;
    }
    last_extruder_id_ = extruder_id_;
    // The volume gathered so far belongs to the tool being left, so it has to be booked before
    // extruder_id_ changes.
    filament_usage_.book_tool_change_volume(extruder_id_);
    old_filament_volume_ = nozzle_volume_;
    extruder_id_ = uint8_t(number);
    color_print_.current = extruder_color_ids_[number];
    result_.count_tool_change();
    // The unload time is taken for the old tool while the flag from M702 C still holds, and the
    // load time for the new one after it is cleared. Both are passed on as one sum before the move
    // is stored.
    float extra = time_processor_.unload_time(last_extruder_id_, vendor_dialect);
    time_processor_.no_filament_loaded = false;
    extra += time_processor_.load_time(number, vendor_dialect);
    sync_machines(extra);
    store_move(MoveType::ToolChange);
}

void GCodeProcessor::finish(bool post_process, float, float) {
    // Wipe moves end with this fixed size whatever width and height they were stored with.
    for (GCodeMoveRecord& move : result_.moves)
        if (move.type == MoveType::Wipe)
            move.width = move.height = 0.05f;
    for (ModePlanner& planner : time_processor_.planners) {
        // The planners must be settled before their times are copied into the statistics below.
        planner.settle(0, 0);
        // An interval still open when the file ends is added here, or its time would be missing
        // from the list.
        if (planner.custom_interval.active && planner.custom_interval.running != 0)
            planner.custom_interval.list.push_back({0, planner.custom_interval.running});
    }
    // The volume used since the last color change has no later change to close it, so it becomes
    // the final entry; zero adds none.
    if (filament_usage_.color_change_volume != 0) {
        filament_usage_.color_change_volumes.push_back(filament_usage_.color_change_volume);
        filament_usage_.color_change_volume = 0;
    }
    // Volumes are otherwise booked when something changes, as handle_tool_command does for tools.
    // The last tool and role see no further change and are booked here.
    filament_usage_.book_tool_change_volume(extruder_id_);
    filament_usage_.book_role_volume(uint8_t(extrusion_role_), filament_diameter(),
                                     filament_density());
    filament_usage_.book_wipe_tower_volume(extruder_id_);

    for (size_t mode = 0; mode < time_mode_count; ++mode) {
        const ModePlanner& planner = time_processor_.planners[mode];
        ModeStatistics& stats = result_.statistics.modes[mode];
        // Resetting before the enabled test leaves a disabled mode empty instead of holding
        // earlier figures.
        stats.reset();
        if (!planner.enabled)
            continue;
        stats.time = planner.time;
        stats.preparation_time = planner.preparation_time;
        for (const ModePlanner::CustomInterval::Entry& entry : planner.custom_interval.list)
            stats.custom_gcode_intervals.push_back({entry.type, {entry.time, 0}});
        // Only types with time spent are listed, and the roles below likewise, so entries must be
        // found by their key and not by position.
        for (size_t type = 0; type < move_type_count; ++type)
            if (planner.time_per_move_type[type] > 0)
                stats.time_by_move_type.emplace_back(MoveType(type),
                                                     planner.time_per_move_type[type]);
        for (size_t role = 0; role < extrusion_role_count; ++role)
            if (planner.time_per_role[role] > 0)
                stats.time_by_role.emplace_back(ExtrusionRole(role), planner.time_per_role[role]);
        stats.time_by_layer = planner.time_per_layer;
    }
    EstimateStatistics& stats = result_.statistics;
    stats.color_change_volumes = filament_usage_.color_change_volumes;
    stats.model_volume_per_tool = filament_usage_.model_volume_per_tool;
    stats.wipe_tower_volume_per_tool = filament_usage_.wipe_tower_volume_per_tool;
    stats.flush_volume_per_tool = filament_usage_.flush_volume_per_tool;
    // The other statistics are assigned whole, but this map is filled entry by entry and would
    // keep stale roles without the clear.
    stats.filament_per_role.clear();
    for (const auto& [role, use] : filament_usage_.filament_per_role)
        stats.filament_per_role[role] = {use.metres, use.grams};

    // The layer durations given to the moves come from the normal mode alone.
    const ModeStatistics& normal = stats.modes[size_t(TimeMode::Normal)];
    float custom = 0;
    for (const auto& [role, t] : normal.time_by_role)
        if (role == ExtrusionRole::Custom)
            custom = t;
    // Layer numbers count from 1, so layer 2 reads entry 1; layer 0 and numbers past the list get
    // 0. Custom G-code time is taken off the first layer, but not below zero: 90 s with 30 s of
    // custom code gives its moves 60. The number is overwritten by the duration, so this loop may
    // run only once per result.
    for (GCodeMoveRecord& move : result_.moves) {
        const size_t k = size_t(move.layer_time);
        if (k >= 1 && k <= normal.time_by_layer.size())
            move.layer_time = k == 1 ? std::max(0.f, normal.time_by_layer[0] - custom)
                                     : normal.time_by_layer[k - 1];
        else
            move.layer_time = 0;
    }
    if (post_process)
        throw RuntimeError("G-code post-processing is not available yet");
}

} // namespace Plyvex
