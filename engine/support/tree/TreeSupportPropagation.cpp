// The propagation stage of the layer-based tree support: branches grow down
// from their contact nodes layer by layer, merge with their neighbours, keep
// clear of the object and end on the plate or on the object.

#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/support/tree/MinimumSpanningTree.hpp"
#include "engine/support/tree/OutlineRuns.hpp"
#include "engine/support/tree/TreeBranchMovement.hpp"
#include "engine/support/tree/TreeContactGeometry.hpp"
#include "engine/support/tree/TreeSupportData.hpp"
#include "engine/support/tree/TreeSupportGenerator.hpp"
#include "engine/support/tree/TreeSupportNode.hpp"
#include "engine/support/tree/TreeSupportNodeArena.hpp"
#include "engine/support/tree/TreeSupportStageTimes.hpp"
#include "engine/utils/LogLine.hpp"
#include "engine/utils/TranslateText.hpp"

#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Plyvex {
namespace {

double propagation_squared_mm(const Point& v) {
    const double x = double(v.x) * 1e-6, y = double(v.y) * 1e-6;
    return x * x + y * y;
}

struct PropagationPointHash {
    size_t operator()(const Point& p) const {
        return size_t(int64_t(p.x) * 31 + int64_t(p.y) + 85529);
    }
};

// The nodes of one group on one layer, in the order they were filed: that
// order feeds the spanning tree and both passes, so the result never depends
// on a hash map's iteration order.
struct NodeGroup {
    std::vector<std::pair<Point, TreeSupportNode*>> entries;
    std::unordered_map<Point, size_t, PropagationPointHash> slot_of;
    std::unique_ptr<MinimumSpanningTree> tree;
    // Nodes that no longer continue, each with the first place of the
    // continuation pass that sees it gone: 0 for the merging pass's. Looked
    // up only, never iterated.
    std::unordered_map<const TreeSupportNode*, size_t> removed;

    void file(TreeSupportNode* node) {
        const auto [found, added] = slot_of.emplace(node->position, entries.size());
        if (added)
            entries.emplace_back(node->position, node);
        else
            entries[found->second].second = node;
    }
    TreeSupportNode* at(const Point& p) const {
        const auto found = slot_of.find(p);
        return found == slot_of.end() ? nullptr : entries[found->second].second;
    }
    bool is_removed(const TreeSupportNode* node) const { return removed.contains(node); }
    // Whether the node is gone for the entry at `place` of the continuation pass.
    bool removed_before(const TreeSupportNode* node, size_t place) const {
        const auto found = removed.find(node);
        return found != removed.end() && found->second <= place;
    }
};

// A child the continuation pass makes, in the order of the group's entries.
struct PendingChild {
    TreeSupportNode* node = nullptr;
    size_t place = 0;
    Point next;
    Point movement;
    bool reaches = false;
    // Moved by next_position (else a polygon node straight down).
    bool moved = false;
};

// The group of a node standing above the object: the first part holding it,
// else the part with the contour vertex nearest to it.
size_t part_group_of(const ExPolygons& parts, const Point& p) {
    for (size_t i = 0; i < parts.size(); ++i)
        if (area_contains(parts[i], p))
            return i + 1;
    size_t best = 0;
    double best_d2 = std::numeric_limits<double>::max();
    for (size_t i = 0; i < parts.size(); ++i)
        for (const Point& v : parts[i].contour.points) {
            const double dx = double(v.x) - p.x, dy = double(v.y) - p.y;
            if (const double d2 = dx * dx + dy * dy; d2 < best_d2) {
                best_d2 = d2;
                best = i;
            }
        }
    return best + 1;
}

// Marks the bottom interface above a branch that lands on the object.
void mark_floor_layers(TreeSupportNode* start, int16_t bottom_layers) {
    int32_t j = 0;
    for (TreeSupportNode* node = start; node != nullptr && j <= bottom_layers;
         node = node->parent, ++j)
        node->floor_layers_above = int16_t(bottom_layers - j + 1);
}

// How many layers ahead the avoidance of the radii branches grow into is
// made in the background.
constexpr size_t avoidance_lookahead_layers = 24;

// Background work of one propagation run, in an arena of its own holding
// about half the threads, so that the layer's own parallel work always finds
// helpers. Leaving early (an error) stops it and waits for it. Each task
// reads and makes the caches of the layers below its ceiling only; the run
// frees the layers it has passed, and a task whose layers have been freed
// before it starts is dropped (it would only make what the run no longer
// reads, or what a branch makes again when it asks).
class BackgroundTasks {
public:
    BackgroundTasks() = default;
    BackgroundTasks(const BackgroundTasks&) = delete;
    BackgroundTasks& operator=(const BackgroundTasks&) = delete;
    ~BackgroundTasks() {
        m_group.cancel();
        wait();
    }

