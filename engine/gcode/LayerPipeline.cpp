#include "engine/gcode/LayerPipeline.hpp"

#include <tbb/parallel_pipeline.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <atomic>
#include <exception>
#include <mutex>
#include <utility>

namespace Plyvex {

LayerResult LayerResult::make_nop() {
    LayerResult nop;
    nop.layer_id = 2147483647;
    nop.nop = true;
    return nop;
}

namespace {

size_t token_count(const LayerPipelineStages& stages) {
    return stages.layer_count + (stages.equalise ? 1 : 0);
}

LayerResult generate(const LayerPipelineStages& stages, size_t index) {
    return index < stages.layer_count ? stages.generate(index) : LayerResult::make_nop();
}

LayerResult finish(const LayerPipelineStages& stages, LayerResult&& layer) {
    return layer.nop ? std::move(layer) : stages.finish_text(std::move(layer));
}

LayerResult smooth(const LayerPipelineStages& stages, LayerResult&& layer) {
    return layer.nop ? std::move(layer) : stages.smooth_spiral(std::move(layer));
}

std::string cool(const LayerPipelineStages& stages, LayerResult&& layer) {
    return layer.nop ? std::move(layer.gcode) : stages.cool(std::move(layer));
}

void run_serial(const LayerPipelineStages& stages) {
    const size_t tokens = token_count(stages);
    for (size_t i = 0; i < tokens; ++i) {
        if (stages.prepare && i < stages.layer_count)
            stages.prepare(i);
        LayerResult layer = generate(stages, i);
        if (stages.after_generate && i < stages.layer_count)
            stages.after_generate(i);
        if (stages.finish_text)
            layer = finish(stages, std::move(layer));
        if (stages.smooth_spiral)
            layer = smooth(stages, std::move(layer));
        if (stages.equalise)
            layer = stages.equalise(std::move(layer));
        std::string text = stages.shift_fans(cool(stages, std::move(layer)));
        if (stages.analyse) {
            std::unique_ptr<DeferredTiming> timing = stages.analyse(text, nullptr);
            stages.write_analysed(std::move(text), std::move(timing));
        } else
            stages.output(std::move(text), nullptr);
    }
}

// The first failure of any stage. The pipeline is never cancelled from inside: the stages
// stop working once a failure is recorded but keep taking the tokens in flight, so each one
// is released (a cancelled pipeline would leak them).
class FirstFailure {
public:
    template <class Body>
    void guard(Body&& body) {
        try {
            body();
        } catch (...) {
            std::scoped_lock lock(mutex_);
            if (!failure_)
                failure_ = std::current_exception();
            failed_.store(true);
        }
    }
    bool failed() const { return failed_.load(); }
    void rethrow() const {
        if (failure_)
            std::rethrow_exception(failure_);
    }

private:
    std::mutex mutex_;
    std::exception_ptr failure_;
    std::atomic<bool> failed_{false};
};

// A generated layer on its way to the stages after the generation.
struct GeneratedLayer {
    size_t index = 0;
    LayerResult layer;
};

// A layer's final text between the fan shifting and the output.
struct LayerOutput {
    std::string text;
    std::unique_ptr<TextAhead> ahead;
    std::unique_ptr<DeferredTiming> timing;
};

void run_parallel(const LayerPipelineStages& stages) {
    constexpr auto in_order = tbb::filter_mode::serial_in_order;
    const size_t tokens = token_count(stages);
    size_t next = 0;
    FirstFailure failure;
    // With one thread nothing runs beside the serial stages: reading ahead would only add
    // the handing over.
    const bool ahead = tbb::this_task_arena::max_concurrency() > 1;
    const auto read_cooling = [&](LayerResult& layer) {
        if (!layer.nop && !failure.failed())
            failure.guard([&] { layer.cooling_lines = stages.read_cooling(layer.gcode); });
    };
    // The final text is known once the spiral and equalising stages are done; without them
    // the cooling reads it in the stage after the generation.
    const bool read_after_generation =
        ahead && stages.read_cooling && !stages.smooth_spiral && !stages.equalise;
    tbb::filter<void, size_t> indices =
        tbb::make_filter<void, size_t>(in_order, [&](tbb::flow_control& control) {
            if (failure.failed() || next == tokens) {
                control.stop();
                return tokens;
            }
            return next++;
        });
    if (stages.prepare)
        indices = indices &
                  tbb::make_filter<size_t, size_t>(tbb::filter_mode::parallel, [&](size_t index) {
                      if (index < stages.layer_count && !failure.failed())
                          failure.guard([&] { stages.prepare(index); });
                      return index;
                  });
    tbb::filter<void, GeneratedLayer> generated =
        indices & tbb::make_filter<size_t, GeneratedLayer>(in_order, [&](size_t index) {
            GeneratedLayer token{index, {}};
            // A failed layer goes on as an empty token that the later stages skip.
            if (!failure.failed())
                failure.guard([&] { token.layer = generate(stages, index); });
            return token;
        });
    // What follows the generation needs nothing of the other layers: several layers at once.
    tbb::filter<void, LayerResult> layers =
        generated &
        tbb::make_filter<GeneratedLayer, LayerResult>(
            tbb::filter_mode::parallel, [&](GeneratedLayer token) {
                if (stages.after_generate && token.index < stages.layer_count && !failure.failed())
                    failure.guard([&] { stages.after_generate(token.index); });
                if (stages.finish_text && !failure.failed())
                    failure.guard([&] { token.layer = finish(stages, std::move(token.layer)); });
                if (read_after_generation)
                    read_cooling(token.layer);
                return std::move(token.layer);
            });
    const auto step = [&failure](auto&& body) {
        return [&failure, body](LayerResult layer) {
            if (!failure.failed())
                failure.guard([&] { layer = body(std::move(layer)); });
            return layer;
        };
    };
    if (stages.smooth_spiral)
        layers = layers & tbb::make_filter<LayerResult, LayerResult>(
                              in_order, step([&](LayerResult&& layer) {
                                  return smooth(stages, std::move(layer));
                              }));
    if (stages.equalise)
        layers = layers & tbb::make_filter<LayerResult, LayerResult>(
                              in_order, step([&](LayerResult&& layer) {
                                  return stages.equalise(std::move(layer));
                              }));
    if (ahead && stages.read_cooling && !read_after_generation)
        layers = layers & tbb::make_filter<LayerResult, LayerResult>(tbb::filter_mode::parallel,
                                                                     [&](LayerResult layer) {
                                                                         read_cooling(layer);
                                                                         return layer;
                                                                     });
    // The fans are shifted in the cooling's turn: a serial stage of its own would add a
    // handing over between threads for a pass that is often none.
    tbb::filter<void, std::shared_ptr<LayerOutput>> texts =
        layers & tbb::make_filter<LayerResult, std::shared_ptr<LayerOutput>>(
                     in_order, [&](LayerResult layer) {
                         auto output = std::make_shared<LayerOutput>();
                         if (!failure.failed())
                             failure.guard([&] {
                                 output->text = stages.shift_fans(cool(stages, std::move(layer)));
                             });
                         return output;
                     });
    if (stages.read_ahead && ahead)
        texts = texts &
                tbb::make_filter<std::shared_ptr<LayerOutput>, std::shared_ptr<LayerOutput>>(
                    tbb::filter_mode::parallel, [&](std::shared_ptr<LayerOutput> output) {
                        if (!failure.failed())
                            failure.guard([&] { output->ahead = stages.read_ahead(output->text); });
                        return output;
                    });
    if (stages.analyse)
        texts =
            texts & tbb::make_filter<std::shared_ptr<LayerOutput>, std::shared_ptr<LayerOutput>>(
                        in_order, [&](std::shared_ptr<LayerOutput> output) {
                            if (!failure.failed())
                                failure.guard([&] {
                                    output->timing =
                                        stages.analyse(output->text, std::move(output->ahead));
                                });
                            return output;
                        });
    const tbb::filter<void, void> all =
        texts &
        tbb::make_filter<std::shared_ptr<LayerOutput>, void>(
            in_order, [&](std::shared_ptr<LayerOutput> output) {
                if (failure.failed())
                    return;
                failure.guard([&] {
                    if (stages.analyse)
                        stages.write_analysed(std::move(output->text), std::move(output->timing));
                    else
                        stages.output(std::move(output->text), std::move(output->ahead));
                });
            });
    // A context of the run's own: a caller's task group that is being cancelled
    // (another branch failed) would otherwise stop the run between layers with no
    // error, and a G-code file cut short would pass for a whole one.
    tbb::task_group_context context(tbb::task_group_context::isolated);
    tbb::parallel_pipeline(layer_pipeline_tokens, all, context);
    failure.rethrow();
}

} // namespace

void run_layer_pipeline_stages(const LayerPipelineStages& stages, bool parallel) {
    if (parallel)
        run_parallel(stages);
    else
        run_serial(stages);
}

} // namespace Plyvex
