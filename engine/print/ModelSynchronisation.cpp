/*
 * Brings a print's own copy of the model and its list of print objects in line with a new model,
 * resetting the print steps that each difference touches. Phase A matches model objects by id and
 * records a status per id in `matches`; phase B compares the matched pairs and updates the print's
 * copies; phase C regroups the placements and reuses or rebuilds print objects. The phases must
 * run in this order: B pairs the two object lists by position, which A has aligned, and C relies
 * on the Dropped marks that B leaves in `print_matches`. Effects are reported through the shared
 * status tracker and `regions_reshuffled`.
 */
#include "engine/print/ModelSynchronisation.hpp"

#include "engine/model/Model.hpp"
#include "engine/model/ModelChanges.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"

#include <boost/format.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>

namespace Plyvex {
namespace {

// One existing print object and what becomes of it. It starts Unmatched, may be Dropped by phase B
// or C, and becomes Reused when a placement group has its transform. When the object list is
// replaced, whatever isn't Reused is deleted.
struct PrintObjectMatch {
    enum Status : int32_t { Unmatched = 0, Dropped = 1, Reused = 2 };
    PrintObject* object = nullptr;
    Transform3d transform;
    Status status = Unmatched;
};
// By model object id; entries of one id in the order they were added.
using PrintObjectMatches = std::multimap<uint64_t, PrintObjectMatch>;

// Lets a transform be a map key. Two keys are the same when transform_less orders neither before
// the other, so there is no tolerance between groups.
struct TransformLess {
    bool operator()(const Transform3d& a, const Transform3d& b) const {
        return transform_less(a, b);
    }
};

// try_emplace keeps the first entry of an id, so several print objects that share one model object
// leave a single entry.
void add_match(ModelObjectMatches& matches, uint64_t id, ModelObjectMatch::Status status) {
    matches.try_emplace(id, ModelObjectMatch{id, status, {}, {}, RegionSetStatus::RegionsInvalid});
}

// Keeps the items of type 2 in their order, so that two lists can be compared for these alone.
std::vector<CustomGCodeItem> tool_changes(const CustomGCodeInfo& info) {
    std::vector<CustomGCodeItem> out;
    for (const CustomGCodeItem& item : info.gcodes)
        if (item.type == 2)
            out.push_back(item);
    return out;
}

// The sizes are compared first because this form of std::equal reads as many elements from b as a
// holds.
bool items_equal(const std::vector<CustomGCodeItem>& a, const std::vector<CustomGCodeItem>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), custom_gcode_items_equal);
}

// Stores the new plate's items in the print's model and resets as little as the change allows. An
// edit to an item of another type with two extruders resets the export alone; an added item of
// type 2 resets the wipe tower too. With one extruder the tower is left alone unless the extruders
// changed.
void sync_custom_gcodes(Print& print, const Model& model, const ModelSyncInputs& inputs,
                        ApplyStatusTracker& status) {
    Model& own = print.model();
    const CustomGCodeInfo before = own.plate_custom_gcodes();
    const CustomGCodeInfo after = model.plate_custom_gcodes();
    if (before.mode == after.mode && items_equal(before.gcodes, after.gcodes))
        return;
    static constexpr std::array tower_and_export{PrintStep::WipeTower, PrintStep::GCodeExport};
    if (inputs.extruders_changed)
        status.raise(print.reset_steps(tower_and_export));
    else if (inputs.extruder_count <= 1)
        status.raise(print.invalidate_print_step(PrintStep::GCodeExport));
    else if (!items_equal(tool_changes(before), tool_changes(after)))
        status.raise(print.reset_steps(tower_and_export));
    else
        status.raise(print.invalidate_print_step(PrintStep::GCodeExport));
    own.custom_gcodes_per_plate[own.current_plate] = after;
}

