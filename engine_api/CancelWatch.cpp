/*
 * Polls the host's stop request on a thread of its own and cancels the print on the first true.
 */
#include "engine_api/CancelWatch.hpp"

namespace stratum {

// The thread starts inside the initializer list, which works because thread_ is declared last: the
// mutex, the condition and the flag exist before run() uses them.
CancelWatch::CancelWatch(Plyvex::PrintBase& print, std::function<bool()> stop_requested,
                         std::chrono::milliseconds period)
    : thread_(
          [this, &print, ask = std::move(stop_requested), period] { run(print, ask, period); }) {}

CancelWatch::~CancelWatch() {
    {
        // Setting the flag under the lock keeps the wake-up from falling between run()'s test of
        // it and its wait.
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void CancelWatch::run(Plyvex::PrintBase& print, const std::function<bool()>& stop_requested,
                      std::chrono::milliseconds period) {
    std::unique_lock lock(mutex_);
    // False means that a period passed without the watch ending, so it is time to ask.
    while (!wake_.wait_for(lock, period, [this] { return done_; })) {
        // The host's callback runs unlocked, so a slow answer doesn't hold the mutex.
        lock.unlock();
        const bool stop = stop_requested();
        lock.lock();
        if (stop) {
            print.cancel();
            return;
        }
    }
}

} // namespace stratum
