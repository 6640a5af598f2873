// Applying a model and a full configuration to a print: the settings diffs,
// the model synchronisation and the region sets, resetting only the steps
// whose inputs changed.

#include "engine/config/Exception.hpp"
#include "engine/config/options/ConfigOptionScalars.hpp"
#include "engine/config/options/ConfigOptionVectors.hpp"
#include "engine/config/tables/PrintConfigDefinition.hpp"
#include "engine/print/ModelSynchronisation.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintConfigDiff.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/utils/LogLine.hpp"

#include <boost/format.hpp>

#include <algorithm>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace Plyvex {
namespace {

bool is_wipe_tower_position(const std::string& key) {
    return key == "wipe_tower_x" || key == "wipe_tower_y";
}

// Equal at the plate index, or too short for it on both sides.
bool same_at_plate(const ConfigOption& a, const ConfigOption& b, int32_t plate_index) {
    const auto* x = dynamic_cast<const ConfigOptionFloats*>(&a);
    const auto* y = dynamic_cast<const ConfigOptionFloats*>(&b);
    // An option that is not a list of floats cannot be compared by plate and counts as different.
    if (x == nullptr || y == nullptr)
        return false;
    auto has = [plate_index](const ConfigOptionFloats& o) {
        return plate_index >= 0 && size_t(plate_index) < o.values.size();
    };
    if (!has(*x) && !has(*y))
        return true;
    return has(*x) && has(*y) && x->values[size_t(plate_index)] == y->values[size_t(plate_index)];
}

// A wipe tower position is a list with one entry per plate, and another plate's entry must not
// reset this print. At plate index 1, {10, 20} and {50, 20} are unequal lists but count as the
// same here.
bool differs(const std::string& key, const ConfigOption& a, const ConfigOption& b,
             int32_t plate_index) {
    if (a == b)
        return false;
    return !is_wipe_tower_position(key) || !same_at_plate(a, b, plate_index);
}

void log_keys(const char* what, const std::vector<std::string>& keys) {
    print_apply_log(boost::str(boost::format(", got %1%, size=%2%") % what % keys.size()));
    for (size_t i = 0; i < keys.size(); ++i)
        print_apply_log(boost::str(boost::format(", i=%1%, key=%2%") % i % keys[i]));
}

// The extruders the print's regions and the custom tool changes use, 0-based.
size_t used_extruder_count(const Print& print) {
    std::vector<int32_t> used;
    // The objects' region sets, not the print's region list: the list is renumbered
    // later in apply and may still name regions of removed objects here.
    std::vector<const PrintRegion*> regions;
    for (const PrintObject* object : print.objects())
        if (object->region_set())
            for (const std::unique_ptr<PrintRegion>& region : object->region_set()->regions)
                regions.push_back(region.get());
    // Filament settings count from 1; values of 0 or less name no extruder and are left out.
    for (const PrintRegion* region : regions)
        for (int32_t filament :
             {region->config().wall_filament.value, region->config().sparse_infill_filament.value,
              region->config().solid_infill_filament.value})
            if (filament > 0)
                used.push_back(filament - 1);
    const int32_t colours = int32_t(print.config().filament_colour.values.size());
    // Goes through the items of all plates, not just this print's own. Items for an extruder above
    // the number of filament colours are ignored.
    for (const auto& [plate, info] : print.model().custom_gcodes_per_plate)
        for (const CustomGCodeItem& item : info.gcodes)
            if (item.type == 2 && item.extruder <= colours)
                used.push_back(item.extruder - 1);
    // std::unique drops only neighbouring duplicates, so the list is sorted first: {0, 2, 0}
    // becomes {0, 0, 2} and counts as 2.
    std::sort(used.begin(), used.end());
    return size_t(std::unique(used.begin(), used.end()) - used.begin());
}

// Empties the parser's own variables before filling them, so a preset id missing from `config`
// leaves no old name behind, and anything else stored there is dropped too. The options are cloned
// because `config` keeps its own.
void store_preset_names(Print& print, const DynamicPrintConfig& config) {
    DynamicConfig& variables = print.placeholder_parser().own_variables();
    variables = DynamicConfig();
    for (const auto& [variable, key] : {std::pair{"print_preset", "print_settings_id"},
                                        std::pair{"filament_preset", "filament_settings_id"},
                                        std::pair{"printer_preset", "printer_settings_id"}})
        if (const ConfigOption* option = config.get_option(key))
            variables.put_owned_option(variable, option->clone());
}

} // namespace

