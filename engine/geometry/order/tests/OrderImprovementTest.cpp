/*
 * Exercises the reordering and flipping of oriented edges that shortens the jumps from one edge's
 * p2 to the next edge's p1. Hand-made sequences go through edges_of, which numbers each edge in
 * source so that a test can trace it after improve_edge_order rewrites the vector in place. The
 * result is measured with travel, and one test calls best_three_part_exchange directly with prefix
 * costs that it builds itself.
 */
#include "engine/geometry/order/OrderImprovement.hpp"

#include "testing/SplitMix.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Plyvex {

using testing_support::SplitMix;
namespace {

std::vector<OrientedEdge> edges_of(const std::vector<std::array<double, 4>>& coords) {
    std::vector<OrientedEdge> edges;
    for (const auto& c : coords)
        edges.push_back({Vec2d(c[0], c[1]), Vec2d(c[2], c[3]), edges.size()});
    return edges;
}

double travel(const std::vector<OrientedEdge>& edges) {
    // Counts just the gaps between edges, not the edges themselves, so a sequence of zero or one
    // edge costs 0.
    double sum = 0;
    for (size_t i = 1; i < edges.size(); ++i)
        sum += (edges[i].p1 - edges[i - 1].p2).norm();
    return sum;
}

TEST(OrderImprovement, ReversesTheMiddlePiece) {
    auto edges = edges_of({{0, 0, 10, 0}, {20, 0, 12, 0}, {22, 0, 30, 0}});
    // The gaps 10 to 20 and 12 to 22 cost 20 in all; flipping the middle edge leaves 10 to 12 and
    // 20 to 22, which cost 4.
    improve_edge_order(edges);
    ASSERT_EQ(edges.size(), 3u);
    EXPECT_EQ(edges[0].source, 0u);
    EXPECT_EQ(edges[1].source, 1u);
    EXPECT_EQ(edges[2].source, 2u);
    EXPECT_EQ(edges[1].p1, Vec2d(12, 0));
    EXPECT_EQ(edges[1].p2, Vec2d(20, 0));
    EXPECT_DOUBLE_EQ(travel(edges), 4.0);
}

TEST(OrderImprovement, LeavesShortOrOptimalSequencesAlone) {
    // Two edges come back as they were, although flipping the second would cut the gap from 40 to
    // 30.
    for (const auto& coords : std::vector<std::vector<std::array<double, 4>>>{
             {{0, 0, 10, 0}},
             {{0, 0, 10, 0}, {50, 0, 40, 0}},
             {{0, 0, 10, 0}, {11, 0, 20, 0}, {21, 0, 30, 0}}}) {
        const auto before = edges_of(coords);
        auto edges = before;
        improve_edge_order(edges);
        ASSERT_EQ(edges.size(), before.size());
        for (size_t i = 0; i < edges.size(); ++i) {
            EXPECT_EQ(edges[i].source, before[i].source);
            EXPECT_EQ(edges[i].p1, before[i].p1);
        }
    }
}

TEST(OrderImprovement, ExchangeConfigurations) {
    // Cutting A | B | C where B belongs after C: arrangement A C B.
    auto edges = edges_of({{0, 0, 1, 0}, {100, 0, 101, 0}, {2, 0, 3, 0}});
    // forward sums the gaps as given, 99 + 99 = 198; backward sums them with each edge flipped in
    // place, 101 + 97 = 198.
    std::vector<TravelCost> prefix(3);
    for (size_t i = 1; i < 3; ++i) {
        prefix[i].forward = prefix[i - 1].forward + (edges[i].p1 - edges[i - 1].p2).norm();
        prefix[i].backward = prefix[i - 1].backward + (edges[i].p2 - edges[i - 1].p1).norm();
    }
    const double total = prefix[2].forward;
    const auto [cost, config] = best_three_part_exchange(edges, prefix, 1, 2, total);
    EXPECT_EQ(config, 64u);
    EXPECT_DOUBLE_EQ(cost, 1.0 + 97.0);
    // Nothing beats an already straight run.
    auto straight = edges_of({{0, 0, 1, 0}, {2, 0, 3, 0}, {4, 0, 5, 0}});
    std::vector<TravelCost> flat{{0, 0}, {1, 3}, {2, 6}};
    EXPECT_EQ(best_three_part_exchange(straight, flat, 1, 2, 2.0).second, 0u);
}

TEST(OrderImprovement, RandomSequencesNeverGetLongerAndKeepEveryPiece) {
    SplitMix rng(99);
    for (int round = 0; round < 40; ++round) {
        const size_t n = 1 + rng.below(24);
        std::vector<OrientedEdge> edges;
        for (size_t i = 0; i < n; ++i)
            edges.push_back({Vec2d(rng.below(1000), rng.below(1000)),
                             Vec2d(rng.below(1000), rng.below(1000)), i});
        const auto before = edges;
        improve_edge_order(edges);
        ASSERT_EQ(edges.size(), n);
        EXPECT_LE(travel(edges), travel(before) + 1e-9);
        std::vector<int> seen(n, 0);
        for (const OrientedEdge& e : edges) {
            // source indexes the input, so a lost or doubled edge shows up as a count other than
            // 1.
            ++seen[e.source];
            const OrientedEdge& orig = before[e.source];
            EXPECT_TRUE((e.p1 == orig.p1 && e.p2 == orig.p2) ||
                        (e.p1 == orig.p2 && e.p2 == orig.p1));
        }
        for (int s : seen)
            EXPECT_EQ(s, 1);
    }
}

} // namespace
} // namespace Plyvex
