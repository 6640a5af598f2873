/*
 * Hands out shared scan-line regions, reusing a stored one when the same outline, angle and
 * offsets come again. A request is hashed, looked up under the lock, built with the lock released
 * on a miss, then looked up once more before it is stored. Outlines above the point limit skip the
 * store and are built anew for each call.
 */
#include "engine/fill/SweepRegionMemo.hpp"

#include "engine/geometry/OutlineHash.hpp"

#include <bit>

namespace Plyvex {

namespace {

// Only a filter; equality is always checked on the whole input.
uint64_t input_hash(const ExPolygon& region, float angle, int32_t offset1, int32_t offset2) {
    OutlineHash hash;
    hash.mix(region);
    hash.mix(std::bit_cast<uint32_t>(angle));
    // Both offsets pass through uint32_t so that a negative offset2 is not sign-extended over
    // offset1: the pair 1, -1 mixes as 0x00000001FFFFFFFF.
    hash.mix(uint64_t(uint32_t(offset1)) << 32 | uint32_t(offset2));
    return hash.h;
}

} // namespace

// Call with m_mutex held. The result points into m_stored, so copy what is needed before
// unlocking: another thread may drop the entry.
const SweepRegionMemo::Stored* SweepRegionMemo::find(uint64_t hash, const ExPolygon& region,
                                                     float angle, int32_t offset1,
                                                     int32_t offset2) const {
    // The angle by its bits, so that equal means identical (and -0 is not 0).
    for (const Stored& stored : m_stored)
        if (stored.hash == hash &&
            std::bit_cast<uint32_t>(stored.angle) == std::bit_cast<uint32_t>(angle) &&
            stored.offset1 == offset1 && stored.offset2 == offset2 && stored.region == region)
            return &stored;
    return nullptr;
}

std::shared_ptr<const OffsetSweepRegion> SweepRegionMemo::find_or_make(const ExPolygon& region,
                                                                       float angle, int32_t offset1,
                                                                       int32_t offset2) {
    if (outline_point_count(region) > stored_points_max)
        return std::make_shared<const OffsetSweepRegion>(region, angle, offset1, offset2);
    const uint64_t hash = input_hash(region, angle, offset1, offset2);
    {
        std::lock_guard lock(m_mutex);
        if (const Stored* stored = find(hash, region, angle, offset1, offset2))
            return stored->made;
    }
    auto made = std::make_shared<const OffsetSweepRegion>(region, angle, offset1, offset2);
    std::lock_guard lock(m_mutex);
    // Another layer may have stored the same input meanwhile: the same region.
    if (find(hash, region, angle, offset1, offset2) != nullptr)
        return made;
    // Dropping the front before the push keeps the store at stored_count entries; a region still
    // in use outlives its entry through the caller's shared_ptr.
    if (m_stored.size() == stored_count)
        m_stored.pop_front();
    m_stored.push_back({hash, region, angle, offset1, offset2, made});
    return made;
}

SweepRegionMemo& SweepRegionMemo::shared() {
    static SweepRegionMemo memo;
    return memo;
}

} // namespace Plyvex
