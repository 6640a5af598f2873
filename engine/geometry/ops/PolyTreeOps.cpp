/*
 * Builds outline trees by union and turns trees into expolygons or flat polylines. Levels
 * alternate below the root: contours, then their holes, then contours lying inside those holes,
 * which start expolygons of their own. The expolygon route moves the points out of the nodes,
 * while the polyline route copies them.
 */
#include "engine/geometry/ops/PolyTreeOps.hpp"

namespace Plyvex::ops {

PolyTree union_paths_to_polytree(const Paths& paths, FillRule fill) {
    ClipperLib::Clipper clipper;
    clipper.add_paths(paths, PathRole::Subject, true);
    PolyTree tree;
    // No clip paths were added, so the second fill rule has nothing to act on.
    execute_checked(clipper, ClipType::Union, tree, fill, fill);
    return tree;
}

size_t count_expolygons_in_polytree(const PolyNode& island) {
    // One for the island itself; a ring with a plain island in its hole counts 1 + 1 = 2.
    size_t n = 1;
    for (const PolyNode* hole : island.children)
        for (const PolyNode* inner : hole->children)
            n += count_expolygons_in_polytree(*inner);
    return n;
}

void polynode_to_expolygons(PolyNode& contour, ExPolygons& out) {
    // An index rather than a reference, because the recursion below appends to out and may
    // reallocate it.
    const size_t index = out.size();
    out.emplace_back();
    out[index].contour.points = std::move(contour.contour);
    out[index].holes.resize(contour.children.size());
    for (size_t i = 0; i < contour.children.size(); ++i) {
        PolyNode& hole = *contour.children[i];
        out[index].holes[i].points = std::move(hole.contour);
        for (PolyNode* island : hole.children)
            polynode_to_expolygons(*island, out);
    }
}

ExPolygons polytree_to_expolygons(PolyTree& tree) {
    ExPolygons out;
    size_t count = 0;
    for (const PolyNode* outer : tree.children)
        count += count_expolygons_in_polytree(*outer);
    if (count > 0)
        out.reserve(count);
    for (PolyNode* outer : tree.children)
        polynode_to_expolygons(*outer, out);
    return out;
}

ExPolygons union_paths_to_expolygons(const Paths& paths, FillRule fill) {
    PolyTree tree = union_paths_to_polytree(paths, fill);
    return polytree_to_expolygons(tree);
}

void polytree_to_polylines(const PolyNode& node, Polylines& out) {
    if (!node.contour.empty())
        out.emplace_back(node.contour);
    for (const PolyNode* child : node.children)
        polytree_to_polylines(*child, out);
}

} // namespace Plyvex::ops
