/*
 * Owns one page-aligned mapping per object and keeps a process-wide total of the bytes mapped. The
 * constructor rounds the request up, maps it and adds the rounded size; the destructor subtracts
 * that same size and unmaps. Moves hand over pointer and size together and leave the source empty,
 * so the total is not touched twice.
 */
#include "engine/utils/PageBlock.hpp"

#include <atomic>
#include <new>
#include <utility>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace Plyvex {
namespace {

std::atomic<size_t> page_blocks_mapped{0};

} // namespace

size_t PageBlock::page_size() {
#if defined(__unix__) || defined(__APPLE__)
    static const size_t page = [] {
        const long size = ::sysconf(_SC_PAGESIZE);
        return size > 0 ? size_t(size) : size_t(4096);
    }();
    return page;
#else
    return 4096;
#endif
}

PageBlock::PageBlock(size_t bytes) {
    if (bytes == 0)
        return;
    const size_t page = page_size();
    // With 4096-byte pages, 5000 bytes give (5000 + 4095) / 4096 = 2 pages, so 8192.
    const size_t rounded = (bytes + page - 1) / page * page;
    // A request near the top of size_t wraps around in the sum above and comes out smaller than it
    // went in.
    if (rounded < bytes)
        throw std::bad_alloc();
#if defined(__unix__) || defined(__APPLE__)
    void* p = ::mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
#else
    void* p = ::operator new(rounded, std::align_val_t(page));
#endif
    m_data = p;
    m_size = rounded;
    page_blocks_mapped.fetch_add(rounded, std::memory_order_relaxed);
}

size_t PageBlock::mapped_bytes() {
    return page_blocks_mapped.load(std::memory_order_relaxed);
}

PageBlock& PageBlock::operator=(PageBlock&& other) noexcept {
    if (this != &other) {
        // Takes over the old mapping and releases it at the end of this block; it also leaves this
        // object empty before the new values arrive.
        PageBlock gone(std::move(*this));
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

PageBlock::~PageBlock() {
    if (m_data == nullptr)
        return;
    page_blocks_mapped.fetch_sub(m_size, std::memory_order_relaxed);
#if defined(__unix__) || defined(__APPLE__)
    ::munmap(m_data, m_size);
#else
    ::operator delete(m_data, std::align_val_t(page_size()));
#endif
}

} // namespace Plyvex
