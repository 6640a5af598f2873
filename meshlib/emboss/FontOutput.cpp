// Following the model's transform and handing the placed text out as a mesh.
#include <algorithm>
#include <cmath>

#include "facetweave/FontMesh.h"
#include "facetweave/Rotation.h"
#include "trimesh/Transform.h"

namespace facetweave {

namespace {

using trimesh::vec3;
using trimesh::XForm;

// Turns +z towards faceTo and +y towards up.
XForm<double> facingTurn(const vec3& faceTo, const vec3& up) {
    // up must be perpendicular to faceTo. Otherwise r2, which brings the turned +y onto up, tips
    // +z away from faceTo again.
    const XForm<double> r1 = rotationBetween(vec3(0, 0, 1), faceTo);
    const XForm<double> r2 = rotationBetween(r1 * vec3(0, 1, 0), up);
    return r2 * r1;
}

} // namespace

// Works on the linear part alone, so moving the model without turning or scaling it changes
// nothing here. The comparison also matters for repeated calls: the centres are multiplied in
// place, and the same transform must not be applied to them twice.
void FontMesh::updateModelXform(trimesh::XForm<double> transform) {
    XForm<double> linear = transform;
    linear(0, 3) = 0.0;
    linear(1, 3) = 0.0;
    linear(2, 3) = 0.0;
    if (linear == modelXform) {
        return;
    }
    modelXform = linear;
    vec3 z = linear * vec3(0, 0, 1);
    const float l = trimesh::len(z);
    // A transform that flattens z to nothing falls back to +z, which avoids dividing by zero.
    z = l > 0.0f ? z / l : vec3(0, 0, 1);
    const XForm<double> tilt = rotationBetween(vec3(0, 0, 1), z);
    twistXform = linear * trimesh::inverseOf(tilt);
    textCenter = twistXform * textCenter;
    for (vec3& centre : glyphCenters) {
        centre = twistXform * centre;
    }
    restXform = trimesh::inverseOf(linear * trimesh::inverseOf(twistXform));
}

// Returns a new mesh that the caller owns and must delete; later changes to the text do not reach
// it.
trimesh::TriMesh* FontMesh::getFontMesh() {
    // The meshes are centred on their thickness, so half the height brings the back to the anchor
    // and depth shifts it from there. With height 2 and depth 0.5 the lift is 1.5, and the
    // untwisted text spans 0.5 to 2.5 along faceTo.
    const float lift = settings.height / 2.0f + settings.depth;
    if (settings.state == 0) {
        auto* placed = new trimesh::TriMesh(*textMesh);
        // Read from the right: face the normal, then spin about it by the angle, then apply the
        // model's twist.
        const XForm<double> turn = twistXform *
                                   rotationAbout(faceTo, double(settings.angle) * M_PI) *
                                   facingTurn(faceTo, up);
        trimesh::transformMesh(placed, turn);
        trimesh::translateMesh(placed, faceTo * lift + anchor);
        return placed;
    }
    placedMesh->clearAll();
    // A text read from outside may carry fewer directions than glyphs.
    const std::size_t count =
        std::min({glyphMeshes.size(), glyphFaceTo.size(), glyphUp.size(), glyphPositions.size()});
    for (std::size_t k = 0; k < count; ++k) {
        // The angle is missing here because placeWrapped already worked it into the glyph
        // directions through its cutting frame.
        const XForm<double> turn = twistXform * facingTurn(glyphFaceTo[k], glyphUp[k]);
        const vec3 offset = glyphFaceTo[k] * lift + glyphPositions[k];
        const int base = static_cast<int>(placedMesh->vertices.size());
        for (const vec3& v : glyphMeshes[k]->vertices) {
            placedMesh->vertices.push_back(turn * v + offset);
        }
        for (const trimesh::TriMesh::Face& f : glyphMeshes[k]->faces) {
            placedMesh->faces.emplace_back(f[0] + base, f[1] + base, f[2] + base);
        }
    }
    return new trimesh::TriMesh(*placedMesh);
}

} // namespace facetweave
