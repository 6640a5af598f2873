// Interface and base-interface layers of the layered and tree supports.

#include "engine/support/layered/InterfaceLayers.hpp"

#include "engine/config/static/PrintObjectConfig.hpp"
#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/support/layered/SupportGenParams.hpp"
#include "interfaces/scrivo/KVLog.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Plyvex {
namespace {

// Projects contacts onto the intermediate layers near them and cuts the projected areas out of
// those layers as interface layers. interface_counts() settles how many layers a contact reaches,
// advance() finds the first contact of interest, and insert_interface_layer() clips, allocates and
// subtracts. Each step of the parallel loop writes to the entries and layers of its own index, so
// the lock is needed for allocation alone. The lists must be sorted by print_z, because the
// searches bisect or scan forward.
constexpr double interface_epsilon = 1e-4;

// Counts of intermediate layers a contact is projected onto. The base counts are the part of top
// and bottom, farthest from the contact, that becomes base interface.
struct InterfaceCounts {
    int64_t top = 0;
    int64_t bottom = 0;
    int64_t top_base = 0;
    int64_t bottom_base = 0;
    bool run = false;
};

InterfaceCounts interface_counts(const PrintObjectConfig& config, const SupportGenParams& params,
                                 bool have_intermediate) {
    InterfaceCounts n;
    if (params.variant == SupportGenVariant::Classic) {
        // Different filaments add one layer, which serves as the base interface. With 3 top layers
        // set, top0 is then 4, n.top 3 and n.top_base 1, leaving 2 plain interface layers; with
        // equal filaments n.top is 2.
        const int64_t extra =
            config.support_interface_filament.value != config.support_filament.value ? 1 : 0;
        const int64_t top0 = int64_t(config.support_interface_top_layers.value) + extra;
        const int64_t bottom_sum = int64_t(config.support_interface_bottom_layers.value) + extra;
        // A negative sum takes over the top count: with equal filaments and -1 set, bottom0
        // becomes top0.
        const int64_t bottom0 = bottom_sum >= 0 ? bottom_sum : top0;
        n.top = top0 - 1;
        n.bottom = bottom0 - 1;
        n.top_base = n.bottom_base = extra;
        n.run = have_intermediate && (top0 > 1 || bottom0 > 1);
    } else {
        n.top = int64_t(params.top_interface_count);
        n.bottom = int64_t(params.bottom_interface_count);
        n.top_base = int64_t(params.top_base_interface_count);
        n.bottom_base = int64_t(params.bottom_base_interface_count);
        n.run = have_intermediate && n.top + n.bottom != 0;
    }
    return n;
}

// Both lengths are in units of 1e-6 mm.
struct InterfaceShaping {
    bool smooth = false;
    bool use_overhang_area = false;
    float closing = 0;
    float island_radius = 0;
};

// Projected areas united (smoothed when asked), inside the intermediate layer;
// the layer loses them. `reuse` is a drawn layer of this height, merged in.
SupportGenLayer* insert_interface_layer(SupportGenLayer& intermediate, Polygons bottom,
                                        Polygons top, SupportGenLayer* reuse,
                                        const Polygons* subtract, SupportGenLayerType type,
                                        const InterfaceShaping& shaping,
                                        SupportGenLayerStorage& storage, SupportSpinLock& lock) {
    bottom.insert(bottom.end(), std::make_move_iterator(top.begin()),
                  std::make_move_iterator(top.end()));
    Polygons merged;
    // Growing by more than is shrunk leaves the areas wider by island_radius, and the clip below
    // takes back what sticks out of the intermediate layer. The plain case grows by 10 units,
    // 0.00001 mm, enough to fuse areas that touch.
    if (shaping.smooth)
        merged = polygons_simplify_by_tolerance(
            grow_then_shrink(bottom, shaping.closing + shaping.island_radius, shaping.closing,
                             JoinType::Square, 0.),
            double(shaping.closing));
    else
        merged = offset_polygons(bottom, 10.f);
    Polygons area = clip_intersect(merged, intermediate.polygons);
    // Drawn area is united after the clip, so it is kept even where it lies outside the
    // intermediate layer.
    if (reuse != nullptr && !reuse->polygons.empty()) {
        area = clip_union(reuse->polygons, area);
        reuse->polygons.clear();
    }
    if (area.empty())
        return nullptr;
    // A drawn record is used again even if it had no polygons. It keeps its kind, since type
    // reaches only a new allocation.
    SupportGenLayer& layer = reuse != nullptr ? *reuse : storage.allocate(lock, type);
    layer.polygons = std::move(area);
    layer.print_z = intermediate.print_z;
    layer.lower_z = intermediate.lower_z;
    layer.height = intermediate.height;
    layer.uses_bridging_flow = intermediate.uses_bridging_flow;
    // Done before the subtraction, so the intermediate layer loses the whole area, including what
    // is then cut from this layer.
    intermediate.polygons = clip_diff(intermediate.polygons, layer.polygons);
    // The projected part was clipped to an intermediate layer that had already lost the interface,
    // so what this cuts is mainly drawn area lying over that interface.
    if (subtract != nullptr)
        layer.polygons = clip_diff(layer.polygons, *subtract);
    return &layer;
}

// Where a search of the contacts goes on for the next layer of a range.
size_t advance(const SupportGenLayerPtrs& layers, int64_t& position, double z, bool exact_z,
               bool above) {
    // position carries over between calls: below 0 it asks for a bisection, otherwise the scan
    // only moves forward, so z must not fall from one call to the next.
    if (exact_z) {
        // No tolerance: the first layer at or above z itself.
        const auto qualifies = [&](size_t i) { return layers[i]->print_z >= z; };
        if (layers.empty()) {
            position = 0;
        } else if (position < 0) {
            size_t lo = 0;
            size_t hi = layers.size() - 1;
            while (lo + 1 < hi) {
                const size_t mid = (lo + hi) / 2;
                (qualifies(mid) ? hi : lo) = mid;
            }
            position = int64_t(qualifies(lo) ? lo : qualifies(hi) ? hi : layers.size());
        } else {
            while (size_t(position) < layers.size() && !qualifies(size_t(position)))
                ++position;
        }
        return size_t(position);
    }
    position = int64_t(first_layer_at_or_above(layers, position, z, above));
    return size_t(position);
}

const Polygons& contact_polygons(const SupportGenLayer& contact, bool use_overhang_area) {
    // Static, so that the returned reference outlives the call.
    static const Polygons none;
    if (use_overhang_area)
        return contact.overhang_area ? *contact.overhang_area : none;
    return contact.polygons;
}

} // namespace

