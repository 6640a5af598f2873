#pragma once
// The outlines of one resin layer while its open pieces are closed: pieces
// are linked end to start (nearest gaps first) or closed along the border of
// an outline the layer already has. Scaled integer coordinates (a millionth
// of a model unit). Closed results are appended to `polygons`; open pieces
// are changed in place and emptied pieces stay as empty entries.

#include <cstdint>
#include <optional>
#include <polyclipping/clipper.hpp>
#include <queue>
#include <vector>

#include "facetweave/PolygonRef.h"

namespace facetweave {

class SlicerLayer {
public:
    // A candidate link from the end of one piece to the start of another (or
    // of itself). Terminus t is the start (even t) or end (odd t) of piece t / 2.
    struct PossibleStitch {
        std::int64_t dist2 = 0;
        std::int64_t terminus0 = 0; // an end
        std::int64_t terminus1 = 0; // a start
    };
    // Top of the queue: smallest dist2, then smaller terminus0, then terminus1.
    struct StitchAfter {
        bool operator()(const PossibleStitch& a, const PossibleStitch& b) const;
    };
    using StitchQueue =
        std::priority_queue<PossibleStitch, std::vector<PossibleStitch>, StitchAfter>;

    // The way along an outline between the two points of a gap.
    struct GapClosure {
        std::int64_t length = -1; // -1: no closure
        std::size_t polygon = 0;
        std::size_t pointA = 0;
        std::size_t pointB = 0;
        bool forward = true; // the shorter way runs from pointA forward to pointB
    };

    // Links ends to starts closer than maxDistance (cell size of the terminus
    // grid: cellSize); pieces are never reversed.
    void linkPolylineEnds(Polygons& open, std::int64_t maxDistance, std::int64_t cellSize);
    StitchQueue findPossibleStitches(const Polygons& open, std::int64_t maxDistance,
                                     std::int64_t cellSize, bool allowReverse) const;
    // Closes or joins pieces whose ends lie on edges of `polygons`, the
    // shorter way along the outline, until no such gap is left.
    void closeGapsAlongPolygons(Polygons& open);
    // First outline edge (outline, index of its end point) whose foot from
    // p lies within 100 in x and y and 100 in distance.
    std::optional<std::pair<std::size_t, std::size_t>>
    nearestPolygonEdge(const ClipperLib::IntPoint& p) const;
    GapClosure gapClosure(const ClipperLib::IntPoint& p0, const ClipperLib::IntPoint& p1) const;

    std::int64_t z = -1;
    Polygons polygons;
};

} // namespace facetweave
