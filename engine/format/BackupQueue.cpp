// The ordering and timing of backup work: one worker thread, one lock.

#include "engine/format/BackupQueue.hpp"

#include "engine/utils/LogLine.hpp"

#include <algorithm>
#include <utility>

namespace Plyvex {

namespace {

class SystemBackupClock final : public BackupClock {
public:
    time_point now() const override { return std::chrono::system_clock::now(); }
    void wait_until(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                    time_point deadline) const override {
        // Waited on the steady clock: a wall-clock jump must not stall the worker.
        const auto left = deadline - now();
        // A deadline already reached returns at once. The wait may also end early, so callers
        // check the time and the queue again in a loop.
        if (left > time_point::duration::zero())
            wake.wait_for(lock, left);
    }
};

} // namespace

std::shared_ptr<const BackupClock> system_backup_clock() {
    static const auto clock = std::make_shared<const SystemBackupClock>();
    return clock;
}

BackupQueue::BackupQueue(BackupTiming timing, BackupSteps steps)
    : m_timing(std::move(timing)), m_steps(std::move(steps)) {
    if (!m_timing.clock)
        m_timing.clock = system_backup_clock();
    LogLine() << "Plyvex::_ZNS_Backup_Manager::_ZNS_Backup_Manager"
              << " inital and interval = " << m_timing.interval_seconds;
    // Held until the constructor ends. The new thread blocks on this mutex at the start of run, so
    // it sees a complete queue with m_next_backup set.
    std::lock_guard lock(m_mutex);
    m_next_backup =
        m_timing.clock->now() + std::chrono::seconds(std::max(m_timing.interval_seconds, 0));
    m_worker = std::thread([this] { run(); });
}

BackupQueue::~BackupQueue() {
    shutdown();
}

void BackupQueue::shutdown() {
    // Lets one caller at a time join the worker. A second caller waits here, then finds the thread
    // no longer joinable and returns.
    std::lock_guard join_lock(m_join_mutex);
    if (!m_worker.joinable())
        return;
    // Exit goes to the end of the queue, so tasks already waiting are still processed, and its
    // presence ends a settling wait early.
    push_task(BackupTask::make(BackupTask::Exit));
    m_worker.join();
    std::deque<BackupTask> left;
    {
        std::lock_guard lock(m_mutex);
        // From here on pushes are ignored. Tasks that slipped in behind Exit are collected below,
        // after the processed ones nobody took, and all of them are finished as canceled.
        m_stopped = true;
        left = std::move(m_done);
        for (BackupTask& task : m_tasks)
            left.push_back(std::move(task));
        m_tasks.clear();
        m_done.clear();
    }
    for (BackupTask& task : left)
        if (task.type != BackupTask::Exit && m_steps.finish)
            m_steps.finish(task, true);
}

bool BackupQueue::running() const {
    std::lock_guard lock(m_mutex);
    return !m_stopped;
}

void BackupQueue::push_task(const BackupTask& task) {
    std::unique_lock lock(m_mutex);
    if (m_stopped)
        return;
    // Only the last task can be replaced, so the order among different objects is kept. Changes A,
    // A, B, A leave three tasks: A, B, A.
    if (task.extra != 0 && task.object != nullptr && !m_tasks.empty() &&
        m_tasks.back().type == task.type && m_tasks.back().id == task.id &&
        m_tasks.back().path == task.path) {
        BackupTask superseded = std::move(m_tasks.back());
        m_tasks.back() = task;
        // The growing count tells settle_front that the object changed again. The sequence number
        // stays as it is, since no task was added.
        m_tasks.back().extra = superseded.extra + 1;
        m_wake.notify_all();
        // process_ui_task takes the same mutex, which cannot be locked twice by one thread.
        lock.unlock();
        process_ui_task(superseded, false);
        return;
    }
    m_tasks.push_back(task);
    ++m_sequence;
    m_wake.notify_all();
}

void BackupQueue::push_removal(const BackupTask& task, bool drain) {
    std::vector<BackupTask> drained;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopped)
            return;
        // Only this folder's work goes: other models keep their pending saves.
        const auto take_own = [&](std::deque<BackupTask>& queue) {
            for (auto it = queue.begin(); it != queue.end();) {
                // Exit is never taken, or shutdown would wait for a worker that never ends. A task
                // the worker is processing is in neither queue; it completes, and the removal
                // follows it.
                if (drain && it->type != BackupTask::Exit && !it->path.empty() &&
                    it->path == task.path) {
                    drained.push_back(std::move(*it));
                    it = queue.erase(it);
                } else {
                    ++it;
                }
            }
        };
        // Processed tasks are older than waiting ones, so they are taken first. With A1 done and
        // A2, B1 waiting, a draining removal for A finishes A1 and A2 and leaves B1 followed by
        // the removal.
        take_own(m_done);
        take_own(m_tasks);
        m_tasks.push_back(task);
        ++m_sequence;
        m_wake.notify_all();
    }
    for (BackupTask& own : drained)
        process_ui_task(own, true);
}

