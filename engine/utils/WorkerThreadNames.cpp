#include "engine/utils/WorkerThreadNames.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <locale.h>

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

void name_task_worker_threads(std::chrono::milliseconds barrier_timeout) {
    static std::atomic<bool> named{false};
    if (named.exchange(true))
        return;
    const int n = tbb::this_task_arena::max_concurrency();
    if (n <= 0)
        return;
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
                else
                    arrived_all.wait_for(lock, barrier_timeout, [&] { return arrived >= n; });
            }
            if (std::this_thread::get_id() == caller)
                return;
            set_thread_description_utf8(pthread_self(),
                                        "plyvex_tbb_" + std::to_string(range.begin()));
            use_c_locale_on_this_thread();
        },
        tbb::simple_partitioner());
}

} // namespace Plyvex
