// Support layer records, their order and the storage of one run.

#include "engine/support/layered/SupportGenLayer.hpp"

#include "engine/geometry/ops/BooleanFamilies.hpp"

#include <mutex>
#include <thread>

namespace Plyvex {

// Decides how support layer records compare, merge and come into being. Absorbing folds a second
// record's areas into the first and blanks the second in place, because lists elsewhere may still
// point at it. Parallel steps create records under a spin lock, single-threaded ones without it.
bool is_interface_kind(SupportGenLayerType kind) {
    switch (kind) {
    case SupportGenLayerType::RaftInterface:
    case SupportGenLayerType::BottomContact:
    case SupportGenLayerType::BottomInterface:
    case SupportGenLayerType::TopContact:
    case SupportGenLayerType::TopInterface:
        return true;
    default:
        return false;
    }
}

bool support_layer_order(const SupportGenLayer* a, const SupportGenLayer* b) {
    if (a->print_z != b->print_z)
        return a->print_z < b->print_z;
    // At equal print_z 0.4, a 0.3 high record sorts before a 0.2 high one. The comparisons are
    // exact, so nearly equal heights still count as different here.
    if (a->height != b->height)
        return a->height > b->height;
    return a->uses_bridging_flow && !b->uses_bridging_flow;
}

void merge_polygon_lists(std::unique_ptr<Polygons>& dst, std::unique_ptr<Polygons>& src) {
    // Moving leaves src null, while a union leaves it untouched. An empty dst becomes null when
    // src is null.
    if (!dst || dst->empty())
        dst = std::move(src);
    else if (src && !src->empty())
        *dst = clip_union(*dst, *src);
}

// Kind, heights and layer indices of this record stay as they are. The other record must be a
// different one, since the resets would wipe the united areas.
void SupportGenLayer::absorb(SupportGenLayer& other) {
    polygons = clip_union(polygons, other.polygons);
    merge_polygon_lists(contact_area, other.contact_area);
    merge_polygon_lists(overhang_area, other.overhang_area);
    merge_polygon_lists(enforced_area, other.enforced_area);
    other.kind = SupportGenLayerType::Undecided;
    other.print_z = other.lower_z = other.height = 0;
    other.supported_layer_index = other.resting_layer_index = size_t(-1);
    other.uses_bridging_flow = false;
    other.polygons = Polygons();
    other.contact_area.reset();
    other.overhang_area.reset();
    other.enforced_area.reset();
}

namespace {

inline void cpu_pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

} // namespace

void SupportSpinLock::lock() {
    int pauses = 1;
    while (m_taken.exchange(true, std::memory_order_acquire)) {
        // Failed tries wait 1, 2, 4, 8 and 16 pauses; from the sixth on, the thread yields
        // instead.
        if (pauses <= 16) {
            for (int i = 0; i < pauses; ++i)
                cpu_pause();
            pauses *= 2;
        } else {
            std::this_thread::yield();
        }
    }
}

SupportGenLayer& SupportGenLayerStorage::allocate(SupportSpinLock& lock, SupportGenLayerType type) {
    std::lock_guard<SupportSpinLock> guard(lock);
    // Growing a deque at its end leaves references to existing records valid. The lock covers the
    // creation, not the caller's later filling of the record.
    return m_layers.emplace_back(type);
}

SupportGenLayer& SupportGenLayerStorage::allocate_unguarded(SupportGenLayerType type) {
    return m_layers.emplace_back(type);
}

} // namespace Plyvex
