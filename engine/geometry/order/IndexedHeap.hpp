#pragma once

// Min-heap of references to records that carry `key` (double) and
// `queue_slot` (size_t, the position the record occupies), so a record can be
// removed or re-queued when its key changes. Equal keys move: a sift up swaps
// with an equal parent and always walks to the top, a sift down takes the
// right one of equal children and moves past an equal child. The chaining
// takes the top as the next connection, so these rules decide toolpath order.

#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

namespace Plyvex {

enum class HeapSlots {
    // A popped or removed record keeps its last slot.
    Keep,
    // A popped or removed record gets the slot `none`, so users can test
    // whether it is queued.
    Reset,
};

template <typename T, HeapSlots Slots>
class IndexedHeap {
public:
    static constexpr size_t none = std::numeric_limits<size_t>::max();

    void reserve(size_t capacity) { m_heap.reserve(capacity); }
    bool empty() const { return m_heap.empty(); }
    size_t size() const { return m_heap.size(); }
    T& top() const { return *m_heap.front(); }

    void push(T& e) {
        m_heap.push_back(&e);
        e.queue_slot = m_heap.size() - 1;
        sift_up(m_heap.size() - 1);
    }

    void pop() {
        if constexpr (Slots == HeapSlots::Reset)
            m_heap.front()->queue_slot = none;
        if (m_heap.size() > 1) {
            place(0, m_heap.back());
            m_heap.pop_back();
            sift_down(0, m_heap.size() - 1);
        } else {
            m_heap.clear();
        }
    }

    void remove(size_t i) {
        if constexpr (Slots == HeapSlots::Reset)
            m_heap[i]->queue_slot = none;
        if (i + 1 == m_heap.size()) {
            m_heap.pop_back();
            return;
        }
        place(i, m_heap.back());
        m_heap.pop_back();
        sift_down(i, m_heap.size() - 1);
        sift_up(i);
    }

    // Re-queues the record at i after its key changed.
    void update(size_t i) {
        T& e = *m_heap[i];
        remove(i);
        push(e);
    }

    void clear() {
        if constexpr (Slots == HeapSlots::Reset)
            for (T* e : m_heap)
                e->queue_slot = none;
        m_heap.clear();
    }

private:
    void place(size_t i, T* e) {
        m_heap[i] = e;
        e->queue_slot = i;
    }

    void swap_at(size_t a, size_t b) {
        T* ea = m_heap[a];
        place(a, m_heap[b]);
        place(b, ea);
    }

    void sift_up(size_t i) {
        while (i > 0) {
            const size_t p = (i - 1) / 2;
            if (!(m_heap[i]->key > m_heap[p]->key))
                swap_at(i, p);
            i = p;
        }
    }

    void sift_down(size_t i, size_t last) {
        size_t c = 2 * i + 1;
        while (c <= last) {
            if (c + 1 <= last && !(m_heap[c + 1]->key > m_heap[c]->key))
                ++c;
            if (m_heap[c]->key > m_heap[i]->key)
                return;
            swap_at(i, c);
            i = c;
            c = 2 * c + 1;
        }
    }

    std::vector<T*> m_heap;
};

} // namespace Plyvex