void BackupQueue::process_ui_task(BackupTask& task, bool canceled) {
    LogLine() << "process_ui_task" << task.to_string() << " and interval = " << interval();
    if (task.type == BackupTask::Backup && !canceled) {
        std::unique_lock lock(m_mutex);
        // A tick carries the sequence number of its queueing, so equality means that nothing was
        // appended since. A tick with 5 that meets 6 is queued again with 7 and reported if 7
        // still stands on its return.
        if (m_sequence == task.extra) {
            // Copied under the lock and called without it, so the notifier may use the queue and
            // may be replaced meanwhile.
            const std::function<void(int32_t)> notifier = m_notifier;
            lock.unlock();
            if (notifier) {
                try {
                    notifier(1);
                } catch (...) {
                }
            }
        } else if (!m_stopped && std::none_of(m_tasks.begin(), m_tasks.end(), [](const auto& t) {
                       return t.type == BackupTask::Backup && t.id == 0;
                   })) {
            // Postponed until what was queued after it has passed the worker.
            task.extra = ++m_sequence;
            m_tasks.push_back(task);
            m_wake.notify_all();
        }
    }
    if (m_steps.finish)
        m_steps.finish(task, canceled);
}

void BackupQueue::set_notifier(std::function<void(int32_t)> notifier) {
    std::lock_guard lock(m_mutex);
    m_notifier = std::move(notifier);
}

std::vector<BackupTask> BackupQueue::take_done_tasks() {
    std::lock_guard lock(m_mutex);
    std::vector<BackupTask> done(std::make_move_iterator(m_done.begin()),
                                 std::make_move_iterator(m_done.end()));
    // Emptying the queue also rearms the signal: the worker calls the notifier with 0 only when
    // the first task enters an empty done queue.
    m_done.clear();
    return done;
}

int32_t BackupQueue::interval() const {
    return m_timing.interval_seconds;
}

uint64_t BackupQueue::sequence() const {
    std::lock_guard lock(m_mutex);
    return m_sequence;
}

std::vector<BackupTask> BackupQueue::pending_tasks() const {
    std::lock_guard lock(m_mutex);
    return {m_tasks.begin(), m_tasks.end()};
}

// Called with the lock held, which the wait releases so that pushes can replace the front. With 3
// s of quiet, a 10 s limit and a change every 2 s, the wait is extended to 5, 7 and 9 s, then
// capped at 10 s.
void BackupQueue::settle_front(std::unique_lock<std::mutex>& lock, BackupTask& front) {
    const BackupClock& clock = *m_timing.clock;
    const auto deadline = clock.now() + m_timing.settle_limit;
    auto next = std::min(clock.now() + m_timing.settle, deadline);
    uint64_t seen = front.extra;
    for (;;) {
        while (m_tasks.size() == 1 && m_tasks.front().extra == seen && clock.now() < next)
            clock.wait_until(m_wake, lock, next);
        // Another task behind the front ends the wait: later work is not held up, and push_task
        // could no longer replace the front anyway. An emptied queue ends it too.
        if (m_tasks.size() != 1)
            return;
        const auto now = clock.now();
        if (now >= deadline || m_tasks.front().extra == seen)
            return;
        // Changed again during the wait: a new quiet period, within the limit.
        seen = m_tasks.front().extra;
        next = std::min(now + m_timing.settle, deadline);
    }
}

void BackupQueue::run() {
    const BackupClock& clock = *m_timing.clock;
    const auto interval = std::chrono::seconds(m_timing.interval_seconds);
    std::unique_lock lock(m_mutex);
    for (;;) {
        while (m_tasks.empty()) {
            // Without an interval there are no ticks, and the worker sleeps until a push wakes it.
            if (m_timing.interval_seconds <= 0) {
                m_wake.wait(lock);
                continue;
            }
            clock.wait_until(m_wake, lock, m_next_backup);
            const auto now = clock.now();
            if (!m_tasks.empty() || m_next_backup >= now)
                continue;
            // The tick counts as an appended task and stores the new number, which process_ui_task
            // later compares.
            m_tasks.push_back(BackupTask::make(BackupTask::Backup, 0, {}, ++m_sequence));
            m_next_backup += interval;
            // After a long sleep one tick is enough; the next falls an interval on.
            if (m_next_backup < now)
                m_next_backup = now + interval;
        }
        // A copy is taken and the task stays queued, so a new change of the object can still
        // replace it during the settling wait.
        BackupTask task = m_tasks.front();
        if (task.type == BackupTask::Exit)
            return;
        if (task.object != nullptr && task.extra != 0) {
            settle_front(lock, task);
            if (m_tasks.empty())
                continue;
            // Read again because the front may have been replaced or withdrawn while waiting, and
            // the object of the first copy released with it.
            task = m_tasks.front();
            if (task.type == BackupTask::Exit)
                return;
        }
        m_tasks.pop_front();
        // Fixed before the work starts, so a notifier set or cleared during processing applies
        // from the next task on.
        const std::function<void(int32_t)> notifier = m_notifier;
        lock.unlock();
        LogLine() << "process_task" << task.to_string()
                  << " and interval = " << m_timing.interval_seconds;
        if (m_steps.process)
            m_steps.process(task);
        lock.lock();
        // Types up to None get no finishing step and never reach the done queue.
        if (task.type <= BackupTask::None)
            continue;
        if (notifier) {
            m_done.push_back(std::move(task));
            // Signals once per batch, when the done queue stops being empty. The queue's lock is
            // held here, so the notifier must only pass the signal on; calling take_done_tasks
            // from inside it would deadlock.
            if (m_done.size() == 1)
                notifier(0);
        } else {
            // No calling side collects processed tasks: finish them here so
            // copies and tasks never pile up.
            lock.unlock();
            if (m_steps.finish)
                m_steps.finish(task, false);
            lock.lock();
        }
    }
}

} // namespace Plyvex
