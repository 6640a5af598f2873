// The backup queue's ordering and timing on a clock the test moves; also
// built with ThreadSanitizer (scripts/tsan.sh).

#include "engine/format/BackupQueue.hpp"
#include "engine/format/tests/ManualBackupClock.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace Plyvex {
namespace {

using namespace std::chrono_literals;
using backup_test::eventually;
using backup_test::let_worker_run;
using backup_test::ManualBackupClock;

// Stand-ins for private copies: the queue only tells null from not null.
ModelObject* fake_object(uintptr_t n) {
    // The results are distinct addresses that must not be dereferenced: 1 gives 64, 3 gives 192,
    // and only 0 gives null.
    return reinterpret_cast<ModelObject*>(n * 64);
}

// The copy number also goes into object_id, so a recorded task shows which copy reached a step.
// extra starts at 1 and adds up when tasks are merged.
BackupTask add_task(uint64_t id, const std::string& path = "/b/1", uintptr_t copy = 1) {
    BackupTask task;
    task.type = BackupTask::AddObject;
    task.id = id;
    task.path = path;
    task.object = fake_object(copy);
    task.object_id = copy;
    task.extra = 1;
    return task;
}

// Records both steps; the worker step can be held at a gate.
class QueueRecorder {
public:
    BackupSteps steps() {
        // Both steps capture this, so the recorder must outlive any queue built from them. The
        // fixture holds it as a member, while each queue is a local of the test body and is
        // destroyed first.
        return {[this](BackupTask& task) {
                    std::unique_lock lock(m_mutex);
                    // The wait releases the mutex, so the test thread can still read the lists
                    // while the worker is held. A held task is not yet in m_processed.
                    m_gate_changed.wait(lock, [&] { return !m_closed; });
                    m_processed.push_back(task);
                },
                [this](BackupTask& task, bool canceled) {
                    // Finishing does not wait at the gate: the removal test reads its finished
                    // tasks while the gate is still closed, and a wait here would block it.
                    std::lock_guard lock(m_mutex);
                    m_finished.emplace_back(task, canceled);
                }};
    }
    void close_gate() {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    void open_gate() {
        {
            std::lock_guard lock(m_mutex);
            m_closed = false;
        }
        m_gate_changed.notify_all();
    }
    std::vector<BackupTask> processed() {
        std::lock_guard lock(m_mutex);
        return m_processed;
    }
    std::vector<std::pair<BackupTask, bool>> finished() {
        std::lock_guard lock(m_mutex);
        return m_finished;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_gate_changed;
    bool m_closed = false;
    std::vector<BackupTask> m_processed;
    std::vector<std::pair<BackupTask, bool>> m_finished;
};

class BackupQueueFixture : public ::testing::Test {
protected:
    // An interval of 0 turns the periodic backup off, so tests of saves see only the tasks they
    // push.
    std::unique_ptr<BackupQueue> make(int32_t interval = 0) {
        BackupTiming timing;
        timing.interval_seconds = interval;
        timing.clock = clock;
        return std::make_unique<BackupQueue>(timing, recorder.steps());
    }
    bool settling_until(std::chrono::microseconds at) {
        // Polls until the worker waits for exactly this time, counted from the clock's start.
        // Tests do this before advancing, so that the worker has taken in the last push before the
        // time moves.
        return eventually([&] { return clock->last_deadline_us() == at.count(); });
    }

    std::shared_ptr<ManualBackupClock> clock = std::make_shared<ManualBackupClock>();
    QueueRecorder recorder;
};

TEST_F(BackupQueueFixture, ChangesOfOneObjectCoalesceAndAreWrittenAfterTheQuietPeriod) {
    auto queue = make();
    queue->push_task(add_task(7, "/b/1", 1));
    // Each push restarts a quiet period of 3 s: pushes at 0, 1 and 2 s give the deadlines 3, 4 and
    // 5 s.
    ASSERT_TRUE(settling_until(3s));
    clock->advance(1s);
    queue->push_task(add_task(7, "/b/1", 2));
    ASSERT_TRUE(settling_until(4s));
    clock->advance(1s);
    queue->push_task(add_task(7, "/b/1", 3));
    ASSERT_TRUE(settling_until(5s));
    EXPECT_EQ(queue->sequence(), 1u);
    // The two replaced copies are finished at once, not canceled.
    const auto superseded = recorder.finished();
    ASSERT_EQ(superseded.size(), 2u);
    EXPECT_EQ(superseded[0].first.object_id, 1u);
    EXPECT_EQ(superseded[1].first.object_id, 2u);
    EXPECT_FALSE(superseded[0].second);

    // This brings the clock to 4.9 s, just short of the deadline. An absence cannot be polled for,
    // so the worker is given time to run before the list is checked.
    clock->advance(2900ms);
    let_worker_run();
    EXPECT_TRUE(recorder.processed().empty());
    clock->advance(100ms);
    ASSERT_TRUE(eventually([&] { return recorder.processed().size() == 1; }));
    // extra is the sum over the merged tasks, 1 + 1 + 1, while the object is the newest copy.
    EXPECT_EQ(recorder.processed()[0].extra, 3u);
    EXPECT_EQ(recorder.processed()[0].object_id, 3u);
    // Without a calling side collecting them, the worker finishes the task.
    ASSERT_TRUE(eventually([&] { return recorder.finished().size() == 3; }));
    EXPECT_TRUE(queue->take_done_tasks().empty());
}

TEST_F(BackupQueueFixture, AnotherObjectInBetweenEndsCoalescing) {
    auto queue = make();
    // With the gate closed, the first task is taken by the worker and held there. Once the pending
    // list is empty, everything pushed next stays queued and can be inspected.
    recorder.close_gate();
    queue->push_task(BackupTask::make(BackupTask::RemoveObject, 9, "/b/0"));
    ASSERT_TRUE(eventually([&] { return queue->pending_tasks().empty(); }));
    queue->push_task(add_task(1, "/b/1", 1));
    queue->push_task(add_task(2, "/b/1", 2));
    queue->push_task(add_task(1, "/b/1", 3));
    // The same backup number in another model's folder is another object.
    queue->push_task(add_task(1, "/b/2", 4));
    // The third push has the id and path of the first, but the task for object 2 lies between
    // them, so the two are not merged.
    EXPECT_EQ(queue->pending_tasks().size(), 4u);
    EXPECT_EQ(queue->sequence(), 5u);
    recorder.open_gate();
    // A burst goes through at once; only the last waits out its quiet period.
    ASSERT_TRUE(eventually([&] { return recorder.processed().size() == 4; }));
    clock->advance(3s);
    ASSERT_TRUE(eventually([&] { return recorder.processed().size() == 5; }));
    std::vector<uint64_t> copies;
    for (const BackupTask& task : recorder.processed())
        copies.push_back(task.object_id);
    EXPECT_EQ(copies, (std::vector<uint64_t>{0, 1, 2, 3, 4}));
}

TEST_F(BackupQueueFixture, KeptChangingObjectIsWrittenAtTheLimitThenWaitsAgain) {
    auto queue = make();
    queue->push_task(add_task(4, "/b/1", 1));
    ASSERT_TRUE(settling_until(3s));
    for (int step = 1; step <= 4; ++step) {
        clock->advance(2s);
        queue->push_task(add_task(4, "/b/1", uintptr_t(step + 1)));
        // Each change asks for 3 more seconds, but no deadline lies later than 10 s after the
        // first push. The pushes at 2, 4, 6 and 8 s give 5, 7, 9 and then 10 s, not 11.
        ASSERT_TRUE(settling_until(std::min(std::chrono::seconds(2 * step + 3), 10s)));
    }
    let_worker_run();
    EXPECT_TRUE(recorder.processed().empty());
    clock->advance(2s);
    ASSERT_TRUE(eventually([&] { return recorder.processed().size() == 1; }));
    EXPECT_EQ(recorder.processed()[0].extra, 5u);
    // The next change starts a new period.
    queue->push_task(add_task(4, "/b/1", 9));
    ASSERT_TRUE(settling_until(13s));
}

TEST_F(BackupQueueFixture, ExitDuringTheQuietPeriodWritesTheObjectThenEnds) {
    auto queue = make();
    queue->push_task(add_task(4, "/b/1", 1));
    ASSERT_TRUE(settling_until(3s));
    // The clock is never advanced here. shutdown itself cuts the quiet period short and returns
    // after the worker has processed the object, so the next lines need no polling.
    queue->shutdown();
    ASSERT_EQ(recorder.processed().size(), 1u);
    EXPECT_EQ(recorder.processed()[0].type, BackupTask::AddObject);
    EXPECT_FALSE(queue->running());
    // After the end nothing more is queued or processed.
    queue->push_task(add_task(5));
    EXPECT_TRUE(queue->pending_tasks().empty());
}

TEST_F(BackupQueueFixture, RemovalDrainsOnlyItsOwnFolder) {
    auto queue = make();
    recorder.close_gate();
    queue->push_task(BackupTask::make(BackupTask::RemoveObject, 9, "/b/0"));
    ASSERT_TRUE(eventually([&] { return queue->pending_tasks().empty(); }));
    queue->push_task(add_task(1, "/b/1", 1));
    queue->push_task(add_task(1, "/b/2", 2));
    queue->push_task(add_task(2, "/b/1", 3));
    // Draining finishes the two queued saves of /b/1 as canceled before the call returns, which is
    // why the results are read at once. The save of /b/2 stays.
    queue->push_removal(BackupTask::make(BackupTask::RemoveBackup, 77, "/b/1", 1), true);
    const auto finished = recorder.finished();
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_EQ(finished[0].first.object_id, 1u);
    EXPECT_EQ(finished[1].first.object_id, 3u);
    EXPECT_TRUE(finished[0].second && finished[1].second);
    const auto pending = queue->pending_tasks();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].path, "/b/2");
    EXPECT_EQ(pending[1].type, BackupTask::RemoveBackup);
    // Without draining, the folder's saves stay queued.
    queue->push_task(add_task(3, "/b/2", 4));
    queue->push_removal(BackupTask::make(BackupTask::RemoveBackup, 78, "/b/2", 0), false);
    EXPECT_EQ(queue->pending_tasks().size(), 4u);
    // The held step cannot return while the gate is closed, so it is opened before the queue goes
    // out of scope.
    recorder.open_gate();
}

TEST_F(BackupQueueFixture, PeriodicBackupTicksOncePerIntervalAndOnceAfterASleep) {
    auto queue = make(60);
    ASSERT_TRUE(settling_until(60s));
    clock->advance(60s);
    let_worker_run();
    EXPECT_TRUE(recorder.processed().empty());
    // The interval has to be exceeded: at exactly 60 s nothing happens, one microsecond later the
    // backup is made.
    clock->advance(1us);
    ASSERT_TRUE(eventually([&] { return recorder.processed().size() == 1; }));
    EXPECT_EQ(recorder.processed()[0].type, BackupTask::Backup);
    EXPECT_EQ(recorder.processed()[0].extra, 1u);
    // The next tick is due at 120 s, one interval after the planned time and not after the late
    // one.
    ASSERT_TRUE(settling_until(120s));
    clock->advance(10min);
    ASSERT_TRUE(eventually([&] { return recorder.processed().size() == 2; }));
    // One tick for the whole sleep; the next an interval after waking.
    ASSERT_TRUE(settling_until(60s + 1us + 10min + 60s));
    EXPECT_EQ(recorder.processed().size(), 2u);
}

TEST_F(BackupQueueFixture, NoIntervalMeansNoTimer) {
    auto queue = make(0);
    clock->advance(24h);
    let_worker_run();
    EXPECT_TRUE(recorder.processed().empty());
    EXPECT_EQ(queue->sequence(), 0u);
}

TEST_F(BackupQueueFixture, CallingSideFinishesCurrentBackupsAndRequeuesStaleOnes) {
    // The notifier refers to the mutex and the list, so both are declared before the queue and
    // outlive it.
    std::mutex heard_mutex;
    std::vector<int32_t> heard;
    auto queue = make(60);
    queue->set_notifier([&](int32_t what) {
        std::lock_guard lock(heard_mutex);
        heard.push_back(what);
    });
    const auto heard_now = [&] {
        std::lock_guard lock(heard_mutex);
        return heard;
    };
    ASSERT_TRUE(settling_until(60s));
    clock->advance(61s);
    ASSERT_TRUE(eventually([&] { return heard_now().size() == 1; }));
    EXPECT_EQ(heard_now()[0], 0);
    // With a notifier set, a finished backup is announced with 0 and kept until it is collected
    // here.
    auto done = queue->take_done_tasks();
    ASSERT_EQ(done.size(), 1u);
    // Current: the notifier hears 1.
    queue->process_ui_task(done[0], false);
    EXPECT_EQ(heard_now(), (std::vector<int32_t>{0, 1}));

    // Stale: queued again behind the newer task, once only.
    recorder.close_gate();
    queue->push_task(BackupTask::make(BackupTask::RemoveObject, 9, "/b/0"));
    ASSERT_TRUE(eventually([&] { return queue->pending_tasks().empty(); }));
    // This newer task makes the collected backup stale, as its number is now behind the queue's
    // sequence.
    queue->push_task(add_task(1));
    BackupTask stale = done[0];
    queue->process_ui_task(stale, false);
    BackupTask again = done[0];
    queue->process_ui_task(again, false);
    const auto pending = queue->pending_tasks();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[1].type, BackupTask::Backup);
    EXPECT_EQ(pending[1].extra, queue->sequence());
    recorder.open_gate();
}

TEST(BackupTaskText, ShowsEveryField) {
    BackupTask task = add_task(3, "/b/x", 17);
    // The object field prints object_id 17, not the address 17 * 64.
    EXPECT_EQ(task.to_string(), "{ type:AddObject, id:3, path:/b/x, object:17, extra:1}");
    EXPECT_EQ(BackupTask::make(BackupTask::Exit).to_string(),
              "{ type:Exit, id:0, path:, object:0, extra:0}");
}

} // namespace
} // namespace Plyvex
