#pragma once

#include <cstddef>
#include <memory>
#include <new>

#include <sys/mman.h>

// Storage of the clipping engine's edge records. The intake writes every
// field of every record it keeps, so blocks are left uninitialised (the
// records are plain aggregates): initialising first was a second pass over a
// block that reaches hundreds of megabytes for a ring of a million vertices.
// Blocks of several megabytes are aligned to and advised for huge pages;
// faulting such a block in page by page cost about as much as sweeping it.
namespace Plyvex::ClipperEngine {

inline constexpr size_t huge_page_bytes = size_t(2) << 20;

struct EdgeStorageRelease {
    bool huge = false;
    void operator()(void* p) const {
        if (huge)
            ::operator delete(p, std::align_val_t(huge_page_bytes));
        else
            ::operator delete(p);
    }
};

template <class E>
using EdgeBlock = std::unique_ptr<E[], EdgeStorageRelease>;

template <class E>
EdgeBlock<E> allocate_edges(size_t count) {
    const size_t bytes = count * sizeof(E);
    if (bytes < 4 * huge_page_bytes)
        return EdgeBlock<E>(static_cast<E*>(::operator new(bytes)), EdgeStorageRelease{false});
    void* p = ::operator new(bytes, std::align_val_t(huge_page_bytes));
    // Only a hint: without transparent huge pages the block is used as it is.
    madvise(p, bytes - bytes % huge_page_bytes, MADV_HUGEPAGE);
    return EdgeBlock<E>(static_cast<E*>(p), EdgeStorageRelease{true});
}

} // namespace Plyvex::ClipperEngine
