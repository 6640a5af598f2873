#pragma once

// Draws from a 64-bit Mersenne twister by formulas of our own: the twister's
// output is fixed by the C++ standard, the standard distributions and
// std::shuffle are not, so a seeded sequence built from these is the same with
// every standard library.

#include <cstdint>
#include <random>
#include <span>
#include <utility>

namespace Plyvex {

// Uniform in [0, n), every value equally likely (draws below 2^64 mod n are
// rejected); n must be at least 1.
uint64_t portable_uniform_below(std::mt19937_64& generator, uint64_t n);

// Uniform in [0, 1): the top 53 bits of one draw.
double portable_unit_double(std::mt19937_64& generator);

// Fisher-Yates from the last element down, each swap partner drawn with
// portable_uniform_below.
template <class T>
void portable_shuffle(std::span<T> items, std::mt19937_64& generator) {
    for (size_t i = items.size(); i > 1; --i) {
        const size_t j = size_t(portable_uniform_below(generator, i));
        using std::swap;
        swap(items[i - 1], items[j]);
    }
}

} // namespace Plyvex
