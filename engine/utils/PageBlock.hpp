#pragma once

// A block of memory mapped from the system by whole pages and unmapped when it
// goes: freed, its pages leave the process at once, while a heap keeps a freed
// block resident for the thread whose heap it came from. Pages never touched
// are never resident either.

#include <cstddef>

namespace Plyvex {

class PageBlock {
public:
    PageBlock() = default;
    // At least `bytes`, rounded up to whole pages; throws std::bad_alloc when
    // the system maps none.
    explicit PageBlock(size_t bytes);
    PageBlock(PageBlock&& other) noexcept : m_data(other.m_data), m_size(other.m_size) {
        other.m_data = nullptr;
        other.m_size = 0;
    }
    PageBlock& operator=(PageBlock&& other) noexcept;
    PageBlock(const PageBlock&) = delete;
    PageBlock& operator=(const PageBlock&) = delete;
    ~PageBlock();

    // Page aligned; null for an empty block.
    void* data() const { return m_data; }
    // Bytes, whole pages.
    size_t size() const { return m_size; }

    // The system's page size, bytes.
    static size_t page_size();
    // Bytes mapped by the blocks alive, over the process: a count of the
    // heap's blocks misses them.
    static size_t mapped_bytes();

private:
    void* m_data = nullptr;
    size_t m_size = 0;
};

} // namespace Plyvex
