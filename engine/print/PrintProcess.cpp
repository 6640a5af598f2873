// The processing road of a print: shared objects, the object steps over all
// objects in turn, the tool plan with the wipe tower, skirt and brim, path
// simplification and the path-conflict check.

#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/print/Brim.hpp"
#include "engine/print/InstanceOrdering.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/PathConflictCheck.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintCachedData.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/PrintableArea.hpp"
#include "engine/print/SharedObjectSlices.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/utils/LogLine.hpp"
#include "engine/utils/RunBeside.hpp"
#include "engine/utils/TextFiles.hpp"
#include "engine/utils/TranslateText.hpp"
#include "engine/utils/WorkerThreadNames.hpp"

#include <boost/format.hpp>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <set>

namespace Plyvex {

namespace {

// Marks a step done without running it; a done step stays as it is.
void mark_done_without_work(PrintObject& object, PrintObjectStep step) {
    // A false return from mark_step_started leaves the step untouched. Otherwise the step passes
    // through started to done, the same sequence a step that really runs would leave behind.
    if (object.mark_step_started(step))
        object.mark_step_done(step);
}

void mark_done_without_work(PrintObject& object, std::initializer_list<PrintObjectStep> steps) {
    for (PrintObjectStep step : steps)
        mark_done_without_work(object, step);
}

// The first object of `candidates` (in print order) whose layers `object` can borrow.
PrintObject* find_owner(const PrintObject& object, const std::vector<PrintObject*>& candidates) {
    // The object itself is not excluded here, so callers pass a list that does not hold it. In
    // process() it is tested either before it is added to the list or after objects that are in
    // the list have been skipped.
    for (PrintObject* candidate : candidates)
        if (Print::can_share_slices(object, *candidate))
            return candidate;
    // Null tells the caller that the object has to compute its own layers.
    return nullptr;
}

// The lowest print_z of any object or support layer; 0 without layers.
double first_print_z(const PrintObjectPtrs& objects) {
    // The largest double stands for "no layer seen yet" and becomes 0 at the end. Only the front
    // layer of each list is read, which relies on layers being stored from the bottom up. With an
    // object starting at 0.8 above support that starts at 0.2, the result is 0.2.
    double z = std::numeric_limits<double>::max();
    for (const PrintObject* object : objects) {
        if (!object->layers().empty())
            z = std::min(z, object->layers().front()->print_z);
        if (!object->support_layers().empty())
            z = std::min(z, object->support_layers().front()->print_z);
    }
    return z == std::numeric_limits<double>::max() ? 0. : z;
}

// Adds to out without clearing it or dropping repeats, so calling it for several plans keeps every
// plan's tools in order. A plan without layers adds nothing and is never searched by height.
void append_layer_extruders(const ToolChangePlan& plan, double z, std::vector<int>& out) {
    if (plan.layers.empty())
        return;
    for (uint32_t extruder : plan.layer_tools_at(z).extruders)
        out.push_back(int(extruder));
}

// 1-based filament of an object's first layer: the walls of its first region.
int first_filament_of(const PrintObject& object) {
    // An object without regions falls back to filament 1, and a wall_filament of 0 or less is
    // raised to 1, so the result is always a valid 1-based number.
    const PrintRegionPtrs regions = object.region_list();
    if (regions.empty())
        return 1;
    return std::max(1, regions.front()->config().wall_filament.value);
}

// Fractions of a second are dropped, so two readings within the same second differ by 0.
int64_t seconds_since_epoch() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Used by process() while it sorts objects into owners and borrowers. The step states are not
// touched here; process() marks the borrower's skipped steps done itself.
void PrintObject::set_shared_object(PrintObject* object) {
    LogLine() << "Plyvex::PrintObject::set_shared_object"
              << boost::str(boost::format(": this=%1%, found shared object from %2%") %
                            static_cast<const void*>(this) % static_cast<const void*>(object));
    borrow_layers_from(object);
}

// An object that borrows nothing returns at once and keeps its finished steps, which is what lets
// unchanged objects skip work on the next run. For a borrower every step is invalidated, because
// its steps were marked done without having run and would otherwise pass for real results.
void PrintObject::clear_shared_object() {
    if (!m_shared_object)
        return;
    LogLine() << "Plyvex::PrintObject::clear_shared_object"
              << boost::str(boost::format(": this=%1%, clear previous shared object data %2%") %
                            static_cast<const void*>(this) %
                            static_cast<const void*>(m_shared_object));
    borrow_layers_from(nullptr);
    // Step states are changed under the print's state mutex, so the lock must be held before the
    // call below.
    std::scoped_lock lock(owning_print().state_mutex());
    invalidate_all_step_states();
}

// Objects in to_compute have layers of their own, and all others borrow from one of them; a
// borrower's steps are marked done in place of being run. time_cost may be null; otherwise it
// receives only the whole seconds spent on skirt and brim. A SlicingError can leave this method
// early, before the wipe tower step is marked done.
void Print::process(int64_t* time_cost, bool use_cache) {
    if (time_cost)
        *time_cost = 0;
    name_task_worker_threads();
    LogLine() << "Plyvex::Print::process"
              << boost::str(boost::format(": this=%1%, enter, use_cache=%2%, object size=%3%") %
                            static_cast<const void*>(this) % (use_cache ? 1 : 0) %
                            m_objects.size());
    // A print without objects leaves before any step is marked, with time_cost already set to 0.
    if (m_objects.empty())
        return;

    // Links from an earlier run go first, since the grouping below decides afresh who borrows from
    // whom.
    for (PrintObject* object : m_objects)
        object->clear_shared_object();

    // Both lists keep print order, so the owner of a group of twins is the
    // same object on every run.
    std::vector<PrintObject*> to_compute;
    // Filled only when the cache is used: the objects that neither hold layers nor find an owner.
    // They are in to_compute as well.
    std::vector<PrintObject*> to_recompute;
    auto contains = [](const std::vector<PrintObject*>& list, const PrintObject* object) {
        return std::find(list.begin(), list.end(), object) != list.end();
    };
    // Each object is compared only with owners found before it, so an owner never borrows in turn
    // and there are no chains. For A, B, C and D where B and D match A, to_compute becomes A and
    // C, and B and D borrow from A.
    if (!use_cache) {
        for (PrintObject* object : m_objects) {
            if (PrintObject* owner = find_owner(*object, to_compute))
                object->set_shared_object(owner);
            else
                to_compute.push_back(object);
        }
    } else {
        // With the cache, objects that already hold layers are the owners, whatever their place in
        // the print order.
        for (PrintObject* object : m_objects)
            if (!object->layers().empty())
                to_compute.push_back(object);
        // A snapshot, so objects added to to_compute in the loop below are not offered as owners.
        // Two matching objects that both lack cached layers are therefore both recomputed.
        const std::vector<PrintObject*> cached = to_compute;
        for (PrintObject* object : m_objects) {
            if (contains(cached, object))
                continue;
            if (PrintObject* owner = find_owner(*object, cached)) {
                object->set_shared_object(owner);
            } else {
                LogLine() << boost::str(boost::format("Also can not find the shared object, "
                                                      "identify_id %1%, maybe shared object is "
                                                      "skipped") %
                                        cached_data_identify_id(*object));
                to_compute.push_back(object);
                to_recompute.push_back(object);
            }
        }
    }
    LogLine() << "Plyvex::Print::process"
              << boost::str(boost::format(
                                ": total object counts %1% in current print, need to slice %2%") %
                            m_objects.size() % to_compute.size());
    LogLine() << "Starting the slicing process." << process_memory_summary(true);

    if (!use_cache) {
        // Each step finishes for all objects before the next step starts. Borrowers only have the
        // step marked done, as their layers arrive later by copying.
        for (PrintObject* object : m_objects) {
            if (contains(to_compute, object))
                object->make_perimeters();
            else
                mark_done_without_work(*object, {PrintObjectStep::Slice, PrintObjectStep::Walls});
        }
        const auto curled = [&] {
            for (PrintObject* object : m_objects) {
                if (contains(to_compute, object))
                    object->estimate_curled_extrusions();
                else
                    mark_done_without_work(*object, PrintObjectStep::CurledExtrusions);
            }
        };
        const auto infill = [&] {
            for (PrintObject* object : m_objects) {
                if (contains(to_compute, object))
                    object->generate_infill();
                else
                    mark_done_without_work(
                        *object, {PrintObjectStep::PrepareInfill, PrintObjectStep::Infill});
            }
        };
        // The curled-wall estimate is serial from layer to layer and reads only the walls
        // and islands, which the infill steps leave as they are: it runs beside them, unless
        // a stage watch is to see the stages one after the other.
        if (m_stage_watch.on_stage) {
            curled();
            infill();
        } else {
            run_beside(curled, infill);
        }
        for (PrintObject* object : m_objects) {
            if (contains(to_compute, object))
                object->ironing();
            else
                mark_done_without_work(*object, PrintObjectStep::Ironing);
        }
        // Built once and const before the parallel loop starts, so the tasks can look up owners at
        // the same time without a lock.
        const std::set<const PrintObject*> owners(to_compute.begin(), to_compute.end());
        tbb::task_group_context context;
        // A grain size of 1 allows each object to become a task of its own. parallel_for returns
        // only when all tasks have ended, so the lift detection below starts after the support
        // pass is over for all objects.
        tbb::parallel_for(
            tbb::blocked_range<size_t>(0, m_objects.size(), 1),
            [&](const tbb::blocked_range<size_t>& range) {
                support_step_pass(range.begin(), range.end(), owners, m_objects,
                                  [](PrintObject& object) { object.generate_support(); });
            },
            tbb::auto_partitioner(), context);
        for (PrintObject* object : m_objects) {
            if (contains(to_compute, object))
                object->detect_overhangs_for_lift();
            else
                mark_done_without_work(*object, PrintObjectStep::DetectOverhangsForLift);
        }
    } else {
        // Objects with cached or borrowed layers are marked done, and the few left over run the
        // whole chain one object at a time.
        for (PrintObject* object : m_objects) {
            if (!contains(to_recompute, object)) {
                mark_done_without_work(*object,
                                       {PrintObjectStep::Slice, PrintObjectStep::Walls,
                                        PrintObjectStep::PrepareInfill, PrintObjectStep::Infill,
                                        PrintObjectStep::Ironing, PrintObjectStep::Support,
                                        PrintObjectStep::DetectOverhangsForLift});
                continue;
            }
            object->make_perimeters();
            object->generate_infill();
            object->ironing();
            object->generate_support();
            object->detect_overhangs_for_lift();
            object->estimate_curled_extrusions();
        }
    }

    // Copying waits until the owners have been through the steps above, so borrowers receive
    // finished layers. It also has to come before the tower, the bed check and the brim, which
    // look at all objects and not just at the owners.
    for (PrintObject* object : m_objects) {
        if (contains(to_compute, object))
            continue;
        object->copy_layers_from_shared_object();
        object->copy_layers_overhang_from_shared_object();
    }

    // When the step is already done, the earlier tower results and tool plan stay and are used
    // again below. When it runs, both are emptied first, so nothing of an older plan survives a
    // failure.
    if (mark_step_started(PrintStep::WipeTower)) {
        m_wipe_tower_results.clear();
        m_tool_plan = ToolChangePlan();
        if (wipe_tower_enabled()) {
            // Three cases: with a tower, make_wipe_tower does the work; without one, a plan for
            // the whole print is built here; printing by object without a tower leaves m_tool_plan
            // empty, and the skirt and brim step makes a plan per instance.
            make_wipe_tower();
        } else if (m_config.print_sequence.value != psByObject) {
            m_tool_plan = ToolChangePlan(*this, NO_EXTRUDER, false);
            if (m_tool_plan.layers.empty() || m_tool_plan.last_extruder == NO_EXTRUDER)
                throw SlicingError(translate_text("The print is empty. The model is not "
                                                  "printable with current print settings.") +
                                   "##2");
        }
        mark_step_done(PrintStep::WipeTower);
    }
    // The tower, rafts and support grow beyond the objects that validation placed on
    // the bed; a print that leaves it stops here, whichever steps ran this time.
    check_extrusions_on_bed(*this);

    if (mark_step_started(PrintStep::SkirtBrim)) {
        report_status(70, translate_text("Generating skirt & brim"));
        // The clock is read only when the caller asked for a time.
        const int64_t started = time_cost ? seconds_since_epoch() : 0;
        m_skirt.clear();
        m_skirt_hull.clear();
        // The objects' own loops are made again with the skirt, not added to.
        for (PrintObject* object : m_objects)
            object->object_extrusions().clear();
        m_first_layer_hull.points.clear();
        // A draft shield is laid before the brims, an ordinary skirt after them. The two
        // conditions exclude each other, so make_skirt is called at most once in this step.
        if (m_config.draft_shield.value != dsDisabled)
            make_skirt();

        // Support layers count too, so with a raft this is the height of the raft's first layer
        // and not that of the object.
        const double z0 = first_print_z(m_objects);
        std::vector<int> first_layer_extruders;
        std::vector<const PrintInstance*> instances;
        // Printing by object needs one plan per instance, and the first extruder of one plan is
        // handed to the next as its starting point. A plan that yields NO_EXTRUDER adds no tools,
        // and the following instance starts without a preset extruder again.
        if (m_config.print_sequence.value == psByObject) {
            instances = number_print_instances(*this, false);
            uint32_t first_extruder = NO_EXTRUDER;
            for (const PrintInstance* instance : instances) {
                const ToolChangePlan plan =
                    ToolChangePlan::for_object(*instance->print_object, first_extruder, false);
                first_extruder = plan.first_extruder;
                if (first_extruder != NO_EXTRUDER)
                    append_layer_extruders(plan, z0, first_layer_extruders);
            }
        } else {
            // Works on a copy, so attaching the custom G-codes leaves the stored m_tool_plan as
            // the wipe tower step made it.
            ToolChangePlan plan = m_tool_plan;
            plan.attach_custom_gcodes(*this);
            instances = order_print_instances(*this);
            append_layer_extruders(plan, z0, first_layer_extruders);
        }

        // One entry per object id, in the order of first appearance: instances of A, B and A again
        // give A, B. A vector is used because a map sorted by id would lose that print order.
        std::vector<std::pair<uint64_t, int>> object_filaments;
        for (const PrintInstance* instance : instances) {
            const PrintObject& object = *instance->print_object;
            const uint64_t id = object.id();
            const bool seen = std::any_of(object_filaments.begin(), object_filaments.end(),
                                          [id](const auto& pair) { return pair.first == id; });
            if (!seen)
                object_filaments.emplace_back(id, first_filament_of(object));
        }

        // Emptied even when no object has a brim, so brims of an earlier run cannot remain after
        // brims are switched off.
        m_object_brims.clear();
        m_object_support_brims.clear();
        m_first_layer_hull.points.clear();
        if (any_object_has_brim()) {
            Polygons outlines;
            build_brims(*this, outlines, m_object_brims, m_object_support_brims, object_filaments,
                        first_layer_extruders);
            for (Polygon& outline : outlines)
                outline.reduce_points(12500);
            // The union merges brim outlines with the first-layer islands they touch. The
            // resulting points are appended, which is why the list is cleared above even though it
            // was already cleared before the draft shield.
            for (const Polygon& polygon : clip_union(first_layer_islands(), outlines))
                m_first_layer_hull.points.insert(m_first_layer_hull.points.end(),
                                                 polygon.points.begin(), polygon.points.end());
        }
        if (skirt_enabled() && m_config.draft_shield.value == dsDisabled)
            make_skirt();
        fit_skirt_to_bed(*this);
        finalize_first_layer_convex_hull();
        mark_step_done(PrintStep::SkirtBrim);
        if (time_cost)
            *time_cost += seconds_since_epoch() - started;
    }

    // With the cache only recomputed objects are simplified; those that came with layers are just
    // marked done. Without it, all owners are simplified.
    for (PrintObject* object : m_objects) {
        if (contains(use_cache ? to_recompute : to_compute, object))
            object->simplify_extrusion_paths();
        else
            mark_done_without_work(*object, {PrintObjectStep::SimplifyWallPaths,
                                             PrintObjectStep::SimplifyInfillPaths,
                                             PrintObjectStep::SimplifySupportPaths});
    }

    // One object with a layer height profile is enough to turn the conflict check off for the
    // whole print. Objects without a model object count as having no profile.
    const bool custom_heights =
        std::any_of(m_objects.begin(), m_objects.end(), [](const PrintObject* object) {
            return object->model_object() &&
                   !object->model_object()->layer_height_profile.values.empty();
        });
    if (!custom_heights) {
        const auto t0 = std::chrono::steady_clock::now();
        // Stays null when there is no tower, so the check then gets the objects alone.
        const WipeTowerFootprint* tower = nullptr;
        if (wipe_tower_enabled()) {
            // A negative plate index is read as plate 0.
            const size_t plate = size_t(std::max(m_plate_index, 0));
            // The position is stored as configured while the plate origin is converted to scaled
            // units: an origin of 200 becomes 200000000. Both kinds live in the same struct and
            // must not be mixed.
            m_wipe_tower_footprint.position_x = float(m_config.wipe_tower_x.get_at(plate));
            m_wipe_tower_footprint.position_y = float(m_config.wipe_tower_y.get_at(plate));
            // Scaled units.
            m_wipe_tower_footprint.plate_origin_x = m_plate_origin.x() / 0.000001;
            m_wipe_tower_footprint.plate_origin_y = m_plate_origin.y() / 0.000001;
            tower = &m_wipe_tower_footprint;
        }
        const PrintObjectPtrs objects = m_objects;
        m_conflict_report = run_path_conflict_check(objects, tower);
        // The integer division below cuts to whole milliseconds before converting to seconds, so
        // 1234567890 ns is logged as 1.234.
        const auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::steady_clock::now() - t0)
                              .count();
        LogLine() << "gcode path conflicts check takes " << double(took / 1000000) / 1000.0
                  << " secs.";
        if (m_conflict_report)
            LogLine() << boost::str(
                boost::format("gcode path conflicts found between %1% and %2%") %
                m_conflict_report->first_name % m_conflict_report->second_name);
    }
    LogLine() << "Slicing process finished." << process_memory_summary(true);
}

} // namespace Plyvex
