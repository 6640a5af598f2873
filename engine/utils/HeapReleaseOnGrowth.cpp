/*
 * Compares the current resident size with two shared atomics, the size after the last release and
 * the highest seen, to decide whether a release is worthwhile.
 */
#include "engine/utils/HeapReleaseOnGrowth.hpp"

#include "engine/utils/FreeHeapRelease.hpp"

#include <algorithm>
#include <cstdio>

#if defined(__linux__)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace Plyvex {

uint64_t resident_bytes() {
#if defined(__linux__)
    // statm rather than status: one short line, read in a few microseconds.
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[128];
    const ssize_t size = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (size <= 0)
        return 0;
    text[size] = '\0';
    unsigned long long total = 0, resident = 0;
    if (std::sscanf(text, "%llu %llu", &total, &resident) != 2)
        return 0;
    const long page = ::sysconf(_SC_PAGESIZE);
    // statm counts in pages, so the second field is scaled to bytes.
    return page > 0 ? uint64_t(resident) * uint64_t(page) : 0;
#else
    return 0;
#endif
}

void HeapReleaseOnGrowth::check() {
    const uint64_t now = resident_bytes();
    if (now == 0) {
        if (calls_.fetch_add(1) % 8 == 7)
            release_free_heap();
        return;
    }
    uint64_t highest = highest_.load();
    // Raises the maximum without a lock; a failed exchange reloads highest, and the loop ends once
    // another thread has stored as much.
    while (now > highest && !highest_.compare_exchange_weak(highest, now)) {
    }
    highest = std::max(highest, now);
    // The flag is taken last, so a call that fails the size tests never sets it.
    if (now < after_last_.load() + step_ || now + margin_ < highest || releasing_.exchange(true))
        return;
    release_free_heap();
    // Measured after the release and before the flag drops, so the next releasing call starts from
    // the new baseline.
    after_last_.store(resident_bytes());
    releasing_.store(false);
}

} // namespace Plyvex
