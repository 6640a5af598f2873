#pragma once
// Integer boxes of scaled outlines (2D) and of the resin mesh (3D).

#include <cstdint>
#include <limits>
#include <polyclipping/clipper.hpp>

#include "facetweave/IntPoint3.h"
#include "facetweave/PolygonRef.h"

namespace facetweave {

struct AABB {
    static constexpr std::int64_t kEmptyMin = std::numeric_limits<std::int64_t>::max();
    static constexpr std::int64_t kEmptyMax = std::numeric_limits<std::int64_t>::min();

    ClipperLib::IntPoint min{kEmptyMin, kEmptyMin};
    ClipperLib::IntPoint max{kEmptyMax, kEmptyMax};

    AABB() = default;
    explicit AABB(ConstPolygonRef path);
    explicit AABB(const ClipperLib::Paths& paths);

    bool isEmpty() const;
    void include(const ClipperLib::IntPoint& p);
    void include(const AABB& other);
    // Grows a non-empty box by d on every side.
    void expand(std::int32_t d);
};

struct AABB3D {
    static constexpr std::int64_t kEmptyMin = std::numeric_limits<std::int32_t>::max();
    static constexpr std::int64_t kEmptyMax = std::numeric_limits<std::int32_t>::min();

    IntPoint3 min{kEmptyMin, kEmptyMin, kEmptyMin};
    IntPoint3 max{kEmptyMax, kEmptyMax, kEmptyMax};

    void include(const IntPoint3& p);
    void include(const AABB3D& other);
};

} // namespace facetweave
