/*
 * Compares the segment Voronoi sweep and the node pool with reference implementations. The first
 * test feeds the same lines to Boost's builder and to construct_segment_voronoi and walks both
 * diagrams in step, so the order of cells, vertices and edges has to agree as well as the
 * geometry. The second drives a map and a list on pool allocators alongside plain ones, then
 * checks single allocations by address. The random streams start from fixed seeds, so runs repeat.
 */
#include "engine/geometry/NodePool.hpp"
#include "engine/geometry/VoronoiDiagram.hpp"

#include "testing/SplitMix.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace Plyvex {
namespace {

// Appends a closed ring of count lines around centre. A wobble moves points outwards in a pattern
// that repeats after 13: 7919 leaves 2 modulo 13, so points 0, 1, 2 and 7 get 0, 2, 4 and 1 times
// wobble, and 12 times is the most.
void voronoi_sweep_ring(Lines& lines, Point centre, double radius, int count, double wobble) {
    Points points;
    for (int i = 0; i < count; ++i) {
        const double a = 2 * std::numbers::pi * i / count;
        const double r = radius + wobble * ((i * 7919) % 13);
        points.emplace_back(centre.x + int32_t(std::lround(r * std::cos(a))),
                            centre.y + int32_t(std::lround(r * std::sin(a))));
    }
    for (size_t i = 0; i < points.size(); ++i)
        lines.emplace_back(points[i], points[(i + 1) % points.size()]);
}

template <class Element, class Container>
size_t voronoi_sweep_index(const Element* e, const Container& all) {
    // Pointers into two diagrams cannot be compared directly, so a link becomes its offset in
    // contiguous storage. A null link becomes the largest size_t, which matches just another null
    // link.
    return e == nullptr ? size_t(-1) : size_t(e - all.data());
}

// Every cell, vertex and edge of the two diagrams the same, links by index,
// coordinates bit for bit.
void expect_same_diagram(const VoronoiDiagram& expected, const VoronoiDiagram& diagram,
                         const std::string& name) {
    // Sizes come first, since the loops below index both diagrams by the expected counts.
    ASSERT_EQ(diagram.cells().size(), expected.cells().size()) << name;
    ASSERT_EQ(diagram.vertices().size(), expected.vertices().size()) << name;
    ASSERT_EQ(diagram.edges().size(), expected.edges().size()) << name;
    for (size_t i = 0; i < expected.cells().size(); ++i) {
        const auto& e = expected.cells()[i];
        const auto& d = diagram.cells()[i];
        ASSERT_EQ(d.source_index(), e.source_index()) << name << ", cell " << i;
        ASSERT_EQ(d.source_category(), e.source_category()) << name << ", cell " << i;
        ASSERT_EQ(voronoi_sweep_index(d.incident_edge(), diagram.edges()),
                  voronoi_sweep_index(e.incident_edge(), expected.edges()))
            << name << ", cell " << i;
    }
    for (size_t i = 0; i < expected.vertices().size(); ++i) {
        const auto& e = expected.vertices()[i];
        const auto& d = diagram.vertices()[i];
        ASSERT_EQ(d.x(), e.x()) << name << ", vertex " << i;
        ASSERT_EQ(d.y(), e.y()) << name << ", vertex " << i;
        ASSERT_EQ(voronoi_sweep_index(d.incident_edge(), diagram.edges()),
                  voronoi_sweep_index(e.incident_edge(), expected.edges()))
            << name << ", vertex " << i;
    }
    for (size_t i = 0; i < expected.edges().size(); ++i) {
        const auto& e = expected.edges()[i];
        const auto& d = diagram.edges()[i];
        const std::string at = name + ", edge " + std::to_string(i);
        ASSERT_EQ(voronoi_sweep_index(d.cell(), diagram.cells()),
                  voronoi_sweep_index(e.cell(), expected.cells()))
            << at;
        ASSERT_EQ(voronoi_sweep_index(d.vertex0(), diagram.vertices()),
                  voronoi_sweep_index(e.vertex0(), expected.vertices()))
            << at;
        ASSERT_EQ(voronoi_sweep_index(d.next(), diagram.edges()),
                  voronoi_sweep_index(e.next(), expected.edges()))
            << at;
        ASSERT_EQ(voronoi_sweep_index(d.prev(), diagram.edges()),
                  voronoi_sweep_index(e.prev(), expected.edges()))
            << at;
        ASSERT_EQ(voronoi_sweep_index(d.twin(), diagram.edges()),
                  voronoi_sweep_index(e.twin(), expected.edges()))
            << at;
        ASSERT_EQ(d.is_linear(), e.is_linear()) << at;
        ASSERT_EQ(d.is_primary(), e.is_primary()) << at;
    }
}

// The pooled sweep builds the diagram Boost's builder builds with the same
// predicates, link for link: finely divided rings (many circle events, many
// dropped), vertical segments one above the other first (the beach line
// starts with all of them), segments sharing ends in stars and chains, and
// scattered short segments.
TEST(VoronoiSweep, BuildsBoostsDiagram) {
    struct Case {
        std::string name;
        Lines lines;
    };
    std::vector<Case> cases;
    Lines rings;
    voronoi_sweep_ring(rings, {0, 0}, 20e6, 3000, 0);
    voronoi_sweep_ring(rings, {0, 0}, 12e6, 1500, 3);
    voronoi_sweep_ring(rings, {3'000'000, -2'000'000}, 5e6, 700, 5);
    cases.push_back({"rings", rings});
    Lines vertical;
    // Six segments on x = -1'000'000, each 1'500'000 long with gaps of 500'000. The ring reaches
    // no further left than x = 3'000'000, so these are the leftmost input.
    for (int i = 0; i < 6; ++i)
        vertical.emplace_back(Point(-1'000'000, i * 2'000'000),
                              Point(-1'000'000, i * 2'000'000 + 1'500'000));
    voronoi_sweep_ring(vertical, {5'000'000, 5'000'000}, 2e6, 40, 0);
    cases.push_back({"vertical segments first", vertical});
    Lines star;
    for (int i = 0; i < 12; ++i) {
        const double a = 2 * std::numbers::pi * i / 12;
        star.emplace_back(Point(0, 0), Point(int32_t(std::lround(3e6 * std::cos(a))),
                                             int32_t(std::lround(3e6 * std::sin(a)))));
    }
    // The zigzag starts beyond the star's reach of 3'000'000, and piece i ends where piece i + 1
    // starts.
    for (int i = 0; i < 50; ++i)
        star.emplace_back(Point(4'000'000 + i * 100'000, (i % 2) * 100'000),
                          Point(4'000'000 + (i + 1) * 100'000, ((i + 1) % 2) * 100'000));
    cases.push_back({"star and zigzag", star});
    testing_support::SplitMix random(7);
    Lines scattered;
    for (int row = 0; row < 40; ++row)
        for (int col = 0; col < 40; ++col) {
            // Each segment stays in its own square of 1'000'000: on both axes the start lies less
            // than 400'000 from the corner and the end from 500'000 to below 900'000. So none has
            // zero length and none touches another, which matters because Boost requires segments
            // to meet at most at their ends.
            const Point base(col * 1'000'000, row * 1'000'000);
            scattered.emplace_back(
                base + Point(int32_t(random.below(400'000)), int32_t(random.below(400'000))),
                base + Point(500'000 + int32_t(random.below(400'000)),
                             500'000 + int32_t(random.below(400'000))));
        }
    cases.push_back({"scattered", scattered});
    cases.push_back({"one segment", {Line(Point(0, 0), Point(1000, 500))}});
    cases.push_back({"nothing", {}});
    for (const Case& c : cases) {
        VoronoiDiagram expected, diagram;
        boost::polygon::voronoi_builder<int32_t, VoronoiExactTraits, VoronoiPredicates> boosts;
        boost::polygon::insert(c.lines.begin(), c.lines.end(), &boosts);
        boosts.construct(&expected);
        construct_segment_voronoi(c.lines.begin(), c.lines.end(), &diagram);
        expect_same_diagram(expected, diagram, c.name);
        // An ASSERT that fails in expect_same_diagram returns from that function alone, so the
        // test has to stop here itself.
        if (HasFatalFailure())
            return;
    }
}

