#pragma once

#include "engine/geometry/ops/PolyTreeOps.hpp"

// Open chains clipped against closed shapes; the engine returns open
// results only in a tree, so every run here executes into one.
namespace Plyvex::ops {

template <class OpenSubject, class Clip>
Polylines clip_open_paths(ClipType type, const OpenSubject& subject, const Clip& clip) {
    ClipperLib::Clipper clipper;
    clipper.add_source(subject, PathRole::Subject, false);
    clipper.add_source(clip, PathRole::Clip, true);
    PolyTree tree;
    execute_checked(clipper, type, tree, FillRule::NonZero, FillRule::NonZero);
    Polylines out;
    out.reserve(size_t(tree.total()));
    polytree_to_polylines(tree, out);
    return out;
}

// Each outline runs once around, from its first point back to it; the
// pieces cut at that point are joined again.
Polylines clip_polygons_as_outlines(ClipType type, const Polygons& subject, const Polygons& clip);

// Merges pieces whose end points coincide, reversing a piece when needed.
// Empty pieces are left alone.
void rejoin_polylines(Polylines& polylines);

} // namespace Plyvex::ops
