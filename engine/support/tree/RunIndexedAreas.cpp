// Outline runs made on demand.

#include "engine/support/tree/RunIndexedAreas.hpp"

#include <memory>

namespace Plyvex {

bool RunIndexedAreas::make_runs() const {
    if (m_runs.load(std::memory_order_acquire) != nullptr)
        return false;
    auto made = std::make_unique<OutlineRuns>(areas);
    OutlineRuns* expected = nullptr;
    // Just one of several racing threads finds null here and installs its runs; another's copy
    // stays in `made`, which destroys it on return.
    if (!m_runs.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel))
        return false;
    // Ownership has passed to m_runs, so `made` must not delete the runs on return.
    made.release();
    return true;
}

void RunIndexedAreas::free_runs() const {
    delete m_runs.exchange(nullptr, std::memory_order_acq_rel);
}

void RunIndexedAreas::release() {
    free_runs();
    ExPolygons().swap(areas);
}

const OutlineRuns& RunIndexedAreas::runs() const {
    make_runs();
    return *m_runs.load(std::memory_order_acquire);
}

} // namespace Plyvex
