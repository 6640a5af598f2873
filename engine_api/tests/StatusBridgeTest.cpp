/*
 * Checks how a status bridge turns the engine's status reports into progress, warnings,
 * cancellation and failures for the host. A bridge built without a warning map is the scene road
 * and hands warnings to the tracer; one built with a map is the print road and collects them
 * there. The tests feed hand-made statuses to report() and then look at the recording tracer, the
 * map or the exception that came out.
 */
#include <stratum/VxSliceException.h>

#include "engine_api/SliceWarning.hpp"
#include "engine_api/StatusBridge.hpp"

#include "engine/slicing/SlicingExceptions.hpp"

#include "testing/RecordingTracer.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using Status = Plyvex::PrintBase::SlicingStatus;

// Flattens each object warning into one "key|text|id" string, so a test can compare kind, text,
// object and order in a single check.
class StatusBridgeTracer : public testing_support::RecordingTracer {
public:
    using RecordingTracer::RecordingTracer;
    void objectWarning(const std::string& key, const std::string& text,
                       std::uint64_t objectId) override {
        warnings.push_back(key + "|" + text + "|" + std::to_string(objectId));
    }
    std::vector<std::string> warnings;
};

Status status_bridge_progress(int percent, const std::string& text) {
    Status status;
    status.percent = percent;
    status.text = text;
    return status;
}

// Builds a warning status. Its percent of -1 carries no progress; level 0 is an ordinary warning
// and level 1 ends the slice. Type 2 is the need-support warning, which the default text, with its
// "#", belongs to.
Status status_bridge_warning(uint64_t object, int level, int type,
                             const std::string& text = "floating regions#Please re-orient the "
                                                       "object or enable support generation.") {
    Status status;
    status.percent = -1;
    status.text = text;
    status.warning_object_id = object;
    status.warning_level = level;
    status.notification_type = type;
    return status;
}

// Print object 7 belongs to model object 70; no other print object exists.
uint64_t status_bridge_lookup(uint64_t print_object) {
    return print_object == 7 ? 70 : 0;
}

TEST(ApiStatusBridge, ProgressIsMonotonicAndScaled) {
    StatusBridgeTracer tracer;
    stratum::StatusBridge bridge(&tracer, status_bridge_lookup);
    for (int percent : {10, 5, 10, 100})
        bridge.report(status_bridge_progress(percent, "at " + std::to_string(percent)));
    // The 5 is dropped because 10 was already reported, while the repeated 10 passes: four reports
    // give three calls, each followed by one question about interruption.
    EXPECT_EQ(tracer.progress_values, (std::vector<float>{0.1f, 0.1f, 1.0f}));
    EXPECT_EQ(tracer.messages, (std::vector<std::string>{"at 10", "at 10", "at 100"}));
    EXPECT_EQ(tracer.interrupt_calls, 3);
}

// Every ordinary warning reaches the host under its kind, the need-support one
// as a sentence instead of its title and advice joined by "#".
TEST(ApiStatusBridge, WarningsReachTheHostByRoad) {
    const std::string need_support =
        "floating regions: Please re-orient the object or enable support generation.";
    StatusBridgeTracer tracer;
    stratum::StatusBridge scene(&tracer, status_bridge_lookup);
    scene.report(status_bridge_warning(7, 0, 2));
    scene.report(status_bridge_warning(8, 0, 2)); // no longer in the print
    scene.report(status_bridge_warning(7, 0, 0, "skirt cut"));
    scene.report(status_bridge_warning(7, 0, 0, "")); // a step dropping its warnings
    EXPECT_EQ(tracer.warnings,
              (std::vector<std::string>{"SlicingNeedSupportOn|" + need_support + "|70",
                                        "SlicingNeedSupportOn|" + need_support + "|0",
                                        "SlicingWarning|skirt cut|70"}));

    // The print road records each warning, with or without a tracer.
    std::map<std::string, stratum::SliceWarning> warnings;
    // The null tracer shows that recording into the map does not depend on a host listening.
    stratum::StatusBridge print(nullptr, status_bridge_lookup, warnings);
    print.report(status_bridge_progress(50, "ignored"));
    print.report(status_bridge_warning(7, 0, 2));
    for (const char* text : {"first", "second", "first"})
        print.report(status_bridge_warning(0, 0, 0, text));
    // One need-support entry plus two general ones: the second "first" repeats a known text and
    // adds nothing, while "second" gets a numbered key. Asserted before the lookups below, since
    // operator[] would insert a missing key.
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_EQ(warnings["SlicingNeedSupportOn"].message, need_support);
    EXPECT_EQ(warnings["SlicingNeedSupportOn"].object_id, 70);
    EXPECT_EQ(warnings["SlicingWarning"].message, "first");
    EXPECT_EQ(warnings["SlicingWarning_2"].message, "second");
    EXPECT_EQ(warnings["SlicingWarning_2"].object_id, 0);
}

