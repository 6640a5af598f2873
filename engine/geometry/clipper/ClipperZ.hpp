#pragma once

// The XYZ build of the clipping engine: every point carries a third value z
// that the engine never interprets. Input z travels to the output; points
// the sweep creates where edges cross ask crossing_callback for theirs.

#include "engine/geometry/clipper/ClipperEngine.hpp"
#include "engine/geometry/clipper/ClipperException.hpp"
#include "engine/geometry/clipper/PathMeasures.hpp"

#include <functional>
#include <utility>
#include <vector>

namespace Plyvex::ClipperLib_Z {

using ClipperEngine::ClipType;
using ClipperEngine::FillRule;
using ClipperEngine::PathRole;

struct ZPoint {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    friend constexpr bool operator==(const ZPoint&, const ZPoint&) = default;
};
using ZPath = std::vector<ZPoint>;
using ZPaths = std::vector<ZPath>;

// (first edge bottom, first edge top, second edge bottom, second edge top,
// new point); callers write the new point's z.
using ZCrossingCallback =
    std::function<void(const ZPoint&, const ZPoint&, const ZPoint&, const ZPoint&, ZPoint&)>;

// The engine's misuse and run-failure exception, shared with the plain build.
using clipperException = ClipperLib::clipperException;

struct ZPointTraits {
    using Point = ZPoint;
    using Path = ZPath;
    using Exception = clipperException;
    using CrossingHook = ZCrossingCallback;
    static void swap_horizontal_ends(ZPoint& bottom, ZPoint& top) {
        std::swap(bottom.x, top.x);
        std::swap(bottom.z, top.z);
    }
    // Only a point without z yet that is not itself an end point reaches the
    // callback. An exception from the callback fails the run.
    static void assign_crossing_z(const CrossingHook& callback, ZPoint& p, const ZPoint& b1,
                                  const ZPoint& t1, const ZPoint& b2, const ZPoint& t2) {
        if (p.z != 0 || !callback)
            return;
        if (p == b1 || p == t1 || p == b2 || p == t2)
            return;
        callback(b1, t1, b2, t2, p);
    }
};

} // namespace Plyvex::ClipperLib_Z

namespace Plyvex::ClipperEngine {

template <>
class BatchedAdds<ClipperLib_Z::ZPointTraits> {
public:
    // Every path of the list with one edge allocation for all of them; true
    // when at least one was added.
    bool AddPaths(const ClipperLib_Z::ZPaths& paths, PathRole role, bool closed);

protected:
    ~BatchedAdds() = default;
};

} // namespace Plyvex::ClipperEngine

namespace Plyvex::ClipperLib_Z {

using ClipperBase = ClipperEngine::ClipperBase<ZPointTraits>;
using Clipper = ClipperEngine::Clipper<ZPointTraits>;
using PolyNode = ClipperEngine::PolyNode<ZPath>;
using PolyTree = ClipperEngine::PolyTree<ZPath>;

enum class NodeKind : int32_t { Any = 0, Open = 1, Closed = 2 };
void add_node_paths(const PolyNode& node, NodeKind kind, ZPaths& out);
// Every contour of the tree (outer, hole and open alike) in pre-order.
void flatten_polytree_to_paths(const PolyTree& tree, ZPaths& out);

// z is ignored.
inline double path_signed_area(const ZPath& path) {
    return ClipperEngine::path_signed_area(path);
}

} // namespace Plyvex::ClipperLib_Z

namespace Plyvex::ClipperEngine {
extern template class ClipperBase<ClipperLib_Z::ZPointTraits>;
extern template class Clipper<ClipperLib_Z::ZPointTraits>;
} // namespace Plyvex::ClipperEngine