void print_apply_log(const std::string& message) {
    LogLine() << "Plyvex::Print::apply" << message;
}

// Returns the keys whose effective value changes, with the filament's own retraction settings
// taken into account, and collects the overridden values in `filament_overrides`. Keys that one of
// the two configurations lacks are skipped. The caller must write the plain values first and
// `filament_overrides` over them.
std::vector<std::string> diff_print_config(const PrintConfig& current,
                                           const DynamicPrintConfig& wanted,
                                           DynamicPrintConfig& filament_overrides,
                                           int32_t plate_index) {
    const std::vector<std::string>& retract_keys = print_config_def().per_extruder_retract_keys();
    std::vector<std::string> changed;
    for (const std::string& key : current.keys()) {
        const ConfigOption* old_option = current.get_option(key);
        const ConfigOption* new_option = wanted.get_option(key);
        if (old_option == nullptr || new_option == nullptr)
            continue;
        const ConfigOption* filament = nullptr;
        // The binary search relies on the retraction keys being sorted.
        if (std::binary_search(retract_keys.begin(), retract_keys.end(), key))
            filament = wanted.get_option("filament_" + key);
        // Without a filament value, or with a nil one, the plain values are compared.
        if (filament == nullptr || filament->is_nil()) {
            if (differs(key, *old_option, *new_option, plate_index))
                changed.push_back(key);
            continue;
        }
        const bool overridden = new_option->overriden_by(*filament);
        if (!overridden && *old_option == *new_option)
            continue;
        std::unique_ptr<ConfigOption> copy = new_option->clone();
        copy->apply_override(*filament);
        // `current` already holds the overrides of the last apply, so the comparison needs the
        // overridden value too. If the printer says 0.8 and the filament 1.2, `current` has 1.2;
        // comparing it with 0.8 would report a change on every apply.
        const bool key_changed = !(*old_option == *copy);
        if (key_changed)
            changed.push_back(key);
        // A changed key has to be handed over as well, because apply first copies the plain value
        // and relies on this one to replace it. An overridden key is passed on even when its value
        // stayed the same.
        if (key_changed || overridden)
            filament_overrides.put_owned_option(key, std::move(copy));
    }
    return changed;
}

// Walks the keys of `wanted`: one that `current` lacks counts as changed, while one that only
// `current` has is not reported.
std::vector<std::string> diff_full_config(const DynamicPrintConfig& current,
                                          const DynamicPrintConfig& wanted, int32_t plate_index) {
    std::vector<std::string> changed;
    for (const auto& [key, option] : wanted.options()) {
        const ConfigOption* old_option = current.get_option(key);
        if (old_option == nullptr || differs(key, *old_option, *option, plate_index))
            changed.push_back(key);
    }
    return changed;
}

// A missing key gives false: the volume or layer range then has no setting of its own, and the
// caller has already tested the object's value.
bool config_has_scarf_seam(const DynamicPrintConfig& settings) {
    const ConfigOption* seam = settings.get_option("seam_slope_type");
    return seam != nullptr && seam->getInt() != 0;
}

// An object's own value goes before the one in `wanted`, and a volume or layer range can still
// turn the seam on when the object has it off. Throws when neither the object nor `wanted` has the
// key; with no objects it returns false without looking for it.
bool any_object_has_scarf_seam(const ModelObjectPtrs& objects, const DynamicPrintConfig& wanted) {
    for (const ModelObject* object : objects) {
        const ConfigOption* own = object->config.config.get_option("seam_slope_type");
        if (own == nullptr) {
            own = wanted.get_option("seam_slope_type");
            if (own == nullptr)
                throw UnknownOptionException("seam_slope_type");
        }
        if (own->getInt() != 0)
            return true;
        for (const ModelVolume* volume : object->volumes)
            if (config_has_scarf_seam(volume->config.config))
                return true;
        for (const auto& [range, settings] : object->layer_config_ranges)
            if (config_has_scarf_seam(settings.config))
                return true;
    }
    return false;
}

