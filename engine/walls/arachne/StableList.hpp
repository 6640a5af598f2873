#pragma once

// A list whose elements keep their addresses: elements link to each other by
// pointer, are inserted at either end and unlinked by address. Storage grows
// in blocks and is released only with the list, so a pointer to an unlinked
// element stays readable (never dangling) until then.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace Plyvex::Arachne {

// The links an element of a StableList carries.
template <class T>
struct StableListLinks {
    T* list_prev = nullptr;
    T* list_next = nullptr;
    bool list_removed = false;
};

template <class T>
class StableList {
public:
    StableList() = default;
    StableList(const StableList&) = delete;
    StableList& operator=(const StableList&) = delete;

    T* front() const { return m_first; }
    T* back() const { return m_last; }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    template <class... Args>
    T* push_front(Args&&... args) {
        T* e = make(std::forward<Args>(args)...);
        e->list_next = m_first;
        if (m_first != nullptr)
            m_first->list_prev = e;
        else
            m_last = e;
        m_first = e;
        ++m_size;
        return e;
    }

    template <class... Args>
    T* push_back(Args&&... args) {
        T* e = make(std::forward<Args>(args)...);
        e->list_prev = m_last;
        if (m_last != nullptr)
            m_last->list_next = e;
        else
            m_first = e;
        m_last = e;
        ++m_size;
        return e;
    }

    // Unlinks e. A walk whose cursor is e moves on to the element after it.
    void erase(T* e) {
        if (e == nullptr || e->list_removed)
            return;
        if (e == m_cursor) {
            m_cursor = e->list_next;
            m_cursor_moved = true;
        }
        (e->list_prev != nullptr ? e->list_prev->list_next : m_first) = e->list_next;
        (e->list_next != nullptr ? e->list_next->list_prev : m_last) = e->list_prev;
        e->list_removed = true;
        --m_size;
    }

    // Visits every element front to back, including those appended during
    // the walk. f may erase elements, the visited one included.
    template <class F>
    void walk(F&& f) {
        for (m_cursor = m_first; m_cursor != nullptr;) {
            m_cursor_moved = false;
            T* current = m_cursor;
            f(current);
            if (!m_cursor_moved)
                m_cursor = current->list_next;
        }
        m_cursor_moved = false;
    }

    // Empties the list; storage is released.
    void clear() {
        m_blocks.clear();
        m_first = m_last = m_cursor = nullptr;
        m_size = 0;
    }

private:
    // Blocks double up to this many elements: a skeleton holds thousands of
    // edges, and one allocation per few elements showed in profiles.
    static constexpr size_t max_block = 4096;

    // A block never grows past the capacity it was made with, so its
    // elements never move.
    template <class... Args>
    T* make(Args&&... args) {
        if (m_blocks.empty() || m_blocks.back().size() == m_blocks.back().capacity()) {
            const size_t room =
                m_blocks.empty() ? 32 : std::min(max_block, 2 * m_blocks.back().capacity());
            m_blocks.emplace_back().reserve(room);
        }
        return &m_blocks.back().emplace_back(std::forward<Args>(args)...);
    }

    std::vector<std::vector<T>> m_blocks;
    T* m_first = nullptr;
    T* m_last = nullptr;
    T* m_cursor = nullptr;
    bool m_cursor_moved = false;
    size_t m_size = 0;
};

} // namespace Plyvex::Arachne
