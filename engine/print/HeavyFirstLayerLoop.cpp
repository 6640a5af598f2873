#include "engine/print/HeavyFirstLayerLoop.hpp"

#include "engine/geometry/clipper/ThreadScratch.hpp"
#include "engine/print/LayerPassLoop.hpp"
#include "engine/slicing/SlicingExceptions.hpp"

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <atomic>

namespace Plyvex {

size_t heavy_first_workers() {
    return std::max<size_t>(
        1,
        std::min(size_t(std::max(1, tbb::this_task_arena::max_concurrency())),
                 tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism)));
}

void parallel_for_heavy_first(const std::vector<bool>& heavy, size_t max_heavy,
                              const std::function<void()>& raise_if_canceled,
                              const std::function<void(size_t)>& body) {
    const size_t count = heavy.size();
    const size_t workers = heavy_first_workers();
    std::vector<size_t> first;
    std::vector<size_t> rest;
    for (size_t i = 0; i < count; ++i)
        (heavy[i] ? first : rest).push_back(i);
    if (first.empty() || workers == 1) {
        parallel_for_layers_checked(count, raise_if_canceled, body);
        return;
    }
    max_heavy = std::max<size_t>(max_heavy, 1);
    std::atomic<size_t> next_first{0};
    std::atomic<size_t> next_rest{0};
    std::atomic<size_t> heavy_running{0};
    const auto run = [&](size_t i) {
        raise_if_canceled();
        body(i);
    };
    // A heavy index, if one is left and fewer than max_heavy run.
    const auto run_heavy = [&] {
        if (next_first.load() >= first.size())
            return false;
        bool ran = false;
        if (heavy_running.fetch_add(1) < max_heavy) {
            const size_t k = next_first.fetch_add(1);
            if (k < first.size()) {
                run(first[k]);
                ran = true;
            }
        }
        heavy_running.fetch_sub(1);
        return ran;
    };
    // A run of the other indices: long while many are left (neighbouring layers share their
    // fill plans), single ones at the end.
    const auto run_rest = [&] {
        size_t begin = next_rest.load();
        size_t length = 0;
        do {
            if (begin >= rest.size())
                return false;
            length = std::max<size_t>(1, (rest.size() - begin) / (2 * workers));
        } while (!next_rest.compare_exchange_weak(begin, begin + length));
        for (size_t k = begin; k < begin + length; ++k)
            run(rest[k]);
        return true;
    };
    // One task per worker, each taking indices until none it may run is left; the heavy ones
    // a worker leaves behind are taken by those running heavy ones.
    tbb::parallel_for(
        tbb::blocked_range<size_t>(0, workers, 1),
        [&](const tbb::blocked_range<size_t>& tasks) {
            for (size_t t = tasks.begin(); t < tasks.end(); ++t) {
                while (!tbb::is_current_task_group_canceling() && (run_heavy() || run_rest())) {
                }
                ClipperEngine::release_thread_scratch();
            }
        },
        tbb::simple_partitioner());
    if (tbb::is_current_task_group_canceling())
        throw CanceledException();
}

} // namespace Plyvex
