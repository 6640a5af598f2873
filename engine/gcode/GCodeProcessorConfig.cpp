/*
 * Loads the settings the analysis depends on, from the complete configuration of a running export
 * or from the configuration block read out of a file. Both paths take the flavor first, size the
 * per-tool lists by the number of filament diameters, then fill the machine limits and derive each
 * time mode's accelerations from them. In the file path a missing key mostly leaves the value
 * already held, so what was configured earlier shows through. The static vendor_dialect decides
 * where filament load and unload times come from, and so has to be set before either call.
 */
#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/config/static/PrintConfig.hpp"
#include "engine/gcode/GCodeEmitter.hpp"
#include "engine/gcode/GCodeProcessor.hpp"

#include <cmath>
#include <optional>

namespace Plyvex {

namespace {

// Value i of a list, its first value when shorter, `fallback` when empty.
template <class T, class U>
U at_or_first(const std::vector<T>& list, size_t i, U fallback) {
    // The fallback also fixes the result type: 1.75f turns a list of doubles into a float, 0 gives
    // an int. A list with one value serves all tools.
    if (list.empty())
        return fallback;
    return U(i < list.size() ? list[i] : list.front());
}

// The values of a list option, converted; nothing when the key is absent or of another type.
template <class Option, class T>
bool take_list(const DynamicPrintConfig& config, const char* key, std::vector<T>& out) {
    // On failure `out` is not touched, so a caller that ignores the result keeps its earlier list.
    const Option* option = config.option<Option>(key);
    if (option == nullptr)
        return false;
    out.assign(option->values.begin(), option->values.end());
    return true;
}

// An enumeration's value, whichever form the configuration holds it in.
std::optional<int32_t> enum_value(const DynamicPrintConfig& config, const std::string& key) {
    const ConfigOption* option = config.get_option(key);
    // The type is checked before getInt so that a key stored as something other than an
    // enumeration is ignored instead of misread.
    if (option == nullptr || option->type() != coEnum)
        return std::nullopt;
    return option->getInt();
}

// Only grows a list: existing entries keep their values, and a list longer than `n` is not cut.
template <class T>
void pad(std::vector<T>& list, size_t n, const T& value) {
    if (list.size() < n)
        list.resize(n, value);
}

// Converts to plain coordinate arrays, keeping the order of the points.
std::vector<std::array<double, 2>> points_of(const ConfigOptionPoints& option) {
    std::vector<std::array<double, 2>> points;
    points.reserve(option.values.size());
    for (const Eigen::Vector2d& p : option.values)
        points.push_back({p.x(), p.y()});
    return points;
}

} // namespace

// Overload for the export, where every setting is a member and therefore present. Values are
// overwritten without looking at what an earlier configuration left, except the machine limits,
// which are replaced only for the flavors listed below.
void GCodeProcessor::configure(const PrintConfig& config) {
    reader_.take_config(static_cast<const GCodeConfig&>(config));
    flavor_ = config.gcode_flavor.value;
    // The filament diameters define how many tools there are; the other per-tool lists may be
    // shorter and are then filled from their first value.
    const size_t n = config.filament_diameter.values.size();
    result_.tool_count = n;
    // Per-tool lists keep one slot even when the configuration names no filament.
    const size_t slots = std::max<size_t>(n, 1);
    extruder_offsets_.resize(slots);
    extruder_color_ids_.resize(slots);
    result_.filament_diameters.resize(slots);
    result_.required_nozzle_hrc.resize(slots);
    result_.filament_densities.resize(slots);
    result_.filament_vitrification_temperatures.resize(slots);
    result_.filament_costs.resize(slots);
    extruder_temperatures_.resize(slots);
    result_.nozzle_hrc = config.nozzle_hrc.value;
    result_.nozzle_type = int32_t(config.nozzle_type.value);
    for (size_t i = 0; i < n; ++i) {
        const auto& offsets = config.extruder_offset.values;
        // With fewer offsets than tools, the tools beyond the list take the first offset; an empty
        // list means no offset.
        const Eigen::Vector2d offset = offsets.empty()
                                           ? Eigen::Vector2d::Zero()
                                           : (i < offsets.size() ? offsets[i] : offsets[0]);
        extruder_offsets_[i] = {float(offset.x()), float(offset.y()), 0.f};
        // A tool starts with its own number as colour id. Colour changes later hand out ids from
        // extruder_offsets_.size() upwards, which keeps the two ranges apart.
        extruder_color_ids_[i] = uint8_t(i);
        result_.filament_diameters[i] = at_or_first(config.filament_diameter.values, i, 1.75f);
        result_.required_nozzle_hrc[i] = at_or_first(config.required_nozzle_HRC.values, i, 0);
        result_.filament_densities[i] = at_or_first(config.filament_density.values, i, 1.245f);
        result_.filament_vitrification_temperatures[i] =
            at_or_first(config.temperature_vitrification.values, i, 0);
        result_.filament_costs[i] = at_or_first(config.filament_cost.values, i, 29.99f);
    }

    TimeProcessor& tp = time_processor_;
    // For a flavor not named here the time model keeps the limits it already had.
    if (flavor_ == gcfMarlinLegacy || flavor_ == gcfKlipper || flavor_ == gcfRepRapFirmware ||
        flavor_ == gcfMarlinFirmware || flavor_ == gcfNorvantaOS) {
        MachineEnvelopeConfig& limits = tp.edit_machine_limits();
        // Copies the whole envelope, so the adjustments below change the time model's limits and
        // not the print's configuration.
        limits = static_cast<const MachineEnvelopeConfig&>(config);
        // For these flavors travel moves are held to the extruding limit, so the configured travel
        // limit just copied is replaced.
        if (flavor_ == gcfMarlinLegacy || flavor_ == gcfKlipper || flavor_ == gcfNorvantaOS)
            limits.machine_max_acceleration_travel = limits.machine_max_acceleration_extruding;
        // Both minimum rates are cleared entry by entry, which keeps the lists' lengths and so
        // their values per time mode.
        if (flavor_ == gcfRepRapFirmware) {
            for (double& v : limits.machine_min_travel_rate.values)
                v = 0;
            for (double& v : limits.machine_min_extruding_rate.values)
                v = 0;
        }
    }
    // The vendor dialect has one load and one unload time for the machine, stored as lists with a
    // single entry; otherwise the times are listed per filament.
    if (vendor_dialect) {
        tp.filament_load_times = {float(config.machine_load_filament_time.value)};
        tp.filament_unload_times = {float(config.machine_unload_filament_time.value)};
    } else {
        tp.filament_load_times.assign(config.filament_load_time.values.begin(),
                                      config.filament_load_time.values.end());
        tp.filament_unload_times.assign(config.filament_unload_time.values.begin(),
                                        config.filament_unload_time.values.end());
    }
    // Decides whether the configured travel acceleration is used at all; where it is not, the
    // travel cap stays 0 and the default travel acceleration applies.
    const bool separate_travel = flavor_has_travel_acceleration(flavor_);
    for (size_t m = 0; m < time_mode_count; ++m) {
        ModePlanner& planner = tp.planners[m];
        // Read from `config` and not from the limits edited above, so the planners get their caps
        // even for flavors whose limits were not copied.
        planner.acceleration_cap =
            float(TimeProcessor::limit(config.machine_max_acceleration_extruding, m));
        // A cap of 0 means that none is configured: the cap remains 0 and the acceleration starts
        // at the default. A cap of 5000 is also the starting acceleration. The retract and travel
        // values below follow the same pattern.
        planner.acceleration = planner.acceleration_cap > 0
                                   ? planner.acceleration_cap
                                   : TimeProcessor::default_print_acceleration;
        planner.retract_acceleration_cap =
            float(TimeProcessor::limit(config.machine_max_acceleration_retracting, m));
        planner.retract_acceleration = planner.retract_acceleration_cap > 0
                                           ? planner.retract_acceleration_cap
                                           : TimeProcessor::default_print_acceleration;
        planner.travel_acceleration_cap =
            separate_travel ? float(TimeProcessor::limit(config.machine_max_acceleration_travel, m))
                            : 0.f;
        planner.travel_acceleration = planner.travel_acceleration_cap > 0
                                          ? planner.travel_acceleration_cap
                                          : TimeProcessor::default_travel_acceleration;
    }
    tp.disable_m73 = config.disable_m73.value;
    // The sign is dropped, so the first layer height is never negative.
    first_layer_height_ = float(std::abs(config.initial_layer_print_height.value));
    result_.printable_height = float(config.printable_height.value);
    // With either feature on, handle_comment also records the range of moves of each layer at the
    // layer change tags.
    layer_by_tag_ = config.spiral_mode.value || config.has_scarf_joint_seam.value;
    manual_filament_change_ = config.manual_filament_change.value;
    z_offset_ = float(config.z_offset.value);
}

// Overload for an analysed file. Each option is looked up by key and type, and one that is absent
// or of another type is skipped. The order counts: the flavor selects the limits read further
// down, and the limits feed the planners.
void GCodeProcessor::configure(const DynamicPrintConfig& config) {
    reader_.take_config(config);
    if (const auto* o = config.option<ConfigOptionFloat>("nozzle_volume"))
        nozzle_volume_ = float(o->value);
    if (const auto* o = config.option<ConfigOptionInt>("nozzle_hrc"))
        result_.nozzle_hrc = o->value;
    if (const auto type = enum_value(config, "nozzle_type"))
        result_.nozzle_type = *type;
    // Has to precede the machine limits and the stealth test, which both branch on the flavor.
    if (const auto flavor = enum_value(config, "gcode_flavor"))
        flavor_ = GCodeFlavor(*flavor);
    if (const auto* o = config.option<ConfigOptionPoints>("printable_area"))
        result_.printable_area = points_of(*o);
    if (const auto* o = config.option<ConfigOptionPoints>("bed_exclude_area"))
        result_.bed_exclude_area = points_of(*o);
    if (const auto* o = config.option<ConfigOptionString>("print_settings_id"))
        result_.preset_ids.print = o->value;
    // The result is ignored on purpose: without the key the preset names already held remain.
    take_list<ConfigOptionStrings>(config, "filament_settings_id", result_.preset_ids.filament);
    if (const auto* o = config.option<ConfigOptionString>("printer_settings_id"))
        result_.preset_ids.printer = o->value;

    std::vector<float> diameters;
    // Without filament diameters `n` is 0, which makes the tool count 0 and turns the padding
    // below into a no-op.
    const size_t n = take_list<ConfigOptionFloats>(config, "filament_diameter", diameters)
                         ? diameters.size()
                         : 0;
    result_.tool_count = n;
    // An absent or empty list leaves the diameters of an earlier configuration in place.
    if (n > 0)
        result_.filament_diameters = diameters;
    pad(result_.filament_diameters, n, 1.75f);
    take_list<ConfigOptionInts>(config, "required_nozzle_HRC", result_.required_nozzle_hrc);
    pad(result_.required_nozzle_hrc, n, 0);
    // Short lists are completed with the fallback and not with their first value: a single density
    // of 1.24 for three tools becomes 1.24, 1.245, 1.245. The neighbouring lists work alike.
    take_list<ConfigOptionFloats>(config, "filament_density", result_.filament_densities);
    pad(result_.filament_densities, n, 1.245f);
    take_list<ConfigOptionFloats>(config, "filament_cost", result_.filament_costs);
    pad(result_.filament_costs, n, 29.99f);
    take_list<ConfigOptionInts>(config, "temperature_vitrification",
                                result_.filament_vitrification_temperatures);
    pad(result_.filament_vitrification_temperatures, n, 0);

    if (const auto* o = config.option<ConfigOptionPoints>("extruder_offset")) {
        const auto* single = config.option<ConfigOptionBool>("single_extruder_multi_material");
        // Cleared only when the file has offsets; otherwise the earlier ones stay and are merely
        // padded.
        extruder_offsets_.clear();
        const auto as_offset = [](const Eigen::Vector2d& p) {
            return Point3f{float(p.x()), float(p.y()), 0.f};
        };
        // Filaments that share one extruder also share its offset, so the first entry is repeated
        // `n` times. With separate extruders each entry belongs to its own tool, and tools beyond
        // the list get a zero offset.
        if (single != nullptr && single->value) {
            if (!o->values.empty())
                extruder_offsets_.assign(n, as_offset(o->values.front()));
        } else {
            for (const Eigen::Vector2d& p : o->values)
                extruder_offsets_.push_back(as_offset(p));
        }
    }
    pad(extruder_offsets_, n, Point3f{});

    std::vector<std::string>& colors = result_.tool_colors;
    // The file's colours fill gaps only, and only when both lists have the same length. Colours
    // {"", "#00FF00"} with {"#112233", "#445566"} from the file become {"#112233", "#00FF00"}.
    if (const auto* o = config.option<ConfigOptionStrings>("filament_colour"))
        if (o->values.size() == colors.size())
            for (size_t i = 0; i < colors.size(); ++i)
                if (colors[i].empty())
                    colors[i] = o->values[i];
    pad(colors, n, std::string());
    // Entries still empty, including those just added by the padding, get a visible default so
    // that no tool is left without a colour.
    for (std::string& color : colors)
        if (color.empty())
            color = "#FF8000";
    // Sized by the colours, which can outnumber the file's tools, and reset to the tools' own
    // numbers; ids given by earlier colour changes are lost.
    extruder_color_ids_.resize(colors.size());
    for (size_t i = 0; i < extruder_color_ids_.size(); ++i)
        extruder_color_ids_[i] = uint8_t(i);
    extruder_temperatures_.resize(n);
    // Tool lookups need a slot even when the file names no filament.
    if (extruder_temperatures_.empty())
        extruder_temperatures_.resize(1);
    if (extruder_color_ids_.empty())
        extruder_color_ids_.resize(1);

    TimeProcessor& tp = time_processor_;
    // Same choice as in the other overload, but a missing key keeps the times already held.
    if (vendor_dialect) {
        if (const auto* o = config.option<ConfigOptionFloat>("machine_load_filament_time"))
            tp.filament_load_times = {float(o->value)};
        if (const auto* o = config.option<ConfigOptionFloat>("machine_unload_filament_time"))
            tp.filament_unload_times = {float(o->value)};
    } else {
        take_list<ConfigOptionFloats>(config, "filament_load_time", tp.filament_load_times);
        take_list<ConfigOptionFloats>(config, "filament_unload_time", tp.filament_unload_times);
    }

    // Fetched outside the flavor test because the planners below read these limits whatever the
    // flavor is.
    MachineEnvelopeConfig& limits = tp.edit_machine_limits();
    if (flavor_ == gcfMarlinLegacy || flavor_ == gcfKlipper || flavor_ == gcfMarlinFirmware ||
        flavor_ == gcfNorvantaOS) {
        // Pairs each key with the list it fills. The pointers lead into `limits`, so the loop
        // writes straight into the time model, and a list whose key is missing keeps its values.
        const std::pair<const char*, ConfigOptionFloats*> lists[] = {
            {"machine_max_acceleration_x", &limits.machine_max_acceleration_x},
            {"machine_max_acceleration_y", &limits.machine_max_acceleration_y},
            {"machine_max_acceleration_z", &limits.machine_max_acceleration_z},
            {"machine_max_acceleration_e", &limits.machine_max_acceleration_e},
            {"machine_max_speed_x", &limits.machine_max_speed_x},
            {"machine_max_speed_y", &limits.machine_max_speed_y},
            {"machine_max_speed_z", &limits.machine_max_speed_z},
            {"machine_max_speed_e", &limits.machine_max_speed_e},
            {"machine_max_jerk_x", &limits.machine_max_jerk_x},
            {"machine_max_jerk_y", &limits.machine_max_jerk_y},
            {"machine_max_jerk_z", &limits.machine_max_jerk_z},
            {"machine_max_jerk_e", &limits.machine_max_jerk_e},
            {"machine_max_acceleration_extruding", &limits.machine_max_acceleration_extruding},
            {"machine_max_acceleration_retracting", &limits.machine_max_acceleration_retracting},
            {"machine_min_extruding_rate", &limits.machine_min_extruding_rate},
            {"machine_min_travel_rate", &limits.machine_min_travel_rate},
        };
        for (const auto& [key, list] : lists)
            if (const auto* o = config.option<ConfigOptionFloats>(key))
                list->values = o->values;
        // Only this flavor has its travel limit read from the travel key; the others in this
        // branch take the extruding limit for travel too.
        const char* travel = flavor_ == gcfMarlinFirmware ? "machine_max_acceleration_travel"
                                                          : "machine_max_acceleration_extruding";
        if (const auto* o = config.option<ConfigOptionFloats>(travel))
            limits.machine_max_acceleration_travel.values = o->values;
    }
    for (size_t m = 0; m < time_mode_count; ++m) {
        ModePlanner& planner = tp.planners[m];
        // Taken from the merged limits and not from `config`, so a limit missing in the file still
        // counts with its earlier value. As above, a cap of 0 selects the default acceleration.
        planner.acceleration_cap =
            float(TimeProcessor::limit(limits.machine_max_acceleration_extruding, m));
        planner.acceleration = planner.acceleration_cap > 0
                                   ? planner.acceleration_cap
                                   : TimeProcessor::default_print_acceleration;
        planner.retract_acceleration_cap =
            float(TimeProcessor::limit(limits.machine_max_acceleration_retracting, m));
        planner.retract_acceleration = planner.retract_acceleration_cap > 0
                                           ? planner.retract_acceleration_cap
                                           : TimeProcessor::default_print_acceleration;
        planner.travel_acceleration_cap =
            float(TimeProcessor::limit(limits.machine_max_acceleration_travel, m));
        planner.travel_acceleration = planner.travel_acceleration_cap > 0
                                          ? planner.travel_acceleration_cap
                                          : TimeProcessor::default_travel_acceleration;
    }
    const auto* silent = config.option<ConfigOptionBool>("silent_mode");
    // Besides the option, stealth needs a second value in the acceleration list, since entry 1 of
    // the time modes is the stealth one. The planner is only switched on here; a false or missing
    // option does not switch it off.
    if ((flavor_ == gcfMarlinLegacy || flavor_ == gcfMarlinFirmware) && silent != nullptr &&
        silent->value && limits.machine_max_acceleration_x.values.size() >= 2)
        enable_stealth_mode(true);

    if (const auto* o = config.option<ConfigOptionFloat>("initial_layer_print_height"))
        first_layer_height_ = float(std::abs(o->value));
    if (const auto* o = config.option<ConfigOptionFloat>("printable_height"))
        result_.printable_height = float(o->value);
    const auto* spiral = config.option<ConfigOptionBool>("spiral_mode");
    const auto* scarf = config.option<ConfigOptionBool>("has_scarf_joint_seam");
    // One key present is enough to decide, the missing one counting as false: spiral_mode false
    // without the scarf key gives false, even if it was true before. With neither key the earlier
    // choice stands.
    if (spiral != nullptr || scarf != nullptr)
        layer_by_tag_ = (spiral != nullptr && spiral->value) || (scarf != nullptr && scarf->value);
    if (const auto bed = enum_value(config, "curr_bed_type"))
        result_.bed_type = *bed;
    if (const auto* o = config.option<ConfigOptionFloat>("z_offset"))
        z_offset_ = float(o->value);
}

} // namespace Plyvex