// A critical warning is a print that cannot be printed: the slice ends with its
// text and object, on either road, and it is not kept as a warning.
TEST(ApiStatusBridge, CriticalWarningsEndTheSlice) {
    StatusBridgeTracer tracer;
    std::map<std::string, stratum::SliceWarning> warnings;
    stratum::StatusBridge scene(&tracer, status_bridge_lookup);
    stratum::StatusBridge print(&tracer, status_bridge_lookup, warnings);
    for (stratum::StatusBridge* bridge : {&scene, &print}) {
        try {
            bridge->report(status_bridge_warning(7, 1, 0, "empty layer between 10 and 15.2"));
            FAIL() << "the slice went on";
        } catch (const stratum::VxSliceException& failure) {
            EXPECT_STREQ(failure.what(), "empty layer between 10 and 15.2");
            // The exception carries the model object's number, 70, not the print object's 7.
            EXPECT_EQ(failure.objectId(), 70u);
        }
    }
    EXPECT_TRUE(tracer.warnings.empty());
    EXPECT_TRUE(warnings.empty());
}

// The scene road ends a cancelled run with VxSliceException, the print road with SlicingError;
// both say the same text and name object 0.
TEST(ApiStatusBridge, CancelEndsTheRunAsTheRoadExpects) {
    StatusBridgeTracer scene_tracer(1);
    stratum::StatusBridge scene(&scene_tracer, status_bridge_lookup);
    try {
        scene.report(status_bridge_progress(1, "slicing"));
        FAIL() << "no cancellation";
    } catch (const stratum::VxSliceException& cancel) {
        EXPECT_STREQ(cancel.what(), "User Cancelled");
        EXPECT_EQ(cancel.objectId(), 0u);
    }
    // Stale progress is not forwarded, so the tracer is not asked again.
    scene.report(status_bridge_progress(0, "stale"));
    // The 1 percent stays the high mark although its report threw, so the later 0 counts as stale
    // and returns quietly.
    EXPECT_EQ(scene_tracer.interrupt_calls, 1);

    StatusBridgeTracer print_tracer(1);
    std::map<std::string, stratum::SliceWarning> warnings;
    stratum::StatusBridge print(&print_tracer, status_bridge_lookup, warnings);
    try {
        print.report(status_bridge_progress(1, "slicing"));
        FAIL() << "no cancellation";
    } catch (const Plyvex::SlicingError& cancel) {
        EXPECT_STREQ(cancel.what(), "User Cancelled");
        EXPECT_EQ(cancel.object_id(), 0u);
    }
}

// Support steps of several objects report at once.
TEST(ApiStatusBridge, ConcurrentReportsKeepTheTracerSerialAndMonotonic) {
    class CheckingTracer : public StatusBridgeTracer {
    public:
        void progress(float fraction) override {
            // exchange() returns the previous value, so true means that another thread is still
            // inside this call.
            if (inside.exchange(true))
                overlapped = true;
            if (fraction < highest)
                went_back = true;
            highest = fraction;
            // Runs before the flag is cleared, so the base class's recording lies within the
            // guarded span too.
            StatusBridgeTracer::progress(fraction);
            inside = false;
        }
        std::atomic<bool> inside{false};
        bool overlapped = false;
        bool went_back = false;
        float highest = 0;
    } tracer;
    std::map<std::string, stratum::SliceWarning> warnings;
    stratum::StatusBridge bridge(&tracer, status_bridge_lookup, warnings);
    std::vector<std::thread> threads;
    // t is captured by value because the loop goes on changing it while the threads run.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&bridge, t] {
            for (int percent = 0; percent <= 100; ++percent) {
                bridge.report(status_bridge_progress(percent, "thread " + std::to_string(t)));
                bridge.report(status_bridge_warning(7, 0, 2));
            }
        });
    // All threads must be joined before the plain members, the recorded values and the map are
    // read.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(tracer.overlapped);
    EXPECT_FALSE(tracer.went_back);
    // Every thread ends at 100 percent and nothing lower may follow the first of those, so the
    // last value is 1 whatever the interleaving.
    EXPECT_EQ(tracer.progress_values.back(), 1.0f);
    // The 404 equal warnings, 101 from each of four threads, share one entry.
    EXPECT_EQ(warnings.size(), 1u);
}

} // namespace
