// Support fills drawn once per region and settings.

#include "engine/support/layered/SupportFillCache.hpp"

#include "engine/fill/Fill.hpp"
#include "engine/fill/FillRectilinear.hpp"
#include "engine/slicing/SurfaceType.hpp"

#include <bit>
#include <typeindex>

namespace Plyvex {
namespace {

// Enough for the columns of a few support heights on every thread.
constexpr size_t kept_entries = 256;

// The plain rectilinear fillers draw from their settings, the params and the
// region alone; the others keep state of their own (octrees, generators,
// configured frames) or turn with the layer.
bool lines_follow_settings(const Fill& filler) {
    const std::type_index type(typeid(filler));
    return (type == typeid(FillRectilinear) || type == typeid(FillSupportBase)) &&
           filler.octree == nullptr && filler.no_overlap_areas.empty();
}

bool same_flow(const Flow& a, const Flow& b) {
    return a.width() == b.width() && a.height() == b.height() && a.spacing() == b.spacing() &&
           a.nozzle_diameter() == b.nozzle_diameter() && a.bridge() == b.bridge();
}

bool same_params(const InfillParams& a, const InfillParams& b) {
    return a.density == b.density && a.anchor_length == b.anchor_length &&
           a.anchor_length_max == b.anchor_length_max && a.resolution == b.resolution &&
           a.keep_spacing == b.keep_spacing && a.monotonic == b.monotonic &&
           a.spare_flag == b.spare_flag && a.variable_width == b.variable_width &&
           a.layer_height == b.layer_height && same_flow(a.flow, b.flow) && a.role == b.role &&
           a.internal_flow == b.internal_flow && a.overlap_trim == b.overlap_trim &&
           a.region_config == b.region_config && a.keep_order == b.keep_order &&
           a.reversible == b.reversible;
}

uint64_t mix(uint64_t h, uint64_t v) {
    return (h ^ v) * 0x100000001b3ull;
}

uint64_t hash_of(const ExPolygon& region, float angle, double spacing, float density) {
    uint64_t h = 0xcbf29ce484222325ull;
    h = mix(h, std::bit_cast<uint32_t>(angle));
    h = mix(h, std::bit_cast<uint64_t>(spacing));
    h = mix(h, std::bit_cast<uint32_t>(density));
    const auto add = [&h](const Polygon& p) {
        h = mix(h, p.points.size());
        for (const Point& q : p.points)
            h = mix(h, (uint64_t(uint32_t(q.x)) << 32) | uint32_t(q.y));
    };
    add(region.contour);
    for (const Polygon& hole : region.holes)
        add(hole);
    return h;
}

} // namespace

struct SupportFillCache::Entry {
    // What a filler of the rectilinear family draws from besides the region
    // and the params: its layer, frame and angle only through the direction.
    struct FillerSettings {
        std::type_index type;
        FillDirection direction;
        double spacing;
        double overlap;
        int32_t max_link_length;

        FillerSettings(const Fill& f, const Surface& surface)
            : type(typeid(f)), direction(f.direction_for_surface(surface)), spacing(f.spacing),
              overlap(f.overlap), max_link_length(f.max_link_length) {}
        bool operator==(const FillerSettings&) const = default;
    };

    uint64_t hash;
    FillerSettings settings;
    InfillParams params;
    ExPolygon region;
    // What the call left: its lines and the filler's spacing (a solid fill
    // fits the spacing to the region's width).
    Polylines lines;
    double spacing_after = 0;

    bool matches(const Entry& key, const ExPolygon& key_region) const {
        return hash == key.hash && settings == key.settings && same_params(params, key.params) &&
               region == key_region;
    }
};

std::shared_ptr<const SupportFillCache::Entry>
SupportFillCache::find(const Entry& key, const ExPolygon& region) const {
    const std::lock_guard lock(m_mutex);
    const auto it = m_by_hash.find(key.hash);
    return it != m_by_hash.end() && it->second->matches(key, region) ? it->second : nullptr;
}

Polylines SupportFillCache::generate(Fill& filler, ExPolygon region, const InfillParams& params) {
    if (!lines_follow_settings(filler))
        return filler.generate_paths(Surface(SurfaceType::Internal, std::move(region)), params);
    Surface surface(SurfaceType::Internal, std::move(region));
    Entry::FillerSettings settings(filler, surface);
    auto entry = std::make_shared<Entry>(
        Entry{hash_of(surface.expolygon, settings.direction.first, filler.spacing, params.density),
              std::move(settings),
              params,
              {},
              {},
              0});
    if (const std::shared_ptr<const Entry> hit = find(*entry, surface.expolygon)) {
        filler.spacing = hit->spacing_after;
        return hit->lines;
    }
    entry->lines = filler.generate_paths(surface, params);
    entry->spacing_after = filler.spacing;
    // The surface is done with: the key takes its region over.
    entry->region = std::move(surface.expolygon);
    Polylines lines = entry->lines;
    const std::lock_guard lock(m_mutex);
    m_by_hash[entry->hash] = entry;
    m_made.push_back(std::move(entry));
    if (m_made.size() > kept_entries) {
        const auto oldest = m_by_hash.find(m_made.front()->hash);
        if (oldest != m_by_hash.end() && oldest->second == m_made.front())
            m_by_hash.erase(oldest);
        m_made.pop_front();
    }
    return lines;
}

} // namespace Plyvex
