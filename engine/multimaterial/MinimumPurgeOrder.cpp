// The order of one layer's extruders that wastes the least purge material.

#include "engine/multimaterial/MinimumPurgeOrder.hpp"

#include "engine/config/static/PrintConfig.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Plyvex {

float purge_volume(const PurgeVolumeTable& volumes, unsigned from, unsigned to) {
    if (from >= volumes.size() || to >= volumes[from].size())
        return 0.f;
    return volumes[from][to];
}

PurgeVolumeTable purge_volume_table(const PrintConfig& config, bool mirel_printer) {
    const std::vector<double>& matrix = config.flush_volumes_matrix.values;
    const auto n = size_t(std::sqrt(double(matrix.size())) + 1e-4);
    PurgeVolumeTable volumes(n, std::vector<float>(n, float(config.prime_volume.value)));
    if (config.purge_in_prime_tower.value || mirel_printer) {
        for (size_t row = 0; row < n; ++row)
            for (size_t column = 0; column < n; ++column)
                volumes[row][column] = float(matrix[row * n + column]);
    }
    return volumes;
}

namespace {

// Depth-first walk over the free extruders in lexicographic order, which is
// the order of std::next_permutation. While no volume is negative the walk
// cuts a prefix whose cost, plus the cheapest change into each extruder still
// free, already reaches the best cost: every change still to come ends in a
// different free extruder, so no completion costs less. The bound is summed in
// double and kept 1e-5 below its value, more than the rounding of a float sum
// of a dozen non-negative terms, so a list that the float sum front to back
// would make strictly cheaper is never cut. The first strictly cheapest list is
// therefore the one the exhaustive walk finds.
class PurgeOrderSearch {
public:
    PurgeOrderSearch(const PurgeVolumeTable& volumes, std::vector<unsigned> list, size_t fixed)
        : m_volumes(volumes), m_current(std::move(list)), m_fixed(fixed),
          m_free(m_current.begin() + std::ptrdiff_t(fixed), m_current.end()),
          m_used(m_free.size(), false), m_best_cost(float(m_current.size()) * 10000.f) {
        std::sort(m_free.begin(), m_free.end());
        std::copy(m_free.begin(), m_free.end(), m_current.begin() + std::ptrdiff_t(fixed));
        // The cheapest change into each free extruder from any other entry.
        m_cheapest_into.assign(m_free.size(), std::numeric_limits<float>::infinity());
        for (size_t to = fixed; to < m_current.size(); ++to)
            for (size_t from = 0; from < m_current.size(); ++from) {
                const float v = purge_volume(volumes, m_current[from], m_current[to]);
                if (!(v >= 0.f))
                    m_prune = false;
                if (from != to)
                    m_cheapest_into[to - fixed] = std::min(m_cheapest_into[to - fixed], v);
            }
        for (size_t to = 0; to < fixed; ++to)
            for (unsigned from : m_current)
                if (!(purge_volume(volumes, from, m_current[to]) >= 0.f))
                    m_prune = false;
    }

    // The cheapest list, empty when none beat the starting cost.
    std::vector<unsigned> run() {
        float cost = 0.f;
        for (size_t i = 1; i < m_fixed; ++i)
            cost += purge_volume(m_volumes, m_current[i - 1], m_current[i]);
        visit(m_fixed, cost);
        return std::move(m_best);
    }

private:
    void visit(size_t depth, float cost) {
        if (depth == m_current.size()) {
            if (cost < m_best_cost) {
                m_best_cost = cost;
                m_best = m_current;
            }
            return;
        }
        if (m_prune && depth > 0 && lower_bound(cost) >= double(m_best_cost))
            return;
        for (size_t i = 0; i < m_free.size(); ++i) {
            // Equal extruders give the same lists; next_permutation visits them once.
            if (m_used[i] || (i > 0 && m_free[i] == m_free[i - 1] && !m_used[i - 1]))
                continue;
            m_used[i] = true;
            m_current[depth] = m_free[i];
            visit(depth + 1, depth == 0
                                 ? cost
                                 : cost + purge_volume(m_volumes, m_current[depth - 1], m_free[i]));
            m_used[i] = false;
        }
    }

    // Below the least any completion of the prefix can cost.
    double lower_bound(float cost) const {
        double bound = cost;
        for (size_t i = 0; i < m_free.size(); ++i)
            if (!m_used[i])
                bound += m_cheapest_into[i];
        return bound * (1.0 - 1e-5);
    }

    const PurgeVolumeTable& m_volumes;
    std::vector<unsigned> m_current;
    size_t m_fixed;
    std::vector<unsigned> m_free;
    std::vector<bool> m_used;
    std::vector<float> m_cheapest_into;
    bool m_prune = true;
    float m_best_cost;
    std::vector<unsigned> m_best;
};

} // namespace

std::vector<unsigned> minimum_purge_order(const PurgeVolumeTable& volumes,
                                          const std::vector<unsigned>& extruders,
                                          unsigned previous) {
    if (extruders.size() < 2)
        return extruders;
    std::vector<unsigned> list = extruders;
    size_t fixed = 0;
    if (auto it = std::find(list.begin(), list.end(), previous); it != list.end()) {
        std::iter_swap(list.begin(), it);
        fixed = 1;
    }
    std::vector<unsigned> best = PurgeOrderSearch(volumes, std::move(list), fixed).run();
    return best.empty() ? extruders : best;
}

} // namespace Plyvex
