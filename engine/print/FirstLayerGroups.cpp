/*
 * Sorts the volumes of an object into groups that touch, cuts negative volumes out of them and
 * shares the first-layer islands among the groups. Contact is found by growing each slice a little
 * and testing for overlap, with group numbers merged as contacts turn up. The functions pass along
 * one vector of groups, whose slices are first the united volume outlines and, after the
 * assignment, the islands themselves. The heavy loops run in parallel and write to separate
 * elements, so they need no locks.
 */
#include "engine/print/FirstLayerGroups.hpp"

#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/model/ModelVolume.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <utility>

namespace Plyvex {
namespace {

// Half the distance below which two parts count as touching, scaled.
constexpr float contact_margin = float(0.05 / 1e-6);

void reduce_all(ExPolygons& regions, double resolution) {
    for (ExPolygon& region : regions)
        region.reduce_points(resolution);
}

// Clips the island by the whole cover and sums what remains, holes deducted; 0 means fully
// covered.
double uncovered_area(const ExPolygon& island, const ExPolygons& cover) {
    double area = 0;
    for (const ExPolygon& rest : clip_diff_expolygons(ExPolygons{island}, cover))
        area += rest.net_area();
    return area;
}

} // namespace

// Tests plain overlap with no tolerance of its own; near contacts count only because
// group_volumes_by_contact has grown the slices beforehand.
bool volume_slices_in_contact(const VolumeSlices& a, const VolumeSlices& b) {
    if (a.volume_id == b.volume_id)
        return true;
    const size_t count = a.slices.size();
    if (count != b.slices.size())
        return false;
    // The flag only lets other ranges stop early and publishes no other data, so relaxed access is
    // enough; the result is read after parallel_for has finished.
    std::atomic<bool> contact = false;
    tbb::parallel_for(tbb::blocked_range<size_t>(0, count), [&](const auto& range) {
        for (size_t i = range.begin(); i < range.end() && !contact.load(std::memory_order_relaxed);
             ++i) {
            const ExPolygons& layer = a.slices[i];
            if (layer.empty())
                continue;
            // Neighbouring layers are compared too, so stacked parts are found: if one ends at
            // layer 9 and the other starts at layer 10, no layer holds both, but 9 against 10
            // overlaps. The index tests keep both ends in range.
            if (expolygon_sets_overlap(layer, b.slices[i]) ||
                (i + 1 != count && expolygon_sets_overlap(layer, b.slices[i + 1])) ||
                (i > 0 && expolygon_sets_overlap(layer, b.slices[i - 1]))) {
                contact.store(true, std::memory_order_relaxed);
                return;
            }
        }
    });
    return contact.load();
}

void group_volumes_by_contact(std::vector<VolumeSlices>& records,
                              std::vector<FirstLayerGroup>& groups, double resolution,
                              size_t layer_index) {
    // Flattens record and layer into one list, so the work spreads evenly even when one record has
    // far more layers than another.
    std::vector<std::pair<size_t, size_t>> pairs;
    for (size_t r = 0; r < records.size(); ++r)
        for (size_t l = 0; l < records[r].slices.size(); ++l)
            pairs.emplace_back(r, l);
    // Reduced and grown once per layer, before the quadratic pair test.
    tbb::parallel_for(tbb::blocked_range<size_t>(0, pairs.size()), [&](const auto& range) {
        for (size_t k = range.begin(); k < range.end(); ++k)
            reduce_all(records[pairs[k].first].slices[pairs[k].second], resolution);
    });
    tbb::parallel_for(tbb::blocked_range<size_t>(0, pairs.size()), [&](const auto& range) {
        for (size_t k = range.begin(); k < range.end(); ++k) {
            ExPolygons& layer = records[pairs[k].first].slices[pairs[k].second];
            // Both sides of a gap grow by 0.05 mm, so parts 0.08 mm apart overlap afterwards. The
            // records stay grown when the function returns.
            layer = offset_to_expolygons(layer, contact_margin);
        }
    });

    const size_t n = records.size();
    std::vector<int32_t> group(n, -1);
    for (size_t i = 1; i <= n; ++i) {
        int32_t& left = group[i - 1];
        // A record not yet claimed by an earlier one opens a group under its own index.
        if (left < 0)
            left = int32_t(i - 1);
        for (size_t k = i; k < n; ++k) {
            if (!volume_slices_in_contact(records[i - 1], records[k]))
                continue;
            if (group[k] < 0)
                group[k] = group[i - 1];
            if (group[k] != group[i - 1]) {
                // Kept as copies, because std::replace overwrites the very elements they were read
                // from.
                const int32_t lo = std::min(group[k], group[i - 1]);
                const int32_t hi = std::max(group[k], group[i - 1]);
                // Relabels the whole higher group, not just one record. If 0 touches 2 and 1
                // touches 2, the labels go from 0, 1, 0 to 0, 0, 0, although 0 and 1 do not touch
                // directly.
                std::replace(group.begin(), group.end(), hi, lo);
            }
        }
    }
    std::vector<int32_t> distinct;
    for (int32_t g : group)
        if (std::find(distinct.begin(), distinct.end(), g) == distinct.end())
            distinct.push_back(g);

    groups.clear();
    for (int32_t g : distinct) {
        FirstLayerGroup out;
        out.group_id = g;
        ExPolygons slices;
        for (size_t r = 0; r < n; ++r) {
            if (group[r] != g)
                continue;
            out.volume_ids.push_back(records[r].volume_id);
            // A record with too few layers still lists its volume in the group but contributes no
            // outline.
            if (layer_index < records[r].slices.size()) {
                const ExPolygons& layer = records[r].slices[layer_index];
                slices.insert(slices.end(), layer.begin(), layer.end());
            }
        }
        // The union comes before the shrinking: touching parts fuse while still grown, so the
        // inward offset restores the outer edge without reopening the gap between them.
        out.slices = offset_to_expolygons(clip_union_expolygons(slices), -contact_margin);
        reduce_all(out.slices, resolution);
        groups.push_back(std::move(out));
    }
}

void remove_negative_volumes_from_groups(ModelVolumePtrs volumes,
                                         const std::vector<VolumeSlices>& volume_slices,
                                         std::vector<FirstLayerGroup>& groups, double resolution) {
    ExPolygons negative;
    for (const VolumeSlices& record : volume_slices) {
        // An empty record has no front layer to read below.
        if (record.slices.empty())
            continue;
        const bool is_negative =
            std::any_of(volumes.begin(), volumes.end(), [&](const ModelVolume* v) {
                return v->id() == record.volume_id && v->type() == ModelVolumeType::NEGATIVE_VOLUME;
            });
        if (is_negative)
            negative.insert(negative.end(), record.slices.front().begin(),
                            record.slices.front().end());
    }
    for (FirstLayerGroup& group : groups) {
        // The negative outlines are collected first, so one difference per group removes them all.
        group.slices = clip_diff_expolygons(group.slices, negative);
        reduce_all(group.slices, resolution);
    }
}

void assign_islands_to_groups(const ExPolygons& islands, const std::vector<FirstLayerGroup>& groups,
                              std::vector<int>& best, size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
        const double area = islands[i].net_area();
        // Written as a negated comparison so that a NaN area is skipped as well.
        if (!(area > 0))
            continue;
        // Starting from the full area means a group has to cover something to win. For an island
        // of area 10 with 10, 4 and 4 left uncovered, the second group is chosen: the first brings
        // no gain and the third does not beat 4.
        double least = area;
        for (size_t j = 0; j < groups.size(); ++j) {
            const double left = uncovered_area(islands[i], groups[j].slices);
            if (left < least) {
                least = left;
                best[i] = int(j);
            }
        }
    }
}

void assign_first_layer_islands(std::vector<FirstLayerGroup>& groups, const ExPolygons& islands,
                                double resolution) {
    // Reduced copies serve the comparison only; the groups receive the islands in full detail.
    std::vector<FirstLayerGroup> reduced_groups = groups;
    for (FirstLayerGroup& group : reduced_groups)
        reduce_all(group.slices, resolution);
    ExPolygons reduced_islands = islands;
    reduce_all(reduced_islands, resolution);
    // -1 marks an island that no group covers; it ends up in no group.
    std::vector<int> best(islands.size(), -1);
    tbb::parallel_for(tbb::blocked_range<size_t>(0, islands.size()), [&](const auto& range) {
        assign_islands_to_groups(reduced_islands, reduced_groups, best, range.begin(), range.end());
    });
    // The old outlines have done their work. A group that wins no island stays in the list with
    // empty slices.
    for (FirstLayerGroup& group : groups)
        group.slices.clear();
    // Runs serially because several islands may go to the same group; the islands keep their order
    // there.
    for (size_t i = 0; i < islands.size(); ++i)
        if (best[i] >= 0)
            groups[size_t(best[i])].slices.push_back(islands[i]);
}

} // namespace Plyvex
