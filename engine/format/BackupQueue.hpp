#pragma once

// The task queue of the project backup and its one worker thread: queued
// changes of one object coalesce, an object is written only after a quiet
// period (and no later than a limit), a periodic backup tick is queued every
// interval, and processed tasks go back to the calling side. What a task does
// is given by the owner; the queue only orders and times the work.

#include "engine/format/BackupTask.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Plyvex {

// Wall-clock time of the backup, replaceable so that tests can drive it.
class BackupClock {
public:
    using time_point = std::chrono::system_clock::time_point;
    virtual ~BackupClock() = default;
    virtual time_point now() const = 0;
    // Waits on `wake` until `deadline` of this clock; may return earlier.
    virtual void wait_until(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                            time_point deadline) const = 0;
};

std::shared_ptr<const BackupClock> system_backup_clock();

struct BackupTiming {
    // Seconds between periodic Backup tasks; 0 or less: none.
    int32_t interval_seconds = 60;
    // Quiet time after an object's last change before it is written.
    std::chrono::microseconds settle = std::chrono::seconds(3);
    // Longest time an object waits from when the worker first sees it.
    std::chrono::microseconds settle_limit = std::chrono::seconds(10);
    std::shared_ptr<const BackupClock> clock = system_backup_clock();
};

struct BackupSteps {
    // The worker's step, run without the queue's lock.
    std::function<void(BackupTask&)> process;
    // The finishing step of a processed, superseded or withdrawn task, run
    // without the queue's lock.
    std::function<void(BackupTask&, bool canceled)> finish;
};

class BackupQueue {
public:
    BackupQueue(BackupTiming timing, BackupSteps steps);
    // Ends the worker (shutdown); tasks still queued are finished as canceled.
    ~BackupQueue();
    BackupQueue(const BackupQueue&) = delete;
    BackupQueue& operator=(const BackupQueue&) = delete;

    // Appends the task, or replaces the last queued task when it is for the
    // same object (same type and id, extra not 0); the replaced task is
    // finished as not canceled.
    void push_task(const BackupTask& task);
    // Appends a removal task after taking every pending task of the same
    // folder out of both queues when `drain` is set; those are finished as
    // canceled, in order, before this returns.
    void push_removal(const BackupTask& task, bool drain);
    // Queues Exit and waits for the worker; later calls do nothing. Tasks
    // queued behind Exit are never processed.
    void shutdown();

    // The calling side's handling of a processed task: a stale periodic
    // Backup is queued again, a current one reaches the notifier with 1;
    // then the owner's finishing step.
    void process_ui_task(BackupTask& task, bool canceled);

    // The notifier hears 0 when processed tasks wait in the done queue, 1
    // when a periodic backup is due. Without one, the worker finishes each
    // task itself and the done queue stays empty.
    void set_notifier(std::function<void(int32_t)> notifier);
    std::vector<BackupTask> take_done_tasks();

    int32_t interval() const;
    uint64_t sequence() const;
    std::vector<BackupTask> pending_tasks() const;
    bool running() const;

private:
    void run();
    // Waits until the front AddObject task has been quiet for the settle
    // time, or its limit passed, or another task queued behind it.
    void settle_front(std::unique_lock<std::mutex>& lock, BackupTask& front);

    BackupTiming m_timing;
    BackupSteps m_steps;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<BackupTask> m_tasks;
    std::deque<BackupTask> m_done;
    uint64_t m_sequence = 0;
    std::function<void(int32_t)> m_notifier;
    BackupClock::time_point m_next_backup;
    bool m_stopped = false;
    std::mutex m_join_mutex;
    std::thread m_worker;
};

} // namespace Plyvex
