#include "engine/utils/WorkerThreadNames.hpp"
#include "testing/DecimalCommaLocale.hpp"

#include <gtest/gtest.h>

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

namespace Plyvex {
namespace {

std::string current_thread_name() {
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

struct ThreadFacts {
    std::string name;
    std::string decimal_text;
};

// Visits every thread of the pool once (barrier as in the naming itself) and
// records its name and how it prints a decimal.
std::map<std::thread::id, ThreadFacts> visit_pool() {
    const int n = tbb::this_task_arena::max_concurrency();
    std::mutex mutex;
    std::condition_variable cv;
    int arrived = 0;
    std::map<std::thread::id, ThreadFacts> facts;
    tbb::parallel_for(
        tbb::blocked_range<int>(0, n, 1),
        [&](const tbb::blocked_range<int>&) {
            char decimal[16];
            std::snprintf(decimal, sizeof decimal, "%.1f", 1.5);
            std::unique_lock lock(mutex);
            facts[std::this_thread::get_id()] = {current_thread_name(), decimal};
            if (++arrived == n)
                cv.notify_all();
            else
                cv.wait_for(lock, std::chrono::seconds(5), [&] { return arrived >= n; });
        },
        tbb::simple_partitioner());
    return facts;
}

TEST(WorkerThreadNames, NamesEveryWorkerOnceWithTheCLocale) {
    std::optional<testing_support::DecimalCommaLocale> locale(std::in_place);
    const bool german = locale->active();
    const std::string caller_name = current_thread_name();

    name_task_worker_threads();
    name_task_worker_threads(); // a second call does nothing

    const auto facts = visit_pool();
    locale.reset();
    const int n = tbb::this_task_arena::max_concurrency();
    ASSERT_EQ(int(facts.size()), n);
    std::set<int> indices;
    for (const auto& [id, f] : facts) {
        if (id == std::this_thread::get_id()) {
            EXPECT_EQ(f.name, caller_name);
            if (german) {
                EXPECT_EQ(f.decimal_text, "1,5");
            }
            continue;
        }
        ASSERT_EQ(f.name.rfind("plyvex_tbb_", 0), 0u) << f.name;
        indices.insert(std::stoi(f.name.substr(11)));
        EXPECT_EQ(f.decimal_text, "1.5");
    }
    EXPECT_EQ(int(indices.size()), n - 1); // distinct indices
    for (int i : indices) {
        EXPECT_GE(i, 0);
        EXPECT_LT(i, n);
    }
}

// Under a global cap the barrier waits only for the threads the cap lets run:
// sized by the arena alone, each missing thread would cost a whole timeout.
TEST(WorkerThreadNames, AThreadCapSizesTheBarrier) {
    const int arena = tbb::this_task_arena::max_concurrency();
    const std::string caller_name = current_thread_name();
    for (const int cap : {1, 2}) {
        SCOPED_TRACE(cap);
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, size_t(cap));
        const WorkerNaming naming = name_reachable_worker_threads(std::chrono::seconds(2));
        EXPECT_EQ(naming.threads, std::min(cap, arena));
        EXPECT_TRUE(naming.all_arrived);
        EXPECT_EQ(current_thread_name(), caller_name);
    }
}

TEST(WorkerThreadNames, LongNamesAreCutOnACharacterBoundary) {
    std::thread([] {
        EXPECT_TRUE(set_thread_description_utf8(pthread_self(), "plyvex_tbb_12345678"));
        EXPECT_EQ(current_thread_name(), "plyvex_tbb_1234");
        // 14 ASCII bytes then a two-byte character: the character is dropped.
        EXPECT_TRUE(set_thread_description_utf8(pthread_self(), "abcdefghijklmn\xC3\xA9"));
        EXPECT_EQ(current_thread_name(), "abcdefghijklmn");
    }).join();
}

} // namespace
} // namespace Plyvex