size_t first_layer_at_or_above(const SupportGenLayerPtrs& layers, int64_t start, double z,
                               bool above) {
    // With z 1.0, x is 0.9999, so a layer at 0.99995 still counts.
    const double x = z - interface_epsilon;
    const auto qualifies = [&](size_t i) {
        return above ? x < layers[i]->print_z : x <= layers[i]->print_z;
    };
    if (layers.empty())
        return 0;
    if (start < 0) {
        size_t lo = 0;
        size_t hi = layers.size() - 1;
        while (lo + 1 < hi) {
            const size_t mid = (lo + hi) / 2;
            (qualifies(mid) ? hi : lo) = mid;
        }
        return qualifies(lo) ? lo : qualifies(hi) ? hi : layers.size();
    }
    size_t i = size_t(start);
    while (i < layers.size() && !qualifies(i))
        ++i;
    return i;
}

SupportGenLayerPtrs merge_interface_lists(SupportGenLayerPtrs a, SupportGenLayerPtrs b) {
    const auto empty = [](const SupportGenLayer* l) { return l == nullptr || l->polygons.empty(); };
    // Null entries have to go before the merge, whose comparison dereferences each pointer.
    // Erasing keeps the print_z order the merge depends on.
    std::erase_if(a, empty);
    std::erase_if(b, empty);
    if (b.empty())
        return a;
    if (a.empty())
        return b;
    SupportGenLayerPtrs out;
    out.reserve(a.size() + b.size());
    std::merge(
        a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out),
        [](const SupportGenLayer* l, const SupportGenLayer* r) { return l->print_z < r->print_z; });
    return out;
}