// Works in a fixed order: normalise the new settings, compare them with the stored ones, then
// under the state mutex reset steps, store the settings, synchronise the objects, normalise again
// and bring the region sets up to date. `status` gathers the strongest outcome on the way. An
// exception from the scarf seam checks leaves before any setting is stored.
ApplyStatus Print::apply(const Model& model, DynamicPrintConfig new_config) {
    ApplyStatusTracker status;
    print_apply_log(boost::str(boost::format(", Line %1%: enter") % 1019));

    // Adds the preset ids when they are missing, so that they can be found when the preset names
    // are stored.
    for (const char* key : {"print_settings_id", "filament_settings_id", "printer_settings_id"})
        new_config.get_option(key, true);

    // First normalisation; the keys it changes are only logged.
    const size_t used_before = used_extruder_count(*this);
    new_config.complete_fdm_basic_options();
    // The objects are still those of the previous apply, so these counts may be out of date. That
    // is why the same call is repeated after the synchronisation.
    const std::vector<std::string> changed_keys =
        new_config.complete_prime_tower_options(int32_t(m_objects.size()), int32_t(used_before));
    if (!changed_keys.empty())
        log_keys("changed_keys", changed_keys);

    // A first answer from the global setting; the loop at the end adds objects that turn support
    // on themselves.
    const ConfigOption* enable_support = new_config.get_option("enable_support");
    m_support_used = enable_support != nullptr && enable_support->getBool();

    if (any_object_has_scarf_seam(model.objects, new_config)) {
        // The option must already exist, as it is not created here. It is set before the
        // comparisons below so that a change of the flag shows up in them. Without a scarf seam
        // the incoming value is left as it is.
        ConfigOption* scarf = new_config.get_option("has_scarf_joint_seam", false);
        if (scarf == nullptr)
            throw UnknownOptionException("has_scarf_joint_seam");
        auto* flag = dynamic_cast<ConfigOptionBool*>(scarf);
        if (flag == nullptr)
            throw BadOptionTypeException("Conversion to a wrong type");
        flag->value = true;
        LogLine() << "Plyvex::Print::apply, has_scarf_joint_seam:" << 1;
    } else {
        LogLine() << "Plyvex::Print::apply, has_scarf_joint_seam:" << 0;
    }

    DynamicPrintConfig filament_overrides;
    const std::vector<std::string> print_diff =
        diff_print_config(m_config, new_config, filament_overrides, m_plate_index);
    const std::vector<std::string> full_config_diff =
        diff_full_config(m_full_print_config, new_config, m_plate_index);
    const std::vector<std::string> object_diff = m_default_object_config.differing_keys(new_config);
    const std::vector<std::string> region_diff = m_default_region_config.differing_keys(new_config);
    // Passing false records a change without a reset; later calls pass on whether a step was
    // really reset.
    if (!print_diff.empty() || !object_diff.empty() || !region_diff.empty()) {
        status.raise(false);
        print_apply_log(
            boost::str(boost::format(", got print_diff %1%, object_diff %2%, region_diff %3%, set "
                                     "status to APPLY_STATUS_CHANGED") %
                       print_diff.size() % object_diff.size() % region_diff.size()));
    }

    // Held until the function returns, because the step resets below require the caller to own the
    // state mutex.
    std::scoped_lock lock(m_state_mutex);

    if (!print_diff.empty())
        status.raise(reset_steps_for_changed_options(print_diff));

    size_t extruder_count = m_config.filament_diameter.values.size();
    bool extruders_changed = false;
    // Any changed key resets at least the export, even when it belongs to none of the three typed
    // configurations.
    if (!full_config_diff.empty()) {
        print_apply_log(boost::str(boost::format(" %1%: found full_config_diff changed.") % 1093));
        status.raise(invalidate_print_step(PrintStep::GCodeExport));
        store_preset_names(*this, new_config);
        m_placeholder_parser.take_changed_options(filament_overrides);
        // The plain values go in first and the filament overrides second. In the other order a
        // changed retraction key would end up with the printer's value instead of the filament's.
        m_config.apply_listed_keys(new_config, print_diff, true);
        m_config.apply_all(filament_overrides, true);
        m_default_object_config.apply_listed_keys(new_config, object_diff, true);
        m_default_region_config.apply_listed_keys(new_config, region_diff, true);
        // Copied, not moved, since the second normalisation still works on new_config.
        m_full_print_config = new_config;
        const size_t count = m_config.filament_diameter.values.size();
        if (count != extruder_count) {
            extruder_count = count;
            extruders_changed = true;
        }
    }

    // Filled by the synchronisation and looked up by model object id when the region sets are
    // built; a model object without an entry makes `at` throw there.
    ModelObjectMatches matches;
    bool regions_reshuffled = false;
    synchronize_model_and_objects(*this, model, {object_diff, extruder_count, extruders_changed},
                                  status, matches, regions_reshuffled);

    // Switching the prime tower on or off slices every object again. It is done after the
    // synchronisation so that it reaches the objects the print has now.
    if (std::find(print_diff.begin(), print_diff.end(), "enable_prime_tower") != print_diff.end())
        for (PrintObject* object : m_objects)
            status.raise(object->reset_step(PrintObjectStep::Slice));

    // Second normalisation, now that the objects are known.
    const std::vector<std::string> new_changed_keys = new_config.complete_prime_tower_options(
        int32_t(m_objects.size()), int32_t(used_extruder_count(*this)));
    // These keys changed after the comparisons above, so print_diff and full_config_diff do not
    // cover them. Their steps are reset and their values stored here separately.
    if (!new_changed_keys.empty()) {
        log_keys("new_changed_keys", new_changed_keys);
        status.raise(false);
        status.raise(reset_steps_for_changed_options(new_changed_keys));
        status.raise(invalidate_print_step(PrintStep::GCodeExport));
        // With a difference found earlier, the preset names have already been stored.
        if (full_config_diff.empty()) {
            print_apply_log(boost::str(
                boost::format(" %1%: full_config_diff previous empty, need to apply now.") % 1457));
            store_preset_names(*this, new_config);
        }
        m_config.apply_listed_keys(new_config, new_changed_keys, true);
        m_default_object_config.apply_listed_keys(new_config, new_changed_keys, true);
        m_default_region_config.apply_listed_keys(new_config, new_changed_keys, true);
        // Nothing further down reads new_config, so it can be moved from.
        m_full_print_config = std::move(new_config);
    }

    // Region sets, one per model object, shared by its print objects.
    for (auto run = m_objects.begin(); run != m_objects.end();) {
        ModelObject* model_object = (*run)->model_object();
        // Relies on the print objects of one model object standing side by side in m_objects; the
        // run ends at the first object of another.
        const auto run_end = std::find_if(run, m_objects.end(), [&](const PrintObject* o) {
            return o->model_object() != model_object;
        });
        ModelObjectMatch& entry = matches.at(model_object->id());
        if (!entry.region_set)
            entry.region_set = ObjectRegionSetRef(new ObjectRegionSet());
        ObjectRegionSet& set = *entry.region_set;
        std::vector<uint32_t> painting_extruders;
        // Extruder numbers from 1, so three extruders give {1, 2, 3}. The list stays empty for an
        // unpainted object or a single extruder.
        if (extruder_count > 1 && model_object->has_color_painting())
            for (uint32_t e = 1; e <= extruder_count; ++e)
                painting_extruders.push_back(e);
        // Objects that have no region set yet are passed over; they receive theirs at the end of
        // the run.
        auto reset_holders = [&] {
            for (auto it = run; it != run_end; ++it)
                if ((*it)->region_set())
                    status.raise((*it)->reset_all_steps());
        };
        if (entry.region_set_status == RegionSetStatus::RegionsValid) {
            const Transform3d& placed = entry.instance_groups.front().transform;
            // A turn about z keeps the set usable. Any other difference in the transform, such as
            // a tilt or a new scale, means starting over: the holders' steps are reset first, then
            // the set is emptied.
            if (!same_up_to_z_rotation(set.extents_transform, placed)) {
                reset_holders();
                set.clear();
                entry.region_set_status = RegionSetStatus::RegionsInvalid;
                regions_reshuffled = true;
            } else if (!verify_object_region_set(
                           model_object->volumes, m_default_region_config, extruder_count, set,
                           [&](const PrintRegionConfig& old_config,
                               const PrintRegionConfig& new_region_config,
                               const std::vector<std::string>& keys) {
                               // Called for a region that stays but has new settings. It resets
                               // just the steps those keys affect, in each object of the run that
                               // holds the set, so the set itself can remain valid.
                               for (auto it = run; it != run_end; ++it)
                                   if ((*it)->region_set())
                                       status.raise((*it)->reset_steps_for_changed_options(
                                           old_config, new_region_config, keys));
                           })) {
                // The volumes or settings no longer fit the existing regions. Unlike the branch
                // above, the set is not cleared, and its status tells that the extents may be
                // kept.
                reset_holders();
                entry.region_set_status = RegionSetStatus::RegionsKeepExtents;
                regions_reshuffled = true;
            }
        }
        if (entry.region_set_status != RegionSetStatus::RegionsValid) {
            // Painted objects are built without an XY offset; others use the compensation of the
            // run's first object.
            const float xy_offset = model_object->has_color_painting()
                                        ? 0.f
                                        : float((*run)->config().xy_contour_compensation.value);
            // Rebuilds the set in place, so objects that already share it see the new regions
            // without being given a new reference.
            build_object_region_set(
                set, model_object->volumes, build_layer_ranges(model_object->layer_config_ranges),
                m_default_region_config, entry.instance_groups.front().transform, extruder_count,
                xy_offset, painting_extruders);
        }
        for (auto it = run; it != run_end; ++it)
            if (!(*it)->region_set())
                (*it)->set_region_set(entry.region_set);
        run = run_end;
    }

    // A region whose object went away leaves the list pointing at freed memory: renumber
    // then too.
    if (!regions_reshuffled) {
        // The pointers in m_regions are only compared here, not followed, as some may belong to
        // deleted regions. Sorting the live ones allows the binary search.
        std::vector<const PrintRegion*> live;
        for (const PrintObject* object : m_objects)
            if (object->region_set())
                for (const std::unique_ptr<PrintRegion>& region : object->region_set()->regions)
                    live.push_back(region.get());
        std::sort(live.begin(), live.end());
        for (const PrintRegion* region : m_regions)
            if (!std::binary_search(live.begin(), live.end(), region))
                regions_reshuffled = true;
    }
    if (regions_reshuffled) {
        m_regions.clear();
        const ObjectRegionSet* previous = nullptr;
        for (const PrintObject* object : m_objects) {
            // Objects that share a set are neighbours, so comparing with the previous set is
            // enough to list it once. Two objects sharing a set of two regions, followed by one
            // with a single region, give the ids 0, 1 and 2.
            if (object->region_set().get() == previous)
                continue;
            previous = object->region_set().get();
            for (const std::unique_ptr<PrintRegion>& region : previous->regions) {
                // A region's id is its index in m_regions, so both are renewed together.
                region->set_print_region_id(int32_t(m_regions.size()));
                m_regions.push_back(region.get());
            }
        }
    }

    for (PrintObject* object : m_objects) {
        // Comes after the settings and region sets are final, as the parameters are to match the
        // new state.
        object->update_slicing_parameters();
        // The support step reads the other objects' results, so it runs anew
        // on every apply; that alone is no change.
        object->reset_step(PrintObjectStep::Support);
        m_support_used = m_support_used || object->config().enable_support.value;
    }

    // An apply that changed nothing leaves the count alone, even though the support steps were
    // reset just above.
    if (status.status != APPLY_STATUS_NONE)
        increase_modified_count();
    std::ostringstream address;
    address << static_cast<const void*>(this);
    print_apply_log(boost::str(boost::format(" %1%: finished,  this %2%, m_modified_count %3%, "
                                             "apply_status %4%, m_support_used %5%") %
                               1595 % address.str() % m_modified_count % uint32_t(status.status) %
                               (m_support_used ? 1 : 0)));
    return status.status;
}

} // namespace Plyvex
