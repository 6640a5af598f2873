// Settings and placements that cannot be printed, found before a slice
// starts; the first failing check decides.

#include "engine/config/OptionRanges.hpp"
#include "engine/config/tables/EngineConstantTables.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/print/BedTemperatureKey.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/PrintableArea.hpp"
#include "engine/print/ValidationChecks.hpp"
#include "engine/utils/LogLine.hpp"
#include "engine/utils/TranslateFormat.hpp"
#include "engine/utils/TranslateText.hpp"

#include <algorithm>
#include <cmath>

namespace Plyvex {

namespace {

// Takes the message as finished text and leaves the result's type alone; a caller that needs a
// particular type sets it afterwards.
ValidationResult result_of(std::string message, const std::string& key, const ObjectBase* object) {
    ValidationResult result;
    result.message = std::move(message);
    result.opt_key = key;
    result.object = object;
    return result;
}

// For fixed texts, which are translated here. Messages that arrive already composed, such as those
// of the range and line width checks, go to result_of directly.
ValidationResult message_result(const std::string& text, const std::string& key = {},
                                const ObjectBase* object = nullptr) {
    return result_of(translate_text(text), key, object);
}

// Either source of uneven layers counts: settings attached to height ranges, or a stored height
// profile. It tells that such data exists, not that the resulting layers really differ.
bool custom_layering(const ModelObject& object) {
    return !object.layer_config_ranges.empty() || !object.layer_height_profile.values.empty();
}

// The default style counts as organic because both callers ask this after establishing that the
// support type is a tree.
bool organic_style(SupportMaterialStyle style) {
    return style == smsOrganic || style == smsDefault;
}

// Enforcers come in two forms: a volume of the enforcer type, or enforcer paint on a model part.
// Paint on any other kind of volume is ignored.
bool uses_enforcers(const ModelObject& object) {
    return std::any_of(object.volumes.begin(), object.volumes.end(), [](const ModelVolume* v) {
        return v->type() == ModelVolumeType::SUPPORT_ENFORCER ||
               (v->is_model_part() && v->supported_facets.contains_state(*v, PaintState::Enforcer));
    });
}

// Motion settings above what the machine allows, as a warning.
void check_motion_limits(const Print& print, ValidationResult& warning) {
    // Fills `warning` and blocks nothing. A jerk finding returns at once, so acceleration is then
    // not examined. The at(0) reads throw on an empty machine limit list, which Print::validate
    // catches.
    const PrintConfig& config = print.config();
    const PrintObjectConfig& defaults = print.default_object_config();
    if (defaults.default_jerk.value == 1.0 || defaults.outer_wall_jerk.value == 1.0 ||
        defaults.inner_wall_jerk.value == 1.0) {
        warning.message =
            translate_text("Setting the jerk speed too low could lead to artifacts on curved "
                           "surfaces");
        // With several jerks at 1, the key named is the outer wall's, then the inner wall's, then
        // the default.
        warning.opt_key = defaults.outer_wall_jerk.value == 1.0   ? "outer_wall_jerk"
                          : defaults.inner_wall_jerk.value == 1.0 ? "inner_wall_jerk"
                                                                  : "default_jerk";
        return;
    }
    // A default jerk of 0 or less skips the whole jerk comparison, including the jerks for single
    // features. The smaller axis limit applies: with 9 for X and 12 for Y, a jerk of 10 is
    // reported.
    if (defaults.default_jerk.value > 0) {
        const double limit = std::min(config.machine_max_jerk_x.values.at(0),
                                      config.machine_max_jerk_y.values.at(0));
        static const std::string jerks[] = {
            "default_jerk",     "outer_wall_jerk",    "inner_wall_jerk", "infill_jerk",
            "top_surface_jerk", "initial_layer_jerk", "travel_jerk"};
        const std::string key = first_option_above(print, jerks, limit);
        if (!key.empty()) {
            warning.message = translate_text(
                "The jerk setting exceeds the printer's maximum jerk "
                "(machine_max_jerk_x/machine_max_jerk_y).\nTarn will automatically cap the jerk "
                "speed to ensure it doesn't surpass the printer's capabilities.\nYou can adjust "
                "the maximum jerk setting in your printer's configuration to get higher speeds.");
            warning.opt_key = key;
            return;
        }
    }
    const GCodeFlavor flavor = config.gcode_flavor.value;
    // These flavours have their travel acceleration compared with the machine's own travel limit
    // further down. For the others it joins the list held against the extruding limit, so it is
    // checked once in either case.
    const bool capped =
        flavor == gcfRepRapFirmware || flavor == gcfMarlinFirmware || flavor == gcfRepetier;
    const double extruding = config.machine_max_acceleration_extruding.values.at(0);
    if (defaults.default_acceleration.value > 0 && extruding > 0) {
        std::vector<std::string> keys = {"default_acceleration",
                                         "inner_wall_acceleration",
                                         "outer_wall_acceleration",
                                         "bridge_acceleration",
                                         "initial_layer_acceleration",
                                         "sparse_infill_acceleration",
                                         "internal_solid_infill_acceleration",
                                         "top_surface_acceleration"};
        if (!capped)
            keys.push_back("travel_acceleration");
        const std::string key = first_option_above(print, keys, extruding);
        if (!key.empty()) {
            warning.message = translate_text(
                "The acceleration setting exceeds the printer's maximum acceleration "
                "(machine_max_acceleration_extruding).\nTarn will automatically cap the "
                "acceleration speed to ensure it doesn't surpass the printer's capabilities.\nYou "
                "can adjust the machine_max_acceleration_extruding value in your printer's "
                "configuration to get higher speeds.");
            warning.opt_key = key;
        }
    }
    // No return precedes this after an acceleration finding, so a travel finding replaces the
    // message and key written above. A travel limit of 0 switches the check off.
    const double travel = config.machine_max_acceleration_travel.values.at(0);
    if (capped && travel > 0 && defaults.travel_acceleration.value > travel) {
        warning.message = translate_text(
            "The travel acceleration setting exceeds the printer's maximum travel acceleration "
            "(machine_max_acceleration_travel).\nTarn will automatically cap the travel "
            "acceleration speed to ensure it doesn't surpass the printer's capabilities.\nYou can "
            "adjust the machine_max_acceleration_travel value in your printer's configuration to "
            "get higher speeds.");
        warning.opt_key = "travel_acceleration";
    }
}

} // namespace

// Returns at the first failing check, so the order matters: later steps divide, index and plan
// layers on values that earlier ones have vetted. An empty result means that nothing blocks the
// print. `warning` may be null and collects remarks that do not stop it; the two outline lists are
// handed on to the clearance check of the by-object sequence alone.
ValidationResult Print::validate(ValidationResult* warning, Polygons* collision_outlines,
                                 std::vector<std::pair<Polygon, float>>* height_outlines) {
    // These extruder numbers are 0-based: they index the nozzle and filament lists directly and
    // get 1 added when shown to the user.
    const std::vector<unsigned int> extruders = collect_extruders(false);
    const size_t nozzles = m_config.nozzle_diameter.values.size();
    // A print without objects passes as valid. Returning here also lets the code below call
    // front() on the object list.
    if (m_objects.empty())
        return {};
    // Values outside the option table's limits, anywhere they are set.
    if (const auto error = first_option_out_of_range(m_full_print_config))
        return result_of(error->message, error->key, nullptr);
    // The settings of each object, its parts and its layer ranges, as the model sets them:
    // the print's regions are not made before the slice.
    for (const PrintObject* object : m_objects) {
        // The search runs from the object's settings to the model object's, then its volumes, then
        // its layer ranges. Each stage and loop stops once an error is held, so the first one
        // found is reported and not overwritten. The model object may be null here, in which case
        // the print object's own settings are all that is checked.
        std::optional<OptionRangeError> error = first_option_out_of_range(object->config());
        if (const ModelObject* model_object = object->model_object()) {
            if (!error)
                error = first_option_out_of_range(model_object->config.config);
            for (size_t v = 0; v < model_object->volumes.size() && !error; ++v)
                error = first_option_out_of_range(model_object->volumes[v]->config.config);
            for (auto range = model_object->layer_config_ranges.begin();
                 range != model_object->layer_config_ranges.end() && !error; ++range)
                error = first_option_out_of_range(range->second.config);
        }
        if (error)
            return result_of(error->message, error->key, object);
    }
    // Past this point the extruder list has at least one entry, which the prime tower check needs
    // for front() and the nozzle minimum needs to get a real value.
    if (extruders.empty())
        return message_result("No extrusions under current settings.");
    // First: the checks below plan layers, whose number follows the objects' size and
    // the layer heights.
    if (ValidationResult placement = check_objects_in_build_volume(*this); !placement.empty())
        return placement;
    // Written as a negated comparison so that a NaN height is refused as well as zero and negative
    // ones; a plain "<= 0" would let NaN through.
    if (!(m_config.initial_layer_print_height.value > 0))
        return message_result("The first layer height must be above 0.",
                              "initial_layer_print_height");
    for (const PrintObject* object : m_objects)
        if (!(object->config().layer_height.value > 0))
            return message_result("The layer height must be above 0.", "layer_height", object);

    const bool by_object = m_config.print_sequence.value == psByObject;
    // The mix matters here when a single nozzle has to print several filaments in one
    // layer-by-layer run. With two or more nozzles, or object by object, the check is skipped.
    if (nozzles < 2 && extruders.size() > 1 && !by_object) {
        ValidationResult mix = check_filament_temperature_mix();
        if (!mix.empty()) {
            mix.type = ValidationResultType::FilamentTemperatureMix;
            return mix;
        }
    }

    if (by_object) {
        if (m_config.timelapse_type.value == tlSmooth)
            return message_result("Smooth mode of timelapse is not supported when \"by object\" "
                                  "sequence is enabled.");
        // The two sequences have separate clearance checks, and each result is given its type here
        // so that the caller can tell them apart. This one also receives the outline lists.
        ValidationResult clearance =
            check_sequential_clearance(collision_outlines, height_outlines);
        if (!clearance.empty()) {
            clearance.type = ValidationResultType::SequentialClearance;
            return clearance;
        }
    } else {
        // Receives `warning` too, so it can leave a remark there without failing the print.
        ValidationResult clearance = check_layer_clearance(warning);
        if (!clearance.empty()) {
            clearance.type = ValidationResultType::LayerClearance;
            return clearance;
        }
    }

    if (m_config.spiral_mode.value) {
        // Several instances are refused when they would share layers; with the by-object sequence
        // they pass this test.
        if (instance_count() > 1 && !by_object)
            return message_result("Please select \"By object\" print sequence to print multiple "
                                  "objects in spiral vase mode.",
                                  "spiral_mode");
        if (m_objects.front()->region_list().size() > 1)
            return message_result("The spiral vase mode does not work when an object contains "
                                  "more than one materials.",
                                  "spiral_mode");
    }

    // Profiles are looked up by the object's index in the object list. The height limit, the
    // organic support check and the prime tower comparison below all draw on this one cache.
    LayerHeightProfileCache profiles(*this);
    const double printable_height = m_config.printable_height.value;
    for (size_t i = 0; i < m_objects.size(); ++i) {
        const PrintObject& object = *m_objects[i];
        // The last two values are the bottom and top of the topmost layer, so the back of the list
        // is the height the object reaches.
        const std::vector<double> intervals =
            layer_intervals_from_height_profile(object.slicing_parameters(), profiles.profile(i));
        // An object without layers has no height to test. The 0.0001 margin keeps rounding noise
        // from rejecting an object that ends exactly at the limit.
        if (intervals.empty() || !(printable_height + 0.0001 < intervals.back()))
            continue;
        const std::string name = object.model_object()->name;
        // The middle of the top layer decides which message is given. With a limit of 250, a last
        // layer from 249.9 to 250.1 has its middle at 250.0, so just that layer is blamed; one
        // from 250.2 to 250.4 has it at 250.3, and the object as a whole is reported as too tall.
        const double middle = (intervals[intervals.size() - 2] + intervals.back()) / 2;
        ValidationResult result;
        if (middle <= printable_height + 0.0001)
            result.message =
                translate_format("While the object %1% itself fits the build volume, its last "
                                 "layer exceeds the maximum build volume height.",
                                 {name}) +
                " " +
                translate_text("You might want to reduce the size of your model or change "
                               "current print settings and retry.");
        else
            result.message =
                translate_format("The object %1% exceeds the maximum build volume height.", {name});
        return result;
    }

    // True as soon as one object has custom layering, because the prime tower must then compare
    // the profiles of all objects, including those with plain layers.
    const bool custom_heights = std::any_of(m_objects.begin(), m_objects.end(), [](auto* o) {
        return custom_layering(*o->model_object());
    });
    for (size_t i = 0; i < m_objects.size(); ++i) {
        const PrintObject& object = *m_objects[i];
        const PrintObjectConfig& c = object.config();
        // Custom layering alone is not refused: a profile that is empty or still amounts to fixed
        // layers passes. The cheap setting tests stand first, so a profile is requested just for
        // objects that use organic supports and custom layers.
        if (object.has_support() && support_type_is_tree(c.support_type.value) &&
            organic_style(c.support_style.value) && custom_layering(*object.model_object()) &&
            !profiles.profile(i).empty() &&
            !height_profile_is_fixed(object.slicing_parameters(), profiles.profile(i)))
            return message_result("Variable layer height is not supported with Organic supports.");
    }

    auto nozzle_of = [&](unsigned int extruder) {
        return m_config.nozzle_diameter.get_at(extruder);
    };
    if (wipe_tower_enabled()) {
        // Every extruder in use is compared with the first one. Nozzles must agree to within
        // 0.0001, while filament diameters may differ by up to a tenth of the first: 1.75 against
        // 1.9 is about 9% and passes, 1.75 against 2.85 is about 63% and fails.
        const unsigned int e0 = extruders.front();
        for (unsigned int e : extruders) {
            const double d0 = m_config.filament_diameter.get_at(e0);
            if (std::abs(nozzle_of(e) - nozzle_of(e0)) > 0.0001 ||
                std::abs(m_config.filament_diameter.get_at(e) - d0) / d0 > 0.1)
                return message_result("Different nozzle diameters and different filament "
                                      "diameters is not allowed when prime tower is enabled.");
        }
        if (!m_config.use_relative_e_distances.value)
            return message_result("The Wipe Tower is currently only supported with the relative "
                                  "extruder addressing (use_relative_e_distances=1).");
        if (m_config.ooze_prevention.value)
            return message_result("Ooze prevention is currently not supported with the prime "
                                  "tower enabled.");
        if (m_objects.size() >= 2) {
            // The first object is the yardstick for all others. The tests go from specific to
            // general, so that a difference in layer height or raft layer count gets its own
            // message before the field-by-field comparison gives the broad one.
            const ObjectSlicingParams& f = m_objects.front()->slicing_parameters();
            size_t tallest = 0;
            for (size_t i = 1; i < m_objects.size(); ++i) {
                const PrintObject& object = *m_objects[i];
                const ObjectSlicingParams& o = object.slicing_parameters();
                if (std::abs(o.first_layer_height - f.first_layer_height) > 0.0001 ||
                    std::abs(o.layer_height - f.layer_height) > 0.0001)
                    return message_result("The prime tower requires that all objects have the "
                                          "same layer heights",
                                          "initial_layer_print_height", &object);
                // This compares totals. Three base and two interface layers against two and three
                // both make five and pass here, but are caught by the separate counts in the next
                // test.
                if (o.raft_base_layer_count + o.raft_interface_layer_count !=
                    f.raft_base_layer_count + f.raft_interface_layer_count)
                    return message_result("The prime tower requires that all objects are printed "
                                          "over the same number of raft layers",
                                          "raft_layers", &object);
                // These comparisons are exact, without tolerance, so even a layer height
                // difference too small for the test above is refused here.
                if (o.raft_base_layer_count != f.raft_base_layer_count ||
                    o.raft_interface_layer_count != f.raft_interface_layer_count ||
                    o.raft_base_layer_height != f.raft_base_layer_height ||
                    o.raft_interface_layer_height != f.raft_interface_layer_height ||
                    o.raft_contact_layer_height != f.raft_contact_layer_height ||
                    o.layer_height != f.layer_height || o.min_layer_height != f.min_layer_height ||
                    o.max_layer_height != f.max_layer_height ||
                    o.first_layer_height != f.first_layer_height ||
                    o.object_first_layer_height != f.object_first_layer_height ||
                    o.raft_base_top != f.raft_base_top ||
                    o.raft_interface_top != f.raft_interface_top ||
                    o.raft_contact_top != f.raft_contact_top ||
                    o.object_bottom_z != f.object_bottom_z)
                    return message_result("The prime tower requires that all objects are sliced "
                                          "with the same layer heights.",
                                          {}, &object);
                // Finds the object whose profile reaches highest. A profile is a flat list of
                // pairs, so the second entry from the end is the height of its last point; a list
                // too short for a pair counts as 0. On a tie the earlier object stays.
                if (custom_heights) {
                    const HeightProfile& p = profiles.profile(i);
                    const HeightProfile& t = profiles.profile(tallest);
                    const double z = p.size() >= 2 ? p[p.size() - 2] : 0;
                    const double tz = t.size() >= 2 ? t[t.size() - 2] : 0;
                    if (z > tz)
                        tallest = i;
                }
            }
            if (custom_heights) {
                // The tallest profile is the reference for the others. Entries are compared
                // position by position over the length of the shorter list, and a difference above
                // 0.00005 is refused; an empty profile has nothing to compare and passes.
                const HeightProfile& t = profiles.profile(tallest);
                for (size_t i = 0; i < m_objects.size(); ++i) {
                    if (i == tallest)
                        continue;
                    const HeightProfile& p = profiles.profile(i);
                    for (size_t k = 0; k < std::min(p.size(), t.size()); ++k)
                        if (std::abs(p[k] - t[k]) > 0.00005)
                            return message_result("The prime tower is only supported if all "
                                                  "objects have the same variable layer height");
                }
            }
        }
    }

    // The minimum starts at the largest double so that the first extruder replaces it. Both bounds
    // cover the extruders of the whole print, not those of one object, and serve every line width
    // check below.
    double min_nozzle = std::numeric_limits<double>::max();
    double max_nozzle = 0;
    for (unsigned int e : extruders) {
        min_nozzle = std::min(min_nozzle, nozzle_of(e));
        max_nozzle = std::max(max_nozzle, nozzle_of(e));
    }
    // The first layer's width is the print's, against the first layer's height.
    if (std::string error;
        !validate_line_width(min_nozzle, max_nozzle, m_config, "initial_layer_line_width",
                             m_config.initial_layer_print_height.value, error))
        return result_of(error, "initial_layer_line_width", nullptr);

    for (const PrintObject* object : m_objects) {
        const PrintObjectConfig& c = object->config();
        const bool support = object->has_support();
        if (support && support_type_is_tree(c.support_type.value) &&
            organic_style(c.support_style.value)) {
            // The narrower of the support and interface lines sets the bound, so the tip has to be
            // at least as wide as the thinner of the two.
            const double width =
                std::min(PrintObject::make_support_flow(*object, 0).width(),
                         PrintObject::make_support_interface_flow(*object, 0).width());
            // With a width of 0.42, a tip of 0.4 is refused and the branch needs 0.84. The last
            // test ties the two together: a tip of 1.0 with a branch of 0.9 clears both width
            // limits but is refused because the branch is thinner than its tip.
            if (c.tree_support_tip_diameter.value < width - 0.0001)
                return message_result("Organic support tree tip diameter must not be smaller "
                                      "than support material extrusion width.",
                                      "tree_support_tip_diameter", object);
            if (c.tree_support_branch_diameter_organic.value < 2 * width - 0.0001)
                return message_result("Organic support branch diameter must not be smaller than "
                                      "2x support material extrusion width.",
                                      "tree_support_branch_diameter_organic", object);
            if (c.tree_support_tip_diameter.value > c.tree_support_branch_diameter_organic.value)
                return message_result("Organic support branch diameter must not be smaller than "
                                      "support tree tip diameter.",
                                      "tree_support_branch_diameter_organic", object);
        }
        // A remark, not a failure, so the loop goes on. A later object with the same problem
        // replaces the object named, and a finding of check_motion_limits at the end replaces the
        // message.
        if (warning && !c.enable_support.value && c.enforce_support_layers.value < 1 &&
            uses_enforcers(*object->model_object())) {
            warning->message = translate_text(
                "Support enforcers are used but support is not enabled. Please enable support.");
            warning->object = object;
        }
        // On a raft the first layer belongs to a support filament: the interface filament for a
        // single raft layer, the support filament for more. Its nozzle is then the limit in place
        // of the smallest one. With nozzles of 0.25 and 0.6, a first layer of 0.3 is refused
        // without a raft but passes on three raft layers using filament 2.
        double first_layer_limit = min_nozzle;
        if (c.raft_layers.value >= 1) {
            const int32_t filament = c.raft_layers.value == 1 ? c.support_interface_filament.value
                                                              : c.support_filament.value;
            // Filament numbers are 1-based, and 0 names no particular filament. In that case the
            // smallest nozzle stays the limit, and the subtraction, which would wrap around, is
            // not reached.
            if (filament != 0)
                first_layer_limit = m_config.nozzle_diameter.get_at(size_t(filament - 1));
        }
        if (m_config.initial_layer_print_height.value > first_layer_limit)
            return message_result("Layer height cannot exceed nozzle diameter",
                                  "initial_layer_print_height", object);
        // Held against the smallest nozzle in use anywhere in the print, even when this object
        // does not print with it.
        if (c.layer_height.value > min_nozzle)
            return message_result("Layer height cannot exceed nozzle diameter", "layer_height",
                                  object);
        const double layer_height = c.layer_height.value;
        std::string error;
        // validate_line_width writes the reason into `error`, which is passed on as it stands.
        // Support width is tested just for objects with support, so an unusable value there does
        // not block a print that has none.
        if (!validate_line_width(min_nozzle, max_nozzle, c, "line_width", layer_height, error))
            return result_of(error, "line_width", object);
        if (support && !validate_line_width(min_nozzle, max_nozzle, c, "support_line_width",
                                            layer_height, error))
            return result_of(error, "support_line_width", object);
        // These widths can differ from region to region, so each key is tried on every region of
        // the object. The key is the outer loop: a bad inner wall width in any region is reported
        // before a bad outer wall width.
        for (const char* key :
             {"inner_wall_line_width", "outer_wall_line_width", "sparse_infill_line_width",
              "internal_solid_infill_line_width", "top_surface_line_width"})
            for (const PrintRegion* region : object->region_list())
                if (!validate_line_width(min_nozzle, max_nozzle, region->config(), key,
                                         layer_height, error))
                    return result_of(error, key, object);
    }

    // With relative extrusion, two flavours need the extruder reset in at least one of the two
    // layer scripts. With absolute extrusion, a reset in either script is refused for any flavour,
    // and the script before the layer change is named first when both contain one.
    if (!m_vendor_printer) {
        const bool before =
            boost::regex_search(m_config.before_layer_change_gcode.value, g92_e0_pattern());
        const bool layer = boost::regex_search(m_config.layer_change_gcode.value, g92_e0_pattern());
        const GCodeFlavor flavor = m_config.gcode_flavor.value;
        if (m_config.use_relative_e_distances.value) {
            if ((flavor == gcfMarlinLegacy || flavor == gcfMarlinFirmware) && !before && !layer)
                return message_result(
                    "Relative extruder addressing requires resetting the extruder position at "
                    "each layer to prevent loss of floating point accuracy. Add \"G92 E0\" to "
                    "layer_gcode.",
                    "before_layer_change_gcode");
        } else if (before) {
            return message_result("\"G92 E0\" was found in before_layer_gcode, which is "
                                  "incompatible with absolute extruder addressing.",
                                  "before_layer_change_gcode");
        } else if (layer) {
            return message_result("\"G92 E0\" was found in layer_gcode, which is incompatible "
                                  "with absolute extruder addressing.",
                                  "layer_change_gcode");
        }
    } else {
        const BedType bed = m_config.curr_bed_type.value;
        const std::string key = bed_temperature_key(int(bed));
        // Beds without a temperature list ("Default Plate") accept every filament.
        if (const auto* temperatures =
                key.empty() ? nullptr : m_config.option<ConfigOptionInts>(key)) {
            // Indexed by the numeric value of the bed type, so the order must follow that
            // enumeration, and a new type with a temperature list needs its name added here.
            static const char* const bed_names[] = {"Default Plate", "Cool Plate",
                                                    "Engineering Plate", "High Temp Plate",
                                                    "Textured PEI Plate"};
            for (unsigned int e : extruders) {
                // A bed temperature of 0 marks a filament as unsuited to this plate. The first
                // such filament ends the check, even if others are unsuited too.
                if (temperatures->get_at(e) != 0)
                    continue;
                // Plate and filament are counted from 0 internally and shown from 1: plate index 0
                // with extruder 2 reads as plate 1 and filament 3. The same three texts go into
                // `params`, giving the caller the values apart from the translated sentence.
                const std::string plate = std::to_string(m_plate_index + 1);
                const std::string bed_name = translate_text(bed_names[int(bed)]);
                const std::string filament = std::to_string(e + 1);
                ValidationResult result;
                result.message = translate_format("Plate %d: %s does not support filament %s",
                                                  {plate, bed_name, filament}) +
                                 "\n";
                result.type = ValidationResultType::PlateFilamentMismatch;
                result.params = {plate, bed_name, filament};
                return result;
            }
        }
    }

    // Runs last, once the print is known to be acceptable. An exception in here is logged and
    // swallowed, because a missing machine limit should not stop a print over an optional remark.
    if (warning) {
        try {
            check_motion_limits(*this, *warning);
        } catch (const std::exception& e) {
            LogLine(scrivo::Level::warn) << "Tarn: validate motion ability failed: " << e.what();
        }
    }
    return {};
}

} // namespace Plyvex
