#pragma once

// The layer loop of a pass whose layers differ much in cost: the heavy ones (the fill of a
// layer that is mostly solid takes ten times the time and memory of a sparse one) start first
// and no more than a few of them run at once; the others follow in their order. A plain loop
// left the top skins of a part for its last chunk, whose layers the idle workers then took up
// all at once: on eight threads the lever's fill pass peaked with five solid layers in flight
// while the bottom ones ran one after the other on a single worker.

#include <cstddef>
#include <functional>
#include <vector>

namespace Plyvex {

// The workers such a loop runs on: the current arena's, or fewer where a global limit says so.
size_t heavy_first_workers();

// body(i) for every index of [0, heavy.size()) on the task scheduler's workers: the indices
// flagged heavy first, in their order, at most `max_heavy` (at least 1) of them at a time; the
// others in their order, in runs of consecutive indices that shrink towards the end. Without
// a heavy index, or on one worker, the plain layer loop (parallel_for_layers_checked) runs
// them. `raise_if_canceled` runs before every index and its exception reaches the caller as
// thrown; a loop nested in a task group that is being cancelled throws CanceledException, as
// the plain loop does. After its last index each worker frees its clipping scratch.
void parallel_for_heavy_first(const std::vector<bool>& heavy, size_t max_heavy,
                              const std::function<void()>& raise_if_canceled,
                              const std::function<void(size_t)>& body);

} // namespace Plyvex
