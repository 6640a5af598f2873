/*
 * Hands out record timestamps from one atomic counter, so concurrent callers get different values.
 */
#include "engine/model/ObjectWithTimestamp.hpp"

#include <atomic>

namespace Plyvex {

namespace {
std::atomic<uint64_t> record_timestamp_counter{1};
} // namespace

uint64_t next_record_timestamp() {
    return record_timestamp_counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace Plyvex
