#pragma once

// Runs code in the body of a loop whose task group is being cancelled, as a loop
// nested in a layer pass runs once another layer's body has thrown.

#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

#include <functional>

namespace testing_support {

inline void inside_cancelled_group(const std::function<void()>& nested) {
    tbb::task_group_context outer;
    tbb::parallel_for(
        0, 1,
        [&](int) {
            outer.cancel_group_execution();
            nested();
        },
        outer);
}

} // namespace testing_support
