#include "engine/utils/PortableRandom.hpp"

namespace Plyvex {

uint64_t portable_uniform_below(std::mt19937_64& generator, uint64_t n) {
    // 2^64 mod n: the draws below it would make the low remainders likelier.
    const uint64_t threshold = (0 - n) % n;
    for (;;) {
        const uint64_t draw = generator();
        if (draw >= threshold)
            return draw % n;
    }
}

double portable_unit_double(std::mt19937_64& generator) {
    return double(generator() >> 11) * 0x1.0p-53;
}

} // namespace Plyvex
