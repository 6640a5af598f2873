/*
 * Asks glibc to trim its heaps; with other C libraries it does nothing.
 */
#include "engine/utils/FreeHeapRelease.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Plyvex {

void release_free_heap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace Plyvex
