#pragma once

// The per-layer loops of the object passes: body(i) for every index of
// [0, count) on the task scheduler's workers, in chunks of at least `grain`
// indices with automatic partitioning. A body writes only what belongs to its
// own index. An exception thrown by a body (a cancellation) stops the other
// chunks and reaches the caller once the loop has wound down. A loop nested
// in a task group that is being cancelled (the other branch of a parallel
// invoke failed) leaves indices undone, so it throws CanceledException rather
// than return to a caller that would read them. After each
// chunk the worker frees the clipping scratch it kept: kept on every worker,
// that of its last clippings pinned memory beside the results that followed,
// on eight threads a megabyte or two of the slice's peak.

#include "engine/geometry/clipper/ThreadScratch.hpp"
#include "engine/slicing/SlicingExceptions.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

#include <cstddef>

namespace Plyvex {

template <class Body>
void parallel_for_layers(size_t count, size_t grain, Body&& body) {
    tbb::parallel_for(tbb::blocked_range<size_t>(0, count, grain),
                      [&body](const tbb::blocked_range<size_t>& range) {
                          for (size_t i = range.begin(); i < range.end(); ++i)
                              body(i);
                          ClipperEngine::release_thread_scratch();
                      });
    if (tbb::is_current_task_group_canceling())
        throw CanceledException();
}

// The loop of the object steps: `raise_if_canceled` runs before every index
// and its CanceledException reaches the caller as it was thrown.
template <class Cancel, class Body>
void parallel_for_layers_checked(size_t count, const Cancel& raise_if_canceled, Body&& body) {
    parallel_for_layers(count, 1, [&](size_t i) {
        raise_if_canceled();
        body(i);
    });
}

} // namespace Plyvex
