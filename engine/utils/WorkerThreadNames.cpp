#include "engine/utils/WorkerThreadNames.hpp"

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <locale.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace Plyvex {

namespace {

// Puts the current thread into its own "C" locale for every category and
// frees that locale when the thread ends.
void use_c_locale_on_this_thread() {
    struct ThreadLocale {
        locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
        ~ThreadLocale() {
            if (locale) {
                uselocale(LC_GLOBAL_LOCALE);
                freelocale(locale);
            }
        }
    };
    thread_local ThreadLocale holder;
    if (holder.locale)
        uselocale(holder.locale);
}

} // namespace

bool set_thread_description_utf8(pthread_t thread, std::string_view name) {
    // The kernel keeps 15 bytes; cut on a character boundary.
    size_t n = std::min<size_t>(name.size(), 15);
    while (n > 0 && n < name.size() && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
        --n;
    return pthread_setname_np(thread, std::string(name.substr(0, n)).c_str()) == 0;
}

WorkerNaming name_reachable_worker_threads(std::chrono::milliseconds barrier_timeout) {
    // A global cap below the arena's size leaves the other tasks without a
    // thread: the barrier would then wait out its timeout once per missing one.
    const size_t cap =
        tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
    const int n =
        int(std::min<size_t>(size_t(std::max(tbb::this_task_arena::max_concurrency(), 0)), cap));
    WorkerNaming naming{n, true};
    if (n <= 0)
        return naming;
    std::mutex mutex;
    std::condition_variable arrived_all;
    int arrived = 0;
    const std::thread::id caller = std::this_thread::get_id();
    tbb::parallel_for(
        tbb::blocked_range<int>(0, n, 1),
        [&](const tbb::blocked_range<int>& range) {
            {
                std::unique_lock lock(mutex);
                if (++arrived == n)
                    arrived_all.notify_all();
                else if (!arrived_all.wait_for(lock, barrier_timeout, [&] { return arrived >= n; }))
                    naming.all_arrived = false;
            }
            if (std::this_thread::get_id() == caller)
                return;
            set_thread_description_utf8(pthread_self(),
                                        "plyvex_tbb_" + std::to_string(range.begin()));
            use_c_locale_on_this_thread();
        },
        tbb::simple_partitioner());
    return naming;
}

void name_task_worker_threads(std::chrono::milliseconds barrier_timeout) {
    static std::atomic<bool> named{false};
    if (!named.exchange(true))
        name_reachable_worker_threads(barrier_timeout);
}

} // namespace Plyvex
