#pragma once

// Per-extruder options are lists indexed by extruder id; an id past the end reads the
// first entry.

#include <cstddef>
#include <vector>

namespace Plyvex {

// The entry at `index`, the first one past the end, a default value for an empty list.
template <class T>
T entry_or_first(const std::vector<T>& values, size_t index) {
    if (values.empty())
        return T();
    return index < values.size() ? values[index] : values.front();
}

} // namespace Plyvex