// Phase A: the print's model copy takes the new model's object list.
void match_model_objects(Print& print, const Model& model, const ModelSyncInputs& inputs,
                         ApplyStatusTracker& status, ModelObjectMatches& matches,
                         bool& regions_reshuffled) {
    // There are four outcomes: a different model id replaces everything, an identical list is
    // kept, a list that grew at its end gets copies of the new objects, and any other change is
    // matched object by object.
    Model& own = print.model();
    if (model.id() != own.id()) {
        print.copy_cancel_callback()();
        status.raise(print.reset_all_steps());
        // The ids are recorded and the print objects deleted before assign_copy replaces the model
        // objects that they refer to.
        for (PrintObject* object : print.objects()) {
            add_match(matches, object->model_object()->id(), ModelObjectMatch::Removed);
            status.raise(object->reset_all_steps());
            delete object;
        }
        print.objects().clear();
        regions_reshuffled = true;
        own.assign_copy(model);
        for (const ModelObject* object : own.objects)
            add_match(matches, object->id(), ModelObjectMatch::Added);
        return;
    }

    // Set before the custom G-code is synchronised, because the new items are stored under
    // own.current_plate.
    own.current_plate = model.current_plate;
    sync_custom_gcodes(print, model, inputs, status);

    if (model_objects_same(own, model)) {
        for (const ModelObject* object : own.objects)
            add_match(matches, object->id(), ModelObjectMatch::Kept);
        return;
    }
    if (model_objects_appended(own, model)) {
        for (const ModelObject* object : own.objects)
            add_match(matches, object->id(), ModelObjectMatch::Kept);
        // The start index is read before the list grows: with 2 own objects and 4 in the new
        // model, objects 2 and 3 are copied.
        for (size_t i = own.objects.size(); i < model.objects.size(); ++i) {
            add_match(matches, model.objects[i]->id(), ModelObjectMatch::Added);
            own.add_object_exact_copy(*model.objects[i]);
        }
        print_apply_log(boost::str(boost::format(" %1%: new model objects added.") % 1171));
        return;
    }

    print_apply_log(boost::str(boost::format(" %1%: model object changed.") % 1174));
    print.copy_cancel_callback()();
    // The pointers are moved out and sorted by id for binary search. Each old object must then end
    // up back in own.objects or in `removed`, or it would leak. With old ids 4, 6, 9 and wanted
    // ids 9, 4, 12, the objects 9 and 4 return in that order, 12 is copied and 6 is removed.
    ModelObjectPtrs old_objects = std::move(own.objects);
    own.objects.clear();
    std::sort(old_objects.begin(), old_objects.end(),
              [](const ModelObject* a, const ModelObject* b) { return a->id() < b->id(); });
    for (const ModelObject* wanted : model.objects) {
        const auto it = std::lower_bound(
            old_objects.begin(), old_objects.end(), wanted->id(),
            [](const ModelObject* object, uint64_t id) { return object->id() < id; });
        if (it != old_objects.end() && (*it)->id() == wanted->id()) {
            own.objects.push_back(*it);
            add_match(matches, wanted->id(), ModelObjectMatch::Moved);
        } else {
            own.add_object_exact_copy(*wanted);
            add_match(matches, wanted->id(), ModelObjectMatch::Added);
        }
    }
    std::vector<std::unique_ptr<ModelObject>> removed;
    // At this point `matches` holds the ids of the new model, so an old id that is absent from it
    // belongs to an object that is gone.
    for (ModelObject* object : old_objects)
        if (!matches.contains(object->id())) {
            add_match(matches, object->id(), ModelObjectMatch::Removed);
            removed.emplace_back(object);
        }
    if (removed.empty())
        return;
    // Print objects of removed model objects are deleted here, while `removed` still keeps those
    // model objects alive for the id lookup. The lookup with at() succeeds because every old model
    // object has an entry by now.
    PrintObjectPtrs kept;
    kept.reserve(print.objects().size());
    for (PrintObject* object : print.objects()) {
        if (matches.at(object->model_object()->id()).status == ModelObjectMatch::Removed) {
            status.raise(object->reset_all_steps());
            delete object;
        } else {
            kept.push_back(object);
        }
    }
    print.objects() = std::move(kept);
    // `removed` destroys the model objects nothing refers to any more.
}

