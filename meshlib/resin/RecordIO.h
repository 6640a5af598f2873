#pragma once
// Raw little-endian values of the capture records and result blocks.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <ostream>

namespace facetweave::detail {

template <typename T>
void writeRaw(std::ostream& out, const T& v) {
    out.write(reinterpret_cast<const char*>(&v), sizeof v);
}

// A count as int32, clamped to its range.
inline void writeCount(std::ostream& out, std::size_t n) {
    writeRaw(out, static_cast<std::int32_t>(std::min<std::size_t>(
                      n, std::size_t(std::numeric_limits<std::int32_t>::max()))));
}

} // namespace facetweave::detail
