#pragma once

// The support step of a print whose identical objects share one owner's
// layers: owners run the step, borrowers only record it as done.

#include "engine/print/PrintObject.hpp"

#include <cstddef>
#include <functional>
#include <set>

namespace Plyvex {

// For objects[begin, end): an owner runs `support_step`; any other object's
// support step is marked started and done unless it is done already. An
// owner's step runs whole even when the pass runs inside a task group that is
// being cancelled (another object's step failed). Throws CanceledException
// once the print is canceled, and what `support_step` throws.
void support_step_pass(size_t begin, size_t end, const std::set<const PrintObject*>& owners,
                       const PrintObjectPtrs& objects,
                       const std::function<void(PrintObject&)>& support_step);

} // namespace Plyvex
