#include "engine/model/ObjectBase.hpp"

#include <atomic>

namespace Plyvex {

namespace {
// Records may be created on several host threads at once.
std::atomic<uint64_t> object_id_counter{0};
} // namespace

uint64_t next_object_id() {
    return object_id_counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace Plyvex
