#pragma once

// Small seeded generator for property tests and benchmarks: the same seed
// gives the same cases on every platform and library version.

#include <cstdint>

namespace testing_support {

class SplitMix {
public:
    explicit SplitMix(uint64_t seed) : m_state(seed) {}

    uint64_t next() {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform enough for tests: a value in [0, bound).
    uint32_t below(uint32_t bound) { return uint32_t(next() % bound); }

    // Uniform in [0, 1).
    double unit() { return double(next() >> 11) * 0x1.0p-53; }

private:
    uint64_t m_state;
};

} // namespace testing_support