// Phase B: what changed in each model object that was there before.
void update_model_objects(Print& print, const Model& model, const ModelSyncInputs& inputs,
                          ApplyStatusTracker& status, ModelObjectMatches& matches,
                          PrintObjectMatches& print_matches) {
    using enum ModelVolumeType;
    Model& own = print.model();
    for (size_t i = 0; i < model.objects.size(); ++i) {
        // Phase A left both lists in the same order, so index i names the same object in each.
        ModelObject& m = *own.objects[i];
        const ModelObject& n = *model.objects[i];
        ModelObjectMatch& entry = matches.at(m.id());
        if (entry.status == ModelObjectMatch::Added)
            continue;
        // A change of extruders counts as a change of parts only for an object with colour
        // painting.
        const bool parts_changed =
            volume_list_changed_any(m, n, {MODEL_PART, NEGATIVE_VOLUME, PARAMETER_MODIFIER}) ||
            color_painting_changed(m, n) || (n.has_color_painting() && inputs.extruders_changed);
        const bool supports_changed = volume_list_changed(m, n, SUPPORT_BLOCKER) ||
                                      volume_list_changed(m, n, SUPPORT_ENFORCER);
        // Layer heights of the ranges are compared only while the new object has no layer height
        // profile.
        const bool ranges_changed = !layer_config_ranges_equal(
            m.layer_config_ranges, n.layer_config_ranges, n.layer_height_profile.values.empty());
        const bool origin_changed = m.origin_translation.x() != n.origin_translation.x() ||
                                    m.origin_translation.y() != n.origin_translation.y() ||
                                    m.origin_translation.z() != n.origin_translation.z();
        const auto [first, last] = print_matches.equal_range(m.id());
        // Without a print object the entry has no region set, which leads to RegionsInvalid below
        // if the geometry changed.
        if (first != last)
            entry.region_set = first->second.object->region_set();

        if (parts_changed || origin_changed || ranges_changed ||
            m.layer_height_profile.timestamp() != n.layer_height_profile.timestamp()) {
            // A changed part alone keeps the region set with the extents of unchanged volumes,
            // while a moved origin or changed ranges make the whole set invalid and clear it.
            entry.region_set_status = !entry.region_set || origin_changed || ranges_changed
                                          ? RegionSetStatus::RegionsInvalid
                                          : RegionSetStatus::RegionsKeepExtents;
            for (auto it = first; it != last; ++it) {
                status.raise(it->second.object->reset_all_steps());
                it->second.status = PrintObjectMatch::Dropped;
            }
            // Has to run before assign_copy, since it compares the old volumes of m with the new
            // ones.
            if (entry.region_set_status == RegionSetStatus::RegionsKeepExtents)
                keep_unchanged_volume_extents(*entry.region_set, ModelVolumePtrs(m.volumes),
                                              ModelVolumePtrs(n.volumes));
            else if (entry.region_set)
                entry.region_set->clear();
            m.assign_copy(n);
            // The print objects are Dropped, and phase C configures their replacements from
            // scratch, so there are no settings to compare for them.
            if (parts_changed)
                continue;
        } else {
            entry.region_set_status = RegionSetStatus::RegionsValid;
            if (supports_changed) {
                print.copy_cancel_callback()();
                // Told to the tracker even when the object has no print objects whose support step
                // could be reset.
                status.raise(false);
                for (auto it = first; it != last; ++it)
                    status.raise(it->second.object->reset_step(PrintObjectStep::Support));
                sync_support_volumes(m, n);
            } else if (support_painting_changed(m, n)) {
                for (auto it = first; it != last; ++it)
                    status.raise(it->second.object->reset_step(PrintObjectStep::Support));
            } else if (seam_painting_changed(m, n)) {
                status.raise(print.invalidate_print_step(PrintStep::GCodeExport));
            }
        }

        // Object settings.
        const bool settings_changed = m.config.timestamp() != n.config.timestamp();
        // Comes before config_for_model_object, which reads the settings from m.
        if (settings_changed)
            m.config.assign(n.config);
        if (!inputs.object_diff.empty() || settings_changed || inputs.extruders_changed) {
            const PrintObjectConfig wanted = PrintObject::config_for_model_object(
                print.default_object_config(), m, inputs.extruder_count);
            for (auto it = first; it != last; ++it) {
                PrintObject& object = *it->second.object;
                const std::vector<std::string> keys = object.config().differing_keys(wanted);
                if (keys.empty())
                    continue;
                // The steps are chosen from the old and the wanted values, so the reset must come
                // before the keys are overwritten.
                status.raise(object.reset_steps_for_changed_options(object.config(), wanted, keys));
                object.config().apply_listed_keys(wanted, keys, true);
            }
        }

        // Reached when the parts are unchanged, so the volumes of each type pair up by position.
        copy_volume_settings(m, n, MODEL_PART);
        copy_volume_settings(m, n, PARAMETER_MODIFIER);
        copy_layer_config_range_settings(m.layer_config_ranges, n.layer_config_ranges);
        m.name = n.name;
        m.input_file = n.input_file;
        // The object's own flag decides, with its placements', whether it gets print objects.
        m.printable = n.printable;

        // Instances.
        const bool same_instances =
            m.instances.size() == n.instances.size() &&
            std::equal(
                m.instances.begin(), m.instances.end(), n.instances.begin(),
                [](const ModelInstance* a, const ModelInstance* b) { return a->id() == b->id(); });
        // With the same ids in the same order the instances are updated in place; otherwise the
        // list is rebuilt from copies and the export is reset. In-place moves raise no status
        // here: phase C reports them when it regroups the placements.
        if (same_instances) {
            bool differ = false;
            for (size_t k = 0; k < m.instances.size() && !differ; ++k) {
                const ModelInstance& a = *m.instances[k];
                const ModelInstance& b = *n.instances[k];
                differ = a.print_volume_state != b.print_volume_state ||
                         a.printable != b.printable ||
                         !a.get_matrix().isApprox(b.get_matrix(), 1e-12);
            }
            if (differ) {
                // The bounding box depends on the placements about to be overwritten.
                m.invalidate_bounding_box();
                for (size_t k = 0; k < m.instances.size(); ++k) {
                    m.instances[k]->transformation = n.instances[k]->transformation;
                    m.instances[k]->print_volume_state = n.instances[k]->print_volume_state;
                    m.instances[k]->printable = n.instances[k]->printable;
                }
            }
        } else {
            status.raise(print.invalidate_print_step(PrintStep::GCodeExport));
            m.clear_instances();
            for (const ModelInstance* instance : n.instances)
                m.add_instance_copy(*instance);
        }
    }
}

