/*
 * Compiles the sweep templates once for points with z, matching the header's extern declarations,
 * and adds list input and recursive tree flattening.
 */
#include "engine/geometry/clipper/ClipperZ.hpp"

#include "engine/geometry/clipper/ClipperSweepImpl.hpp"
#include "engine/geometry/clipper/PathSource.hpp"

namespace Plyvex::ClipperEngine {
template class ClipperBase<ClipperLib_Z::ZPointTraits>;
template class Clipper<ClipperLib_Z::ZPointTraits>;

bool BatchedAdds<ClipperLib_Z::ZPointTraits>::AddPaths(const ClipperLib_Z::ZPaths& paths,
                                                       PathRole role, bool closed) {
    // The downcast is valid only when this object is the base part of a ClipperBase.
    return static_cast<ClipperBase<ClipperLib_Z::ZPointTraits>&>(*this).add_source(
        ClipperLib::ListView<ClipperLib_Z::ZPaths>{paths}, role, closed);
}

} // namespace Plyvex::ClipperEngine

namespace Plyvex::ClipperLib_Z {

void add_node_paths(const PolyNode& node, NodeKind kind, ZPaths& out) {
    if (kind == NodeKind::Open)
        return;
    // Closed drops an open node's own contour, yet the loop below still visits its children.
    if (!node.contour.empty() && (kind == NodeKind::Any || !node.is_open))
        out.push_back(node.contour);
    for (const PolyNode* child : node.children)
        add_node_paths(*child, kind, out);
}

void flatten_polytree_to_paths(const PolyTree& tree, ZPaths& out) {
    // Swapping with a temporary discards earlier results and their capacity, which clear() would
    // normally keep.
    ZPaths().swap(out);
    out.reserve(size_t(tree.total()));
    if (!tree.contour.empty())
        out.push_back(tree.contour);
    for (const PolyNode* child : tree.children)
        add_node_paths(*child, NodeKind::Any, out);
}

} // namespace Plyvex::ClipperLib_Z
