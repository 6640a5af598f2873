// Monotone decomposition of polygons with holes by a top-down sweep, and the
// triangulation of each monotone piece along its two chains.
#include "facetweave/SweepTriangulation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <set>
#include <utility>

#include "facetweave/ExactOrient.h"

namespace facetweave {

namespace {

using Point = trimesh::dvec2;

enum class CornerKind : std::uint8_t { Start, End, Split, Merge, Regular };

constexpr int kProbe = -1; // the status key standing for the current event point

// Ring corners as occurrences: a point number may stand at several of them.
struct Rings {
    const std::vector<Point>* points = nullptr;
    std::vector<int> vertex; // occurrence -> point number
    std::vector<int> next;
    std::vector<int> prev;

    const Point& at(int o) const { return (*points)[vertex[o]]; }

    // Sweep order: higher first, then further left; ties by occurrence, so
    // that the order is total.
    bool above(int a, int b) const {
        const Point& p = at(a);
        const Point& q = at(b);
        if (p[1] != q[1]) {
            return p[1] > q[1];
        }
        if (p[0] != q[0]) {
            return p[0] < q[0];
        }
        return a < b;
    }
};

// Status order of the downward edges (occurrence e: the edge e -> next[e])
// crossing the sweep line, west to east, at the current event.
struct EdgeOrder {
    const Rings* rings = nullptr;
    const int* current = nullptr;

    bool westOfPoint(int e, const Point& p) const {
        return orientSign(rings->at(e), rings->at(rings->next[e]), p) > 0;
    }
    bool eastOfPoint(int e, const Point& p) const {
        return orientSign(rings->at(e), rings->at(rings->next[e]), p) < 0;
    }
    // n starts at the current event; e is any other status edge.
    bool newWestOf(int n, int e) const {
        const Rings& r = *rings;
        const int side = orientSign(r.at(e), r.at(r.next[e]), r.at(n));
        if (side != 0) {
            return side < 0;
        }
        // Through the same point: the one heading further west below it.
        const int turn = crossSign(r.at(n), r.at(r.next[n]), r.at(e), r.at(r.next[e]));
        return turn != 0 ? turn > 0 : n < e;
    }
    bool operator()(int a, int b) const {
        if (a == b) {
            return false;
        }
        const Point& p = rings->at(*current);
        if (a == kProbe) {
            return eastOfPoint(b, p);
        }
        if (b == kProbe) {
            return westOfPoint(a, p);
        }
        if (a == *current) {
            return newWestOf(a, b);
        }
        if (b == *current) {
            return !newWestOf(b, a);
        }
        // Two settled edges never change order; compare where they cross
        // the sweep line.
        const auto xAt = [&](int e) {
            const Point& s = rings->at(e);
            const Point& t = rings->at(rings->next[e]);
            return s[1] == t[1] ? p[0] : s[0] + (p[1] - s[1]) * (t[0] - s[0]) / (t[1] - s[1]);
        };
        const double xa = xAt(a);
        const double xb = xAt(b);
        return xa != xb ? xa < xb : a < b;
    }
};

class MonotoneSweep {
public:
    explicit MonotoneSweep(const Rings& rings) : rings_(rings) {}

    // Adds the diagonals that cut the region into y-monotone pieces; false
    // when an event finds no edge west of it (crossing or open rings).
    bool run() {
        const int count = static_cast<int>(rings_.vertex.size());
        kind_.resize(static_cast<std::size_t>(count));
        helper_.assign(static_cast<std::size_t>(count), -1);
        diagonals_.assign(static_cast<std::size_t>(count), {});
        where_.assign(static_cast<std::size_t>(count), status_.end());
        for (int o = 0; o < count; ++o) {
            kind_[o] = classify(o);
        }
        std::vector<int> order(static_cast<std::size_t>(count));
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](int a, int b) { return rings_.above(a, b); });
        for (int v : order) {
            current_ = v;
            if (!handle(v)) {
                return false;
            }
        }
        return true;
    }

    const std::vector<std::vector<int>>& diagonals() const { return diagonals_; }

private:
    CornerKind classify(int v) const {
        const int u = rings_.prev[v];
        const int w = rings_.next[v];
        const bool uBelow = rings_.above(v, u);
        const bool wBelow = rings_.above(v, w);
        if (uBelow != wBelow) {
            return CornerKind::Regular;
        }
        // A spike (both neighbours on one line through v) is taken as the
        // full turn round a slit's end.
        const bool convex = orientSign(rings_.at(u), rings_.at(v), rings_.at(w)) > 0;
        if (uBelow) {
            return convex ? CornerKind::Start : CornerKind::Split;
        }
        return convex ? CornerKind::End : CornerKind::Merge;
    }