std::pair<SupportGenLayerPtrs, SupportGenLayerPtrs>
generate_interface_layers(const PrintObjectConfig& config, const SupportGenParams& params,
                          const SupportGenLayerPtrs& bottom_contacts,
                          const SupportGenLayerPtrs& top_contacts,
                          const SupportGenLayerPtrs& intermediate_layers,
                          SupportGenLayerStorage& storage, DrawnInterfaceLayers drawn) {
    const bool classic = params.variant == SupportGenVariant::Classic;
    const InterfaceCounts n = interface_counts(config, params, !intermediate_layers.empty());
    SupportGenLayerPtrs interface_layers;
    SupportGenLayerPtrs base_interface_layers;
    if (!n.run)
        return {interface_layers, base_interface_layers};
    scrivo::KVLog::Instance().debug(
        "PrintObjectSupportMaterial::generate_interface_layers() in parallel - start");

    InterfaceShaping shaping;
    const SupportMaterialStyle style = config.support_style.value;
    shaping.use_overhang_area = style == smsSnug;
    shaping.smooth = classic ? style == smsSnug : style != smsGrid;
    // Spacing in units of 1e-6 mm: 0.4 mm gives 400000, so closing is 600000, and at a density of
    // 0.5 the radius is 800000. Sparser interfaces grow their areas more.
    const double spacing = std::trunc(double(params.interface_flow.spacing()) / 1e-6);
    shaping.closing = float(1.5 * spacing);
    shaping.island_radius = float(spacing / params.interface_density);

    const size_t count = intermediate_layers.size();
    // One entry per intermediate layer, null until filled, lets the tasks write without a lock and
    // keeps the print_z order.
    interface_layers.assign(count, nullptr);
    const bool with_base = classic ? n.top_base != 0 : n.top_base + n.bottom_base != 0;
    if (with_base)
        base_interface_layers.assign(count, nullptr);
    const int64_t top_only = n.top - n.top_base;
    const int64_t bottom_only = n.bottom - n.bottom_base;
    constexpr double inf = std::numeric_limits<double>::infinity();
    SupportSpinLock local_lock;
    // The classic path locks for this call alone, so nothing else may allocate from the same
    // storage meanwhile; the tree path shares the storage's own lock.
    SupportSpinLock& lock = classic ? local_lock : storage.lock();
    const SupportGenLayerPtrs no_drawn;
    const SupportGenLayerPtrs& drawn_top =
        drawn.top_interface_layers != nullptr ? *drawn.top_interface_layers : no_drawn;
    const SupportGenLayerPtrs& drawn_base =
        drawn.top_base_interface_layers != nullptr ? *drawn.top_base_interface_layers : no_drawn;

    // The drawn layer at each intermediate layer's height, found before the
    // parallel loop: the loop rewrites the z of the layers it reuses, which a
    // search running beside it would read.
    const auto drawn_by_layer = [&](const SupportGenLayerPtrs& list) {
        std::vector<SupportGenLayer*> found(list.empty() ? 0 : count, nullptr);
        int64_t position = -1;
        for (size_t k = 0; k < found.size(); ++k) {
            const double z = intermediate_layers[k]->print_z;
            const size_t i = advance(list, position, z, false, true);
            // The search returns the first layer above z - 1e-4, which may be far higher; this
            // bound leaves only one within 1e-4 mm of z.
            if (i < list.size() && list[i]->print_z < z + interface_epsilon)
                found[k] = list[i];
        }
        return found;
    };
    const std::vector<SupportGenLayer*> drawn_top_at = drawn_by_layer(drawn_top);
    const std::vector<SupportGenLayer*> drawn_base_at = drawn_by_layer(drawn_base);

    tbb::parallel_for(tbb::blocked_range<size_t>(0, count), [&](const tbb::blocked_range<size_t>&
                                                                    range) {
        // A range can begin anywhere in the list, so its first search bisects and the later ones
        // go on from there.
        int64_t top_position = -1;
        int64_t bottom_position = -1;
        for (size_t k = range.begin(); k < range.end(); ++k) {
            SupportGenLayer& layer = *intermediate_layers[k];
            Polygons top_interface, top_base, bottom_interface, bottom_base;
            if (n.top > 0) {
                // The highest underside a contact may have. With n.top 2 and layers of 0.2 mm, the
                // layer ending at 1.8 gets 2.0 and takes a contact whose lower_z is 2.0, while the
                // layer ending at 1.6 gets 1.8 and does not. Near the end of the list the last
                // layer's print_z is used.
                const double top_z =
                    intermediate_layers[std::min<size_t>(count, k + size_t(n.top)) - 1]->print_z;
                // Contacts above split_z go to the base interface. With n.top 3 and n.top_base 1,
                // the layer ending at 1.6 gets top_z 2.0 and split_z 1.8, so a contact at 2.0
                // lands in top_base. An infinite value sends everything to one side.
                const double split_z =
                    n.top_base == 0 ? inf
                    : top_only == 0
                        ? -inf
                        : intermediate_layers[std::min<size_t>(count, k + size_t(top_only)) - 1]
                              ->print_z;
                for (size_t i = advance(top_contacts, top_position, layer.print_z, true, false);
                     i < top_contacts.size(); ++i) {
                    const SupportGenLayer& contact = *top_contacts[i];
                    if (contact.lower_z - interface_epsilon > top_z)
                        break;
                    const Polygons& area = contact_polygons(contact, shaping.use_overhang_area);
                    Polygons& into =
                        contact.lower_z - interface_epsilon > split_z ? top_base : top_interface;
                    into.insert(into.end(), area.begin(), area.end());
                }
            }
            if (n.bottom > 0) {
                // The lowest layers have fewer than n.bottom layers under them, so the index is
                // held at 0.
                const auto at = [&](int64_t i) {
                    return intermediate_layers[size_t(std::max<int64_t>(0, i))];
                };
                // The mirror of the top case: a contact's top has to lie between bottom_z0 and
                // this layer's lower_z. With n.bottom 2, a contact ending at 1.0 reaches the
                // layers starting at 1.0 and 1.2, but not the one starting at 1.4, whose bottom_z0
                // is 1.2.
                const double bottom_z0 = at(int64_t(k) - n.bottom + 1)->lower_z;
                const double split_z = n.bottom_base == 0 ? -inf
                                       : bottom_only == 0 ? inf
                                                          : at(int64_t(k) - bottom_only)->lower_z;
                for (size_t i = advance(bottom_contacts, bottom_position, bottom_z0, false, false);
                     i < bottom_contacts.size(); ++i) {
                    const SupportGenLayer& contact = *bottom_contacts[i];
                    if (contact.print_z - interface_epsilon > layer.lower_z)
                        break;
                    Polygons& into = contact.print_z - interface_epsilon > split_z
                                         ? bottom_interface
                                         : bottom_base;
                    into.insert(into.end(), contact.polygons.begin(), contact.polygons.end());
                }
            }
            SupportGenLayer* drawn_interface = drawn_top_at.empty() ? nullptr : drawn_top_at[k];
            SupportGenLayer* drawn_base_interface =
                drawn_base_at.empty() ? nullptr : drawn_base_at[k];
            const auto has_area = [](const SupportGenLayer* l) {
                return l != nullptr && !l->polygons.empty();
            };
            SupportGenLayer* made = nullptr;
            if (!bottom_interface.empty() || !top_interface.empty() || has_area(drawn_interface)) {
                // A layer fed from both sides counts as a top interface.
                const SupportGenLayerType type = top_interface.empty()
                                                     ? SupportGenLayerType::BottomInterface
                                                     : SupportGenLayerType::TopInterface;
                // The interface goes first, so that projected base interface can take only what is
                // left of the intermediate layer.
                made = insert_interface_layer(layer, std::move(bottom_interface),
                                              std::move(top_interface), drawn_interface, nullptr,
                                              type, shaping, storage, lock);
                interface_layers[k] = made;
            }
            if (with_base &&
                (!bottom_base.empty() || !top_base.empty() || has_area(drawn_base_interface)))
                base_interface_layers[k] = insert_interface_layer(
                    layer, std::move(bottom_base), std::move(top_base), drawn_base_interface,
                    made != nullptr ? &made->polygons : nullptr, SupportGenLayerType::Base, shaping,
                    storage, lock);
        }
    });

    // Entries for which nothing was made are still null. The tree branch also drops layers left
    // without polygons.
    if (classic) {
        std::erase(interface_layers, nullptr);
        std::erase(base_interface_layers, nullptr);
    } else {
        interface_layers = merge_interface_lists(std::move(interface_layers), drawn_top);
        base_interface_layers = merge_interface_lists(std::move(base_interface_layers), drawn_base);
    }
    scrivo::KVLog::Instance().debug(
        "PrintObjectSupportMaterial::generate_interface_layers() in parallel - end");
    return {interface_layers, base_interface_layers};
}

} // namespace Plyvex
