#pragma once

// Nodes of one node-based container (a map's, a list's) taken from blocks and
// given back to a free list, for a container that makes and drops nodes by
// the hundred thousand within one short run: a node costs a few instructions
// instead of a call into the heap each way. The pool serves one node size,
// the first one asked for; other sizes and arrays go to the heap. Its blocks
// are freed with the pool, which must outlive the container. Not shared
// between threads.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace Plyvex {

class NodePool {
public:
    NodePool() = default;
    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;
    ~NodePool() {
        for (void* block : m_blocks)
            ::operator delete(block, std::align_val_t(block_alignment));
    }

    // Whether the pool serves nodes of this size and alignment; the first
    // size asked fixes it.
    bool serves(size_t size, size_t alignment) {
        if (alignment > block_alignment)
            return false;
        if (m_node_size == 0)
            m_node_size = rounded_size(size);
        return rounded_size(size) == m_node_size;
    }

    void* take() {
        if (m_free != nullptr) {
            FreeNode* node = m_free;
            m_free = node->next;
            return node;
        }
        if (m_next == m_end)
            add_block();
        void* node = m_next;
        m_next += m_node_size;
        return node;
    }

    void give(void* node) noexcept {
        auto* freed = static_cast<FreeNode*>(node);
        freed->next = m_free;
        m_free = freed;
    }

private:
    struct FreeNode {
        FreeNode* next;
    };
    static constexpr size_t block_alignment = alignof(std::max_align_t);
    // Blocks double from this many nodes up to the largest.
    static constexpr size_t first_block_nodes = 32;
    static constexpr size_t largest_block_nodes = 4096;

    static size_t rounded_size(size_t size) {
        const size_t at_least = std::max(size, sizeof(FreeNode));
        return (at_least + block_alignment - 1) / block_alignment * block_alignment;
    }

    void add_block() {
        const size_t bytes = m_block_nodes * m_node_size;
        char* block = static_cast<char*>(::operator new(bytes, std::align_val_t(block_alignment)));
        m_blocks.push_back(block);
        m_next = block;
        m_end = block + bytes;
        m_block_nodes = std::min(2 * m_block_nodes, largest_block_nodes);
    }

    FreeNode* m_free = nullptr;
    char* m_next = nullptr;
    char* m_end = nullptr;
    size_t m_node_size = 0;
    size_t m_block_nodes = first_block_nodes;
    std::vector<void*> m_blocks;
};

// A container's allocator drawing its single nodes from a NodePool.
template <class T>
class NodePoolAllocator {
public:
    using value_type = T;

    explicit NodePoolAllocator(NodePool& pool) noexcept : m_pool(&pool) {}
    template <class U>
    NodePoolAllocator(const NodePoolAllocator<U>& other) noexcept : m_pool(other.pool()) {}

    T* allocate(size_t n) {
        if (n == 1 && m_pool->serves(sizeof(T), alignof(T)))
            return static_cast<T*>(m_pool->take());
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, size_t n) noexcept {
        if (n == 1 && m_pool->serves(sizeof(T), alignof(T)))
            m_pool->give(p);
        else
            std::allocator<T>().deallocate(p, n);
    }

    NodePool* pool() const noexcept { return m_pool; }
    template <class U>
    bool operator==(const NodePoolAllocator<U>& other) const noexcept {
        return m_pool == other.pool();
    }

private:
    NodePool* m_pool;
};

} // namespace Plyvex
