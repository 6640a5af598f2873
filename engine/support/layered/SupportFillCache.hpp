#pragma once

// Lines a filler drew for a support region, kept for the support heights
// that follow: a support column keeps its cross-section over many layers,
// and its fill at the same angle, spacing and density comes out the same, so
// drawing it once is enough.

#include "engine/fill/InfillParams.hpp"
#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Polyline.hpp"
#include "engine/support/layered/OutlineOffsetCache.hpp"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace Plyvex {

class Fill;

// Shared by the threads of one toolpath run. A hit hands back exactly what
// the filler would draw again, so what is kept (and when it is dropped) never
// shows in the result.
class SupportFillCache {
public:
    // The lines of the region as an internal surface through the filler, as
    // `filler.generate_paths` gives them, leaving the filler as that call
    // would. Fillers whose lines depend on more than their common settings,
    // the params and the region are run every time. Throws what the filler
    // throws; a throwing call is not kept.
    Polylines generate(Fill& filler, ExPolygon region, const InfillParams& params);

    // The areas' closings before they are filled, from reused outline offsets.
    OutlineOffsetCache& outlines() { return m_outlines; }

private:
    struct Entry;

    // The entry kept for the key's hash when it is for the same filler, params
    // and region.
    std::shared_ptr<const Entry> find(const Entry& key, const ExPolygon& region) const;

    mutable std::mutex m_mutex;
    // By hash, for finding; in the order made, for dropping the oldest.
    std::unordered_map<uint64_t, std::shared_ptr<const Entry>> m_by_hash;
    std::deque<std::shared_ptr<const Entry>> m_made;
    OutlineOffsetCache m_outlines;
};

} // namespace Plyvex
