/*
 * Keeps wall generator results during an object's wall pass and copies them out again when a
 * region layer arrives with the same input. WallPassMemo lists its memo under the address of the
 * object's configuration, where wall_pass_memo finds it. WallResultMemo::run packs the scalar
 * input into words, hashes them together with the outlines, then either delivers a stored result
 * or generates one and stores it. The list of passes and each memo have their own mutex, and run
 * holds none while it generates walls or copies results.
 */
#include "engine/print/WallResultMemo.hpp"

#include "engine/geometry/OutlineHash.hpp"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace Plyvex {

namespace {

uint64_t address_of(const void* pointer) {
    return uint64_t(reinterpret_cast<uintptr_t>(pointer));
}

// Only a filter; equality is always checked on the whole input.
struct InputHash : OutlineHash {
    using OutlineHash::mix;
    // A null pointer mixes a marker word where a list mixes its size, so null and an empty list
    // give different input to the hash, just as same_islands tells them apart. The
    // using-declaration is needed because this overload would otherwise hide the inherited ones.
    void mix(const ExPolygons* islands) {
        if (islands == nullptr) {
            mix(~uint64_t(0));
            return;
        }
        mix(islands->size());
        for (const ExPolygon& island : *islands)
            mix(island);
    }
};

// Floats are compared by their bits, so 0 and -0 count as different; that costs a generation but
// never mixes up results.
bool same_surface(const Surface& a, const Surface& b) {
    return a.surface_type == b.surface_type && bits_of(a.thickness) == bits_of(b.thickness) &&
           a.thickness_layers == b.thickness_layers &&
           bits_of(a.bridge_angle) == bits_of(b.bridge_angle) &&
           a.extra_perimeters == b.extra_perimeters && a.expolygon == b.expolygon;
}

bool same_islands(const std::optional<ExPolygons>& stored, const ExPolygons* islands) {
    return stored.has_value() == (islands != nullptr) && (!stored || *stored == *islands);
}

// The wall passes running now, by their object's configuration.
struct RunningPasses {
    std::mutex mutex;
    // Searched linearly. A configuration appears at most once, and the memo pointers are not
    // owned.
    std::vector<std::pair<const PrintObjectConfig*, WallResultMemo*>> passes;
};

RunningPasses& running_passes() {
    static RunningPasses running;
    return running;
}

} // namespace

WallPassMemo::WallPassMemo(const PrintObjectConfig& object) : m_object(&object) {
    RunningPasses& running = running_passes();
    std::lock_guard lock(running.mutex);
    if (std::none_of(running.passes.begin(), running.passes.end(),
                     [this](const auto& pass) { return pass.first == m_object; })) {
        // The check and the insertion share one lock, so two passes starting together cannot both
        // be listed. The entry points into this object, which must therefore stay at its address.
        running.passes.emplace_back(m_object, &m_memo);
        m_listed = true;
    }
}

WallPassMemo::~WallPassMemo() {
    // A pass that found its configuration already listed must leave that entry alone, since it
    // belongs to the other pass.
    if (!m_listed)
        return;
    RunningPasses& running = running_passes();
    std::lock_guard lock(running.mutex);
    std::erase_if(running.passes, [this](const auto& pass) { return pass.first == m_object; });
}

// The lock covers the search only; the returned pointer is good until the WallPassMemo that listed
// it is destroyed.
WallResultMemo* wall_pass_memo(const PrintObjectConfig* object) {
    RunningPasses& running = running_passes();
    std::lock_guard lock(running.mutex);
    for (const auto& [config, memo] : running.passes)
        if (config == object)
            return memo;
    return nullptr;
}

// The caller must hold m_mutex for as long as it uses the returned pointer, because another thread
// may drop the entry afterwards. The cheap hash and word comparisons come first, so outlines are
// compared only for likely matches.
const WallResultMemo::Stored* WallResultMemo::find(uint64_t hash,
                                                   const PerimeterGeneratorInput& input,
                                                   const Words& words) const {
    const Surfaces& slices = input.slices->surfaces;
    for (const Stored& stored : m_stored)
        if (stored.hash == hash && stored.key.words == words &&
            std::equal(stored.key.slices.begin(), stored.key.slices.end(), slices.begin(),
                       slices.end(), same_surface) &&
            same_islands(stored.key.upper, input.upper_layer_islands) &&
            same_islands(stored.key.lower, input.lower_layer_islands))
            return &stored;
    return nullptr;
}

