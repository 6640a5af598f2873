#pragma once

// A record whose data is expensive to copy: equal id and timestamp mean equal data.

#include "engine/model/ObjectBase.hpp"

#include <cstdint>

namespace Plyvex {

// The next value of the record timestamp counter (it starts at 1, so the first fresh
// timestamp is 2); settings blocks count on a counter of their own.
uint64_t next_record_timestamp();

class ObjectWithTimestamp : public ObjectBase {
public:
    uint64_t timestamp() const override { return timestamp_; }
    // Marks the data as changed.
    void touch() { timestamp_ = next_record_timestamp(); }

protected:
    ObjectWithTimestamp() = default;
    explicit ObjectWithTimestamp(uint64_t id) : ObjectBase(id) {}
    ObjectWithTimestamp(const ObjectWithTimestamp&) = default;
    ObjectWithTimestamp& operator=(const ObjectWithTimestamp&) = default;

    void set_timestamp(uint64_t timestamp) { timestamp_ = timestamp; }

private:
    uint64_t timestamp_ = 1;
};

} // namespace Plyvex
