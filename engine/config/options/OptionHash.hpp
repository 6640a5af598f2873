#pragma once

// Hashes of option values: FNV-1a over the little-endian bytes of a value,
// folded with a 64-bit multiply-xorshift combiner.

#include <bit>
#include <cstdint>
#include <string_view>

namespace Plyvex {

inline constexpr uint64_t fnv1a_offset_basis = 0xcbf29ce484222325ull;
inline constexpr uint64_t fnv1a_prime = 0x100000001b3ull;
// Marks a percentage so that 50 and 50% hash differently.
inline constexpr uint64_t percent_hash_flag = 0x9e3779b9ull;

inline uint64_t fnv1a_bytes_le(uint64_t bits, int count) {
    uint64_t h = fnv1a_offset_basis;
    for (int i = 0; i < count; ++i)
        h = (h ^ ((bits >> (8 * i)) & 0xff)) * fnv1a_prime;
    return h;
}

inline uint64_t hash_value(int32_t value) {
    return fnv1a_bytes_le(static_cast<uint32_t>(value), 4);
}

inline uint64_t hash_value(uint8_t value) {
    return fnv1a_bytes_le(value, 1);
}

inline uint64_t hash_value(bool value) {
    return hash_value(static_cast<uint8_t>(value));
}

inline uint64_t hash_value(double value) {
    // -0.0 equals 0.0, so both must hash alike.
    if (value == 0.0)
        value = 0.0;
    return fnv1a_bytes_le(std::bit_cast<uint64_t>(value), 8);
}

inline uint64_t hash_value(std::string_view text) {
    uint64_t h = fnv1a_offset_basis;
    for (char c : text)
        h = (h ^ static_cast<uint8_t>(c)) * fnv1a_prime;
    return h;
}

inline uint64_t hash_combine(uint64_t seed, uint64_t k) {
    constexpr uint64_t m = 0xc6a4a7935bd1e995ull;
    k *= m;
    k ^= k >> 47;
    k *= m;
    return (seed ^ k) * m + 0xe6546b64ull;
}

} // namespace Plyvex
