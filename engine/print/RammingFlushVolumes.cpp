/*
 * Turns the flat flush matrix into rows per source filament, scaled and raised to each target's
 * minimum.
 */
#include "engine/print/RammingFlushVolumes.hpp"

#include "engine/config/static/PrintConfig.hpp"

#include <algorithm>
#include <cmath>

namespace Plyvex {

std::vector<std::vector<float>> ramming_flush_volumes(const PrintConfig& config) {
    std::vector<float> values(config.flush_volumes_matrix.values.begin(),
                              config.flush_volumes_matrix.values.end());
    if (!config.purge_in_prime_tower.value)
        std::fill(values.begin(), values.end(), 0.f);
    // Values beyond the largest full square are ignored: 17 values give n = 4.
    const size_t n = size_t(std::floor(std::sqrt(double(values.size())) + 0.0001));
    std::vector<std::vector<float>> out(n, std::vector<float>(n, 0.f));
    const std::vector<double>& minimal = config.filament_minimal_purge_on_wipe_tower.values;
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            // A target beyond the list uses the first minimum. Entries with i == j get it too.
            const float least = minimal.empty() ? 0.f : float(minimal[j < minimal.size() ? j : 0]);
            out[i][j] =
                std::max(least, float(double(values[i * n + j]) * config.flush_multiplier.value));
        }
    return out;
}

} // namespace Plyvex