    void connect(int v, int h) { diagonals_[v].push_back(h), diagonals_[h].push_back(v); }

    void connectIfMerge(int v, int h) {
        if (h >= 0 && kind_[h] == CornerKind::Merge) {
            connect(v, h);
        }
    }

    void insert(int v) {
        where_[v] = status_.insert(v).first;
        helper_[v] = v;
    }

    bool erase(int e) {
        if (where_[e] == status_.end()) {
            return false;
        }
        status_.erase(where_[e]);
        where_[e] = status_.end();
        return true;
    }

    // The status edge directly west of the current event, or -1.
    int westEdge() const {
        auto it = status_.upper_bound(kProbe);
        if (it == status_.begin()) {
            return -1;
        }
        return *--it;
    }

    bool handle(int v) {
        const int u = rings_.prev[v];
        switch (kind_[v]) {
        case CornerKind::Start:
            insert(v);
            return true;
        case CornerKind::End:
            connectIfMerge(v, helper_[u]);
            return erase(u);
        case CornerKind::Split: {
            const int e = westEdge();
            if (e < 0) {
                return false;
            }
            connect(v, helper_[e]);
            helper_[e] = v;
            insert(v);
            return true;
        }
        case CornerKind::Merge: {
            connectIfMerge(v, helper_[u]);
            if (!erase(u)) {
                return false;
            }
            const int e = westEdge();
            if (e < 0) {
                return false;
            }
            connectIfMerge(v, helper_[e]);
            helper_[e] = v;
            return true;
        }
        case CornerKind::Regular:
            if (rings_.above(u, v)) {
                // The interior lies east: v continues a west chain.
                connectIfMerge(v, helper_[u]);
                if (!erase(u)) {
                    return false;
                }
                insert(v);
                return true;
            }
            {
                const int e = westEdge();
                if (e < 0) {
                    return false;
                }
                connectIfMerge(v, helper_[e]);
                helper_[e] = v;
            }
            return true;
        }
        return false;
    }

    const Rings& rings_;
    int current_ = -1;
    std::vector<CornerKind> kind_;
    std::vector<int> helper_;
    std::vector<std::vector<int>> diagonals_;
    std::set<int, EdgeOrder> status_{EdgeOrder{&rings_, &current_}};
    std::vector<std::set<int, EdgeOrder>::iterator> where_;
};

// Whether direction o -> x comes before o -> y counter-clockwise from o ->
// next[o] (angles in [0, 2 pi)).
bool beforeAround(const Rings& r, int o, int x, int y) {
    const Point& c = r.at(o);
    const Point& ref = r.at(r.next[o]);
    const auto half = [&](int z) {
        const int s = crossSign(c, ref, c, r.at(z));
        if (s != 0) {
            return s > 0 ? 0 : 1;
        }
        const Point& d = r.at(z);
        const double dot = (ref[0] - c[0]) * (d[0] - c[0]) + (ref[1] - c[1]) * (d[1] - c[1]);
        return dot > 0.0 ? 0 : 1;
    };
    const int hx = half(x);
    const int hy = half(y);
    if (hx != hy) {
        return hx < hy;
    }
    return crossSign(c, r.at(x), c, r.at(y)) > 0;
}

// Per occurrence, its neighbours counter-clockwise: next, the diagonals,
// prev, occurrence o's from around[first[o]] up to around[first[o + 1]] (one
// array: a long ring costs no heap block per corner). False when a diagonal
// has no length or leaves the corner's wedge.
bool buildAround(const Rings& r, const std::vector<std::vector<int>>& diagonals,
                 std::vector<int>& around, std::vector<std::size_t>& first) {
    const int count = static_cast<int>(r.vertex.size());
    around.clear();
    first.assign(static_cast<std::size_t>(count) + 1, 0);
    std::vector<int> d;
    for (int o = 0; o < count; ++o) {
        d.assign(diagonals[o].begin(), diagonals[o].end());
        std::sort(d.begin(), d.end());
        d.erase(std::unique(d.begin(), d.end()), d.end());
        const Point& c = r.at(o);
        const int n = r.next[o];
        const int p = r.prev[o];
        // A spike's prev runs along next: the wedge is the full turn.
        const bool fullTurn =
            crossSign(c, r.at(n), c, r.at(p)) == 0 &&
            (r.at(n)[0] - c[0]) * (r.at(p)[0] - c[0]) + (r.at(n)[1] - c[1]) * (r.at(p)[1] - c[1]) >
                0.0;
        for (int x : d) {
            const Point& q = r.at(x);
            if (x == n || x == p || (q[0] == c[0] && q[1] == c[1])) {
                return false;
            }
            const bool alongNext =
                crossSign(c, r.at(n), c, q) == 0 &&
                (r.at(n)[0] - c[0]) * (q[0] - c[0]) + (r.at(n)[1] - c[1]) * (q[1] - c[1]) > 0.0;
            if (alongNext || (!fullTurn && !beforeAround(r, o, x, p))) {
                return false;
            }
        }
        std::sort(d.begin(), d.end(), [&](int x, int y) { return beforeAround(r, o, x, y); });
        around.push_back(n);
        around.insert(around.end(), d.begin(), d.end());
        around.push_back(p);
        first[std::size_t(o) + 1] = around.size();
    }
    return true;
}

