// Smoothing of the layer-based tree support's branches once they are grown,
// and the record of the branch graph in the object's tree data.

#include "engine/support/tree/TreeSupportData.hpp"
#include "engine/support/tree/TreeSupportGenerator.hpp"
#include "engine/support/tree/TreeSupportNode.hpp"
#include "engine/support/tree/TreeSupportNodeArena.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

namespace Plyvex {
namespace {

constexpr int smoothing_passes = 100;

// A fifth of a sum of five coordinates, truncated towards zero as the
// integer division does, by one multiplication. Such a sum stays below 2^35
// in size, so its double is exact; the double nearest 0.2 lies above it by
// less than 2^-56, which moves the product of a sum off a multiple of five by
// well under the fifth that separates it from the next whole number, and the
// product of a multiple rounds to the quotient or above, never below.
int32_t mean_of_five(int64_t sum) {
    return int32_t(double(sum) * 0.2);
}

// Moves the inner points of a chain towards the mean of their five nearest
// chain neighbours; the ends stay.
void smooth_chain(const std::vector<TreeSupportNode*>& chain) {
    const size_t count = chain.size();
    // A window reaches two points past either end, and its sum is moved one
    // point beyond the last window: the ends stand in for those places,
    // copied in front (two) and behind (three) so that no look-up is held to
    // the chain. The ends never move, so neither do their copies.
    constexpr size_t front = 2, behind = 3;
    std::vector<Point> read(count + front + behind), written;
    for (size_t i = 0; i < count; ++i)
        read[front + i] = chain[i]->position;
    std::fill_n(read.begin(), front, read[front]);
    std::fill_n(read.end() - behind, behind, read[front + count - 1]);
    written = read;
    for (int pass = 0; pass < smoothing_passes; ++pass) {
        // The window's sums slide along the chain: a point's sum is the one
        // before it less the point left behind, plus the point come in.
        const Point* const in = read.data() + front;
        Point* const out = written.data() + front;
        int64_t x = 0, y = 0;
        for (ptrdiff_t k = -1; k <= 3; ++k) {
            x += in[k].x;
            y += in[k].y;
        }
        bool moved = false;
        for (size_t l = 1; l + 1 < count; ++l) {
            out[l] = Point(mean_of_five(x), mean_of_five(y));
            moved = moved || out[l] != in[l];
            x += int64_t(in[l + 3].x) - in[ptrdiff_t(l) - 2].x;
            y += int64_t(in[l + 3].y) - in[ptrdiff_t(l) - 2].y;
        }
        // A pass that moves nothing leaves every later pass the same points:
        // the chain has settled and the last pass's points are these.
        if (pass + 1 == smoothing_passes || !moved) {
            for (size_t l = 1; l + 1 < count; ++l) {
                TreeSupportNode& node = *chain[l];
                node.position = out[l];
                const Point span = in[l + 1] - in[l - 1];
                node.last_move = Point(span.x / 2, span.y / 2);
            }
            return;
        }
        std::swap(read, written);
    }
}

// Every listed node in list order, and their places sorted by address to look
// a node up by: the waves and the graph keep their records per place, in flat
// arrays rather than hash maps as large as the lists. A node listed twice
// keeps its last place.
class ListedNodes {
public:
    explicit ListedNodes(const TreeSupportNodeLists& contact_nodes) {
        size_t node_count = 0;
        for (const std::vector<TreeSupportNode*>& list : contact_nodes)
            node_count += list.size();
        m_nodes.reserve(node_count);
        for (const std::vector<TreeSupportNode*>& list : contact_nodes)
            m_nodes.insert(m_nodes.end(), list.begin(), list.end());
        m_by_address.resize(m_nodes.size());
        for (size_t i = 0; i < m_nodes.size(); ++i)
            m_by_address[i] = int32_t(i);
        std::stable_sort(m_by_address.begin(), m_by_address.end(), [&](int32_t a, int32_t b) {
            return std::less<>()(m_nodes[size_t(a)], m_nodes[size_t(b)]);
        });
    }

    const std::vector<const TreeSupportNode*>& nodes() const { return m_nodes; }

