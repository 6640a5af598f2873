#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace Plyvex {

// One result for each group of layers whose inputs are equal, for a pass
// that runs the layers in any order on any thread. leaders[k] names the
// first layer of layer k's group (leaders[k] <= k, and a leader is its own);
// the caller makes sure the group's inputs are equal. Whichever layer of a
// group comes first makes the result from its own inputs, the others copy
// it, and the last copy frees it, so nothing is kept past its last use. A
// layer alone in its group makes its result without keeping it.
template <class Result>
class SharedLayerResults {
public:
    explicit SharedLayerResults(std::vector<size_t> leaders)
        : m_leader(std::move(leaders)), m_made(m_leader.size()), m_shared(m_leader.size()),
          m_uses(m_leader.size()), m_users(m_leader.size()) {
        for (const size_t leader : m_leader)
            ++m_uses[leader];
        for (size_t k = 0; k < m_leader.size(); ++k)
            m_users[k] = m_uses[k];
    }

    // Layer index's result; make() gives it from the layer's own inputs.
    template <class Make>
    Result of(size_t index, Make&& make) {
        const size_t leader = m_leader[index];
        if (m_uses[leader] == 1)
            return make();
        std::call_once(m_made[leader], [&] { m_shared[leader] = make(); });
        Result result = m_shared[leader];
        // Every other user has its copy once the count drops to nothing.
        if (m_users[leader].fetch_sub(1) == 1)
            m_shared[leader] = Result();
        return result;
    }

private:
    std::vector<size_t> m_leader;
    std::vector<std::once_flag> m_made;
    std::vector<Result> m_shared;
    std::vector<uint32_t> m_uses;
    std::vector<std::atomic<uint32_t>> m_users;
};

} // namespace Plyvex
