// The executable block of the file: the tool plan and the first tool, the start sequence
// around the machine start G-code, the layers (all objects together, object by object, or the
// pressure-advance line test in their place) and the end sequence.

#include "engine/gcode/ExportAnalyser.hpp"
#include "engine/gcode/FilamentChangeTravel.hpp"
#include "engine/gcode/GCodeComposer.hpp"
#include "engine/gcode/GCodeOutputStream.hpp"
#include "engine/gcode/GCodeProcessor.hpp"
#include "engine/gcode/GCodeTextScan.hpp"
#include "engine/gcode/PressureAdvancePattern.hpp"
#include "engine/gcode/WipeTowerIntegration.hpp"
#include "engine/print/InstanceOrdering.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/WrittenLayerRelease.hpp"
#include "engine/slicing/SlicingExceptions.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/FreeHeapRelease.hpp"
#include "engine/utils/PerExtruderValue.hpp"
#include "engine/utils/SaturatedCast.hpp"
#include "engine/utils/TranslateText.hpp"
#include "engine/utils/WholeParallel.hpp"

#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace Plyvex {

namespace {

// Shared by both ways of planning, object by object and all together.
constexpr const char* nothing_printable = "No object can be printed. Maybe too small";

// Written ahead of custom G-code, so that a reader of the file counts what follows under the
// custom role. The text brings its own line end, so it goes out with write() and not write_line().
std::string custom_role_tag() {
    return ";" + std::string(GCodeProcessor::tag_text(ReservedTag::Role)) +
           extrusion_role_name(ExtrusionRole::Custom) + "\n";
}

// The first tool after the start that prints an object and is no support filament, when
// support filaments come first.
unsigned initial_no_support_extruder(const PrintConfig& pc, const ToolChangePlan& plan) {
    unsigned result = plan.first_extruder == NO_EXTRUDER ? 0 : plan.first_extruder;
    const auto support = [&](unsigned id) {
        return bool(entry_or_first(pc.filament_is_support.values, id));
    };
    // The first tool stands when there is no other to choose from, when it is no support filament
    // itself, or when every tool is one.
    if (plan.all_extruders.size() < 2 || !support(result) ||
        std::all_of(plan.all_extruders.begin(), plan.all_extruders.end(), support))
        return result;
    for (const LayerToolSet& tools : plan.layers) {
        if (!tools.prints_object)
            continue;
        const auto it = std::find_if_not(tools.extruders.begin(), tools.extruders.end(), support);
        if (it != tools.extruders.end())
            result = *it;
    }
    return result;
}

// The highest value among the used extruders whose flag is set; none when no flag is.
std::optional<int> highest_flagged(const std::vector<Extruder>& extruders,
                                   const std::vector<unsigned char>& flags,
                                   const std::vector<int32_t>& values) {
    // An empty result differs from 0: with no flag set the caller writes no command, while a
    // flagged 0 still writes one. Negative values count as 0, so flagged entries of -5 and 30 give
    // 30, and -5 alone gives 0.
    std::optional<int> highest;
    for (const Extruder& extruder : extruders)
        if (entry_or_first(flags, extruder.id()))
            highest = std::max(highest.value_or(0), entry_or_first(values, extruder.id()));
    return highest;
}

DynamicConfig end_variables(const GCodeComposer& composer) {
    DynamicConfig variables;
    variables.put_owned_option("layer_num",
                               std::make_unique<ConfigOptionInt>(composer.layer_index));
    // The writer's height includes the Z offset, which is taken off again here: a position of 10.5
    // with an offset of 0.5 gives 10.
    variables.put_owned_option("layer_z",
                               std::make_unique<ConfigOptionFloat>(composer.writer.position().z() -
                                                                   composer.config.z_offset.value));
    variables.put_owned_option("max_layer_z",
                               std::make_unique<ConfigOptionFloat>(double(composer.max_layer_z)));
    return variables;
}

// The pressure-advance line test, in place of the layers.
std::string pressure_advance_lines(GCodeComposer& composer, const Calib_Params& params) {
    const FullPrintConfig& config = composer.config;
    // Rounded up so that the range is covered even when the step does not divide it; the line at
    // the start value is added in the last statement. From 0 to 1 in steps of 0.25 this is 4,
    // hence 5 lines; in steps of 0.3 it is 3.33, rounded to 4, also 5 lines. The test that follows
    // is written as a negated comparison so that a NaN step fails it too.
    const double lines = std::ceil((params.end - params.start) / params.step);
    // A step that is not positive or a range that ends below its start names no lines (and
    // would make the count overflow).
    if (!(params.step > 0) || !std::isfinite(lines) || lines < 0 ||
        lines >= double(std::numeric_limits<int32_t>::max()))
        throw SlicingError(translate_text("Invalid pressure advance calibration range"));
    std::string text;
    // A setting of zero writes no command, which leaves the printer's own value in force; the jerk
    // below follows the same rule.
    if (config.default_acceleration.value > 0)
        text += composer.writer.emit_print_acceleration(
            saturated_round<unsigned>(config.default_acceleration.value));
    if (config.default_jerk.value > 0)
        text += composer.writer.emit_jerk(config.default_jerk.value);
    PressureAdvanceTestPattern pattern(composer);
    float fast = pattern_speed(config, float(pattern.line_width()),
                               float(config.initial_layer_print_height.value));
    // The slow speed is a tenth of the fast one but at least 10, and the fast one is then kept at
    // least 5 above it so that the two stay distinct. A fast speed of 120 gives 12 and 120; one of
    // 12 gives 10 and is raised to 15.
    const float slow = std::max(fast / 10, 10.f);
    if (fast < slow + 5)
        fast = slow + 5;
    pattern.slow_speed = slow;
    pattern.fast_speed = fast;
    pattern.draw_numbers = params.print_numbers;
    return text + pattern.generate(params.start, params.step, int32_t(std::lround(lines)) + 1);
}

} // namespace

