/*
 * Shortens a travel order by repeatedly exchanging its parts. Polylines become edges between their
 * end points, the edges are permuted and flipped, and the polylines are then moved and reversed to
 * match. A pass works through the connections from the longest down and applies the best exchange
 * for the first one that gains anything. Pricing and writing share a configuration number, so both
 * must read its bits and the arrangement table alike.
 */
#include "engine/geometry/order/OrderImprovement.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace Plyvex {

namespace {

double distance(const Vec2d& a, const Vec2d& b) {
    const double dx = a.x() - b.x();
    const double dy = a.y() - b.y();
    return std::sqrt(dx * dx + dy * dy);
}

// Entry i sums the connections among edges 0 to i. The backward sum fits edges flipped in place,
// or written last to first without a flip; a full reversal keeps the forward sum. Edges 0 to 10
// and 12 to 20 give 2 forward and 20 backward.
void fill_prefix(const std::vector<OrientedEdge>& edges, std::vector<TravelCost>& prefix) {
    prefix.assign(edges.size(), TravelCost{});
    for (size_t i = 1; i < edges.size(); ++i) {
        prefix[i].forward = prefix[i - 1].forward + distance(edges[i].p1, edges[i - 1].p2);
        prefix[i].backward = prefix[i - 1].backward + distance(edges[i].p2, edges[i - 1].p1);
    }
}

// A contiguous run of edges [begin, end) written with its two bits.
struct Part {
    size_t begin;
    size_t end;
    TravelCost cost;
};

// Each row lists the parts in written order. Three rows are enough: C B A, B C A and C A B are
// these read from the other end, with the same travel once the parts are reversed too.
constexpr size_t arrangement_order[3][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}};

// Needs 1 <= o < m < n, so that no part is empty and prefix[o - 1] exists. Subtracting prefix[o]
// also drops the connection into edge o, which the exchange cuts. With n = 5, o = 2, m = 4 the
// parts are edges 0-1, 2-3 and 4.
std::array<Part, 3> parts_of(const std::vector<TravelCost>& prefix, size_t n, size_t o, size_t m) {
    auto diff = [](const TravelCost& a, const TravelCost& b) {
        return TravelCost{a.forward - b.forward, a.backward - b.backward};
    };
    return {Part{0, o, prefix[o - 1]}, Part{o, m, diff(prefix[m - 1], prefix[o])},
            Part{m, n, diff(prefix[n - 1], prefix[m])}};
}

void apply_exchange(const std::vector<OrientedEdge>& edges, size_t o, size_t m, unsigned config,
                    const std::vector<TravelCost>& prefix, std::vector<OrientedEdge>& out) {
    const auto parts = parts_of(prefix, edges.size(), o, m);
    const unsigned arrangement = config / 64;
    out.clear();
    for (size_t j = 0; j < 3; ++j) {
        const Part& part = parts[arrangement_order[arrangement][j]];
        // Bit r alone is a true reversal, last edge first and each one swapped; with both bits set
        // the edges keep their direction.
        const bool r = (config >> (2 * j)) & 1;
        const bool f = (config >> (2 * j + 1)) & 1;
        for (size_t k = 0; k < part.end - part.begin; ++k) {
            OrientedEdge e = edges[r ? part.end - 1 - k : part.begin + k];
            if (r != f)
                std::swap(e.p1, e.p2);
            out.push_back(e);
        }
    }
}

} // namespace

