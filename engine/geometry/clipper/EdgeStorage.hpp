#pragma once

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
inline constexpr size_t spare_edge_block_bytes = size_t(256) << 10;

struct SpareEdgeBlock {
    void* block = nullptr;
    size_t bytes = 0;
    SpareEdgeBlock() = default;
    SpareEdgeBlock(const SpareEdgeBlock&) = delete;
    SpareEdgeBlock& operator=(const SpareEdgeBlock&) = delete;
    ~SpareEdgeBlock() { ::operator delete(block); }
};

inline SpareEdgeBlock& spare_edge_block() {
    thread_local SpareEdgeBlock spare;
    return spare;
}

inline void release_spare_edge_block() noexcept {
    SpareEdgeBlock& spare = spare_edge_block();
    ::operator delete(spare.block);
    spare.block = nullptr;
    spare.bytes = 0;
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
        if (bytes < spare.bytes || bytes > spare_edge_block_bytes) {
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
