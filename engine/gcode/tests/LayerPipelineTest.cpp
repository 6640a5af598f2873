#include "engine/gcode/LayerPipeline.hpp"
#include "engine/gcode/CoolingLines.hpp"
#include "engine/gcode/tests/ExportFixture.hpp"
#include "engine/slicing/SlicingExceptions.hpp"
#include "testing/CancelledTaskGroup.hpp"

#include <gmock/gmock.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Plyvex::export_test {
namespace {

using testing::HasSubstr;

// Stages that tag the text with each stage they pass, an equaliser that answers one layer
// late, and a count of the layers in flight.
struct RecordingStages {
    // The stages capture `this`, so the object must stay where it was built for as long as they
    // may be called.
    explicit RecordingStages(size_t layers, bool equaliser) {
        stages.layer_count = layers;
        stages.generate = [this](size_t i) {
            // A layer counts as in flight from here until the output stage takes its text.
            const int now = ++in_flight;
            int seen = most_in_flight.load();
            // Raises the maximum without a lock. A failed exchange reloads `seen`: with now = 5
            // and seen = 3, another thread storing 6 makes the exchange fail, seen becomes 6 and
            // the loop ends without lowering the maximum.
            while (now > seen && !most_in_flight.compare_exchange_weak(seen, now)) {
            }
            LayerResult layer;
            layer.layer_id = i;
            // The space after the number keeps layers apart in text searches: "G1 Z5 " matches
            // layer 5 but not layer 50.
            layer.gcode = "G1 Z" + std::to_string(i) + " \n";
            return layer;
        };
        stages.smooth_spiral = [](LayerResult&& layer) {
            layer.gcode += "spiral\n";
            return std::move(layer);
        };
        // Without an equaliser the stage stays unset, and the texts then come out with no empty
        // one in front.
        if (equaliser)
            stages.equalise = [this](LayerResult&& layer) {
                ++equalised;
                // Keeps the new layer and hands on the one before. Layer 0 goes into `held` and
                // the initial no-op comes out; layer 1 then brings out layer 0; the closing no-op
                // brings out the last layer.
                std::swap(held, layer);
                // True for the first real layer only, when the initial no-op comes out. With no
                // layers at all both sides are no-ops, and the one swapped out is passed on below.
                if (layer.nop && !held.nop)
                    return LayerResult::make_nop();
                return std::move(layer);
            };
        stages.cool = [](LayerResult&& layer) { return std::move(layer.gcode); };
        stages.shift_fans = [](std::string&& text) { return text + "fan\n"; };
        stages.output = [this](std::string&& text, std::unique_ptr<TextAhead>) {
            // Slow output lets generation run ahead as far as it may.
            for (int i = 0; i < 50; ++i)
                std::this_thread::yield();
            // Neither `texts` nor `equalised` has a lock: the recording relies on the output and
            // equaliser stages handling one layer at a time.
            --in_flight;
            texts.push_back(std::move(text));
        };
        // Must be a no-op before the first call, or the equaliser would hand out an empty layer as
        // if it were a real one.
        held = LayerResult::make_nop();
    }

