#pragma once

// A backup clock that moves only when a test advances it, and helpers that
// wait (in real time, bounded) for the worker to reach a state.

#include "engine/format/BackupQueue.hpp"

#include <atomic>
#include <chrono>
#include <thread>

namespace Plyvex::backup_test {

class ManualBackupClock final : public BackupClock {
public:
    time_point now() const override { return time_point(std::chrono::microseconds(m_now.load())); }
    void wait_until(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                    time_point deadline) const override {
        m_last_deadline = deadline.time_since_epoch().count();
        ++m_waits;
        if (now() < deadline)
            wake.wait_for(lock, std::chrono::milliseconds(1));
    }
    void advance(std::chrono::microseconds step) { m_now += step.count(); }
    // Microseconds since the clock's start of the last wait's deadline.
    int64_t last_deadline_us() const {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   time_point::duration(m_last_deadline.load()))
            .count();
    }
    int64_t now_us() const { return m_now.load(); }

private:
    std::atomic<int64_t> m_now{0};
    mutable std::atomic<time_point::rep> m_last_deadline{0};
    mutable std::atomic<uint64_t> m_waits{0};
};

// Polls until `done` holds or five seconds pass; the result of the last poll.
template <class Done>
bool eventually(Done&& done) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Gives the worker time to act on what it was shown; used to prove that it did not.
inline void let_worker_run() {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

} // namespace Plyvex::backup_test