// Emits a, b, c counter-clockwise; false for three points on one line.
bool emitTriangle(const Rings& r, int a, int b, int c, std::vector<RingTriangle>& out) {
    const int s = orientSign(r.at(a), r.at(b), r.at(c));
    if (s == 0) {
        return false;
    }
    if (s > 0) {
        out.push_back({r.vertex[a], r.vertex[b], r.vertex[c]});
    } else {
        out.push_back({r.vertex[a], r.vertex[c], r.vertex[b]});
    }
    return true;
}

// Triangulates a y-monotone piece (occurrences counter-clockwise) along its
// west and east chains; false when it is not monotone or a needed triangle
// has no area.
bool triangulateMonotone(const Rings& r, const std::vector<int>& piece,
                         std::vector<RingTriangle>& out) {
    const std::size_t m = piece.size();
    if (m < 3) {
        return false;
    }
    if (m == 3) {
        return orientSign(r.at(piece[0]), r.at(piece[1]), r.at(piece[2])) > 0 &&
               emitTriangle(r, piece[0], piece[1], piece[2], out);
    }
    std::size_t top = 0;
    std::size_t bottom = 0;
    for (std::size_t i = 1; i < m; ++i) {
        if (r.above(piece[i], piece[top])) {
            top = i;
        }
        if (r.above(piece[bottom], piece[i])) {
            bottom = i;
        }
    }
    // Counter-clockwise from the top the piece runs down its west chain to
    // the bottom, then up its east chain; anything else is not monotone.
    for (std::size_t k = top; k != bottom; k = (k + 1) % m) {
        if (!r.above(piece[k], piece[(k + 1) % m])) {
            return false;
        }
    }
    for (std::size_t k = bottom; k != top; k = (k + 1) % m) {
        if (!r.above(piece[(k + 1) % m], piece[k])) {
            return false;
        }
    }
    // Both chains merged from the top down.
    std::vector<int> sorted;
    std::vector<char> west;
    sorted.reserve(m);
    west.reserve(m);
    sorted.push_back(piece[top]);
    west.push_back(1);
    std::size_t w = (top + 1) % m;
    std::size_t e = (top + m - 1) % m;
    while (w != bottom || e != bottom) {
        const bool takeWest = e == bottom || (w != bottom && r.above(piece[w], piece[e]));
        if (takeWest) {
            sorted.push_back(piece[w]);
            west.push_back(1);
            w = (w + 1) % m;
        } else {
            sorted.push_back(piece[e]);
            west.push_back(0);
            e = (e + m - 1) % m;
        }
    }
    sorted.push_back(piece[bottom]);
    west.push_back(1);
    std::vector<std::size_t> stack{0, 1};
    const auto valid = [&](std::size_t a, std::size_t b, std::size_t c, bool westChain) {
        const int s = orientSign(r.at(sorted[a]), r.at(sorted[b]), r.at(sorted[c]));
        return westChain ? s > 0 : s < 0;
    };
    // Pops while the triangle of the two top entries and k lies inside.
    const auto popVisible = [&](std::size_t k, bool westChain) {
        std::size_t last = stack.back();
        stack.pop_back();
        while (!stack.empty() && valid(stack.back(), last, k, westChain)) {
            if (!emitTriangle(r, sorted[stack.back()], sorted[last], sorted[k], out)) {
                return false;
            }
            last = stack.back();
            stack.pop_back();
        }
        stack.push_back(last);
        return true;
    };
    for (std::size_t k = 2; k + 1 < m; ++k) {
        if (west[k] != west[stack.back()]) {
            for (std::size_t s = 0; s + 1 < stack.size(); ++s) {
                if (!emitTriangle(r, sorted[k], sorted[stack[s]], sorted[stack[s + 1]], out)) {
                    return false;
                }
            }
            stack = {k - 1, k};
        } else {
            if (!popVisible(k, west[k] != 0)) {
                return false;
            }
            stack.push_back(k);
        }
    }
    // The bottom closes the funnel left on the stack.
    if (!popVisible(m - 1, west[stack.back()] != 0)) {
        return false;
    }
    return stack.size() == 1;
}

} // namespace

