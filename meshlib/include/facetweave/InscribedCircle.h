#pragma once
// The largest circle that fits inside one island of a layer, found by a walk
// from the island's box centre away from the nearest boundary with shrinking
// steps. Scaled integer coordinates; the search stops at steps of 1,000, or
// after 20,000 steps on islands far larger than any print.

#include <cstdint>
#include <functional>
#include <polyclipping/clipper.hpp>

namespace facetweave {

struct InscribedCircle {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t radius = 0;
    double distance = 0.0; // signed: positive inside the island
};

// Observer of the walk: every intermediate centre and its distance to the
// boundary.
using CircleObserver = std::function<void(double x, double y, double distance)>;

// Over the islands of paths (even-odd rule) the circle of the island whose
// walk ends deepest inside; radius 0 at (0, 0) when no walk ends inside.
InscribedCircle largestInscribedCircle(const ClipperLib::Paths& paths,
                                       const CircleObserver* observer = nullptr);

} // namespace facetweave
