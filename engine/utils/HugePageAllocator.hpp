#pragma once

// An allocator for large, freshly filled arrays: blocks of 2 MiB or more are
// aligned to 2 MiB and the whole 2 MiB pages they fill are offered to the kernel
// for transparent huge pages, which cuts the page faults of their first fill by a
// factor of 512.

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

namespace Plyvex {

template <class T>
class HugePageAllocator {
public:
    using value_type = T;

    HugePageAllocator() = default;
    template <class U>
    HugePageAllocator(const HugePageAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        if (n > size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        const size_t bytes = n * sizeof(T);
        if (bytes < huge_page)
            return static_cast<T*>(::operator new(bytes));
        const size_t rounded = (bytes + huge_page - 1) / huge_page * huge_page;
        void* p = std::aligned_alloc(huge_page, rounded);
        if (p == nullptr)
            throw std::bad_alloc();
        // Only the whole huge pages the array fills: advised too, the last one's unused part
        // would be resident with it (the 4.3 MB edge records of a 90,000-face mesh held 6 MB).
        madvise(p, bytes / huge_page * huge_page, MADV_HUGEPAGE);
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t n) noexcept {
        if (n * sizeof(T) < huge_page)
            ::operator delete(p);
        else
            std::free(p);
    }

    template <class U>
    bool operator==(const HugePageAllocator<U>&) const noexcept {
        return true;
    }

    static constexpr size_t huge_page = size_t(2) << 20;
};

// Offers the whole 2 MiB pages inside a buffer that is not filled yet (a plain
// vector's reserved storage, say) to the kernel for transparent huge pages.
inline void advise_huge_pages(const void* data, size_t bytes) {
    constexpr size_t page = HugePageAllocator<char>::huge_page;
    const auto begin = reinterpret_cast<uintptr_t>(data);
    const uintptr_t first = (begin + page - 1) / page * page;
    const uintptr_t last = (begin + bytes) / page * page;
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// The same, leaving new elements uninitialised (for arrays filled right after).
template <class T>
class NoInitAllocator : public HugePageAllocator<T> {
public:
    template <class U>
    struct rebind {
        using other = NoInitAllocator<U>;
    };

    NoInitAllocator() = default;
    template <class U>
    NoInitAllocator(const NoInitAllocator<U>&) noexcept {}

    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

} // namespace Plyvex