bool sweepTriangulate(const std::vector<trimesh::dvec2>& points,
                      const std::vector<std::vector<int>>& rings, std::vector<RingTriangle>& out) {
    out.clear();
    Rings r;
    r.points = &points;
    for (const std::vector<int>& ring : rings) {
        std::vector<int> clean;
        clean.reserve(ring.size());
        for (int v : ring) {
            if (clean.empty() || clean.back() != v) {
                clean.push_back(v);
            }
        }
        while (clean.size() > 1 && clean.front() == clean.back()) {
            clean.pop_back();
        }
        if (clean.size() < 3) {
            continue;
        }
        const int first = static_cast<int>(r.vertex.size());
        const int n = static_cast<int>(clean.size());
        for (int k = 0; k < n; ++k) {
            const Point& p = points[clean[k]];
            const Point& q = points[clean[(k + 1) % n]];
            if (p[0] == q[0] && p[1] == q[1]) {
                return false; // two corners in one place
            }
            r.vertex.push_back(clean[k]);
            r.next.push_back(first + (k + 1) % n);
            r.prev.push_back(first + (k + n - 1) % n);
        }
    }
    if (r.vertex.empty()) {
        return false;
    }
    MonotoneSweep sweep(r);
    if (!sweep.run()) {
        return false;
    }
    std::vector<int> around;
    std::vector<std::size_t> firstEdge;
    if (!buildAround(r, sweep.diagonals(), around, firstEdge)) {
        return false;
    }
    // Each piece lies left of its edges: ring edges forward and diagonals
    // both ways; at each corner the walk turns to the neighbour just
    // clockwise of where it came from.
    std::vector<char> walked(firstEdge.back(), 0);
    std::vector<int> piece;
    out.reserve(r.vertex.size());
    for (std::size_t o = 0; o + 1 < firstEdge.size(); ++o) {
        for (std::size_t k = 0; k + 1 < firstEdge[o + 1] - firstEdge[o]; ++k) {
            if (walked[firstEdge[o] + k]) {
                continue;
            }
            piece.clear();
            int a = static_cast<int>(o);
            std::size_t ka = k;
            while (!walked[firstEdge[a] + ka]) {
                walked[firstEdge[a] + ka] = 1;
                piece.push_back(a);
                if (piece.size() > r.vertex.size()) {
                    out.clear();
                    return false;
                }
                const int x = around[firstEdge[a] + ka];
                const auto begin = around.begin() + std::ptrdiff_t(firstEdge[x]);
                const auto end = around.begin() + std::ptrdiff_t(firstEdge[std::size_t(x) + 1]);
                const auto back = std::find(begin, end, a);
                if (back == end || back == begin) {
                    out.clear();
                    return false;
                }
                ka = static_cast<std::size_t>(back - begin) - 1;
                a = x;
            }
            if (a != static_cast<int>(o) || ka != k || !triangulateMonotone(r, piece, out)) {
                out.clear();
                return false;
            }
        }
    }
    // The pieces tile the region only if their area is the rings' own.
    const Point& origin = r.at(0);
    double ringArea = 0.0;
    for (std::size_t o = 0; o < r.vertex.size(); ++o) {
        const Point& p = r.at(static_cast<int>(o));
        const Point& q = r.at(r.next[o]);
        ringArea +=
            (p[0] - origin[0]) * (q[1] - origin[1]) - (q[0] - origin[0]) * (p[1] - origin[1]);
    }
    double triangleArea = 0.0;
    double scale = 0.0;
    for (const RingTriangle& t : out) {
        const Point& a = points[t[0]];
        const Point& b = points[t[1]];
        const Point& c = points[t[2]];
        const double twice = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
        triangleArea += twice;
        scale += std::abs(twice);
    }
    if (!(std::abs(triangleArea - ringArea) <= 1e-6 * scale)) {
        out.clear();
        return false;
    }
    return true;
}

} // namespace facetweave
