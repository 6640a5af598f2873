/*
 * Asks the nearest-end chaining for an order and applies it to entities or paths. The chaining
 * sees only end points and whether an item may be entered from its far end; it answers with steps
 * that hold an index and a reversed flag. Lists are then rebuilt in step order, so an item that no
 * step names would drop out.
 */
#include "engine/slicing/ExtrusionOrdering.hpp"

#include "engine/geometry/order/NearestEndChaining.hpp"
#include "engine/utils/Exception.hpp"

#include <utility>

namespace Plyvex {

ChainSteps order_of_extrusion_entities(const ExtrusionEntitiesPtr& entities,
                                       const std::optional<Point>& start) {
    ChainSteps steps = chain_nearest_ends(
        entities.size(),
        [&](size_t i, bool first) {
            return first ? entities[i]->first_point() : entities[i]->last_point();
        },
        [&](size_t i) { return entities[i]->is_loop() || entities[i]->can_reverse(); }, start);
    // Loops were offered as enterable from both ends, so a step may come back reversed. Clearing
    // the flag keeps the reordering below from flipping a loop's direction.
    for (ChainStep& s : steps)
        if (entities[s.index]->is_loop())
            s.reversed = false;
    return steps;
}

void reorder_extrusion_entities_by_chaining(ExtrusionEntitiesPtr& entities,
                                            const std::optional<Point>& start) {
    const ChainSteps steps = order_of_extrusion_entities(entities, start);
    ExtrusionEntitiesPtr out;
    out.reserve(entities.size());
    for (const ChainStep& s : steps) {
        out.push_back(entities[s.index]);
        if (s.reversed)
            out.back()->reverse();
    }
    entities = std::move(out);
}

void reorder_extrusion_paths_by_chaining(ExtrusionPaths& paths, const std::optional<Point>& start) {
    const ChainSteps steps = chain_nearest_ends(
        paths.size(),
        [&](size_t i, bool first) {
            return first ? paths[i].first_point() : paths[i].last_point();
        },
        [](size_t) { return true; }, start);
    apply_path_order(paths, steps);
}

void apply_path_order(ExtrusionPaths& paths, const ChainSteps& steps) {
    // Checked in full before anything is moved, so a throw leaves paths as they were.
    for (const ChainStep& s : steps)
        if (s.index >= paths.size())
            throw InvalidArgument("apply_path_order: a step names no path");
    ExtrusionPaths out;
    out.reserve(steps.size());
    for (const ChainStep& s : steps) {
        // Each index should occur once, since a second step would find the path already moved
        // from. Steps 2, 0 reversed, 1 turn A, B, C into C, A reversed, B.
        out.push_back(std::move(paths[s.index]));
        if (s.reversed)
            out.back().reverse();
    }
    paths = std::move(out);
}

} // namespace Plyvex
