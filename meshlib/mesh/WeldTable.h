#pragma once
// Position table of the welds: a power-of-two bucket array with chains, so
// which entries a lookup meets depends only on the hash, never on a standard
// container's bucket policy. Entry i carries the new vertex index i.

#include "trimesh/Vec.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace msbase {

class WeldTable {
public:
    using V3 = trimesh::Vec<3, float>;

    // Room for `entries` entries at load factor 1 before the first growth.
    explicit WeldTable(std::size_t entries) {
        std::size_t buckets = 1;
        while (buckets < entries)
            buckets <<= 1;
        heads_.assign(buckets, -1);
        entries_.reserve(entries);
    }

    // The exclusive-or of the three scaled coordinates as integers. The
    // products are widened to 64 bits (saturating), so large coordinates
    // cannot overflow the conversion.
    static std::uint64_t hash(const V3& p) {
        return std::uint64_t(toInt(p[0] * 99971.0f) ^ toInt(p[1] * 99989.0f) ^
                             toInt(p[2] * 99991.0f));
    }

    int size() const { return static_cast<int>(entries_.size()); }

    // Most recent entry of the key's bucket that `match` accepts, or -1.
    template <class Match>
    int find(std::uint64_t h, Match&& match) const {
        for (int e = heads_[h & (heads_.size() - 1)]; e >= 0; e = entries_[e].next)
            if (match(entries_[e].key))
                return e;
        return -1;
    }

    int insert(const V3& key, std::uint64_t h) {
        if (entries_.size() >= heads_.size())
            grow();
        const int index = size();
        int& head = heads_[h & (heads_.size() - 1)];
        entries_.push_back({key, h, head});
        head = index;
        return index;
    }

private:
    struct Entry {
        V3 key;
        std::uint64_t hash;
        int next;
    };

    static std::int64_t toInt(float v) {
        if (!(v == v))
            return 0;
        if (v >= 9.2e18f)
            return INT64_MAX;
        if (v <= -9.2e18f)
            return INT64_MIN;
        return static_cast<std::int64_t>(v);
    }

    // Doubles the buckets; relinking in insertion order keeps every chain
    // newest first.
    void grow() {
        heads_.assign(heads_.size() * 2, -1);
        const std::size_t mask = heads_.size() - 1;
        for (std::size_t e = 0; e < entries_.size(); ++e) {
            int& head = heads_[entries_[e].hash & mask];
            entries_[e].next = head;
            head = static_cast<int>(e);
        }
    }

    std::vector<int> heads_;
    std::vector<Entry> entries_;
};

} // namespace msbase