// Settles the tools before it writes anything, since the start placeholders and the first
// temperatures depend on the first tool; a print with nothing to print therefore throws before
// this block has put any text into the stream. After that the order of the calls is the order of
// the file. Cancellation is checked between the longer steps.
void GCodeComposer::write_start_layers_end(Print& print, GCodeOutputStream& stream) {
    const PrintConfig& pc = print.config();
    const bool by_object = pc.print_sequence.value == psByObject;
    const bool vendor = print.is_vendor_printer();
    prepare_template_parser(print);

    // The tool plan and the first tool.
    ToolChangePlan plan;
    std::vector<const PrintInstance*> order;
    if (by_object) {
        order = number_print_instances(print, false);
        bool found = false;
        // Objects without any tool are passed over until one yields a plan. That plan serves the
        // start sequence and is used again for the first object printed.
        for (const PrintInstance* instance : order) {
            plan = ToolChangePlan::for_object(*instance->print_object, NO_EXTRUDER, false);
            if (plan.first_extruder != NO_EXTRUDER) {
                found = true;
                break;
            }
        }
        if (!found)
            throw SlicingError(nothing_printable);
    } else {
        // The print's own plan, with the plate's custom G-code bound to this copy.
        plan = print.tool_plan().layers.empty() ? ToolChangePlan(print, NO_EXTRUDER, false)
                                                : print.tool_plan();
        plan.attach_custom_gcodes(print);
        if (plan.all_extruders.empty())
            throw SlicingError(nothing_printable);
    }
    const unsigned no_support_extruder = initial_no_support_extruder(pc, plan);
    // Object by object the plan is the first object's: the writer must know every tool the
    // other objects print with.
    set_extruders(by_object ? print.collect_extruders(true) : plan.all_extruders);
    // The tower's blocks, when the wipe-tower step built a tower for this print.
    const WipeTowerResults& tower = print.wipe_tower_results();
    // A tool change count of zero still counts as a tower; a negative one does not. The final
    // purge is tested here because it is dereferenced just below.
    has_wipe_tower = !by_object && tower.tool_change_count >= 0 && tower.final_purge;
    // Cleared even when no tower follows: the end sequence looks only at this pointer, so one left
    // from an earlier run would add its purge to this file.
    tower_integration.reset();
    wipe_tower = {};
    if (has_wipe_tower) {
        tower_integration = std::make_shared<WipeTowerIntegration>(
            *this, tower.tool_changes, *tower.final_purge, print.plate_origin());
        wipe_tower.used_filament = tower.used_filament;
        wipe_tower.tool_changes = tower.tool_change_count;
    }
    // Object by object the order is already fixed by the search for the first plan.
    if (!by_object)
        order = pc.print_order.value == poAsObjectList ? number_print_instances(print, false)
                                                       : order_print_instances(print);
    initial_extruder = plan.first_extruder == NO_EXTRUDER ? 0 : int(plan.first_extruder);
    const unsigned initial = unsigned(initial_extruder);
    const unsigned initial_no_support =
        plan.first_extruder == NO_EXTRUDER ? 0 : no_support_extruder;
    // Carried from object to object below as the tool the previous one ended with; each new plan
    // starts from it.
    unsigned last_extruder = plan.first_extruder == NO_EXTRUDER ? 0 : plan.last_extruder;
    print.raise_if_canceled();
    current_extruder.store(initial_extruder);

    // Start sequence.
    emit_machine_limits(stream, print);
    if (pc.auxiliary_fan.value && entry_or_first(pc.close_fan_the_first_x_layers.values, initial))
        stream.write(writer.emit_fan_speed(0) + GCodeEmitter::auxiliary_fan_command(0));
    templates.bind_writer(writer);
    StartPlaceholderInputs inputs;
    inputs.initial_extruder = initial;
    inputs.initial_no_support_extruder = initial_no_support;
    inputs.has_wipe_tower = has_wipe_tower;
    inputs.wipe_tower_tool_changes = wipe_tower.tool_changes;
    inputs.used_extruders = plan.all_extruders;
    set_start_placeholders(print, inputs);
    // Expanded well before it is written, because the temperature steps around it are given its
    // text and one of them depends on whether it sets the nozzle temperature itself.
    const std::string start_gcode =
        expand_template("machine_start_gcode", pc.machine_start_gcode.value, initial, nullptr);
    const GCodeFlavor flavor = pc.gcode_flavor.value;
    // For these two flavours nothing is written about temperatures ahead of the start G-code; the
    // steps after it still run.
    if (flavor != gcfKlipper && flavor != gcfNorvantaOS) {
        emit_first_layer_bed_temperature(stream, print, start_gcode, initial, true);
        emit_first_layer_extruder_temperatures(stream, print, start_gcode, initial, false);
    }
    stream.write(custom_role_tag());
    stream.write_line(start_gcode);
    int chamber = 0;
    bool chamber_control = false;
    // One chamber serves all tools, so the highest temperature is taken over every used tool, and
    // a single tool's flag is enough to turn control on: 45 and 60 with one flag set give 60.
    for (const Extruder& extruder : writer.extruders()) {
        chamber = std::max(chamber, entry_or_first(pc.chamber_temperature.values, extruder.id()));
        chamber_control |=
            bool(entry_or_first(pc.activate_chamber_temp_control.values, extruder.id()));
    }
    // Kept until the end of the file, where the same condition decides whether the chamber is
    // switched off again. A target below 1 counts as no control.
    const bool chamber_controlled = chamber_control && chamber >= 1;
    if (chamber_controlled)
        stream.write(writer.emit_chamber_temperature(chamber, writer.mirel_model_name));
    // Custom G-code may have moved the head anywhere, so the writer must not rely on the position
    // it last wrote.
    writer.position_known = false;
    start_gcode_filament = find_last_tool_in_gcode(start_gcode);
    if (!start_gcode.empty() && fan_shifter)
        stream.write(fan_shifter->process_block("", true));
    if (vendor)
        emit_first_layer_extruder_temperatures(stream, print, start_gcode, initial, true);
    int start_nozzle;
    // The last argument is true only on a vendor printer whose start G-code holds neither M104 nor
    // M109. start_nozzle merely receives the temperature found and is not read afterwards.
    emit_first_extruder_wait(
        stream, print, start_gcode, initial,
        vendor && !find_temperature_command(start_gcode, 104, 109,
                                            writer.flavor() == gcfRepRapFirmware, start_nozzle));
    // The exhaust fan at the highest speed any filtering extruder asks for.
    const auto exhaust_fan = [&](const std::vector<int32_t>& speeds) {
        // Without a filtering extruder there is no speed and no command at all, so the fan stays
        // as the start or end G-code left it.
        const std::optional<int> speed =
            highest_flagged(writer.extruders(), pc.activate_air_filtration.values, speeds);
        if (speed)
            stream.write(GCodeEmitter::exhaust_fan_command(unsigned(std::max(*speed, 0)), true,
                                                           print.is_model_family()));
    };
    exhaust_fan(pc.during_print_exhaust_fan_speed.values);
    print.raise_if_canceled();
    stream.write(preamble());
    init_ooze_prevention(print, ooze_prevention);
    print.raise_if_canceled();
    // A print exported once is never remade: the copies its walls would restart from and
    // what only its steps read go before the seams take their room, and the seams'
    // visibility model once the candidates have read it.
    const bool export_once = stream.analyser() && stream.analyser()->export_once();
    // Each layer gives back only its own data: the layers go side by side.
    if (export_once)
        for (const PrintObject* object : print.objects()) {
            const auto& layers = object->layers();
            parallel_for_whole(size_t(0), layers.size(), [&layers](size_t i) {
                release_step_only_data(*layers[i]);
                // The first layer keeps its restart slices; only those above it give them up.
                if (i > 0)
                    release_wall_restart_slices(*layers[i]);
            });
        }
    // On one thread the free heap goes back around the seams' preparation. On several the
    // high lies in the layer pipeline (no higher without these returns, elephant100, bunny100,
    // lever, elephant_x16), and each return walks every thread's heap.
    const bool one_thread = tbb::this_task_arena::max_concurrency() == 1;
    if (one_thread)
        release_free_heap();
    // Comes after the release above, and before any layer is written. The callback lets a
    // cancelled export stop inside this long step rather than after it.
    seam_placer.prepare(
        print, [&print] { print.raise_if_canceled(); }, export_once);
    // The seams' scratch is free now; the layers' G-code comes next.
    if (one_thread)
        release_free_heap();
    if (writer.multiple_extruders())
        filament_change_travel = filament_change_travel_points(print);
    stream.write(change_extruder(initial, 0, false));
    // Only objects with something to draw are noted.
    for (const auto& [id, brim] : print.object_brims())
        if (!brim.entities.empty())
            objects_with_brim.insert(id);
    for (const auto& [id, brim] : print.object_support_brims())
        if (!brim.entities.empty())
            objects_with_support_brim.insert(id);
    // With no brim of either kind the work counts as done from the outset.
    brim_done = objects_with_brim.empty() && objects_with_support_brim.empty();

    // Layers.
    const bool close_recovery = vendor && writer.mirel_model_name;
    // Only the layers are replaced: the start sequence above and the end sequence below are
    // written for the test as well.
    if (print.calib_params().mode == CalibMode::PressureAdvanceLine) {
        // The test is the whole print: no layers.
        stream.write(pressure_advance_lines(*this, print.calib_params()));
    } else {
        if (close_recovery)
            stream.write("M981 S1 P20000 ;open spaghetti detector\n");
        if (!by_object || has_wipe_tower) {
            // Layers of different objects are merged by height so that the whole plate grows
            // together.
            const std::vector<PrintZLayers> heights = merge_print_layers(print);
            run_layer_pipeline(print, plan, order, heights, stream);
            if (close_recovery && second_layer_done)
                stream.write("; close powerlost recovery\nM1003 S0\n");
        } else {
            const PrintObject* previous = nullptr;
            size_t printed = 0;
            for (const PrintInstance* instance : order) {
                const PrintObject& object = *instance->print_object;
                // Further copies of an object reuse its plan only if it begins with the tool the
                // previous copy ended with. A plan that starts with tool 0 and ends with tool 1 is
                // made anew for the second copy, now starting from tool 1.
                if (&object != previous || plan.first_extruder != last_extruder) {
                    plan =
                        ToolChangePlan::for_object(*instance->print_object, last_extruder, false);
                    // An object with no tool is skipped without touching previous or
                    // last_extruder. The empty plan is not reused: its first tool differs from
                    // last_extruder, so the next instance gets a plan of its own.
                    if (plan.first_extruder == NO_EXTRUDER)
                        continue;
                    last_extruder = plan.last_extruder;
                }
                previous = &object;
                const unsigned extruder = plan.first_extruder;
                print.raise_if_canceled();
                // Shifts are stored as whole numbers of millionths: 25000000 becomes 25. Set
                // before the travel below, whose target (0, 0) is meant relative to this instance.
                set_origin(
                    Vec2d(double(instance->shift.x) * 1e-6, double(instance->shift.y) * 1e-6));
                bool primed = false;
                // The first object follows straight on the start sequence and needs no move
                // between objects. The count covers printed instances only, so skipped ones before
                // it do not matter.
                if (printed > 0) {
                    // Switched off just for the moves between two objects and on again once they
                    // are written.
                    cooling_markers_enabled = false;
                    router.external_route_once = true;
                    std::string moves;
                    if (writer.need_toolchange(extruder)) {
                        moves +=
                            change_extruder(extruder, pc.initial_layer_print_height.value, false);
                        primed = true;
                    } else {
                        // With no tool change to go through, the filament is retracted here before
                        // the long travel.
                        moves += retract(false, false, LiftKind::Normal);
                    }
                    // Up first, then across: the nozzle must be at the greatest height reached so
                    // far before it crosses the plate, or it could hit an object already finished.
                    moves += writer.travel_z(double(max_layer_z), "");
                    moves += travel_to(Point(0, 0), ExtrusionRole::Undefined,
                                       "move to origin position for next object");
                    stream.write(moves);
                    cooling_markers_enabled = true;
                    router.disabled_once = true;
                    // The number of instances printed before this one, so the second sees 1. It
                    // has to be in the parser before the template below is expanded.
                    templates.parser.own_variables().put_owned_option(
                        "current_object_idx", std::make_unique<ConfigOptionInt>(int32_t(printed)));
                    const std::string between =
                        expand_template("printing_by_object_gcode",
                                        pc.printing_by_object_gcode.value, extruder, nullptr);
                    // As with the start G-code, the text is expanded first, handed to the
                    // temperature steps, and written after them.
                    emit_first_layer_bed_temperature(stream, print, between, extruder, false);
                    emit_first_layer_extruder_temperatures(stream, print, between, extruder, false);
                    stream.write_line(between);
                }
                current_extruder.store(int32_t(extruder));
                // The distance from the start of the object's instance array is the index, so the
                // ordered pointers must point into that array and not at copies.
                const size_t index = size_t(instance - object.instances().data());
                run_object_pipeline(print, plan, list_object_layers(object), index, stream, primed);
                if (close_recovery && second_layer_done)
                    stream.write("; close powerlost recovery\nM1003 S0\n");
                // Each object has to reach the mark again before its own closing line is written.
                second_layer_done = false;
                ++printed;
            }
        }
    }

    // End sequence, after anything the fan-command shifter still holds.
    if (fan_shifter)
        stream.write(fan_shifter->process_block("", true));
    // The tower's last purge comes before the final retraction, while the filament is still ready
    // to flow.
    if (tower_integration)
        stream.write(tower_integration->final_purge_gcode(*this));
    std::string end = retract(false, true, LiftKind::Normal);
    // Labels the writer still holds go out before the custom section begins.
    writer.emit_pending_object_labels(end);
    end += writer.emit_fan_speed(0);
    if (pc.auxiliary_fan.value)
        end += GCodeEmitter::auxiliary_fan_command(0);
    if (close_recovery)
        end += "M981 S0 P20000 ; close spaghetti detector\n";
    end += custom_role_tag();
    stream.write(end);
    // Read after the final retraction, so the height given to the end templates is the one the
    // writer holds at that point.
    DynamicConfig variables = end_variables(*this);
    const unsigned tool = writer.current_extruder() ? writer.current_extruder()->id() : 0;
    // With one shared extruder only the current filament is ended. Otherwise every entry of the
    // list is expanded in turn, whether or not its tool printed, with its index as the filament's
    // number.
    if (pc.single_extruder_multi_material.value) {
        variables.put_owned_option("filament_extruder_id",
                                   std::make_unique<ConfigOptionInt>(int32_t(tool)));
        stream.write_line(expand_template("filament_end_gcode",
                                          entry_or_first(pc.filament_end_gcode.values, tool), tool,
                                          &variables));
    } else {
        for (size_t i = 0; i < pc.filament_end_gcode.values.size(); ++i) {
            variables.put_owned_option("filament_extruder_id",
                                       std::make_unique<ConfigOptionInt>(int32_t(i)));
            stream.write_line(expand_template("filament_end_gcode", pc.filament_end_gcode.values[i],
                                              unsigned(i), &variables));
        }
    }
    // Expanded with the same variables, so the layer number and heights are available here too.
    stream.write_line(
        expand_template("machine_end_gcode", pc.machine_end_gcode.value, tool, &variables));
    // Both counts are the total, which reports the print as complete.
    stream.write(
        writer.emit_progress(unsigned(total_layer_count), unsigned(total_layer_count), true));
    stream.write(writer.emit_postamble());
    // Sent only if this block turned the chamber on; otherwise its state is left to the custom
    // G-code.
    if (chamber_controlled)
        stream.write(writer.emit_chamber_temperature(0, false));
    exhaust_fan(pc.complete_print_exhaust_fan_speed.values);
}

} // namespace Plyvex