// A pooled map and list kept through inserts and erases in a scattered order
// hold what plain ones hold; a freed node is handed out again before the
// blocks grow, and arrays and nodes of another size come from the heap.
TEST(NodePool, ContainersMatchPlainOnes) {
    using MapAllocator = NodePoolAllocator<std::pair<const uint32_t, uint64_t>>;
    // The pools are declared before their containers, so they are destroyed after the containers
    // have given back their nodes. Map and list rebind the allocator to their own node types, so
    // it is the node's size, not the element's, that is asked for.
    NodePool map_pool;
    std::map<uint32_t, uint64_t, std::less<>, MapAllocator> pooled_map{std::less<>{},
                                                                       MapAllocator{map_pool}};
    std::map<uint32_t, uint64_t> plain_map;
    NodePool list_pool;
    std::list<uint64_t, NodePoolAllocator<uint64_t>> pooled_list{
        NodePoolAllocator<uint64_t>(list_pool)};
    std::list<uint64_t> plain_list;
    testing_support::SplitMix random(11);
    // Keys repeat within 20'000 steps, so inserts also overwrite and erases also miss. About two
    // steps in three insert, which leaves the list near 6'700 entries; it grows at the front and
    // shrinks at the back, so its oldest nodes are freed first.
    for (int step = 0; step < 20000; ++step) {
        const uint32_t key = random.below(3000);
        if (random.below(3) == 0) {
            pooled_map.erase(key);
            plain_map.erase(key);
            // pop_back on an empty list is undefined; the plain list answers for both, as they
            // grow and shrink together.
            if (!plain_list.empty()) {
                pooled_list.pop_back();
                plain_list.pop_back();
            }
        } else {
            pooled_map[key] = uint64_t(step);
            plain_map[key] = uint64_t(step);
            pooled_list.push_front(key);
            plain_list.push_front(key);
        }
    }
    // With both end iterators given, std::equal also fails when the lengths differ.
    EXPECT_TRUE(
        std::equal(pooled_map.begin(), pooled_map.end(), plain_map.begin(), plain_map.end()));
    EXPECT_TRUE(
        std::equal(pooled_list.begin(), pooled_list.end(), plain_list.begin(), plain_list.end()));

    NodePool pool;
    NodePoolAllocator<std::array<char, 40>> nodes(pool);
    auto* first = nodes.allocate(1);
    nodes.deallocate(first, 1);
    auto* again = nodes.allocate(1);
    EXPECT_EQ(again, first);
    nodes.deallocate(again, 1);
    // Another size and an array: the heap, given back there.
    NodePoolAllocator<std::array<char, 200>> larger(pool);
    auto* other = larger.allocate(1);
    auto* array = nodes.allocate(16);
    // Writes to the last byte of each block: byte 639 of 16 * 40 = 640, then byte 199 of 200.
    array[15][39] = 'x';
    other[0][199] = 'y';
    larger.deallocate(other, 1);
    nodes.deallocate(array, 16);
    // The freed 40-byte node is still the next one handed out: the larger node and the array
    // neither took it nor put their own memory ahead of it.
    EXPECT_EQ(nodes.allocate(1), first);
}

} // namespace
} // namespace Plyvex
