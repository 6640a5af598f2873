#pragma once

// Two independent pieces of work at once, for a serial piece that would otherwise leave the
// other threads idle: `side` goes to another thread while the caller runs `main`.

#include <functional>

namespace Plyvex {

// Runs `side` beside `main` when the task arena has more than one thread, else `side` and
// then `main` on this thread. Returns once both have stopped; the exception of `main`, or
// else that of `side`, is then thrown on with its own type. `side` runs in a cancellation
// group of its own: its failure never cuts the parallel loops of `main` short.
void run_beside(const std::function<void()>& side, const std::function<void()>& main);

} // namespace Plyvex
