#pragma once

#include <pthread.h>

#include <chrono>
#include <string_view>

namespace Plyvex {

// Names every worker thread of the task scheduler "plyvex_tbb_<index>" and
// gives each the "C" locale for all categories. Runs once per process; later
// calls return at once. Each worker waits for the others at a barrier so that
// every thread takes one index; the wait is bounded, so a worker that never
// arrives delays naming by at most `barrier_timeout` instead of hanging it.
void name_task_worker_threads(
    std::chrono::milliseconds barrier_timeout = std::chrono::milliseconds(2000));

// What one naming pass did: the number of pool threads its barrier waited
// for (the arena's concurrency within any global thread cap) and whether they
// all met there before the timeout.
struct WorkerNaming {
    int threads = 0;
    bool all_arrived = false;
};

// The naming pass itself, on every call.
WorkerNaming name_reachable_worker_threads(std::chrono::milliseconds barrier_timeout);

// Names a thread; the platform keeps at most 15 bytes. False when refused.
bool set_thread_description_utf8(pthread_t thread, std::string_view name);

} // namespace Plyvex
