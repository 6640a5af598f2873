#pragma once

// The statistic the benchmarks report beside the mean: the fastest repetition.
// The machine is shared, and the minimum is the run least disturbed by other load.

#include <algorithm>
#include <vector>

namespace Plyvex::BenchSupport {

inline double fastest_repetition(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

} // namespace Plyvex::BenchSupport
