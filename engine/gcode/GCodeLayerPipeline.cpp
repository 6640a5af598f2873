#include "engine/gcode/DeferredMoveLines.hpp"
#include "engine/gcode/ExportAnalyser.hpp"
#include "engine/gcode/GCodeComposer.hpp"
#include "engine/gcode/GCodeOutputStream.hpp"
#include "engine/gcode/LoopStartsAhead.hpp"
#include "engine/gcode/OverhangAheadMemo.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/WrittenLayerRelease.hpp"
#include "engine/utils/FreeHeapRelease.hpp"
#include "engine/utils/HeapReleaseOnGrowth.hpp"
#include "engine/utils/NumberText.hpp"
#include "engine/utils/PerExtruderValue.hpp"
#include "engine/utils/SaturatedCast.hpp"
#include "engine/utils/TranslateText.hpp"

#include <boost/format.hpp>
#include <tbb/task_arena.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <utility>

namespace Plyvex {

namespace {

LayerResult generator_layer(GCodeComposer& composer, const Print& print,
                            const std::vector<ObjectLayerRef>& layers, const LayerToolSet& tools,
                            bool last_layer, const std::vector<const PrintInstance*>* ordering,
                            size_t single_instance, bool tool_changed) {
    return composer.write_layer(print, layers, tools, last_layer, ordering, single_instance,
                                tool_changed);
}

GCodeComposer::LayerProcessor& layer_processor() {
    static GCodeComposer::LayerProcessor processor = generator_layer;
    return processor;
}

// The post-processors of this export, made on its first run; they keep their state (the
// tool position, the fan speeds, a layer held back) from one run to the next.
void make_post_processors(GCodeComposer& composer, const Print& print) {
    const PrintConfig& pc = print.config();
    if (composer.spiral_smoothing && !composer.spiral_smoother)
        composer.spiral_smoother = std::make_unique<SpiralModeSmoother>(pc);
    if (composer.spiral_smoother) {
        const double nozzle = entry_or_first(pc.nozzle_diameter.values,
                                             size_t(std::max(composer.current_extruder.load(), 0)));
        const ConfigOptionFloatOrPercent& limit = pc.spiral_mode_max_xy_smoothing;
        composer.spiral_smoother->set_max_xy_smoothing(
            float(limit.percent ? limit.value * nozzle / 100 : limit.value));
    }
    if (composer.pressure_equalizing && !composer.pressure_equalizer)
        composer.pressure_equalizer = std::make_unique<PressureEqualizer>(pc);
    if (!composer.cooling_buffer) {
        composer.cooling_buffer = std::make_unique<CoolingBuffer>(pc, composer.writer);
        composer.cooling_buffer->current_tool =
            unsigned(std::max(composer.current_extruder.load(), 0));
    }
}

// The elapsed-time comment that follows a layer's text.
std::string elapsed_time_comment(double elapsed) {
    return ";TIME_ELAPSED:" + float_to_string_decimal_point(elapsed, 6) + "\n\n";
}

// The output in two turns, where the analyser times apart and no flow temperature reads the
// time: the reading turn does what write_layer_output reads of a layer's text.
std::unique_ptr<DeferredTiming> analyse_layer_output(GCodeComposer& composer,
                                                     ExportAnalyser& analyser,
                                                     std::string_view text,
                                                     std::unique_ptr<TextAhead> ahead) {
    // The time before the layer; timing it settles the planners as reading it would.
    analyser.read_elapsed();
    composer.last_volume = analyser.extruded_volume();
    if (!text.empty()) {
        analyser.analyse_ahead(text, ahead.get());
        analyser.read_elapsed();
        // The analyser takes nothing from the elapsed-time comment but its lines: the comment
        // with the time goes to the file in the next turn.
        analyser.analyse(elapsed_time_comment(0));
    }
    return analyser.take_timing();
}

// The writing turn: the timing of the layer's reading, then the text and its time.
void write_analysed_layer(GCodeComposer& composer, ExportAnalyser& analyser,
                          GCodeOutputStream& stream, std::string&& text, DeferredTiming& timing) {
    const std::vector<float> elapsed = analyser.run_timing(timing);
    composer.last_time = elapsed.front();
    if (text.empty())
        return;
    stream.write_file(text);
    stream.write_file(elapsed_time_comment(elapsed.back()));
}

// The stages shared by both kinds of run; `generate` is the run's own, `layer_count` the
// number of layers it generates.
LayerPipelineStages common_stages(GCodeComposer& composer, const Print& print,
                                  GCodeOutputStream& stream, bool& first_output,
                                  size_t layer_count) {
    make_post_processors(composer, print);
    LayerPipelineStages stages;
    stages.layer_count = layer_count;
    if (SpiralModeSmoother* smoother = composer.spiral_smoother.get())
        stages.smooth_spiral = [smoother, layer_count,
                                seen = size_t(0)](LayerResult&& layer) mutable {
            smoother->transition = layer.spiral_enabled && !smoother->enabled;
            smoother->enabled = layer.spiral_enabled;
            layer.gcode = smoother->process_layer(layer.gcode, ++seen == layer_count);
            return std::move(layer);
        };
    if (PressureEqualizer* equalizer = composer.pressure_equalizer.get())
        stages.equalise = [equalizer](LayerResult&& layer) {
            return equalizer->equalize_layer(std::move(layer));
        };
    CoolingBuffer* cooling = composer.cooling_buffer.get();
    stages.read_cooling = [cooling](std::string_view text) {
        return std::make_shared<const CoolingLines>(cooling->read_ahead(text));
    };
    stages.cool = [cooling](LayerResult&& layer) {
        return cooling->feed_layer(layer.gcode, layer.layer_id, layer.cooling_flush,
                                   layer.cooling_lines.get());
    };
    const PrintConfig& pc = print.config();
    if (pc.fan_speedup_time.value != 0 || pc.fan_kickstart.value > 0)
        stages.shift_fans = [&composer, &pc](std::string&& text) {
            if (!composer.fan_shifter)
                composer.fan_shifter = std::make_unique<FanCommandShifter>(pc);
            return composer.fan_shifter->process_block(text, true);
        };
    else
        stages.shift_fans = [](std::string&& text) { return std::move(text); };
    if (const ExportAnalyser* analyser = stream.analyser())
        stages.read_ahead = [analyser](std::string_view text) {
            return analyser->read_ahead(text);
        };
    stages.output = [&composer, &print, &stream, &first_output,
                     format = composer.writer.nozzle_temperature_format()](
                        std::string&& text, std::unique_ptr<TextAhead> ahead) {
        composer.write_layer_output(print, std::move(text), first_output, stream, format,
                                    ahead.get());
    };
    ExportAnalyser* analyser = stream.analyser();
    const bool flow_temperature =
        pc.material_flow_dependent_temperature.value && !print.is_multi_colour();
    if (analyser && analyser->defers_timing() && !flow_temperature) {
        stages.analyse = [&composer, analyser, &first_output](std::string_view text,
                                                              std::unique_ptr<TextAhead> ahead) {
            first_output = false;
            return analyse_layer_output(composer, *analyser, text, std::move(ahead));
        };
        stages.write_analysed = [&composer, analyser, &stream](
                                    std::string&& text, std::unique_ptr<DeferredTiming> timing) {
            write_analysed_layer(composer, *analyser, stream, std::move(text), *timing);
        };
    }
    return stages;
}

// Before each layer: progress, the templates that failed so far, cancellation. The number
// is made text first: a stream would group its digits by the global locale.
void prepare_layer(GCodeComposer& composer, const Print& print, size_t number) {
    print.report_status(
        80, (boost::format(translate_text("Generating G-code: layer %1%")) % std::to_string(number))
                .str());
    composer.check_failed_templates();
    print.raise_if_canceled();
}

// With the speed over overhangs on, the overhang geometry of each height's object layers is
// worked out ahead, in parallel, and the generation only looks it up.
bool overhangs_ahead(const GCodeComposer& composer) {
    return composer.config.enable_overhang_speed.value &&
           !composer.config.overhang_speed_classic.value;
}

void prepare_overhangs(GCodeComposer& composer, std::span<const ObjectLayerRef> layers,
                       OverhangAheadMemo& memo) {
    for (const ObjectLayerRef& entry : layers)
        if (entry.object && entry.object_layer)
            composer.overhang_estimator.add_ahead(
                prepare_overhang_layer(*entry.object_layer, memo));
}

// Heights generated between two returns of the heap's free pages while layers are given back
// on one thread.
constexpr size_t heights_per_heap_release = 8;

// On several threads the pages go back when the resident size has grown by this step since
// the last return, near the highest size of the stage, instead. Every eight heights each
// return gave back about 1.5 MB that the next heights faulted in again, while the returns
// made after the stage's high (two thirds of them, the slowest) lowered no high. Measured
// at eight threads against every eight heights (G-code stage, medians of 4): the stage's RSS
// high bunny100 48.2 -> 47.3 MB, elephant100 36.3 -> 35.5 MB, lever 19.0 -> 18.7 MB, with
// fewer returns (bunny100 36 instead of 48) and the stage no slower.
constexpr uint64_t heap_release_step = uint64_t(384) << 10;
constexpr uint64_t heap_release_margin = uint64_t(1) << 20;

// After a height is generated: the object layers two below its own are read by no later
// height (a layer reads the one below it, and is prepared before it is generated), nor the
// height generated meanwhile, so a print whose caller exports once gives them back. Support layers,
// which the support generators link in ways of their own, stay. A written layer's seams are read by
// nothing: they go at once. The freed areas lie scattered between live ones, where the layers'
// G-code texts rarely fit: kept resident, they grew the heap until the last layer, the slice's
// peak. Their pages go back to the system every few heights on one thread, and on several
// as `growth` (null on one thread) finds them due.
void release_layers_below(GCodeComposer& composer, const GCodeOutputStream& stream,
                          const std::vector<ObjectLayerRef>& layers, size_t height_index,
                          HeapReleaseOnGrowth* growth) {
    if (!stream.analyser() || !stream.analyser()->export_once())
        return;
    for (const ObjectLayerRef& entry : layers) {
        if (!entry.object_layer)
            continue;
        composer.seam_placer.release_layer(*entry.object_layer);
        if (entry.object_layer->lower_layer)
            if (Layer* done = entry.object_layer->lower_layer->lower_layer)
                release_written_layer(*done);
    }
    if (growth)
        growth->check();
    else if ((height_index + 1) % heights_per_heap_release == 0)
        release_free_heap();
}

// What the preparation stage works out for one height in flight: its extrusions grouped, and
// its perimeter loops started at their seams.
struct HeightAhead {
    ToolpathsByExtruder groups;
    LoopStartsAhead loop_starts;
};

// The heights in flight, prepared in parallel. No more tokens than slots are in flight, so a
// height's slot is free again once its token has left the pipeline; the stage after the
// generation empties it, off the generation's path.
class ToolpathsAhead {
public:
    void group(size_t index, const GCodeComposer& composer, const Print& print,
               const std::vector<ObjectLayerRef>& layers, const LayerToolSet& tools) {
        HeightAhead& slot = slots_[index % slots_.size()];
        slot.groups = group_toolpaths_by_extruder(print, layers, tools);
        slot.loop_starts = LoopStartsAhead(composer.seam_placer, layers, slot.groups);
    }
    const HeightAhead& at(size_t index) const { return slots_[index % slots_.size()]; }
    void release(size_t index) { slots_[index % slots_.size()] = {}; }

private:
    std::array<HeightAhead, layer_pipeline_tokens> slots_;
};

// The generation of one height from what was prepared ahead for it.
template <class Generate>
LayerResult generate_grouped(GCodeComposer& composer, const HeightAhead& ahead,
                             Generate&& generate) {
    struct Handover {
        GCodeComposer& composer;
        ~Handover() {
            composer.toolpaths_ahead = nullptr;
            composer.loop_starts_ahead = nullptr;
        }
    } handover{composer};
    composer.toolpaths_ahead = &ahead.groups;
    composer.loop_starts_ahead = &ahead.loop_starts;
    return generate();
}

void run(GCodeComposer& composer, LayerPipelineStages& stages, ExportAnalyser* analyser) {
    const bool parallel = !composer.serial_layers;
    // On one thread the two turns of the output would only add the recording.
    if (!parallel || tbb::this_task_arena::max_concurrency() == 1) {
        stages.analyse = nullptr;
        stages.write_analysed = nullptr;
    }
    struct TimingApart {
        ExportAnalyser* analyser;
        ~TimingApart() {
            if (analyser)
                analyser->end_deferred_timing();
        }
    } timing_apart{stages.analyse ? analyser : nullptr};
    if (timing_apart.analyser)
        analyser->begin_deferred_timing();
    // On several threads the extrusion moves are formatted beside the serial generation. A
    // tower's blocks are spliced in as text of their own: with one the moves stay plain.
    const bool defer =
        parallel && tbb::this_task_arena::max_concurrency() > 1 && !composer.tower_integration;
    if (defer)
        stages.finish_text = [](LayerResult&& layer) {
            layer.gcode = render_deferred_moves(std::move(layer.gcode));
            return std::move(layer);
        };
    struct Deferral {
        GCodeEmitter& writer;
        ~Deferral() { writer.defer_move_lines = false; }
    } deferral{composer.writer};
    composer.writer.defer_move_lines = defer;
    run_layer_pipeline_stages(stages, parallel);
    composer.overhang_estimator.clear_ahead();
}

} // namespace

void GCodeComposer::install_layer_processor(LayerProcessor processor) {
    layer_processor() = processor ? std::move(processor) : generator_layer;
}

LayerResult GCodeComposer::process_layer(const Print& print,
                                         const std::vector<ObjectLayerRef>& layers,
                                         const LayerToolSet& tools, bool last_layer,
                                         const std::vector<const PrintInstance*>* ordering,
                                         size_t single_instance, bool tool_changed) {
    return layer_processor()(*this, print, layers, tools, last_layer, ordering, single_instance,
                             tool_changed);
}

void GCodeComposer::run_layer_pipeline(const Print& print, const ToolChangePlan& plan,
                                       const std::vector<const PrintInstance*>& ordering,
                                       const std::vector<PrintZLayers>& heights,
                                       GCodeOutputStream& stream) {
    bool first_output = true;
    LayerPipelineStages stages = common_stages(*this, print, stream, first_output, heights.size());
    OverhangAheadMemo overhang_memo;
    ToolpathsAhead toolpaths;
    const bool overhangs = overhangs_ahead(*this);
    stages.prepare = [&](size_t i) {
        if (overhangs)
            prepare_overhangs(*this, heights[i].layers, overhang_memo);
        toolpaths.group(i, *this, print, heights[i].layers,
                        plan.layer_tools_at(heights[i].print_z));
    };
    stages.generate = [&](size_t i) {
        prepare_layer(*this, print, i + 1);
        return generate_grouped(*this, toolpaths.at(i), [&] {
            return process_layer(print, heights[i].layers, plan.layer_tools_at(heights[i].print_z),
                                 i + 1 == heights.size(), &ordering, all_instances, false);
        });
    };
    // Off the generation's path: freeing a height's layers cost it a fifth of its time on
    // one thread and more on several, where the layers lie in other threads' arenas.
    HeapReleaseOnGrowth growth(heap_release_step, heap_release_margin);
    HeapReleaseOnGrowth* const by_growth =
        tbb::this_task_arena::max_concurrency() > 1 ? &growth : nullptr;
    stages.after_generate = [&](size_t i) {
        toolpaths.release(i);
        release_layers_below(*this, stream, heights[i].layers, i, by_growth);
    };
    run(*this, stages, stream.analyser());
}

void GCodeComposer::run_object_pipeline(const Print& print, const ToolChangePlan& plan,
                                        const std::vector<ObjectLayerRef>& layers,
                                        size_t instance_index, GCodeOutputStream& stream,
                                        bool tool_changed) {
    bool first_output = true;
    LayerPipelineStages stages = common_stages(*this, print, stream, first_output, layers.size());
    OverhangAheadMemo overhang_memo;
    ToolpathsAhead toolpaths;
    const bool overhangs = overhangs_ahead(*this);
    stages.prepare = [&](size_t i) {
        if (overhangs)
            prepare_overhangs(*this, std::span(&layers[i], 1), overhang_memo);
        toolpaths.group(i, *this, print, {layers[i]}, plan.layer_tools_at(layers[i].print_z()));
    };
    // Each object starts where the travel between objects left the tool.
    cooling_buffer->reset_position(writer.position());
    cooling_buffer->current_tool = unsigned(std::max(current_extruder.load(), 0));
    stages.generate = [&](size_t i) {
        prepare_layer(*this, print, i + 1);
        return generate_grouped(*this, toolpaths.at(i), [&] {
            return process_layer(print, {layers[i]}, plan.layer_tools_at(layers[i].print_z()),
                                 i + 1 == layers.size(), nullptr, instance_index, tool_changed);
        });
    };
    stages.after_generate = [&](size_t i) { toolpaths.release(i); };
    run(*this, stages, stream.analyser());
}

void GCodeComposer::write_layer_output(const Print& print, std::string&& text, bool& first_output,
                                       GCodeOutputStream& stream) {
    write_layer_output(print, std::move(text), first_output, stream,
                       writer.nozzle_temperature_format());
}

void GCodeComposer::write_layer_output(const Print& print, std::string&& text, bool& first_output,
                                       GCodeOutputStream& stream,
                                       const NozzleTemperatureFormat& format,
                                       const TextAhead* ahead) {
    ExportAnalyser* analyser = stream.analyser();
    const double time = analyser ? analyser->elapsed_time() : 0;
    const double volume = analyser ? analyser->extruded_volume() : 0;
    const PrintConfig& pc = print.config();
    if (pc.material_flow_dependent_temperature.value && !print.is_multi_colour() && !first_output) {
        const int32_t extruder = current_extruder.load();
        int32_t current = current_nozzle_temperature.load();
        if (current <= 0) {
            current = entry_or_first(pc.nozzle_temperature.values, size_t(std::max(extruder, 0)));
            current_nozzle_temperature.store(current);
        }
        // A total that fell (a restarted count) says nothing about this layer's flow.
        if (time - last_time > 0 && volume >= last_volume) {
            const double flow = (volume - last_volume) / (time - last_time);
            const double temperature =
                flow_temperature_graph.interpolate(flow, double(current), true);
            if (temperature != double(current)) {
                // What was read ahead no longer matches the text.
                ahead = nullptr;
                text =
                    format.command(float_to_string_decimal_point(temperature, 1), false, extruder) +
                    text;
                current_nozzle_temperature.store(saturated_cast<int32_t>(temperature));
            }
        }
    }
    last_volume = volume;
    last_time = time;
    first_output = false;
    stream.write(text, ahead);
    if (!text.empty()) {
        stream.write(elapsed_time_comment(analyser ? analyser->elapsed_time() : 0));
    }
}

} // namespace Plyvex