    template <typename F>
    void run(size_t ceiling, F&& task) {
        m_arena.execute([&] {
            m_group.run([this, ceiling, task = std::forward<F>(task)] {
                {
                    const std::lock_guard lock(m_mutex);
                    if (ceiling > m_free_from)
                        return;
                    ++m_running[ceiling];
                }
                const Finished finished{*this, ceiling};
                task();
            });
        });
    }
    void cancel() { m_group.cancel(); }
    void wait() {
        m_arena.execute([&] { m_group.wait(); });
    }
    // The run reads no layer from `passed` up any more: the lowest layer from
    // which up the caches may be freed, no running task reading there. Tasks
    // starting later keep below it.
    size_t free_from(size_t passed) {
        const std::lock_guard lock(m_mutex);
        m_free_from = std::max(passed, m_running.empty() ? 0 : m_running.rbegin()->first);
        return m_free_from;
    }

private:
    struct Finished {
        BackgroundTasks& tasks;
        size_t ceiling;
        ~Finished() {
            const std::lock_guard lock(tasks.m_mutex);
            if (--tasks.m_running[ceiling] == 0)
                tasks.m_running.erase(ceiling);
        }
    };

    std::mutex m_mutex;
    // Running tasks by ceiling.
    std::map<size_t, size_t> m_running;
    size_t m_free_from = std::numeric_limits<size_t>::max();
    // One slot stays for the thread handing out the work.
    tbb::task_arena m_arena{std::max(2, tbb::this_task_arena::max_concurrency() / 2), 1};
    tbb::task_group m_group;
};

void absorb_node(TreeSupportNode& into, TreeSupportNode* other, bool at_front, NodeGroup& group,
                 TreeSupportNodeArena& arena) {
    into.layers_from_tip = std::max(into.layers_from_tip, other->layers_from_tip);
    into.roof_layers_left = std::max(into.roof_layers_left, other->roof_layers_left);
    into.mm_from_tip = std::max(into.mm_from_tip, other->mm_from_tip);
    TreeSupportNodeArena::NodeList& merged = arena.merged_list(into);
    if (at_front)
        merged.insert(merged.begin(), other);
    else
        merged.push_back(other);
    const TreeSupportNodeArena::NodeList& in_other = arena.merged(*other);
    merged.insert(merged.end(), in_other.begin(), in_other.end());
    into.merged_here = true;
    group.removed.emplace(other, 0);
}

} // namespace

