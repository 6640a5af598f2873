#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <new>

#include <sys/mman.h>

// Storage of the clipping engine's edge records. The intake writes every
// field of a record it keeps before anything reads it, so blocks are left
// uninitialised (the records are plain aggregates): initialising first was a
// second pass over a block that reaches hundreds of megabytes for a ring of a
// million vertices.
// Blocks of several megabytes are aligned to and advised for huge pages;
// faulting such a block in page by page cost about as much as sweeping it.
namespace Plyvex::ClipperEngine {

inline constexpr size_t huge_page_bytes = size_t(2) << 20;

// The largest block of up to spare_edge_block_bytes freed on this thread, kept
// for the next clipper there: the many small clippings of a layer otherwise
// took fresh memory from the system for every call and faulted it in page by
// page. Larger blocks, rare, go back to the heap: kept, every thread held up to
// 2 MB that later clippings seldom needed (0.6 to 1 MB of a one-thread slice's
// peak), and a fresh block of that size costs little next to the clipping that
// fills it.
// All threads together keep no more than spare_edge_block_bytes: one thread
// keeps its spare as before, while on eight threads the workers' spares held
// up to 0.9 MB that their heaps could not hand to anything else (a quarter to
// half a megabyte of the lever's 8-thread high), and the spares saved the
// workers no measurable time.
inline constexpr size_t spare_edge_block_bytes = size_t(256) << 10;

// Bytes of the spares all threads keep now.
inline std::atomic<size_t> spare_edge_bytes_kept{0};

struct SpareEdgeBlock {
    void* block = nullptr;
    size_t bytes = 0;
    SpareEdgeBlock() = default;
    SpareEdgeBlock(const SpareEdgeBlock&) = delete;
    SpareEdgeBlock& operator=(const SpareEdgeBlock&) = delete;
    ~SpareEdgeBlock() {
        ::operator delete(block);
        spare_edge_bytes_kept.fetch_sub(bytes, std::memory_order_relaxed);
    }
};

inline SpareEdgeBlock& spare_edge_block() {
    thread_local SpareEdgeBlock spare;
    return spare;
}

inline void release_spare_edge_block() noexcept {
    SpareEdgeBlock& spare = spare_edge_block();
    ::operator delete(spare.block);
    spare_edge_bytes_kept.fetch_sub(spare.bytes, std::memory_order_relaxed);
    spare.block = nullptr;
    spare.bytes = 0;
}

// Counts `more` bytes as kept unless that takes all threads' spares past
// spare_edge_block_bytes.
inline bool reserve_spare_edge_bytes(size_t more) noexcept {
    const size_t before = spare_edge_bytes_kept.fetch_add(more, std::memory_order_relaxed);
    if (before + more <= spare_edge_block_bytes)
        return true;
    spare_edge_bytes_kept.fetch_sub(more, std::memory_order_relaxed);
    return false;
}

struct EdgeStorageRelease {
    bool huge = false;
    size_t bytes = 0;
    void operator()(void* p) const {
        if (huge) {
            ::operator delete(p, std::align_val_t(huge_page_bytes));
            return;
        }
        SpareEdgeBlock& spare = spare_edge_block();
        if (bytes < spare.bytes || bytes > spare_edge_block_bytes ||
            !reserve_spare_edge_bytes(bytes - spare.bytes)) {
            ::operator delete(p);
            return;
        }
        ::operator delete(spare.block);
        spare.block = p;
        spare.bytes = bytes;
    }
};

template <class E>
using EdgeBlock = std::unique_ptr<E[], EdgeStorageRelease>;

template <class E>
EdgeBlock<E> allocate_edges(size_t count) {
    const size_t bytes = count * sizeof(E);
    if (bytes < 4 * huge_page_bytes) {
        SpareEdgeBlock& spare = spare_edge_block();
        if (spare.block && spare.bytes >= bytes) {
            void* p = spare.block;
            const size_t kept = spare.bytes;
            spare.block = nullptr;
            spare.bytes = 0;
            spare_edge_bytes_kept.fetch_sub(kept, std::memory_order_relaxed);
            return EdgeBlock<E>(static_cast<E*>(p), EdgeStorageRelease{false, kept});
        }
        return EdgeBlock<E>(static_cast<E*>(::operator new(bytes)),
                            EdgeStorageRelease{false, bytes});
    }
    void* p = ::operator new(bytes, std::align_val_t(huge_page_bytes));
    // Only a hint: without transparent huge pages the block is used as it is.
    madvise(p, bytes - bytes % huge_page_bytes, MADV_HUGEPAGE);
    return EdgeBlock<E>(static_cast<E*>(p), EdgeStorageRelease{true, bytes});
}

} // namespace Plyvex::ClipperEngine