    // The node's place, or -1 for a node in no list.
    int32_t place_of(const TreeSupportNode* node) const {
        const auto after = std::upper_bound(m_by_address.begin(), m_by_address.end(), node,
                                            [&](const TreeSupportNode* key, int32_t place) {
                                                return std::less<>()(key, m_nodes[size_t(place)]);
                                            });
        return after != m_by_address.begin() && m_nodes[size_t(*std::prev(after))] == node
                   ? *std::prev(after)
                   : int32_t(-1);
    }

private:
    std::vector<const TreeSupportNode*> m_nodes;
    std::vector<int32_t> m_by_address;
};

} // namespace

void TreeSupportGenerator::smooth_nodes(TreeSupportNodeLists& contact_nodes) {
    // The growth is done with the nodes' step caches: a listed node keeps its
    // waves there, instead of in records of every node beside the nodes.
    for (std::vector<TreeSupportNode*>& list : contact_nodes)
        for (TreeSupportNode* node : list) {
            node->smoothed = false;
            node->waves = {-1, -1};
            node->waves_here = true;
        }
    if (!contact_nodes.empty())
        for (TreeSupportNode* node : contact_nodes.front())
            node->merged_here = true;

    // The chains in the order one pass smooths them. A chain reads all its
    // nodes and moves the inner ones, so it waits for the chains that moved a
    // node it holds and for those holding a node it moves; the chains of one
    // wave share nothing that moves and are smoothed side by side.
    // Looked up only, never iterated: linked nodes that are in no list.
    std::map<const TreeSupportNode*, TreeSupportNode::SmoothingWaves> unlisted_waves;
    const auto waves_of = [&](TreeSupportNode* node) -> TreeSupportNode::SmoothingWaves& {
        if (node->waves_here)
            return node->waves;
        return unlisted_waves.try_emplace(node, TreeSupportNode::SmoothingWaves{-1, -1})
            .first->second;
    };
    // A chain is its start's child (when `with_child`), then the start and
    // the parents above it, `count` nodes in all; the links do not change
    // while the chains are smoothed, so each is walked again when its turn
    // comes rather than kept node by node.
    struct ChainStart {
        TreeSupportNode* start;
        size_t count;
        bool with_child;
    };
    const auto walk_chain = [](const ChainStart& at, std::vector<TreeSupportNode*>& chain) {
        chain.clear();
        if (at.with_child)
            chain.push_back(at.start->child);
        for (TreeSupportNode* node = at.start; chain.size() < at.count; node = node->parent)
            chain.push_back(node);
    };
    std::vector<std::vector<ChainStart>> waves;
    std::vector<TreeSupportNode*> chain;
    for (std::vector<TreeSupportNode*>& list : contact_nodes)
        for (TreeSupportNode* start : list) {
            if (start->smoothed)
                continue;
            chain.clear();
            if (start->child != nullptr)
                chain.push_back(start->child);
            for (TreeSupportNode* node = start; node != nullptr && !node->smoothed;
                 node = node->parent)
                chain.push_back(node);
            if (chain.size() < 3)
                continue;
            const size_t last = chain.size() - 1;
            int32_t wave = 0;
            for (size_t i = 0; i <= last; ++i) {
                const TreeSupportNode::SmoothingWaves& seen = waves_of(chain[i]);
                wave = std::max(wave, seen.moved + 1);
                if (i > 0 && i < last)
                    wave = std::max(wave, seen.read + 1);
            }
            for (size_t i = 0; i <= last; ++i) {
                TreeSupportNode::SmoothingWaves& seen = waves_of(chain[i]);
                seen.read = std::max(seen.read, wave);
                if (i > 0 && i < last) {
                    seen.moved = wave;
                    // Later chains stop below a smoothed node.
                    chain[i]->smoothed = true;
                }
            }
            if (waves.size() <= size_t(wave))
                waves.resize(size_t(wave) + 1);
            waves[size_t(wave)].push_back({start, chain.size(), start->child != nullptr});
        }
    for (std::vector<TreeSupportNode*>& list : contact_nodes)
        for (TreeSupportNode* node : list)
            node->waves_here = false;
    for (const std::vector<ChainStart>& wave : waves)
        tbb::parallel_for(tbb::blocked_range<size_t>(0, wave.size()),
                          [&](const tbb::blocked_range<size_t>& range) {
                              std::vector<TreeSupportNode*> walked;
                              for (size_t i = range.begin(); i < range.end(); ++i) {
                                  walk_chain(wave[i], walked);
                                  smooth_chain(walked);
                              }
                          });
}

void TreeSupportGenerator::record_node_graph(const TreeSupportNodeLists& contact_nodes,
                                             const TreeSupportNodeArena& arena) {
    const ListedNodes listed(contact_nodes);
    const std::vector<const TreeSupportNode*>& nodes = listed.nodes();
    std::vector<TreeSupportGraphNode>& graph = ts_data->node_graph;
    graph.clear();
    // Sized once: a graph of every node grown by doubling would hold it twice for a while.
    graph.reserve(nodes.size());
    for (const TreeSupportNode* node : nodes)
        graph.push_back(TreeSupportGraphNode{float(double(node->position.x) * 1e-6),
                                             float(double(node->position.y) * 1e-6),
                                             float(arena.placement(*node).print_z), -1, -1});
    // A linked node in no list counts as entry 0.
    const auto index = [&](const TreeSupportNode* node) {
        return std::max(listed.place_of(node), 0);
    };
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i]->child != nullptr)
            graph[i].child = index(nodes[i]->child);
        if (nodes[i]->parent != nullptr)
            graph[i].parent = index(nodes[i]->parent);
    }
}

} // namespace Plyvex