std::pair<double, unsigned> best_three_part_exchange(const std::vector<OrientedEdge>& edges,
                                                     const std::vector<TravelCost>& prefix,
                                                     size_t o, size_t m, double total) {
    const auto parts = parts_of(prefix, edges.size(), o, m);
    // A written part starts and ends at one of four points: 0 = first edge's
    // p1, 1 = first edge's p2, 2 = last edge's p1, 3 = last edge's p2. The
    // distances between the parts' points are computed once for all 192
    // configurations.
    Vec2d ends[3][4];
    for (size_t p = 0; p < 3; ++p) {
        const OrientedEdge& first = edges[parts[p].begin];
        const OrientedEdge& last = edges[parts[p].end - 1];
        ends[p][0] = first.p1;
        ends[p][1] = first.p2;
        ends[p][2] = last.p1;
        ends[p][3] = last.p2;
    }
    // Entries with a == b stay unset and are not read, because no arrangement writes a part twice.
    double gap[3][3][4][4];
    for (size_t a = 0; a < 3; ++a)
        for (size_t b = a + 1; b < 3; ++b)
            for (size_t i = 0; i < 4; ++i)
                for (size_t j = 0; j < 4; ++j)
                    gap[a][b][i][j] = gap[b][a][j][i] = distance(ends[a][i], ends[b][j]);
    // Indexed by r + 2 f.
    constexpr size_t start_of[4] = {0, 3, 1, 2};
    // With r = 1 and f = 0 a part starts at its last edge's p2 and ends at its first edge's p1,
    // hence 3 and 0. Both tables must agree with the swap rule in apply_exchange.
    constexpr size_t end_of[4] = {3, 0, 2, 1};

    double best = total;
    unsigned best_config = 0;
    for (unsigned bits = 0; bits < 64; ++bits) {
        for (unsigned arrangement = 0; arrangement < 3; ++arrangement) {
            if (arrangement == 0 && bits == 0)
                continue; // the unchanged sequence costs the current total
            const size_t* order = arrangement_order[arrangement];
            unsigned rf[3];
            bool allowed = true;
            for (size_t j = 0; j < 3; ++j) {
                rf[j] = (bits >> (2 * j)) & 3;
                // Reversing the order of a single piece changes nothing.
                if ((rf[j] & 1) && parts[order[j]].end - parts[order[j]].begin == 1)
                    allowed = false;
            }
            if (!allowed)
                continue;
            // Bit f alone picks the cost, since turning order and direction together leaves the
            // inner connections unchanged.
            auto internal = [&](size_t j) {
                const TravelCost& c = parts[order[j]].cost;
                return rf[j] & 2 ? c.backward : c.forward;
            };
            const double cost = internal(0) + internal(1) + internal(2) +
                                gap[order[1]][order[0]][start_of[rf[1]]][end_of[rf[0]]] +
                                gap[order[2]][order[1]][start_of[rf[2]]][end_of[rf[1]]];
            if (cost < best) {
                best = cost;
                best_config = arrangement * 64 + bits;
            }
        }
    }
    return {best, best_config};
}

void improve_edge_order(std::vector<OrientedEdge>& edges) {
    const size_t n = edges.size();
    if (n <= 1)
        return;
    std::vector<TravelCost> prefix;
    std::vector<std::pair<double, size_t>> connections;
    connections.reserve(n - 1);
    std::vector<bool> tried(n, false);
    std::vector<OrientedEdge> scratch;
    scratch.reserve(n);

    const size_t passes = std::min<size_t>(n, 100);
    for (size_t pass = 0; pass < passes; ++pass) {
        fill_prefix(edges, prefix);
        connections.clear();
        for (size_t i = 1; i < n; ++i)
            connections.push_back({distance(edges[i].p1, edges[i - 1].p2), i});
        // Longest first; equal lengths keep their sequence order.
        std::stable_sort(connections.begin(), connections.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        std::fill(tried.begin(), tried.end(), false);
        const double total = prefix[n - 1].forward;

        bool improved = false;
        for (const auto& [length, p] : connections) {
            // Marking p first also excludes i == p, which would leave an empty middle part. Pairs
            // with connections handled earlier in this pass have already been priced without a
            // gain.
            tried[p] = true;
            double best = total;
            unsigned best_config = 0;
            size_t best_i = 0;
            for (size_t i = 1; i < n; ++i) {
                if (tried[i])
                    continue;
                const auto [cost, config] =
                    best_three_part_exchange(edges, prefix, std::min(p, i), std::max(p, i), total);
                if (config != 0 && cost < best) {
                    best = cost;
                    best_config = config;
                    best_i = i;
                }
            }
            if (best < total) {
                apply_exchange(edges, std::min(p, best_i), std::max(p, best_i), best_config, prefix,
                               scratch);
                edges.swap(scratch);
                improved = true;
                // The connections and prefix costs describe the old order, so the next pass has to
                // rebuild them.
                break;
            }
        }
        if (!improved)
            return;
    }
}

void improve_polyline_order(Polylines& polylines) {
    std::vector<OrientedEdge> edges;
    edges.reserve(polylines.size());
    for (const Polyline& pl : polylines) {
        // An empty polyline becomes a zero-length edge at the default point, so it is not lost
        // from the output.
        const Point first = pl.points.empty() ? Point{} : pl.points.front();
        const Point last = pl.points.empty() ? Point{} : pl.final_point();
        edges.push_back({first.to_vec2d(), last.to_vec2d(), edges.size()});
    }
    improve_edge_order(edges);
    Polylines out;
    out.reserve(polylines.size());
    for (const OrientedEdge& e : edges) {
        // Exchanges only permute the edges, so each source occurs once and no polyline is moved
        // from twice.
        out.push_back(std::move(polylines[e.source]));
        Polyline& pl = out.back();
        // A closed polyline matches here too and comes out reversed.
        if (!pl.points.empty() && e.p2 == pl.points.front().to_vec2d())
            pl.reverse_direction();
    }
    polylines = std::move(out);
}

} // namespace Plyvex
