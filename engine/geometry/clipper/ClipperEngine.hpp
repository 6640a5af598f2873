#pragma once

#include "engine/geometry/clipper/ActiveListIndex.hpp"
#include "engine/geometry/clipper/ClipperEnums.hpp"
#include "engine/geometry/clipper/EdgeStorage.hpp"
#include "engine/geometry/clipper/PolyTree.hpp"
#include "engine/geometry/clipper/SweepRecords.hpp"

#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

// Vatti sweep-line clipping, written once for every point type. A build
// supplies Traits:
//   Point, Path, Exception (constructible from const char*),
//   CrossingHook (state kept by each clipper, empty for the plain build),
//   swap_horizontal_ends(bottom, top) (reversal of a horizontal edge),
//   assign_crossing_z(hook, point, e1.bottom, e1.top, e2.bottom, e2.top)
//     (fills extra point data at a crossing; a no-op for the plain build).
// A build may also specialize BatchedAdds to give its clipper named batched
// adds for the containers it is fed from.
// Point equality is the build's operator==; the few places that compare
// positions only use same_position.
namespace Plyvex::ClipperEngine {

template <class P>
inline bool same_position(const P& a, const P& b) {
    return a.x == b.x && a.y == b.y;
}

// Named batched adds of a build, members of its ClipperBase through this
// base; each hands a view of its argument to ClipperBase::add_source.
// Empty unless the build specializes it.
template <class Traits>
class BatchedAdds {};

template <class Traits>
class ClipperBase : public BatchedAdds<Traits> {
public:
    using Point = typename Traits::Point;
    using Path = typename Traits::Path;
    using Paths = std::vector<Path>;
    using Edge = SweepEdge<Point>;
    using EdgeBlock = ClipperEngine::EdgeBlock<Edge>;

    ClipperBase() = default;
    ClipperBase(const ClipperBase&) = delete;
    ClipperBase& operator=(const ClipperBase&) = delete;

    // True when the path was accepted. Throws Traits::Exception for an open
    // clip path and for coordinates outside [coordinate_low, coordinate_high].
    bool AddPath(const Path& path, PathRole role, bool closed);
    // Builds the edges of points 0..highest in storage (highest + 1 records)
    // that the caller keeps alive with keep_edge_block when this returns true.
    bool add_path_edges(const Path& path, int32_t highest, PathRole role, bool closed,
                        Edge* storage);
    void keep_edge_block(EdgeBlock block) { m_edge_blocks.push_back(std::move(block)); }
    // Adds every path a source yields (source.size(), source.for_each(f))
    // with one edge allocation for all of them; a single path goes the
    // AddPath way. The kept point count of each path is counted by walking
    // the source itself and the second walk is bounded by that table, so a
    // source that yields more paths than it announced cannot write past it.
    // True when at least one path was added. When the engine refuses a path
    // with an exception, the paths taken before it stay added.
    template <class Source>
    bool add_source(const Source& source, PathRole role, bool closed);
    // Box of the added closed paths; all zero when nothing was added.
    IntRect bounds() const;
    void clear();

    bool preserve_collinear = false;

protected:
    ~ClipperBase() = default;
    void prepare_run();
    void push_scanbeam(int32_t y);
    int32_t pop_scanbeam();

    // Kept across runs, so that every execution sweeps all added paths; a
    // run consumes m_minima[0 .. m_minima_left) from the back.
    std::vector<BoundPair<Point>> m_minima;
    size_t m_minima_left = 0;
    std::vector<EdgeBlock> m_edge_blocks;
    bool m_has_open_paths = false;
    int32_t m_paths_added = 0;
    std::vector<int32_t> m_scanbeam; // max-heap
    std::vector<int32_t> m_maxima;
    Edge* m_active = nullptr;
    Edge* m_sorted = nullptr;

private:
    // Highest index kept once repeated end points are dropped (for a closed
    // path also those repeating the first point); -1 when too few are left.
    static int32_t highest_kept(const Path& path, bool closed) {
        auto h = int32_t(path.size()) - 1;
        if (closed)
            while (h > 0 && path[size_t(h)] == path[0])
                --h;
        while (h > 0 && path[size_t(h)] == path[size_t(h) - 1])
            --h;
        return (closed && h < 2) || (!closed && h < 1) ? -1 : h;
    }
    Edge* walk_bound(Edge* e, bool forward);
};

template <class Traits>
template <class Source>
bool ClipperBase<Traits>::add_source(const Source& source, PathRole role, bool closed) {
    const size_t announced = source.size();
    if (announced == 0)
        return false;
    if (announced == 1) {
        bool added = false;
        source.for_each([&](const Path& path) { added = AddPath(path, role, closed); });
        return added;
    }

    std::vector<int32_t> counts;
    counts.reserve(announced);
    size_t total = 0;
    source.for_each([&](const Path& path) {
        const int32_t kept = highest_kept(path, closed) + 1;
        counts.push_back(kept);
        total += size_t(kept);
    });
    if (total == 0)
        return false;

    // add_path_edges writes every record it keeps.
    auto block = allocate_edges<Edge>(total);
    Edge* next = block.get();
    size_t index = 0;
    bool added = false;
    try {
        source.for_each([&](const Path& path) {
            if (index >= counts.size())
                return;
            const int32_t c = counts[index++];
            if (c != 0 && add_path_edges(path, c - 1, role, closed, next)) {
                next += c;
                added = true;
            }
        });
    } catch (...) {
        // Paths taken before the refused one point into the block.
        if (added)
            keep_edge_block(std::move(block));
        throw;
    }
    if (added)
        keep_edge_block(std::move(block));
    return added;
}

template <class Traits>
class Clipper : public ClipperBase<Traits> {
public:
    using Base = ClipperBase<Traits>;
    using typename Base::Edge;
    using typename Base::Path;
    using typename Base::Paths;
    using typename Base::Point;
    using Tree = PolyTree<Path>;
    using Node = PolyNode<Path>;

