#include "engine/utils/RunBeside.hpp"

#include <tbb/task_arena.h>
#include <tbb/task_group.h>

namespace Plyvex {

void run_beside(const std::function<void()>& side, const std::function<void()>& main) {
    if (tbb::this_task_arena::max_concurrency() < 2) {
        side();
        main();
        return;
    }
    tbb::task_group_context own(tbb::task_group_context::isolated);
    tbb::task_group beside(own);
    beside.run(side);
    try {
        main();
    } catch (...) {
        // The failure of `main` is the one to report; `side` only has to stop.
        try {
            beside.wait();
        } catch (...) {
        }
        throw;
    }
    beside.wait();
}

} // namespace Plyvex
