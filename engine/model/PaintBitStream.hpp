#pragma once

// The growable bit sequence painted facets are encoded in; bit 0 of a value is
// stored first.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Plyvex {

class PaintBitStream {
public:
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    void clear() {
        m_words.clear();
        m_size = 0;
    }
    void reserve(size_t bits) { m_words.reserve((bits + 63) / 64); }
    void shrink_to_fit() { m_words.shrink_to_fit(); }

    bool bit(size_t position) const {
        return (m_words[position / 64] >> (position % 64) & 1u) != 0;
    }
    // `count` (at most 64) bits from `position`, the first one as bit 0 of the result.
    uint64_t bits(size_t position, unsigned count) const {
        const size_t word = position / 64;
        const unsigned shift = unsigned(position % 64);
        uint64_t value = m_words[word] >> shift;
        if (shift != 0 && shift + count > 64)
            value |= m_words[word + 1] << (64 - shift);
        return count == 64 ? value : value & ((uint64_t(1) << count) - 1);
    }
    uint8_t nibble(size_t position) const { return uint8_t(bits(position, 4)); }

    // Appends the low `count` bits of value (at most 64), bit 0 first.
    void push_bits(uint64_t value, unsigned count) {
        if (count == 0)
            return;
        if (count < 64)
            value &= (uint64_t(1) << count) - 1;
        const unsigned shift = unsigned(m_size % 64);
        if (shift == 0)
            m_words.push_back(value);
        else {
            m_words.back() |= value << shift;
            if (shift + count > 64)
                m_words.push_back(value >> (64 - shift));
        }
        m_size += count;
    }
    void push_nibble(uint8_t value) { push_bits(value, 4); }

    // Same length and the same bits (unused bits of the last word are always 0).
    bool operator==(const PaintBitStream&) const = default;

private:
    std::vector<uint64_t> m_words;
    size_t m_size = 0;
};

} // namespace Plyvex
