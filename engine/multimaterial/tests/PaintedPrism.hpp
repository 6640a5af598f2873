#pragma once

// A painted box for the colour segmentation tests: a 10 mm deep box cut into
// faces at given x and z positions, each face painted with the colour a
// function of its middle gives; and an object of layers holding its square.

#include "engine/geometry/ExPolygon.hpp"
#include "engine/model/IndexedMesh.hpp"

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace Plyvex::test {

// The hex string of a whole facet painted with the state (0 = none).
inline std::string painted_state_hex(int state) {
    const char* digits = "0123456789ABCDEF";
    if (state < 3)
        return state == 0 ? std::string() : std::string(1, digits[state << 2]);
    return std::string{digits[state - 3], 'C'};
}

struct PaintedPrism {
    IndexedMesh mesh;
    // One string per facet.
    std::vector<std::string> paint;
};

// The box [xs.front(), xs.back()] x [0, 10] x [zs.front(), zs.back()] in
// millimetres, its faces split at every x of `xs` and z of `zs`; `colour`
// gets each face's middle.
inline PaintedPrism painted_prism(const std::vector<float>& xs, const std::vector<float>& zs,
                                  const std::function<int(const Vec3f&)>& colour) {
    PaintedPrism out;
    std::map<std::tuple<float, float, float>, int> index;
    const auto vertex = [&](float x, float y, float z) {
        const auto [it, added] = index.emplace(std::tuple{x, y, z}, int(out.mesh.vertices.size()));
        if (added)
            out.mesh.vertices.emplace_back(x, y, z);
        return it->second;
    };
    // Counter-clockwise seen from outside.
    const auto quad = [&](const Vec3f& a, const Vec3f& b, const Vec3f& c, const Vec3f& d) {
        const int ia = vertex(a.x(), a.y(), a.z()), ib = vertex(b.x(), b.y(), b.z()),
                  ic = vertex(c.x(), c.y(), c.z()), id = vertex(d.x(), d.y(), d.z());
        const std::string hex = painted_state_hex(colour((a + b + c + d) / 4));
        out.mesh.indices.emplace_back(ia, ib, ic);
        out.mesh.indices.emplace_back(ia, ic, id);
        out.paint.push_back(hex);
        out.paint.push_back(hex);
    };
    const float x_end = xs.back(), bottom = zs.front(), top = zs.back();
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        const float x0 = xs[i], x1 = xs[i + 1];
        quad({x0, 0, bottom}, {x0, 10, bottom}, {x1, 10, bottom}, {x1, 0, bottom});
        quad({x0, 0, top}, {x1, 0, top}, {x1, 10, top}, {x0, 10, top});
        for (size_t k = 0; k + 1 < zs.size(); ++k) {
            const float z0 = zs[k], z1 = zs[k + 1];
            quad({x0, 0, z0}, {x1, 0, z0}, {x1, 0, z1}, {x0, 0, z1});
            quad({x1, 10, z0}, {x0, 10, z0}, {x0, 10, z1}, {x1, 10, z1});
        }
    }
    for (size_t k = 0; k + 1 < zs.size(); ++k) {
        const float z0 = zs[k], z1 = zs[k + 1];
        quad({xs.front(), 10, z0}, {xs.front(), 0, z0}, {xs.front(), 0, z1}, {xs.front(), 10, z1});
        quad({x_end, 0, z0}, {x_end, 10, z0}, {x_end, 10, z1}, {x_end, 0, z1});
    }
    return out;
}

} // namespace Plyvex::test