// Phase C: a print object for every group of placements, reusing the old
// one of the same transform.
void rebuild_print_objects(Print& print, const ModelSyncInputs& inputs, ApplyStatusTracker& status,
                           ModelObjectMatches& matches, PrintObjectMatches& print_matches,
                           bool& regions_reshuffled) {
    Model& own = print.model();
    PrintObjectPtrs objects;
    objects.reserve(std::max(print.objects().size(), own.objects.size()));
    bool new_objects = false;
    for (ModelObject* m : own.objects) {
        ModelObjectMatch& entry = matches.at(m->id());
        entry.instance_groups = group_instances_by_transform(*m);
        // Pointers into the multimap stay valid because nothing is inserted or erased while they
        // are in use.
        std::vector<PrintObjectMatch*> old;
        const auto [first, last] = print_matches.equal_range(m->id());
        for (auto it = first; it != last; ++it)
            if (it->second.status != PrintObjectMatch::Dropped)
                old.push_back(&it->second);

        const PrintObject* last_created = nullptr;
        // The first print object made for a model object computes its config, and the next ones
        // copy it, since the inputs are the same.
        auto create = [&](InstanceGroup& group) {
            auto* made = new PrintObject(&print, m, group.transform, std::move(group.instances));
            if (last_created == nullptr)
                made->config() = PrintObject::config_for_model_object(print.default_object_config(),
                                                                      *m, inputs.extruder_count);
            else
                made->config() = last_created->config();
            last_created = made;
            objects.push_back(made);
            new_objects = true;
        };
        if (old.empty()) {
            for (InstanceGroup& group : entry.instance_groups)
                create(group);
            continue;
        }
        // Puts the old objects in the order in which the groups arrive, so that one forward pass
        // can pair them.
        std::stable_sort(old.begin(), old.end(),
                         [](const PrintObjectMatch* a, const PrintObjectMatch* b) {
                             return transform_less(a->transform, b->transform);
                         });
        auto cursor = old.begin();
        // A merge of two sorted lists in which the cursor never moves back. With old transforms A
        // < C and groups B < C, A is passed over and stays Unmatched, B gets a new object and
        // marks C Dropped, then group C matches it and turns it to Reused.
        for (InstanceGroup& group : entry.instance_groups) {
            while (cursor != old.end() && transform_less((*cursor)->transform, group.transform))
                ++cursor;
            if (cursor != old.end() && transforms_equal((*cursor)->transform, group.transform)) {
                const int replaced =
                    (*cursor)->object->replace_instances(std::move(group.instances));
                // A result of 0 leaves the status alone, 2 is raised as true and any other value
                // as false.
                if (replaced != 0)
                    status.raise(replaced == 2);
                objects.push_back((*cursor)->object);
                (*cursor)->status = PrintObjectMatch::Reused;
            } else {
                create(group);
                if (cursor != old.end())
                    (*cursor)->status = PrintObjectMatch::Dropped;
            }
        }
    }

    // Compares pointers and their order, so reordering the model objects also counts as a change.
    // If the lists are equal, every old object was reused and there is nothing to delete.
    if (objects != print.objects()) {
        print_apply_log(boost::str(boost::format(" %1%: found print object changed.") % 1409));
        print.copy_cancel_callback()();
        status.raise(print.reset_all_steps());
        print.objects() = std::move(objects);
        bool deleted_objects = false;
        for (auto& [id, match] : print_matches)
            if (match.status != PrintObjectMatch::Reused) {
                status.raise(match.object->reset_all_steps());
                delete match.object;
                deleted_objects = true;
            }
        if (new_objects || deleted_objects) {
            static constexpr std::array steps{PrintStep::SkirtBrim, PrintStep::WipeTower,
                                              PrintStep::GCodeExport};
            status.raise(print.reset_steps(steps));
        }
        if (new_objects)
            status.raise(false);
        regions_reshuffled = true;
    }
    // The entries may point to print objects that were just deleted.
    print_matches.clear();
}

} // namespace

