#pragma once
// A quick outline of meshes seen from above that the user cuts apart with
// drawn lines: reset samples each mesh at ten heights and unites the sections
// into one outline set per mesh, contourSplit cuts all sets along widened
// lines into separate islands, getCurrentContours hands them back. Works in
// thousandths of a model unit. Copies are deep. Not for use from several
// threads at once.

#include <cstdint>
#include <memory>
#include <polyclipping/clipper.hpp>
#include <vector>

#include "trimesh/TriMesh.h"
#include "trimesh/Vec.h"

namespace facetweave {

struct Path {
    bool outer = true;                 // signed area 0 or more, or fewer than 3 points
    std::vector<trimesh::vec2> points; // model units
};

// The sampling heights of reset in thousandths for meshes spanning z from low
// to high: g = i * (int)(high - low) / 10 for i = 1 ... 10, left out where
// (int)g is 0 or less, rounded with halves away from zero.
std::vector<std::int64_t> interactiveSliceHeights(float low, float high);

class InteractiveSlice {
public:
    InteractiveSlice();
    InteractiveSlice(const InteractiveSlice& other);
    InteractiveSlice& operator=(const InteractiveSlice& other);
    ~InteractiveSlice();

    // Rebuilds the outline sets, discarding earlier splits. Heights are
    // i * spacing (i = 1 ... 10) from z = 0, spacing being the meshes' height
    // range in whole model units over 10. Null meshes are skipped.
    void reset(const std::vector<trimesh::TriMesh*>& meshes);
    // Cuts every set along the lines (model units), widened to bands of
    // 2 x width, then splits the pieces into islands, one set each. Lines or
    // widths past the clipper's range leave the sets as they were (warning).
    void contourSplit(const std::vector<std::vector<trimesh::vec2>>& lines, float width);
    // One list per set, one Path per outline; out is emptied first.
    void getCurrentContours(std::vector<std::vector<Path>>& out) const;

    const std::vector<ClipperLib::Paths>& outlineSets() const { return *sets_; }

private:
    std::unique_ptr<std::vector<ClipperLib::Paths>> sets_;
};

} // namespace facetweave
