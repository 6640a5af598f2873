#include "engine/geometry/clipper/ClipperZ.hpp"

#include "engine/geometry/clipper/ClipperSweepImpl.hpp"
#include "engine/geometry/ops/BatchedAdd.hpp"
#include "engine/geometry/ops/PathSource.hpp"

namespace Plyvex::ClipperEngine {
template class ClipperBase<ClipperLib_Z::ZPointTraits>;
template class Clipper<ClipperLib_Z::ZPointTraits>;
} // namespace Plyvex::ClipperEngine

namespace Plyvex::ClipperLib_Z {

bool add_paths(ClipperBase& clipper, const ZPaths& paths, PathRole role, bool closed) {
    return ops::add_source(clipper, ops::ListView<ZPaths>{paths}, role, closed);
}

void add_node_paths(const PolyNode& node, NodeKind kind, ZPaths& out) {
    if (kind == NodeKind::Open)
        return;
    if (!node.contour.empty() && (kind == NodeKind::Any || !node.is_open))
        out.push_back(node.contour);
    for (const PolyNode* child : node.children)
        add_node_paths(*child, kind, out);
}

void flatten_polytree_to_paths(const PolyTree& tree, ZPaths& out) {
    ZPaths().swap(out);
    out.reserve(size_t(tree.total()));
    if (!tree.contour.empty())
        out.push_back(tree.contour);
    for (const PolyNode* child : tree.children)
        add_node_paths(*child, NodeKind::Any, out);
}

} // namespace Plyvex::ClipperLib_Z
