#pragma once
// A host's stop request seen within a fraction of a second during a slice:
// a long stage sends no status report for seconds, and the host is otherwise
// asked only after a report.

#include "engine/print/PrintBase.hpp"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace stratum {

class CancelWatch {
public:
    // Asks `stop_requested` every `period` on a thread of its own until the
    // watch ends; the first true cancels the print, whose running steps then
    // throw Plyvex::CanceledException at their next check.
    CancelWatch(Plyvex::PrintBase& print, std::function<bool()> stop_requested,
                std::chrono::milliseconds period = std::chrono::milliseconds(50));
    // Stops asking and joins the thread.
    ~CancelWatch();
    CancelWatch(const CancelWatch&) = delete;
    CancelWatch& operator=(const CancelWatch&) = delete;

private:
    void run(Plyvex::PrintBase& print, const std::function<bool()>& stop_requested,
             std::chrono::milliseconds period);

    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

} // namespace stratum
