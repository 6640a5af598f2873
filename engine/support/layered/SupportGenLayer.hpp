#pragma once

// A support layer under construction: its kind, its slab and the area to
// fill, with the contact areas the contact steps hand on; and the storage
// that owns the records of one support generation run at stable addresses.

#include "engine/geometry/Polygon.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace Plyvex {

enum class SupportGenLayerType : int32_t {
    // Dropped by installation; absorbed and thin records end so.
    Undecided = 0,
    // Raft layers printed with the support filament.
    RaftBase = 1,
    // Raft layers printed with the interface filament.
    RaftInterface = 2,
    // Where support rests on a top surface of the object.
    BottomContact = 3,
    // Dense layers above a bottom contact.
    BottomInterface = 4,
    // Plain support (also the base-interface layers).
    Base = 5,
    // Dense layers below a top contact.
    TopInterface = 6,
    // Right below an overhang, one gap under it.
    TopContact = 7,
    // Placed between the contacts; base-layer filling turns them into Base.
    Intermediate = 8,
};

// RaftInterface, BottomContact, BottomInterface, TopContact and TopInterface.
bool is_interface_kind(SupportGenLayerType kind);

struct SupportGenLayer {
    SupportGenLayerType kind = SupportGenLayerType::Undecided;
    // Millimetres.
    double print_z = 0;
    double lower_z = 0;
    double height = 0;
    // Object layer this layer supports, and the one carrying it; -1 for none.
    size_t supported_layer_index = size_t(-1);
    size_t resting_layer_index = size_t(-1);
    bool uses_bridging_flow = false;
    // The area to fill, scaled.
    Polygons polygons;
    // Top contacts only: the area support must reach (the bottom contacts
    // consume it), the overhang itself and the part support enforcers asked for.
    std::unique_ptr<Polygons> contact_area;
    std::unique_ptr<Polygons> overhang_area;
    std::unique_ptr<Polygons> enforced_area;

    explicit SupportGenLayer(SupportGenLayerType type) : kind(type) {}
    SupportGenLayer(const SupportGenLayer&) = delete;
    SupportGenLayer& operator=(const SupportGenLayer&) = delete;

    // Takes `other`'s areas (united with this layer's) and resets `other` to
    // an empty Undecided record that installation drops.
    void absorb(SupportGenLayer& other);
};

using SupportGenLayerPtrs = std::vector<SupportGenLayer*>;

// Sorting order of mixed layer lists: lower print_z first, then the thicker
// layer, then a bridging layer before a plain one.
bool support_layer_order(const SupportGenLayer* a, const SupportGenLayer* b);

// dst takes src over when dst is absent or empty; else a non-empty src is
// united into dst.
void merge_polygon_lists(std::unique_ptr<Polygons>& dst, std::unique_ptr<Polygons>& src);

// One byte, taken by an atomic exchange; waiters back off with growing
// pause runs, then yield their time slice.
class SupportSpinLock {
public:
    void lock();
    void unlock() { m_taken.store(false, std::memory_order_release); }

private:
    std::atomic<bool> m_taken{false};
};

// Owns every record of one run; records never move once created, so lists
// of plain pointers into it stay valid until the storage is destroyed.
class SupportGenLayerStorage {
public:
    // For parallel loops: serialised by `lock`, the calling step's own lock.
    SupportGenLayer& allocate(SupportSpinLock& lock, SupportGenLayerType type);
    // For single-threaded steps.
    SupportGenLayer& allocate_unguarded(SupportGenLayerType type);
    // The storage's own lock, for steps that hold none of their own.
    SupportSpinLock& lock() { return m_lock; }
    size_t size() const { return m_layers.size(); }

private:
    std::deque<SupportGenLayer> m_layers;
    SupportSpinLock m_lock;
};

} // namespace Plyvex
