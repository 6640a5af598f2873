/*
 * Recycles the sweep's working memory, so that a new clipper starts with capacity already grown.
 * Each thread has one slot per Traits: a constructor takes its contents if they are marked held,
 * and a destructor puts its own back if the slot is free and they are small enough. Both swap
 * whole containers. A clipper built while another has the set starts with empty containers.
 */
#pragma once

// The scratch containers a clipper hands on to the next one on its thread,
// and the clipper's construction and destruction that take and return them.
// Included by the translation units that instantiate a build of the engine.

#include "engine/geometry/clipper/ClipperEngine.hpp"

#include <utility>

namespace Plyvex::ClipperEngine {

template <class Traits>
struct Clipper<Traits>::Scratch {
    std::vector<BoundPair<Point>> minima;
    std::vector<typename Base::EdgeBlock> edge_blocks;
    std::vector<int32_t> scanbeam;
    std::vector<int32_t> maxima;
    std::deque<Ring> rings;
    std::vector<std::unique_ptr<RPoint[]>> pool_blocks;
    std::vector<Join> joins;
    std::vector<Join> pending_joins;
    std::vector<CrossingRecord<Point>> crossings;
    std::vector<std::pair<int32_t, Edge*>> tops;
    std::vector<Edge*> ending;
    ActiveListIndex<Edge> index;
    // A max-heap on y. Pairs due at the very height they are queued from go to due_checks instead,
    // which is swapped with taken_checks so that tests can queue new pairs while the old ones are
    // read.
    std::vector<PairCheck> checks;
    std::vector<PairCheck> due_checks;
    std::vector<PairCheck> taken_checks;
    std::vector<Edge*> inverted;
    std::vector<CrossingGroup> groups;
    std::vector<Edge*> grouped;
    std::vector<Edge*> run;
    // Parallel to run: run_x[i] is the X of run[i] at the scanbeam's top, so the two are reordered
    // together.
    std::vector<int32_t> run_x;
    std::vector<std::pair<int32_t, CrossingRecord<Point>>> pass_crossings;
};

template <class Traits>
struct Clipper<Traits>::ScratchStash {
    Scratch slot;
    bool held = false;
};

template <class Traits>
auto Clipper<Traits>::scratch_stash() -> ScratchStash& {
    thread_local ScratchStash stash;
    return stash;
}

template <class Traits>
void Clipper<Traits>::release_thread_scratch() noexcept {
    ScratchStash& stash = scratch_stash();
    // Assigning a fresh Scratch frees the memory; clearing would keep the capacity.
    stash.slot = Scratch{};
    stash.held = false;
}

// Swapping moves no elements, so pointers into the edge and pool blocks stay valid.
template <class Traits>
void Clipper<Traits>::exchange_scratch(Scratch& other) noexcept {
    this->m_minima.swap(other.minima);
    this->m_edge_blocks.swap(other.edge_blocks);
    this->m_scanbeam.swap(other.scanbeam);
    this->m_maxima.swap(other.maxima);
    m_rings.swap(other.rings);
    m_pool_blocks.swap(other.pool_blocks);
    m_joins.swap(other.joins);
    m_pending_joins.swap(other.pending_joins);
    m_crossings.swap(other.crossings);
    m_tops.swap(other.tops);
    m_ending.swap(other.ending);
    std::swap(m_index, other.index);
    m_checks.swap(other.checks);
    m_due_checks.swap(other.due_checks);
    m_taken_checks.swap(other.taken_checks);
    m_inverted.swap(other.inverted);
    m_groups.swap(other.groups);
    m_grouped.swap(other.grouped);
    m_run.swap(other.run);
    m_run_x.swap(other.run_x);
    m_pass_crossings.swap(other.pass_crossings);
}

// Empties every container, keeping what it holds allocated.
template <class Traits>
void Clipper<Traits>::reset_scratch() noexcept {
    // This writes group = -1 through the edges in m_grouped, so they must still exist. The lists
    // below are ones it leaves alone.
    reset_after_run();
    m_inverted.clear();
    m_groups.clear();
    m_run.clear();
    m_run_x.clear();
    m_pass_crossings.clear();
}

template <class Traits>
size_t Clipper<Traits>::scratch_bytes() const noexcept {
    // Counts capacity, since the destructor asks after emptying, when sizes no longer show the
    // memory held.
    const auto bytes = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
    return bytes(this->m_minima) + bytes(this->m_edge_blocks) + bytes(this->m_scanbeam) +
           bytes(this->m_maxima) + bytes(m_pool_blocks) +
           m_pool_blocks.size() * pool_block_size * sizeof(RPoint) + bytes(m_joins) +
           bytes(m_pending_joins) + bytes(m_crossings) + bytes(m_tops) + bytes(m_ending) +
           m_index.capacity_bytes() + bytes(m_checks) + bytes(m_due_checks) +
           bytes(m_taken_checks) + bytes(m_inverted) + bytes(m_groups) + bytes(m_grouped) +
           bytes(m_run) + bytes(m_run_x) + bytes(m_pass_crossings);
}

template <class Traits>
Clipper<Traits>::Clipper(uint32_t options)
    : reverse_solution(options & option_reverse_solution),
      strictly_simple(options & option_strictly_simple),
      offset_outlines(options & option_offset_outlines) {
    this->preserve_collinear = options & option_preserve_collinear;
    ScratchStash& stash = scratch_stash();
    if (stash.held) {
        exchange_scratch(stash.slot);
        stash.held = false;
    }
}

// The scratch is emptied while the edges it may point to are still alive.
template <class Traits>
Clipper<Traits>::~Clipper() {
    reset_scratch();
    this->clear();
    dispose_rings();
    ScratchStash& stash = scratch_stash();
    // With two clippers alive on a thread and the slot free, the first destroyed can fill it; the
    // second then finds held set and its containers are freed with it.
    if (!stash.held && scratch_bytes() <= scratch_kept_bytes) {
        exchange_scratch(stash.slot);
        stash.held = true;
    }
}

} // namespace Plyvex::ClipperEngine
