#include "engine/print/PrintStateTable.hpp"

#include <atomic>

namespace Plyvex {

uint64_t next_step_timestamp() {
    // Atomic: prints on different threads never share a timestamp.
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

} // namespace Plyvex