void WallResultMemo::run(const PerimeterGeneratorInput& input, WallGeneratorRoad road,
                         WallGenerator generator) {
    size_t points = 0;
    for (const Surface& surface : input.slices->surfaces) {
        points += surface.expolygon.contour.points.size();
        for (const Polygon& hole : surface.expolygon.holes)
            points += hole.points.size();
    }
    // The results are read back below as the whole content of these collections, so anything
    // already in them would be stored as if generated for this input.
    if (points > stored_points_max || !input.wall_entities->entities.empty() ||
        !input.gap_fill_entities->entities.empty() || !input.fill_surfaces->surfaces.empty()) {
        generator(input, road);
        return;
    }
    // Each layer up to the raft's top stands for itself, the layers above it
    // for their parity.
    const int32_t raft_top = std::max(input.object_config->raft_layers.value, 0);
    // With raft_top 3, layers 0 to 3 keep their index, layer 4 gives 3 + 1 + 0 = 4, layer 5 gives
    // 5 and layer 6 gives 4 again.
    const int32_t layer_class =
        input.layer_id <= raft_top ? input.layer_id : raft_top + 1 + input.layer_id % 2;
    Words words{};
    size_t filled = 0;
    // The calls below fill exactly word_count words: 12 for the four flows and 8 single ones.
    // Another input value needs a larger word_count, or the write runs past the array.
    const auto put = [&words, &filled](uint64_t word) { words[filled++] = word; };
    const auto put_flow = [&put](const Flow& flow) {
        put(bits_of(flow.width(), flow.height()));
        put(bits_of(flow.spacing(), flow.nozzle_diameter()));
        put(uint64_t(flow.bridge()));
    };
    put(bits_of(input.layer_height));
    put(uint64_t(uint32_t(layer_class)));
    put_flow(input.inner_wall_flow);
    put_flow(input.outer_wall_flow);
    put_flow(input.overhang_wall_flow);
    put_flow(input.solid_infill_flow);
    put(address_of(input.region_config));
    put(address_of(input.object_config));
    put(address_of(input.print_config));
    put(uint64_t(input.spiral_layer));
    put(bits_of(input.scaled_resolution));
    put(uint64_t(road));

    InputHash hasher;
    hasher.mix(input.slices->surfaces.size());
    for (const Surface& surface : input.slices->surfaces) {
        hasher.mix(uint64_t(surface.surface_type));
        hasher.mix(surface.expolygon);
    }
    hasher.mix(input.upper_layer_islands);
    hasher.mix(input.lower_layer_islands);
    for (const uint64_t word : words)
        hasher.mix(word);
    const uint64_t hash = hasher.h;

    // Unlike the other outputs, this list may hold entries on entry. If it grows from 3 to 5, only
    // the last 2 are stored as this layer's results.
    const size_t no_overlap_before = input.fill_no_overlap_expolygons->size();
    const auto deliver = [&input](const Results& results) {
        input.wall_entities->append_copies(results.walls.entities);
        input.gap_fill_entities->append_copies(results.gap_fill.entities);
        input.fill_surfaces->surfaces = results.fill_surfaces;
        input.fill_no_overlap_expolygons->insert(input.fill_no_overlap_expolygons->end(),
                                                 results.no_overlap.begin(),
                                                 results.no_overlap.end());
    };
    // Shares ownership, so the results can be copied out after the lock is released even if the
    // entry is dropped meanwhile.
    std::shared_ptr<const Results> found;
    {
        std::lock_guard lock(m_mutex);
        if (const Stored* stored = find(hash, input, words))
            found = stored->results;
    }
    if (found) {
        deliver(*found);
        return;
    }
    generator(input, road);
    auto results = std::make_shared<Results>();
    results->walls.append_copies(input.wall_entities->entities);
    results->gap_fill.append_copies(input.gap_fill_entities->entities);
    results->fill_surfaces = input.fill_surfaces->surfaces;
    results->no_overlap.assign(input.fill_no_overlap_expolygons->begin() +
                                   ptrdiff_t(no_overlap_before),
                               input.fill_no_overlap_expolygons->end());
    Stored made{
        hash,
        {input.slices->surfaces,
         input.upper_layer_islands ? std::optional(*input.upper_layer_islands) : std::nullopt,
         input.lower_layer_islands ? std::optional(*input.lower_layer_islands) : std::nullopt,
         words},
        std::move(results)};
    std::lock_guard lock(m_mutex);
    // Another layer may have stored the same input meanwhile: the same results.
    if (find(hash, input, words) != nullptr)
        return;
    // A hit does not move an entry, so the one dropped is the one stored first, however often it
    // was used.
    if (m_stored.size() == stored_count)
        m_stored.pop_front();
    m_stored.push_back(std::move(made));
}

} // namespace Plyvex
