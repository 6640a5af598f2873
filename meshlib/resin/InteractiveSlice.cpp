// Interactive outline sets: sampled sections, cut by drawn lines.
#include "facetweave/InteractiveSlice.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "facetweave/ClipperCoordinate.h"
#include "facetweave/FaceTopology.h"
#include "facetweave/PolygonGroup.h"
#include "facetweave/SliceLayerBuilder.h"
#include "scrivo/KVLog.h"

namespace facetweave {

namespace {

// A model length in thousandths, halves away from zero.
ClipperLib::cInt interactiveUnits(double v) {
    // The rounding comes before the clamp: 0.0625 becomes 62.5 and then 63, and -0.0625 becomes
    // -63.
    return clampedCoordinate(std::round(v * 1000.0));
}

// The cut of one mesh at one height. Lines in open mean that the walk over the faces did not close
// every outline there.
struct HeightSection {
    ClipperLib::Paths closed;
    ClipperLib::Paths open;
};

} // namespace

// Up to ten evenly spaced heights in thousandths, ending at the whole part of the range. From 0 to
// 25.7 the spacing is 2.5, which gives 2500, 5000 and so on up to 25000.
std::vector<std::int64_t> interactiveSliceHeights(float low, float high) {
    std::vector<std::int64_t> heights;
    const float range = high - low;
    // A range past the int range (or NaN) gives no heights.
    if (!(range >= 0.0f && range < float(std::numeric_limits<int>::max() / 2))) {
        return heights;
    }
    // The fraction of the range is cut off first, so a range below one unit has spacing 0 and
    // yields no heights.
    const float spacing = float(int(range)) / 10.0f;
    for (int i = 1; i <= 10; ++i) {
        const float g = float(i) * spacing;
        // Heights below one whole unit are skipped: a range of 5 has spacing 0.5, so the first is
        // dropped and nine remain, from 1000 to 5000.
        if (int(g) > 0) {
            heights.push_back(std::llround(double(g * 1000.0f)));
        }
    }
    return heights;
}

// The vector exists from construction on, empty at first, because the other methods use sets_
// without a null check.
InteractiveSlice::InteractiveSlice() : sets_(std::make_unique<std::vector<ClipperLib::Paths>>()) {}

// A deep copy, so later cuts in one object do not show in the other.
InteractiveSlice::InteractiveSlice(const InteractiveSlice& other)
    : sets_(std::make_unique<std::vector<ClipperLib::Paths>>(*other.sets_)) {}

InteractiveSlice& InteractiveSlice::operator=(const InteractiveSlice& other) {
    if (this != &other) {
        *sets_ = *other.sets_;
    }
    return *this;
}

InteractiveSlice::~InteractiveSlice() = default;

// Replaces the sets with one united outline set per mesh, in mesh order. Meshes that are null,
// fail to build or have nothing to unite add no set, so a set's index need not equal its mesh's
// index. The old sets go first, which leaves the object empty on every early return.
void InteractiveSlice::reset(const std::vector<trimesh::TriMesh*>& meshes) {
    sets_->clear();
    float low = std::numeric_limits<float>::max();
    float high = std::numeric_limits<float>::lowest();
    for (trimesh::TriMesh* mesh : meshes) {
        if (mesh == nullptr) {
            continue;
        }
        mesh->computeBoundingBox();
        if (mesh->bbox.valid) {
            low = std::min(low, mesh->bbox.min[2]);
            high = std::max(high, mesh->bbox.max[2]);
        }
    }
    // Without a valid bounding box the limits stay inverted and this test fails; it also fails for
    // NaN.
    if (!(low <= high)) {
        return;
    }
    const std::vector<std::int64_t> heights = interactiveSliceHeights(low, high);
    if (heights.empty()) {
        return;
    }

    // A mesh that is skipped below keeps an empty list here, which unites to nothing and adds no
    // set.
    std::vector<std::vector<HeightSection>> sections(meshes.size());
    for (std::size_t m = 0; m < meshes.size(); ++m) {
        if (meshes[m] == nullptr) {
            continue;
        }
        FaceTopology topology;
        if (!topology.build(meshes[m])) {
            scrivo::KVLog::Instance().warn(
                "facetweave::InteractiveSlice::reset : mesh {} left out.", m);
            continue;
        }
        std::vector<HeightSection>& own = sections[m];
        // Sized before the parallel loop: each iteration then writes only to its own element, and
        // the vector never reallocates under the threads. The builder is local to the iteration
        // for the same reason.
        own.resize(heights.size());
        const auto n = static_cast<std::int64_t>(heights.size());
#pragma omp parallel for schedule(static)
        for (std::int64_t i = 0; i < n; ++i) {
            SliceLayerBuilder builder;
            builder.walkFaces(topology, heights[i], own[i].closed, own[i].open);
        }
    }
    // True once any mesh has a height with closed outlines and no open lines. From then on
    // sections with open lines are left out for all meshes; if there is no such height, the closed
    // outlines of broken sections are used after all.
    const bool complete = std::any_of(sections.begin(), sections.end(), [](const auto& own) {
        return std::any_of(own.begin(), own.end(), [](const HeightSection& s) {
            return !s.closed.empty() && s.open.empty();
        });
    });
    for (const std::vector<HeightSection>& own : sections) {
        ClipperLib::Paths all;
        for (const HeightSection& s : own) {
            if (!complete || s.open.empty()) {
                all.insert(all.end(), s.closed.begin(), s.closed.end());
            }
        }
        // The outlines of all heights are merged in plan, so the set is the shared silhouette of
        // the samples and not a stack of layers. It stays empty if the clipper throws, and the
        // loop goes on with the next mesh.
        ClipperLib::Paths united;
        try {
            united = PolygonGroup::unite(all);
        } catch (const std::exception& e) {
            // The clipper refuses coordinates past its range.
            scrivo::KVLog::Instance().warn(
                "facetweave::InteractiveSlice::reset : a mesh's sections left out: {}.", e.what());
        }
        if (!united.empty()) {
            sets_->push_back(std::move(united));
        }
    }
}

// Cuts every set along the drawn lines and turns each separate piece into a set of its own. Even
// without lines, a set of two islands becomes two sets. A set wholly covered by the bands
// disappears.
void InteractiveSlice::contourSplit(const std::vector<std::vector<trimesh::vec2>>& lines,
                                    float width) {
    // The value is the offset to each side of a line: a width of 0.5 gives 500, so a band is 1,000
    // units across.
    const std::int64_t w = std::clamp<std::int64_t>(interactiveUnits(width), INT32_MIN, INT32_MAX);
    ClipperLib::Paths paths;
    for (const std::vector<trimesh::vec2>& line : lines) {
        if (line.empty()) {
            continue;
        }
        ClipperLib::Path& path = paths.emplace_back();
        for (const trimesh::vec2& p : line) {
            path.emplace_back(interactiveUnits(p[0]), interactiveUnits(p[1]));
        }
    }
    // The result is gathered apart from sets_ and swapped in at the end, so an exception halfway
    // leaves no set half cut.
    std::vector<ClipperLib::Paths> split;
    try {
        ClipperLib::ClipperOffset widen(2.0, 0.25);
        // The lines are open paths, so they are widened on both sides and their square ends reach
        // past the end points by the same offset.
        widen.AddPaths(paths, ClipperLib::jtSquare, ClipperLib::etOpenSquare);
        ClipperLib::Paths bands;
        widen.Execute(bands, double(w));
        for (const ClipperLib::Paths& set : *sets_) {
            ClipperLib::Clipper clipper;
            clipper.AddPaths(set, ClipperLib::ptSubject, true);
            clipper.AddPaths(bands, ClipperLib::ptClip, true);
            ClipperLib::Paths rest;
            clipper.Execute(ClipperLib::ctDifference, rest, ClipperLib::pftEvenOdd,
                            ClipperLib::pftEvenOdd);
            // An outline and its direct holes stay together as one set.
            for (Polygons& part : PolygonGroup::splitIntoParts(rest, false)) {
                split.push_back(std::move(part.paths()));
            }
        }
    } catch (const std::exception& e) {
        // Bands past the clipper's range: the sets stay as they were.
        scrivo::KVLog::Instance().warn("facetweave::InteractiveSlice::contourSplit : {}.",
                                       e.what());
        return;
    }
    sets_->swap(split);
}

// Hands out copies in model units, one list per set and in the same order as the sets.
void InteractiveSlice::getCurrentContours(std::vector<std::vector<Path>>& out) const {
    out.clear();
    for (const ClipperLib::Paths& set : *sets_) {
        std::vector<Path>& list = out.emplace_back();
        for (const ClipperLib::Path& path : set) {
            Path& p = list.emplace_back();
            // Orientation tells outlines from holes: the clipper gives outlines a positive area
            // and holes a negative one. A path under three points has no area and counts as an
            // outline.
            p.outer = path.size() < 3 || ClipperLib::Area(path) >= 0;
            p.points.reserve(path.size());
            for (const ClipperLib::IntPoint& q : path) {
                p.points.emplace_back(float(q.X) / 1000.0f, float(q.Y) / 1000.0f);
            }
        }
    }
}

} // namespace facetweave