void synchronize_model_and_objects(Print& print, const Model& model, const ModelSyncInputs& inputs,
                                   ApplyStatusTracker& status, ModelObjectMatches& matches,
                                   bool& regions_reshuffled) {
    match_model_objects(print, model, inputs, status, matches, regions_reshuffled);
    PrintObjectMatches print_matches;
    // Built after phase A, which may delete print objects, so the map holds just the surviving
    // ones.
    for (PrintObject* object : print.objects())
        print_matches.emplace(
            object->model_object()->id(),
            PrintObjectMatch{object, object->trafo(), PrintObjectMatch::Unmatched});
    update_model_objects(print, model, inputs, status, matches, print_matches);
    rebuild_print_objects(print, inputs, status, matches, print_matches, regions_reshuffled);
}

// Placements that differ only by a shift in x and y share one group, while rotation, scale,
// mirroring or height separate them. Two copies 30 mm apart in x give one group with two
// instances. The groups come out in transform_less order, which phase C needs for its merge.
std::vector<InstanceGroup> group_instances_by_transform(const ModelObject& object) {
    std::map<Transform3d, InstanceGroup, TransformLess> groups;
    // No groups means that phase C deletes the print objects this model object had.
    if (!object.printable)
        return {};
    for (ModelInstance* instance : object.instances) {
        if (!instance->printable ||
            instance->print_volume_state != ModelInstancePrintVolumeState::Inside)
            continue;
        Transform3d matrix = instance->get_matrix();
        // The offset is truncated toward zero to a grid of 1e-6, so 12.5 becomes 12500000. It must
        // be read before the two cells are zeroed for the key.
        const Point shift(int32_t(std::trunc(matrix(0, 3) / 1e-6)),
                          int32_t(std::trunc(matrix(1, 3) / 1e-6)));
        matrix(0, 3) = 0.;
        matrix(1, 3) = 0.;
        InstanceGroup& group = groups[matrix];
        group.transform = matrix;
        group.instances.push_back(PrintInstance{nullptr, instance, shift});
    }
    std::vector<InstanceGroup> out;
    out.reserve(groups.size());
    for (auto& [matrix, group] : groups)
        out.push_back(std::move(group));
    return out;
}

// Compares the 16 stored values in turn, and the first difference decides. Any fixed order would
// do, as long as grouping and merging use the same one.
bool transform_less(const Transform3d& a, const Transform3d& b) {
    const double* x = a.data();
    const double* y = b.data();
    for (int i = 0; i < 16; ++i) {
        if (x[i] < y[i])
            return true;
        if (x[i] > y[i])
            return false;
    }
    return false;
}

// Exact, to agree with the ordering above: two transforms without NaN are equal here just when
// neither is less. A NaN makes them unequal.
bool transforms_equal(const Transform3d& a, const Transform3d& b) {
    const double* x = a.data();
    const double* y = b.data();
    for (int i = 0; i < 16; ++i)
        if (!(x[i] == y[i]))
            return false;
    return true;
}

// Heights are compared exactly, so the smallest shift in print_z counts as a change.
bool custom_gcode_items_equal(const CustomGCodeItem& a, const CustomGCodeItem& b) {
    return a.print_z == b.print_z && a.type == b.type && a.extruder == b.extruder &&
           a.color == b.color && a.extra == b.extra;
}

