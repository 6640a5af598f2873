#pragma once

// Which slot of a line list holds each line after joins: a joined pair lives
// in one slot and the other slot points to it.

#include <cstddef>
#include <numeric>
#include <vector>

namespace Plyvex {

class LineSlots {
public:
    explicit LineSlots(size_t count) : m_slot(count) {
        std::iota(m_slot.begin(), m_slot.end(), size_t(0));
    }
    // The slot now holding line; the lookup shortens the line's own entry.
    size_t find(size_t line) {
        size_t root = line;
        while (m_slot[root] != root)
            root = m_slot[root];
        m_slot[line] = root;
        return root;
    }
    void merge(size_t from, size_t into) { m_slot[from] = into; }

private:
    std::vector<size_t> m_slot;
};

} // namespace Plyvex
