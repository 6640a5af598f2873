#pragma once

#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/ops/ClipOps.hpp"

// Clipping results that keep the nesting of outlines.
namespace Plyvex::ops {

using ClipperLib::PolyNode;
using ClipperLib::PolyTree;

PolyTree union_paths_to_polytree(const Paths& paths, FillRule fill);
// Moves the outlines out of the tree; the tree stays valid with empty ones.
ExPolygons polytree_to_expolygons(PolyTree& tree);
size_t count_expolygons_in_polytree(const PolyNode& island);
void polynode_to_expolygons(PolyNode& contour, ExPolygons& out);
ExPolygons union_paths_to_expolygons(const Paths& paths, FillRule fill);
// The node's outline (when not empty) and all its descendants', pre-order.
void polytree_to_polylines(const PolyNode& node, Polylines& out);

// The tree comes from a second union over the flat clipping result; an
// empty flat result gives an empty tree without that pass.
template <class Subject, class Clip>
PolyTree clip_to_polytree_direct(ClipType type, const Subject& subject, const Clip& clip,
                                 FillRule fill) {
    const Paths flat = clip_to_paths_direct(type, subject, clip, fill);
    if (flat.empty())
        return PolyTree();
    return union_paths_to_polytree(flat, fill);
}

template <class Subject, class Clip>
PolyTree clip_to_polytree(ClipType type, const Subject& subject, const Clip& clip, FillRule fill,
                          SafetyOffset safety) {
    return with_safety_offset(clip, safety, [&](const auto& c) {
        return clip_to_polytree_direct(type, subject, c, fill);
    });
}

template <class Subject, class Clip>
ExPolygons clip_to_expolygons(ClipType type, const Subject& subject, const Clip& clip,
                              SafetyOffset safety, FillRule fill) {
    PolyTree tree = clip_to_polytree(type, subject, clip, fill, safety);
    return polytree_to_expolygons(tree);
}

} // namespace Plyvex::ops