void TreeSupportGenerator::drop_nodes(TreeSupportNodeLists& contact_nodes,
                                      TreeSupportNodeArena& arena) {
    PrintObject& obj = *object;
    const Print& print = *obj.print();
    if (!ts_data)
        ts_data = obj.tree_support_data();
    TreeSupportData& data = *ts_data;
    TreeBranchMovement mover(*this, data, arena);
    const bool plate_only = object_config->support_on_build_plate_only.value;
    const int16_t bottom_layers =
        floor_layer_count(object_config->support_interface_bottom_layers.value);
    const double P = mover.plain_step();
    const double P2 = P < 1e150 ? P * P : std::numeric_limits<double>::max();
    const double c = data.radius_resolution();

    data.layer_heights = plan_layer_heights(contact_nodes);
    if (data.layer_heights.empty())
        return;
    const std::vector<PlannedLayer>& plan = data.layer_heights;
    const size_t layer_count = std::min({contact_nodes.size(), plan.size(), data.layer_count()});

    // Nodes taken out of their lists; they stay in the arena until the run ends.
    std::unordered_set<const TreeSupportNode*> deleted;
    // Once every task below is done, however the run ends, the caches drop
    // the entries the layers passed left empty.
    struct ForgetReleased {
        TreeSupportData& data;
        ~ForgetReleased() { data.forget_released(); }
    } forget_released{data};
    // A radius first asked for needs its avoidance all the way down, one
    // layer after the other. Branches thicken as they go down, so the radii
    // they reach within the next layers are made in the background while the
    // layers above propagate; the areas are the same whoever makes them.
    BackgroundTasks ahead;
    // Quantised radii already asked for, sorted.
    std::vector<double> asked_ahead;
    std::vector<double> depths;
    std::vector<double> grown_asked;
    // The margins of the pushes: out of the avoidance by a step, and onto
    // the plate.
    const float push_margin = push_margin_units(c + P + 1e-4);
    const float plate_push_margin = push_margin_units(c + 1e-4);
    for (size_t L = layer_count; L-- > 1;) {
        if (print.canceled())
            break;
        if (contact_nodes[L].empty())
            continue;
        // The layers above are done, so no node joins this list any more: it
        // gives back what its growth left spare, as it lives on to the drawing.
        contact_nodes[L].shrink_to_fit();
        const size_t Ln = plan[L].next_layer_nr;
        if (Ln >= L)
            continue;
        const double zn = plan[Ln].print_z, hn = plan[Ln].height;
        std::string status = translate_text("Support: propagate branches at layer %d");
        if (const size_t at = status.find("%d"); at != std::string::npos)
            status.replace(at, 2, std::to_string(L));
        print.report_status(60, status);
        mover.set_layer_outline(data.outline_polygons(L));
        // The avoidance this layer's nodes will look up, made side by side.
        std::vector<double> radii{0.};
        for (const TreeSupportNode* node : contact_nodes[L])
            radii.push_back(mover.radius_for_depth(node->mm_from_tip));
        data.prefill_avoidance(radii, Ln);
        depths.clear();
        for (const TreeSupportNode* node : contact_nodes[L])
            depths.push_back(node->mm_from_tip + arena.placement(*node).height);
        std::sort(depths.begin(), depths.end());
        depths.erase(std::unique(depths.begin(), depths.end()), depths.end());
        // The children made on `Ln` are pushed out of the grown avoidance of
        // the layer below it at the radius of their depth: made in the
        // background while this layer propagates.
        if (const size_t below = plan[Ln].next_layer_nr; below < Ln) {
            grown_asked.clear();
            for (double depth : depths) {
                const double radius = mover.radius_for_depth(depth);
                const double q = data.quantise_radius(radius);
                if (std::find(grown_asked.begin(), grown_asked.end(), q) != grown_asked.end())
                    continue;
                grown_asked.push_back(q);
                ahead.run(below + 1, [&data, radius, below, push_margin, plate_push_margin] {
                    // Only over an avoidance already made bottom up: the
                    // branch that asks for a missing one makes it.
                    if (!data.has_avoidance(radius, below))
                        return;
                    try {
                        data.get_grown_avoidance(radius, below, push_margin);
                        data.get_grown_avoidance(radius, below, plate_push_margin);
                    } catch (...) {
                    }
                });
            }
        }
        for (double depth : depths)
            for (size_t k = 0, layer = Ln; k < avoidance_lookahead_layers && layer != 0; ++k) {
                const size_t below = plan[layer].next_layer_nr;
                if (below >= layer)
                    break;
                // A node of `layer` at `depth` looks up the avoidance of `below`.
                const double radius = mover.radius_for_depth(depth);
                const double q = data.quantise_radius(radius);
                if (const auto at = std::lower_bound(asked_ahead.begin(), asked_ahead.end(), q);
                    at == asked_ahead.end() || *at != q) {
                    asked_ahead.insert(at, q);
                    ahead.run(below + 1, [&data, radius, below] {
                        // Made on speculation: an area that cannot be made
                        // fails again where a branch really asks for it.
                        try {
                            data.prefill_avoidance(std::vector<double>{radius}, below);
                        } catch (...) {
                        }
                    });
                }
                depth += plan[layer].height;
                layer = below;
            }
        const ExPolygons& parts = data.get_avoidance(0, L, 0);
        std::vector<NodeGroup> groups(parts.size() + 1);
        // Whether a child stands over this layer's outlines, asked for each.
        const ExPolygons& outlines = data.layer_outlines(L);
        const OutlineRuns outline_runs(outlines);
        // Taken out in the order they went in.
        std::deque<TreeSupportNode*> unsupported;

        const auto make_child = [&](TreeSupportNode& parent, const Point& at, bool reaches,
                                    int32_t layers_from_tip, int32_t roof_layers_left) {
            TreeSupportNode* child = arena.make(at, layers_from_tip, int32_t(Ln), roof_layers_left,
                                                reaches, &parent, zn, hn);
            contact_nodes[Ln].push_back(child);
            return child;
        };

        for (TreeSupportNode* node : contact_nodes[L]) {
            if (node->layers_from_tip < 0) {
                // Still inside the top gap: straight down.
                TreeSupportNode* child =
                    make_child(*node, node->position, node->reaches_plate,
                               node->layers_from_tip + 1, node->roof_layers_left - 1);
                mover.max_step_of(*child);
                continue;
            }
            if (plate_only && !node->reaches_plate) {
                unsupported.push_back(node);
                continue;
            }
            const size_t g =
                node->reaches_plate || parts.empty() ? 0 : part_group_of(parts, node->position);
            groups[g].file(node);
        }
        {
            // The pushes of the continuation pass (and of the merges over the
            // plate) look these up one node after the other: made side by side.
            std::vector<std::pair<double, float>> pushes;
            for (size_t g = 0; g < groups.size(); ++g)
                for (const auto& entry : groups[g].entries) {
                    if (entry.second->kind == TreeSupportNode::PolygonNode)
                        continue;
                    const double r = mover.radius_for_depth(entry.second->mm_from_tip);
                    pushes.emplace_back(r, push_margin);
                    if (g == 0)
                        pushes.emplace_back(r, plate_push_margin);
                }
            data.prefill_grown_avoidance(pushes, Ln);
        }
        {
            const ScopedStageTimer timer(TreeSupportStage::SpanningTree);
            for (NodeGroup& group : groups) {
                Points positions;
                positions.reserve(group.entries.size());
                for (const auto& entry : group.entries)
                    positions.push_back(entry.first);
                group.tree = std::make_unique<MinimumSpanningTree>(positions);
            }
        }

        for (size_t g = 0; g < groups.size(); ++g) {
            NodeGroup& group = groups[g];
            // Merging pass.
            for (const auto& [position, node_ptr] : group.entries) {
                TreeSupportNode& node = *node_ptr;
                if (group.is_removed(&node))
                    continue;
                const std::span<const Point> nbrs = group.tree->adjacent_points(position);
                if (node.kind == TreeSupportNode::PolygonNode) {
                    if (node.overhang == nullptr)
                        continue;
                    for (const Point& q : nbrs) {
                        TreeSupportNode* other = group.at(q);
                        const auto d = int32_t(mover.radius_for_depth(other->mm_from_tip) / 1e-6);
                        const std::array<Point, 5> circle{q, q + Point(0, d), q - Point(0, d),
                                                          q - Point(d, 0), q + Point(d, 0)};
                        const bool covered =
                            std::all_of(circle.begin(), circle.end(), [&](const Point& p) {
                                return area_contains(*node.overhang, p);
                            });
                        if (covered)
                            absorb_node(node, other, false, group, arena);
                    }
                    continue;
                }
                if (nbrs.size() == 1) {
                    const Point& q = nbrs.front();
                    TreeSupportNode* other = group.at(q);
                    if (propagation_squared_mm(q - position) < P2 &&
                        group.tree->adjacent_points(q).size() == 1 &&
                        other->kind != TreeSupportNode::PolygonNode) {
                        Point mid(int32_t((int64_t(position.x) + q.x) / 2),
                                  int32_t((int64_t(position.y) + q.y) / 2));
                        if (g == 0) {
                            const double r = mover.radius_for_depth(node.mm_from_tip);
                            push_out_of_grown_areas(
                                data.get_indexed_avoidance(r, Ln),
                                data.get_indexed_grown_avoidance(r, Ln, plate_push_margin), mid,
                                c + P + 1e-4);
                        }
                        TreeSupportNode* kept = other;
                        TreeSupportNode* dropped = &node;
                        if (node.parent != nullptr && other->parent != nullptr
                                ? node.mm_from_tip >= other->mm_from_tip
                                : node.parent != nullptr)
                            std::swap(kept, dropped);
                        TreeSupportNodeArena::NodeList& merged = arena.merged_list(*kept);
                        merged.insert(merged.begin(), dropped);
                        const bool reaches = !areas_contain(data.get_avoidance(0, Ln, 0), mid);
                        TreeSupportNode* child =
                            make_child(*kept, mid, reaches, kept->layers_from_tip + 1,
                                       kept->roof_layers_left - 1);
                        child->last_move = mid - position;
                        mover.max_step_of(*child);
                        child->merged_here = true;
                        group.removed.emplace(&node, 0);
                        group.removed.emplace(other, 0);
                    }
                    continue;
                }
                for (const Point& q : nbrs)
                    if (propagation_squared_mm(q - position) < mover.max_step_of(node, 2)) {
                        TreeSupportNode* other = group.at(q);
                        if (other->kind != TreeSupportNode::PolygonNode)
                            absorb_node(node, other, true, group, arena);
                    }
            }

            // Continuation pass: which nodes go on is decided in order, where
            // they go is worked out side by side (each looks only at the nodes
            // gone before its own place), and the children are made in order.
            std::vector<PendingChild> pending;
            pending.reserve(group.entries.size());
            for (size_t place = 0; place < group.entries.size(); ++place) {
                const auto& [position, node_ptr] = group.entries[place];
                TreeSupportNode& node = *node_ptr;
                if (group.is_removed(&node))
                    continue;
                if (node.kind == TreeSupportNode::PolygonNode) {
                    pending.push_back({&node, place, position, Point(),
                                       !outline_runs.holds(outlines, position), false});
                    continue;
                }
                if (g >= 1) {
                    const ExPolygons& collision = data.get_collision(data.xy_distance(), L);
                    if (areas_contain(collision, position)) {
                        const double r = mover.radius_for_depth(node.mm_from_tip);
                        const Point closest = closest_point_on_expolygons(collision, position);
                        if (propagation_squared_mm(closest - position) >= r * r) {
                            // Stands on the object.
                            if (plate_only) {
                                unsupported.push_back(&node);
                            } else {
                                mark_floor_layers(&node, bottom_layers);
                                group.removed.emplace(&node, place + 1);
                            }
                            continue;
                        }
                        if (node.parent != nullptr &&
                            mover.crosses_outline(position, node.parent->position)) {
                            mark_floor_layers(node.parent, bottom_layers);
                            group.removed.emplace(&node, place + 1);
                            continue;
                        }
                    }
                }
                pending.push_back({&node, place, Point(), Point(), false, true});
            }
            std::vector<double> move_radii;
            for (const PendingChild& p : pending)
                if (p.moved)
                    move_radii.push_back(mover.radius_for_depth(p.node->mm_from_tip));
            mover.set_move_avoidance(Ln, move_radii, g == 0);
            tbb::parallel_for(
                tbb::blocked_range<size_t>(0, pending.size(), 4),
                [&](const tbb::blocked_range<size_t>& range) {
                    for (size_t i = range.begin(); i < range.end(); ++i) {
                        PendingChild& p = pending[i];
                        if (!p.moved)
                            continue;
                        const TreeBranchMovement::Group moving{
                            group.tree.get(),
                            [&group, place = p.place](const Point& q) {
                                TreeSupportNode* node = group.at(q);
                                return node == nullptr || group.removed_before(node, place)
                                           ? nullptr
                                           : node;
                            },
                            g == 0};
                        p.next = mover.next_position(*p.node, L, Ln, moving, p.movement);
                        p.reaches = !outline_runs.holds(outlines, p.next);
                    }
                });
            for (const PendingChild& p : pending) {
                TreeSupportNode* child =
                    make_child(*p.node, p.next, p.reaches, p.node->layers_from_tip + 1,
                               p.node->roof_layers_left - 1);
                if (p.moved) {
                    child->last_move = p.movement;
                    mover.max_step_of(*child);
                }
            }
            group.removed.clear();
        }

        // Branches that cannot reach the plate go, from their contact node
        // down, with every branch merged into them.
        std::vector<bool> touched(layer_count, false);
        while (!unsupported.empty()) {
            TreeSupportNode* node = unsupported.front();
            unsupported.pop_front();
            while (node != nullptr) {
                TreeSupportNode* above = node->parent;
                if (deleted.insert(node).second) {
                    if (node->parent != nullptr)
                        node->parent->child = node->child;
                    if (node->child != nullptr)
                        node->child->parent = node->parent;
                    if (size_t(node->layer_index) < touched.size())
                        touched[size_t(node->layer_index)] = true;
                    for (TreeSupportNode* merged : arena.merged(*node))
                        unsupported.push_back(merged);
                }
                node = above;
            }
        }
        for (size_t l = 0; l < touched.size(); ++l)
            if (touched[l])
                std::erase_if(contact_nodes[l],
                              [&](const TreeSupportNode* n) { return deleted.contains(n); });
        // The next layer's nodes search the avoidance of the layer below Ln.
        data.free_runs();
        data.release_layers_from(ahead.free_from(L));
    }
    if (print.canceled())
        ahead.cancel();
    ahead.wait();
    LogLine() << "after m_avoidance_cache.size()=" << data.avoidance_cache_size();
}

} // namespace Plyvex