// Walks both lists in key order and allows 1e-4 on each bound: 0 to 5 equals 0 to 5.00005 but not
// 0 to 5.001. If a range on either side has no layer_height, the lists count as different.
bool layer_config_ranges_equal(const LayerConfigRanges& old_ranges,
                               const LayerConfigRanges& new_ranges, bool check_layer_height) {
    if (old_ranges.size() != new_ranges.size())
        return false;
    for (auto o = old_ranges.begin(), n = new_ranges.begin(); o != old_ranges.end(); ++o, ++n) {
        const ConfigOption* old_height = o->second.config.get_option("layer_height");
        const ConfigOption* new_height = n->second.config.get_option("layer_height");
        if (old_height == nullptr || new_height == nullptr)
            return false;
        if (std::abs(o->first.first - n->first.first) > 1e-4 ||
            std::abs(o->first.second - n->first.second) > 1e-4)
            return false;
        if (check_layer_height && std::abs(old_height->getFloat() - new_height->getFloat()) > 1e-4)
            return false;
    }
    return true;
}

// Pairs the ranges by position, because bounds accepted as equal may still differ slightly. The
// destination keeps its own bounds, and the copy stops at the shorter list.
void copy_layer_config_range_settings(LayerConfigRanges& destination,
                                      const LayerConfigRanges& source) {
    auto d = destination.begin();
    for (auto s = source.begin(); s != source.end() && d != destination.end(); ++s, ++d)
        d->second = s->second;
}

// Pairs the k-th volume of the type on one side with the k-th on the other, skipping other types.
// With a part, a blocker and a part, the parts at positions 0 and 2 are paired with the first two
// parts of the source.
void copy_volume_settings(ModelObject& destination, const ModelObject& source,
                          ModelVolumeType type) {
    auto of_type = [type](const ModelVolume* volume) { return volume->type() == type; };
    auto d = std::find_if(destination.volumes.begin(), destination.volumes.end(), of_type);
    auto s = std::find_if(source.volumes.begin(), source.volumes.end(), of_type);
    while (d != destination.volumes.end() && s != source.volumes.end()) {
        ModelVolume& to = **d;
        const ModelVolume& from = **s;
        if (&to != &from)
            to.name = from.name;
        if (to.config.timestamp() != from.config.timestamp())
            to.config.assign(from.config);
        to.supported_facets.assign(from.supported_facets);
        to.seam_facets.assign(from.seam_facets);
        to.mmu_segmentation_facets.assign(from.mmu_segmentation_facets);
        d = std::find_if(std::next(d), destination.volumes.end(), of_type);
        s = std::find_if(std::next(s), source.volumes.end(), of_type);
    }
}

// Rebuilds the volume list in the source's order, reusing volumes by id so that pointers to kept
// ones stay valid. With old ids 3, 5, 7 and source ids 3, 7, 9, volumes 3 and 7 are kept, 9 is
// copied and 5 is deleted.
void sync_support_volumes(ModelObject& destination, const ModelObject& source) {
    std::vector<std::pair<ModelVolume*, bool>> old;
    old.reserve(destination.volumes.size());
    for (ModelVolume* volume : destination.volumes)
        old.emplace_back(volume, false);
    std::sort(old.begin(), old.end(),
              [](const auto& a, const auto& b) { return a.first->id() < b.first->id(); });
    // From here until the list is rebuilt, `old` holds the sole record of the volumes, with a flag
    // for those put back.
    destination.volumes.clear();
    for (const ModelVolume* wanted : source.volumes) {
        const auto it = std::lower_bound(old.begin(), old.end(), wanted->id(),
                                         [](const std::pair<ModelVolume*, bool>& entry,
                                            uint64_t id) { return entry.first->id() < id; });
        if (it != old.end() && it->first->id() == wanted->id()) {
            it->second = true;
            ModelVolume* kept = it->first;
            destination.volumes.push_back(kept);
            // A kept blocker may have become an enforcer or been moved, so its type and matrix are
            // taken over. Other kept volumes are just put back in order.
            if (kept->type() == ModelVolumeType::SUPPORT_BLOCKER ||
                kept->type() == ModelVolumeType::SUPPORT_ENFORCER) {
                kept->set_type(wanted->type());
                kept->set_transformation_matrix(wanted->get_matrix());
            }
        } else {
            destination.add_volume_copy(*wanted);
        }
    }
    // Deletes what the source no longer lists, once the new list is complete and refers to none of
    // it.
    for (const auto& [volume, used] : old)
        if (!used)
            delete volume;
}

} // namespace Plyvex
