#pragma once

// A map keyed by object identity (a pointer) that keeps its entries in a
// dense array in insertion order; removing an entry moves the last entry into
// its place. Walks follow that array, never the hash table, so the visiting
// order depends only on the order of insertions and removals, never on
// addresses.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Plyvex {

template <class Key, class Value>
class IdentityMap {
public:
    using Entry = std::pair<const Key*, Value>;

    IdentityMap() = default;
    // Room for `capacity` entries without growing the table.
    explicit IdentityMap(size_t capacity) { reserve(capacity); }

    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }

    void reserve(size_t capacity) {
        m_entries.reserve(capacity);
        if (table_size_for(capacity) > m_slots.size())
            rehash(table_size_for(capacity));
    }

    // Entries in insertion order (as changed by removals).
    const std::vector<Entry>& entries() const { return m_entries; }
    typename std::vector<Entry>::const_iterator begin() const { return m_entries.begin(); }
    typename std::vector<Entry>::const_iterator end() const { return m_entries.end(); }
    const Entry& front() const { return m_entries.front(); }

    bool contains(const Key* key) const { return find_slot(key) != npos; }

    // The value of key, or nullptr.
    Value* find(const Key* key) {
        const size_t slot = find_slot(key);
        return slot == npos ? nullptr : &m_entries[m_slots[slot].index].second;
    }
    const Value* find(const Key* key) const {
        const size_t slot = find_slot(key);
        return slot == npos ? nullptr : &m_entries[m_slots[slot].index].second;
    }

    // Inserts (key, value) at the back; an existing key keeps its place and
    // gets the value. Returns the stored value.
    Value& insert_or_assign(const Key* key, Value value) {
        const size_t found = find_slot(key);
        if (found != npos)
            return m_entries[m_slots[found].index].second = std::move(value);
        if ((m_entries.size() + 1) * 4 > m_slots.size() * 3)
            rehash(m_slots.empty() ? 16 : m_slots.size() * 2);
        place(key, uint32_t(m_entries.size()));
        m_entries.emplace_back(key, std::move(value));
        return m_entries.back().second;
    }

    // Removes key; the last entry takes its place. False when absent.
    bool erase(const Key* key) {
        size_t slot = find_slot(key);
        if (slot == npos)
            return false;
        const uint32_t hole = m_slots[slot].index;
        remove_slot(slot);
        const uint32_t last = uint32_t(m_entries.size() - 1);
        if (hole != last) {
            m_slots[find_slot(m_entries[last].first)].index = hole;
            m_entries[hole] = std::move(m_entries[last]);
        }
        m_entries.pop_back();
        return true;
    }

    void clear() {
        m_entries.clear();
        for (Slot& s : m_slots)
            s = Slot{};
    }

private:
    struct Slot {
        const Key* key = nullptr;
        uint32_t index = 0;
    };
    static constexpr size_t npos = size_t(-1);

    static size_t table_size_for(size_t count) {
        size_t n = 16;
        while (n * 3 < count * 4 + 4)
            n *= 2;
        return n;
    }

    size_t home(const Key* key) const {
        // Fibonacci hashing of the address; only the slot depends on it.
        const auto bits = uint64_t(reinterpret_cast<uintptr_t>(key));
        return size_t((bits * 0x9E3779B97F4A7C15ull) >> 17) & (m_slots.size() - 1);
    }

    size_t find_slot(const Key* key) const {
        if (m_slots.empty() || key == nullptr)
            return npos;
        for (size_t i = home(key);; i = (i + 1) & (m_slots.size() - 1)) {
            if (m_slots[i].key == key)
                return i;
            if (m_slots[i].key == nullptr)
                return npos;
        }
    }

    void place(const Key* key, uint32_t index) {
        size_t i = home(key);
        while (m_slots[i].key != nullptr)
            i = (i + 1) & (m_slots.size() - 1);
        m_slots[i] = Slot{key, index};
    }

    // Backward-shift deletion keeps every probe chain unbroken.
    void remove_slot(size_t slot) {
        const size_t mask = m_slots.size() - 1;
        size_t hole = slot;
        for (size_t i = (slot + 1) & mask; m_slots[i].key != nullptr; i = (i + 1) & mask) {
            const size_t want = home(m_slots[i].key);
            // Move i into the hole unless its home lies cyclically in (hole, i].
            const bool stays = hole <= i ? (hole < want && want <= i) : (hole < want || want <= i);
            if (!stays) {
                m_slots[hole] = m_slots[i];
                hole = i;
            }
        }
        m_slots[hole] = Slot{};
    }

    void rehash(size_t slots) {
        m_slots.assign(slots, Slot{});
        for (uint32_t k = 0; k < m_entries.size(); ++k)
            place(m_entries[k].first, k);
    }

    std::vector<Slot> m_slots;
    std::vector<Entry> m_entries;
};

// The set form: keys only.
struct IdentitySetValue {};
template <class Key>
class IdentitySet : public IdentityMap<Key, IdentitySetValue> {
public:
    using IdentityMap<Key, IdentitySetValue>::IdentityMap;
    void insert(const Key* key) { this->insert_or_assign(key, IdentitySetValue{}); }
};

} // namespace Plyvex
