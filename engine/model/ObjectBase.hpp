#pragma once

// Identity of model and print records. Ids tell which records of two copies of the
// model are the same logical thing; 0 means "no id given yet".

#include <cstdint>

namespace Plyvex {

// The next value of the process-wide id counter (the first id handed out is 1).
uint64_t next_object_id();

class ObjectBase {
public:
    // 0 for records without a timestamp.
    virtual uint64_t timestamp() const { return 0; }
    virtual ~ObjectBase() = default;
    // Gives the record a fresh id; classes with identified members renew those too.
    virtual void assign_new_ids() { assign_new_id(); }

    uint64_t id() const { return id_; }

protected:
    // A new record takes a fresh id.
    ObjectBase() : id_(next_object_id()) {}
    // A target for a copy (id 0), or a record keeping a known id.
    explicit ObjectBase(uint64_t id) : id_(id) {}
    ObjectBase(const ObjectBase&) = default;
    ObjectBase& operator=(const ObjectBase&) = default;

    void assign_new_id() { id_ = next_object_id(); }

private:
    uint64_t id_;
};

} // namespace Plyvex