    explicit Clipper(uint32_t options = 0);
    virtual ~Clipper();

    // False when the sweep failed (the output is then empty). Throws
    // Traits::Exception when open paths were added; std::bad_alloc passes.
    bool execute_to_paths(ClipType clip_type, Paths& out, FillRule subject_fill,
                          FillRule clip_fill);
    // False when the sweep failed (the tree is then unchanged). The only way
    // to clip open paths.
    bool execute_to_tree(ClipType clip_type, Tree& out, FillRule subject_fill, FillRule clip_fill);

    bool reverse_solution = false;
    bool strictly_simple = false;
    bool offset_outlines = false; // option_offset_outlines
    [[no_unique_address]] typename Traits::CrossingHook crossing_callback{};

    // Frees the scratch kept for the next clipper on the calling thread.
    static void release_thread_scratch() noexcept;

protected:
    virtual bool run_sweep();

private:
    using Ring = OutputRing<Point, Path>;
    using RPoint = RingPoint<Point>;
    using Join = RingJoin<Point>;
    static constexpr size_t pool_block_size = 32;

    // The containers a run fills and empties again, handed from a finished
    // clipper to the next one on the same thread: the many small clippings of
    // a layer otherwise grew every one of them from nothing (about half of
    // their allocations). One set per thread: a second, for a clipper alive
    // while another runs (an offset inside a union), saved no measurable time
    // and held memory on every worker (about 3 MB of an eight-thread slice's peak).
    // A set beyond scratch_kept_bytes is freed.
    struct Scratch;
    struct ScratchStash;
    static constexpr size_t scratch_kept_bytes = size_t(256) << 10;
    static ScratchStash& scratch_stash();
    void exchange_scratch(Scratch& other) noexcept;
    void reset_scratch() noexcept;
    size_t scratch_bytes() const noexcept;

    bool execute(ClipType clip_type, FillRule subject_fill, FillRule clip_fill, bool tree);
    void sweep();
    int32_t next_scanbeam_top();
    void finish_rings();
    void reset_after_run();

    // Sweep.
    void insert_local_minima(int32_t y);
    void insert_into_active(Edge* e, Edge* start);
    void compute_winding(Edge& e);
    bool edge_contributes(const Edge& e) const;
    void cross_edges(Edge* e1, Edge* e2, Point pt);
    void bend_coincident_neighbours(const Edge* e1, const Edge* e2, const Point& pt);
    bool ProcessIntersections(int32_t top_y);
    void build_crossings(int32_t top_y);
    void grow_group(int32_t g, int32_t top_y);
    void order_groups();
    bool fix_crossing_order();
    [[gnu::always_inline]] int32_t current_x(Edge* e);
    int32_t x_at_top(Edge* e, int32_t top_y);
    [[gnu::always_inline]] void watch_pair(Edge* left, Edge* right, int32_t from_y);
    [[gnu::always_inline]] void watch_around(Edge* e);
    [[gnu::always_inline]] void finish_scanbeam(int32_t top_y);
    void finish_scanbeam_scanning(int32_t top_y);
    // With top_at_root, e's top is the root of m_tops and the next edge's
    // top takes its place there.
    [[gnu::always_inline]] void pass_intermediate_vertex(Edge*& e, bool top_at_root = false);
    [[gnu::always_inline]] void schedule_top(Edge* e, bool at_root = false);
    void sink_top(Edge* e);
    [[gnu::always_inline]] Edge* lone_intermediate_top(int32_t top_y) const;
    void collect_ending_edges(int32_t top_y);
    template <class Visit>
    void visit_blocks(Visit visit);
    void DoMaxima(Edge* e);
    void sweep_horizontals();
    void sweep_horizontal(Edge* h);
    void UpdateEdgeIntoAEL(Edge*& e);
    // UpdateEdgeIntoAEL's work, written in place at the sweep's most frequent
    // hand-over (a lone intermediate vertex, its top at the root of m_tops).
    [[gnu::always_inline]] void take_next_edge(Edge*& e, bool top_at_root);
    void remove_from_active(Edge* e);
    void swap_in_active(Edge* a, Edge* b);
    void swap_in_sorted(Edge* a, Edge* b);
    void push_front_sorted(Edge* e);
    void join_overlapping_horizontals(Edge* h, RPoint* op);
    void join_with_neighbour(Edge* e, RPoint* op, const Point& at, const Point& offset,
                             bool whole_edges);
    FillRule fill_rule(const Edge& e) const;
    FillRule other_fill_rule(const Edge& e) const;

