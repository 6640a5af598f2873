#pragma once

// A benchmark fixture built once, on first use, from an input that may be missing (a
// Debian package's mesh): while it is missing, every benchmark asking for the fixture
// skips with `missing` instead of failing.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace Plyvex::BenchSupport {

// `source()` gives something that tests false when the input is missing and dereferences
// to the fixture's constructor argument otherwise. One fixture per (type, source).
template <class Fixture, class Source>
Fixture* made_once(benchmark::State& state, Source source, const char* missing) {
    static const std::unique_ptr<Fixture> made = [&]() -> std::unique_ptr<Fixture> {
        auto input = source();
        return input ? std::make_unique<Fixture>(*input) : nullptr;
    }();
    if (!made)
        state.SkipWithError(missing);
    return made.get();
}

// The fastest repetition, as a statistic: the machine is shared, and the
// minimum is the run least disturbed by other load.
inline double fastest_repetition(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

inline constexpr const char* no_elephant = "libcgal-demo is not installed: no refined elephant";

} // namespace Plyvex::BenchSupport
