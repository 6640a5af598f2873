/*
 * Links hexagon cells by testing every ordered pair, which is slow but easy to follow. Side links
 * are made first, then two corner passes treat only the pairs still unlinked. Flags cleared
 * symmetrically keep a linked pair from being handled again from its other end.
 */
#pragma once
// The all-pairs neighbour linking with two n x n flag matrices: the reference
// the hashed neighbour finder is checked and measured against.

#include <cstddef>
#include <map>
#include <vector>

#include "facetweave/HexagonGrid.h"

namespace facetweave::honeycomb_test {

// In C++ -1 % 6 is -1, so n is added before the second remainder: -1 gives 5 and 7 gives 1. n must
// be positive.
inline int literalWrap(int v, int n) {
    return ((v % n) + n) % n;
}

// Unlike operator[], a missing key adds no entry; the caller gets null.
inline const int* literalFind(const std::map<int, int>& m, int key) {
    const auto it = m.find(key);
    return it == m.end() ? nullptr : &it->second;
}

// Maps of complete cells and records sized as the finder does, then only the
// side and corner links (sideNeighbor, cornerNeighbor).
inline void literalHexagonLinks(HexaPolygons& cells) {
    for (HexaPolygon& c : cells.polygons) {
        // A complete cell has corner k at point k. Other cells keep the maps they came with, and
        // emplace never replaces an existing entry.
        if (c.complete) {
            for (int k = 0; k < 6; ++k) {
                c.pointToCorner.emplace(k, k);
                c.cornerToPoint.emplace(k, k);
                c.edgeToSide.emplace(k, k);
                c.sideToEdge.emplace(k, k);
            }
        }
        if (c.neighbors.size() < c.points.size()) {
            c.neighbors.resize(c.points.size());
        }
    }
    const std::size_t n = cells.polygons.size();
    if (n == 0) {
        return;
    }
    // 1 means the pair is still open. Memory grows with the square of the cell count: 1000 cells
    // need a million entries per matrix.
    std::vector<int> E(n * n, 1);
    std::vector<int> V(n * n, 1);
    auto clear = [n](std::vector<int>& m, std::size_t l, std::size_t t) {
        m[l * n + t] = 0;
        m[t * n + l] = 0;
    };
    auto& P = cells.polygons;
    // The entry for the edge ending at point i; for point 0 that is the last one.
    auto before = [](HexaPolygon& c, int i) -> HexaNeighbor& {
        return c.neighbors[std::size_t(literalWrap(i - 1, int(c.points.size())))];
    };
    for (std::size_t l = 0; l < n; ++l) {
        for (std::size_t t = 0; t < n; ++t) {
            if (t == l || !E[l * n + t]) {
                continue;
            }
            const int d = neighborDirection(P[l].coord, P[t].coord);
            if (d < 0) {
                continue;
            }
            // The facing side is three steps round: d = 4 meets side 1. If either cell lacks its
            // side, no link is made.
            const int* a = literalFind(P[l].sideToEdge, d);
            const int* b = literalFind(P[t].sideToEdge, (d + 3) % 6);
            if (a && b) {
                P[l].neighbors[std::size_t(*a)].sideNeighbor = int(t);
                P[t].neighbors[std::size_t(*b)].sideNeighbor = int(l);
                clear(E, l, t);
            }
        }
    }
    // The first pass covers all pairs before the second starts, so its matches take precedence.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t l = 0; l < n; ++l) {
            for (std::size_t t = 0; t < n; ++t) {
                if (t == l || !E[l * n + t] || !V[l * n + t]) {
                    continue;
                }
                const int d = neighborDirection(P[l].coord, P[t].coord);
                if (d < 0) {
                    continue;
                }
                if (pass == 0) {
                    const int* a = literalFind(P[l].cornerToPoint, d);
                    // Corner d of one cell pairs with corner d + 4 of the other. For complete
                    // cells and d = 1 that is point 5, and the entry before it is 4, the side
                    // facing side 1.
                    const int* b = literalFind(P[t].cornerToPoint, (d + 4) % 6);
                    if (a && b) {
                        P[l].neighbors[std::size_t(*a)].cornerNeighbor = int(t);
                        before(P[t], *b).cornerNeighbor = int(l);
                        clear(V, l, t);
                    }
                    continue;
                }
                const int* a = literalFind(P[l].cornerToPoint, d);
                const int* b = literalFind(P[t].cornerToPoint, (d + 3) % 6);
                if (a && b) {
                    P[l].neighbors[std::size_t(*a)].cornerNeighbor = int(t);
                    P[t].neighbors[std::size_t(*b)].cornerNeighbor = int(l);
                    clear(V, l, t);
                }
                // Tried even when the first match succeeded. For complete cells it reaches the
                // same entries, d and (d + 3) % 6, from the edges' other ends.
                a = literalFind(P[l].cornerToPoint, (d + 1) % 6);
                b = literalFind(P[t].cornerToPoint, (d + 4) % 6);
                if (a && b) {
                    before(P[l], *a).cornerNeighbor = int(t);
                    before(P[t], *b).cornerNeighbor = int(l);
                    clear(V, l, t);
                }
            }
        }
    }
}

} // namespace facetweave::honeycomb_test