    // Output rings.
    RPoint* new_ring_point();
    void free_point(RPoint* p);
    void free_ring_points(RPoint* p);
    void dispose_rings();
    Ring* new_ring();
    Ring* ring_of(const RPoint* p);
    RPoint* add_ring_point(Edge* e, const Point& pt);
    RPoint* last_ring_point(const Edge* e);
    RPoint* open_ring_pair(Edge* e1, Edge* e2, const Point& pt);
    void close_ring_pair(Edge* e1, Edge* e2, const Point& pt);
    void append_ring(Edge* e1, Edge* e2);
    RPoint* duplicate_ring_point(RPoint* p, bool after);
    Ring* lower_ring(Ring* r1, Ring* r2);
    RPoint* ring_bottom(Ring* r);
    void take_points(Ring* r);
    void repoint_enclosing(Ring* from, Ring* to);
    void refit_enclosing(Ring* old_ring, Ring* new_ring);
    void place_split_ring(Ring* r, Ring* r2, bool orient);
    void merge_joins();
    bool apply_join(Join& j, Ring* r1, Ring* r2);
    bool join_horizontal_runs(RPoint* op1, RPoint* op1b, RPoint* op2, RPoint* op2b, const Point& pt,
                              bool discard_left);
    void tidy_ring(Ring* r);
    void tidy_open_ring(Ring* r);
    void split_self_touching();
    void build_path_result(Paths& out);
    void build_tree_result(Tree& out);

    std::deque<Ring> m_rings;
    // Blocks stay allocated across runs; the first m_pool_blocks_used are in use.
    std::vector<std::unique_ptr<RPoint[]>> m_pool_blocks;
    size_t m_pool_blocks_used = 0;
    RPoint* m_free_points = nullptr;
    size_t m_pool_used = pool_block_size;
    std::vector<Join> m_joins;
    std::vector<Join> m_pending_joins;
    std::vector<CrossingRecord<Point>> m_crossings;
    // Active edges by the Y of their top (a max-heap on Y), so that the end
    // of a scanbeam visits only the edges that end there. Outside the strictly
    // simple mode it is also where the sweep finds those tops as scanbeam ends.
    std::vector<std::pair<int32_t, Edge*>> m_tops;
    std::vector<Edge*> m_ending;
    ActiveListIndex<Edge> m_index;
    // Neighbour pairs of the active list to test for a change of order at
    // the top of a coming scanbeam: a max-heap on the height from which a
    // test is due. Edges far apart cannot cross before that height, so a
    // scanbeam tests only the pairs that came close.
    struct PairCheck {
        int32_t y;
        Edge* left;
        Edge* right;
    };
    std::vector<PairCheck> m_checks;
    // Checks due from the height they were made at (most of them), which any
    // coming scanbeam reaches: kept in a list, without the heap's sifts, and
    // the list being tested.
    std::vector<PairCheck> m_due_checks;
    std::vector<PairCheck> m_taken_checks;
    [[gnu::noinline]] void push_check(int32_t y, int32_t from_y, Edge* left, Edge* right);
    std::vector<Edge*> m_inverted; // left members of neighbours found out of order
    // Runs of the active list whose order changes in a scanbeam: outside
    // them no edge crosses another.
    struct CrossingGroup {
        Edge* first;
        Edge* last;
        int32_t low; // lowest and highest X at the top
        int32_t high;
        bool merged; // absorbed into another group
    };
    std::vector<CrossingGroup> m_groups;
    std::vector<Edge*> m_grouped; // every edge given a group, to clear afterwards
    std::vector<Edge*> m_run;     // scratch: one group's edges in order
    std::vector<int32_t> m_run_x;
    std::vector<std::pair<int32_t, CrossingRecord<Point>>> m_pass_crossings;
    // The height the sweep stands at. An edge's current position is brought
    // there only when read (current_x): moving every active edge at every
    // scanbeam made a ring of many vertices quadratic.
    int32_t m_sweep_y = 0;
    ClipType m_clip_type = ClipType::Intersection;
    FillRule m_clip_fill = FillRule::EvenOdd;
    FillRule m_subject_fill = FillRule::EvenOdd;
    bool m_tree_output = false;
};

} // namespace Plyvex::ClipperEngine
