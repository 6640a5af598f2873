#pragma once

// Giving the heap's free pages back when the process's resident size has grown by a step
// since the last return, while it is near the highest size seen. A return locks every
// thread's heap in turn and takes longer the more free blocks they hold: made at a fixed
// pace it kept the resident size near its high as much as anywhere else, and cost most where
// the size had long fallen below it.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Plyvex {

// The resident size of the process, bytes; 0 where it cannot be read.
uint64_t resident_bytes();

class HeapReleaseOnGrowth {
public:
    // `step` and `margin` in bytes.
    HeapReleaseOnGrowth(uint64_t step, uint64_t margin) : step_(step), margin_(margin) {}

    // Returns the free pages (release_free_heap) once the resident size is `step` above what
    // it was after the last return and no more than `margin` below the highest size any call
    // saw. Where the size cannot be read, every eighth call returns them. Any thread; a call
    // while another one returns does nothing.
    void check();

private:
    const uint64_t step_;
    const uint64_t margin_;
    std::atomic<uint64_t> after_last_{0};
    std::atomic<uint64_t> highest_{0};
    std::atomic<uint64_t> calls_{0};
    std::atomic<bool> releasing_{false};
};

} // namespace Plyvex