    LayerPipelineStages stages;
    LayerResult held;
    std::vector<std::string> texts;
    std::atomic<int> in_flight{0};
    std::atomic<int> most_in_flight{0};
    int equalised = 0;
};

// Runs the recording stages in an arena limited to `threads` and returns the output texts in the
// order they arrived. The in-flight limit is checked on each such run, so reference runs test it
// too.
std::vector<std::string> run_on(int threads, size_t layers, bool equaliser, bool parallel) {
    RecordingStages recording(layers, equaliser);
    tbb::task_arena arena(threads);
    arena.execute([&] { run_layer_pipeline_stages(recording.stages, parallel); });
    EXPECT_LE(recording.most_in_flight.load(), int(layer_pipeline_tokens));
    return recording.texts;
}

TEST(LayerPipeline, KeepsOrderOnEveryRoad) {
    // The serial result is checked against literal texts first, since the parallel runs below are
    // only compared with it.
    const std::vector<std::string> serial = run_on(1, 40, false, false);
    ASSERT_EQ(serial.size(), 40u);
    EXPECT_EQ(serial[0], "G1 Z0 \nspiral\nfan\n");
    EXPECT_EQ(serial[39], "G1 Z39 \nspiral\nfan\n");
    EXPECT_EQ(run_on(1, 40, false, true), serial);
    EXPECT_EQ(run_on(8, 40, false, true), serial);
}

TEST(LayerPipeline, AnEqualiserGetsOneNoOpAfterTheLastLayer) {
    const std::vector<std::string> texts = run_on(8, 5, true, true);
    // One layer late: an empty text first, the last layer through the extra token.
    ASSERT_EQ(texts.size(), 6u);
    // Only the fan tag: the no-op that comes out first has no text and skips the spiral stage.
    EXPECT_EQ(texts[0], "fan\n");
    EXPECT_EQ(texts[5], "G1 Z4 \nspiral\nfan\n");
    EXPECT_EQ(run_on(1, 5, true, false), texts);

    // With no layers the closing no-op still passes through the equaliser once and yields one
    // text; without an equaliser nothing is written.
    RecordingStages empty(0, true);
    run_layer_pipeline_stages(empty.stages);
    EXPECT_EQ(empty.equalised, 1);
    EXPECT_EQ(empty.texts, std::vector<std::string>{"fan\n"});
    RecordingStages none(0, false);
    run_layer_pipeline_stages(none.stages);
    EXPECT_TRUE(none.texts.empty());
}

TEST(LayerPipeline, HoldsAtMostTwelveLayers) {
    // The output stage is slow, so generation runs ahead as far as it may.
    RecordingStages recording(200, false);
    tbb::task_arena arena(8);
    arena.execute([&] { run_layer_pipeline_stages(recording.stages); });
    EXPECT_LE(recording.most_in_flight.load(), int(layer_pipeline_tokens));
    EXPECT_EQ(recording.texts.size(), 200u);
}

// A TBB algorithm bound to a surrounding group's context inherits its cancellation and would end
// early without an exception. The full count and the last text show that the pipeline ran to its
// end regardless.
TEST(LayerPipeline, WritesEveryLayerInsideACancelledTaskGroup) {
    RecordingStages recording(200, false);
    tbb::task_arena(8).execute([&] {
        testing_support::inside_cancelled_group(
            [&] { run_layer_pipeline_stages(recording.stages); });
    });
    ASSERT_EQ(recording.texts.size(), 200u);
    EXPECT_EQ(recording.texts[199], "G1 Z199 \nspiral\nfan\n");
}

TEST(LayerPipeline, AFailureStopsTheRunWithItsOwnType) {
    for (const bool parallel : {true, false}) {
        RecordingStages recording(30, false);
        // The recording stage is copied before it is replaced, because the new lambda still calls
        // it for the layers that succeed.
        const auto generate = recording.stages.generate;
        std::atomic<size_t> highest{0};
        recording.stages.generate = [&](size_t i) {
            highest = std::max<size_t>(highest, i);
            if (i == 7)
                throw SlicingError("layer 7", 42);
            return generate(i);
        };
        // Only SlicingError is caught, with its object id intact; an exception of another type
        // would leave the test body and fail the test.
        try {
            run_layer_pipeline_stages(recording.stages, parallel);
            FAIL() << "no error";
        } catch (const SlicingError& error) {
            EXPECT_EQ(error.object_id(), 42u);
        }
        // Generation goes layer by layer: layer 8 is never begun once layer 7 has thrown, nor
        // while it is still being made.
        EXPECT_EQ(highest.load(), 7u);
        // Only an upper bound: layers 0 to 6 may be written, but those still in flight at the
        // failure may be dropped.
        EXPECT_LE(recording.texts.size(), 7u);
        for (const std::string& text : recording.texts)
            EXPECT_THAT(text, testing::Not(HasSubstr("Z7 ")));
    }
}

TEST(LayerPipeline, PreparesEachLayerOnceBeforeItsGeneration) {
    for (const bool parallel : {true, false}) {
        SCOPED_TRACE(parallel ? "parallel" : "serial");
        RecordingStages recording(60, false);
        // Atomic counters, since several layers may be prepared at the same time; the vector is
        // built at its final size because atomics cannot be moved.
        std::vector<std::atomic<int>> prepared(60);
        std::atomic<int> ahead{0};
        recording.stages.prepare = [&](size_t i) {
            // Slow preparation lets several layers prepare at once.
            for (int k = 0; k < 200; ++k)
                std::this_thread::yield();
            ++prepared[i];
        };
        const auto generate = recording.stages.generate;
        bool unprepared = false;
        recording.stages.generate = [&](size_t i) {
            // Exactly 1 is demanded, so both a missing and a repeated preparation are noticed.
            unprepared = unprepared || prepared[i].load() != 1;
            int count = 0;
            // Counts the layers already prepared beyond this one: if layer 3 is being generated
            // and 4 to 6 are prepared, the count is 3.
            for (size_t j = i + 1; j < prepared.size(); ++j)
                count += prepared[j].load();
            ahead = std::max(ahead.load(), count);
            return generate(i);
        };
        tbb::task_arena arena(8);
        arena.execute([&] { run_layer_pipeline_stages(recording.stages, parallel); });
        EXPECT_FALSE(unprepared);
        EXPECT_EQ(recording.texts, run_on(1, 60, false, false));
        for (const std::atomic<int>& count : prepared)
            EXPECT_EQ(count.load(), 1);
        // Strictly less, because the layer being generated holds one of the tokens itself.
        EXPECT_LT(ahead.load(), int(layer_pipeline_tokens));
        // A serial run prepares a layer only when its own generation is next.
        if (!parallel) {
            EXPECT_EQ(ahead.load(), 0);
        }
    }
}

TEST(LayerPipeline, AFailedPreparationOrFollowUpStopsTheRun) {
    for (const bool parallel : {true, false})
        for (const int stage : {0, 1, 2}) {
            RecordingStages recording(30, false);
            // Shared by the three variants: stage 0 fails in the preparation, 1 after the
            // generation, 2 while finishing the text.
            const auto fail_at_5 = [](size_t i) {
                if (i == 5)
                    throw SlicingError("layer 5", 7);
            };
            if (stage == 0)
                recording.stages.prepare = fail_at_5;
            else if (stage == 1)
                recording.stages.after_generate = fail_at_5;
            else
                recording.stages.finish_text = [&](LayerResult&& layer) {
                    fail_at_5(layer.layer_id);
                    return std::move(layer);
                };
            tbb::task_arena arena(8);
            // The exception is expected inside the arena, around the pipeline call itself, so it
            // does not have to cross the arena's boundary.
            arena.execute([&] {
                EXPECT_THROW(run_layer_pipeline_stages(recording.stages, parallel), SlicingError);
            });
            // Layer 5 fails before its output, which leaves at most layers 0 to 4.
            EXPECT_LE(recording.texts.size(), 5u);
        }
}

TEST(LayerPipeline, FollowsEachGenerationOnce) {
    for (const bool parallel : {true, false})
        for (const bool equaliser : {true, false}) {
            SCOPED_TRACE(std::string(parallel ? "parallel" : "serial") +
                         (equaliser ? " equaliser" : ""));
            RecordingStages recording(60, equaliser);
            std::atomic<size_t> generated{0};
            const auto generate = recording.stages.generate;
            recording.stages.generate = [&](size_t i) {
                LayerResult layer = generate(i);
                // Set once the layer is complete, as a count: after layer 3 it is 4.
                generated = i + 1;
                return layer;
            };
            std::mutex mutex;
            std::vector<size_t> followed;
            bool early = false;
            recording.stages.after_generate = [&](size_t i) {
                std::scoped_lock lock(mutex);
                // Layer i must be complete, so the count must exceed i. It may be higher than i +
                // 1, as later layers can be generated before this follow-up runs.
                early = early || generated.load() <= i;
                followed.push_back(i);
            };
            tbb::task_arena arena(8);
            arena.execute([&] { run_layer_pipeline_stages(recording.stages, parallel); });
            // Several layers may follow at once, in any order.
            std::sort(followed.begin(), followed.end());
            std::vector<size_t> expected(60);
            for (size_t i = 0; i < expected.size(); ++i)
                expected[i] = i;
            // The equaliser's extra token carries no layer: nothing follows it.
            EXPECT_EQ(followed, expected);
            EXPECT_FALSE(early);
            EXPECT_EQ(recording.texts, run_on(1, 60, equaliser, false));
        }
}

TEST(LayerPipeline, FinishesEachTextOnceBeforeTheSpiralStage) {
    for (const int threads : {1, 8})
        for (const bool parallel : {true, false})
            for (const bool equaliser : {true, false}) {
                SCOPED_TRACE(std::to_string(threads) + (parallel ? " parallel" : " serial") +
                             (equaliser ? " equaliser" : ""));
                RecordingStages recording(60, equaliser);
                std::atomic<int> finished{0};
                recording.stages.finish_text = [&](LayerResult&& layer) {
                    ++finished;
                    // The tag's place in the final text proves the order: it must stand after the
                    // generated line and before the spiral tag.
                    layer.gcode += "finished\n";
                    return std::move(layer);
                };
                tbb::task_arena arena(threads);
                arena.execute([&] { run_layer_pipeline_stages(recording.stages, parallel); });
                // The equaliser's extra token carries no text to finish.
                EXPECT_EQ(finished.load(), 60);
                // The equaliser's leading empty text shifts layer i to index i + 1.
                const size_t first = equaliser ? 1 : 0;
                ASSERT_EQ(recording.texts.size(), 60 + first);
                for (size_t i = 0; i < 60; ++i)
                    EXPECT_EQ(recording.texts[first + i],
                              "G1 Z" + std::to_string(i) + " \nfinished\nspiral\nfan\n");
            }
}

// Stands for an analyser's reading ahead: the text it read.
struct TextRead : TextAhead {
    // Copies the text, as the view is only good while the string behind it is, and that string
    // moves on to the output.
    explicit TextRead(std::string_view read) : text(read) {}
    std::string text;
};

TEST(LayerPipeline, TheOutputGetsWhatWasReadAheadOfItsOwnText) {
    for (const int threads : {1, 8})
        for (const bool parallel : {true, false}) {
            SCOPED_TRACE(std::to_string(threads) + (parallel ? " parallel" : " serial"));
            RecordingStages recording(60, false);
            std::atomic<int> reads{0};
            recording.stages.read_ahead = [&](std::string_view text) {
                ++reads;
                return std::make_unique<TextRead>(text);
            };
            bool mismatch = false;
            int given = 0;
            const auto output = recording.stages.output;
            recording.stages.output = [&](std::string&& text, std::unique_ptr<TextAhead> ahead) {
                if (ahead) {
                    ++given;
                    // The cast holds because this test's read_ahead creates nothing but TextRead.
                    // The comparison must come before the text is moved into the recording output.
                    mismatch = mismatch || static_cast<const TextRead&>(*ahead).text != text;
                }
                output(std::move(text), nullptr);
            };
            tbb::task_arena arena(threads);
            arena.execute([&] { run_layer_pipeline_stages(recording.stages, parallel); });
            EXPECT_EQ(recording.texts, run_on(1, 60, false, false));
            EXPECT_FALSE(mismatch);
            // Only a parallel run on several threads reads ahead, and then every layer.
            const int expected = parallel && threads > 1 ? 60 : 0;
            EXPECT_EQ(reads.load(), expected);
            EXPECT_EQ(given, expected);
        }
}

TEST(LayerPipeline, AFailedReadAheadStopsTheRun) {
    RecordingStages recording(30, false);
    recording.stages.read_ahead = [](std::string_view text) -> std::unique_ptr<TextAhead> {
        // Throws for layer 5 alone; for the others a null result is returned, and the run goes on
        // without anything read.
        if (text.starts_with("G1 Z5 "))
            throw SlicingError("layer 5", 9);
        return nullptr;
    };
    tbb::task_arena arena(8);
    arena.execute([&] { EXPECT_THROW(run_layer_pipeline_stages(recording.stages), SlicingError); });
    EXPECT_LE(recording.texts.size(), 5u);
}

TEST(LayerPipeline, TheCoolingGetsWhatWasReadOfItsFinalText) {
    for (const int threads : {1, 8})
        for (const bool parallel : {true, false})
            for (const bool spiral : {true, false})
                for (const bool equaliser : {true, false}) {
                    SCOPED_TRACE(std::to_string(threads) + (parallel ? " parallel" : " serial") +
                                 (spiral ? " spiral" : "") + (equaliser ? " equaliser" : ""));
                    RecordingStages recording(60, equaliser);
                    if (!spiral)
                        recording.stages.smooth_spiral = nullptr;
                    // The text each read was made of, by what the read gave. Every read
                    // is kept until the end, so that no later one takes a freed one's address.
                    std::mutex mutex;
                    std::map<const CoolingLines*, std::string> read;
                    std::vector<std::shared_ptr<const CoolingLines>> kept;
                    recording.stages.read_cooling = [&](std::string_view text) {
                        auto lines = std::make_shared<const CoolingLines>();
                        std::scoped_lock lock(mutex);
                        // Keyed by the address of the result, so the cooling stage can look up
                        // which text its lines were read from.
                        read[lines.get()] = std::string(text);
                        kept.push_back(lines);
                        return lines;
                    };
                    bool mismatch = false;
                    int given = 0;
                    recording.stages.cool = [&](LayerResult&& layer) {
                        if (layer.cooling_lines) {
                            ++given;
                            std::scoped_lock lock(mutex);
                            // The text read must equal the one being cooled, spiral tag included.
                            // A read made before the spiral stage changed the text would differ
                            // here.
                            mismatch =
                                mismatch || read.at(layer.cooling_lines.get()) != layer.gcode;
                        }
                        return std::move(layer.gcode);
                    };
                    tbb::task_arena arena(threads);
                    arena.execute([&] { run_layer_pipeline_stages(recording.stages, parallel); });
                    EXPECT_FALSE(mismatch);
                    // Only a parallel run on several threads reads ahead: every layer once,
                    // the equaliser's extra token never.
                    const size_t expected = parallel && threads > 1 ? 60 : 0;
                    // The map has one entry per read, since the kept results all have different
                    // addresses.
                    EXPECT_EQ(read.size(), expected);
                    EXPECT_EQ(size_t(given), expected);
                    const size_t first = equaliser ? 1 : 0;
                    ASSERT_EQ(recording.texts.size(), 60 + first);
                    for (size_t i = 0; i < 60; ++i)
                        EXPECT_EQ(recording.texts[first + i], "G1 Z" + std::to_string(i) + " \n" +
                                                                  (spiral ? "spiral\n" : "") +
                                                                  "fan\n");
                }
}

TEST(LayerPipeline, AFailedCoolingReadStopsTheRun) {
    RecordingStages recording(30, false);
    // The failure is tested on the road without a spiral stage, where the generated text reaches
    // the cooling read unchanged.
    recording.stages.smooth_spiral = nullptr;
    recording.stages.read_cooling = [](std::string_view text) {
        if (text.starts_with("G1 Z5 "))
            throw SlicingError("layer 5", 9);
        return std::make_shared<const CoolingLines>();
    };
    tbb::task_arena arena(8);
    arena.execute([&] { EXPECT_THROW(run_layer_pipeline_stages(recording.stages), SlicingError); });
    EXPECT_LE(recording.texts.size(), 5u);
}

} // namespace
} // namespace Plyvex::export_test
