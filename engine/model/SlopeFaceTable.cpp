/*
 * Reduces a mesh to height spans and tilts, then answers how thick the layer at a given height may
 * be. build fills the table and sorts it by lowest z; next_height depends on that order to stop
 * early and to resume from the caller's cursor. The table isn't changed by queries, so separate
 * passes can share it if each has its own cursor.
 */
#include "engine/model/SlopeFaceTable.hpp"

#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/utils/Exception.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Plyvex {

float slope_limited_height(const SlopeFace& face, float deviation) {
    // A vertical face has no cosine to divide by and gets only the cap below. With a deviation of
    // 0.2, a 45 degree face gives 1.44 * 0.2 = 0.288, a horizontal one gives 0, and the cap is
    // about 1.087.
    float limited = FLT_MAX;
    if (face.cos_tilt > 1e-5f)
        limited =
            float(1.44 * double(deviation) * double(std::sqrt(face.sin_tilt / face.cos_tilt)));
    return std::min(limited, deviation / 0.184f);
}

namespace {

// A degenerate triangle keeps its zero normal. Its cos_tilt is then 0, so it is limited like a
// vertical face.
void normalize_if_long(Vec3f& v) {
    if (v.squaredNorm() > 0.f)
        v.normalize();
}

} // namespace

void SlopeFaceTable::build(const ModelObject& object) {
    // Clearing comes first, so a throw for a missing instance leaves an empty table, not the
    // previous object's faces.
    m_faces.clear();
    if (object.instances.empty())
        throw InvalidArgument("SlopeFaceTable: the object has no instance");
    TriangleMesh mesh = object.raw_mesh();
    const Transform3d& placement = object.instances.front()->get_matrix();
    mesh.transform(placement, placement.linear().determinant() < 0.);
    m_faces.reserve(mesh.its.indices.size());
    for (const Vec3i32& face : mesh.its.indices) {
        const Vec3f& a = mesh.its.vertices[size_t(face[0])];
        const Vec3f& b = mesh.its.vertices[size_t(face[1])];
        const Vec3f& c = mesh.its.vertices[size_t(face[2])];
        Vec3f normal = (b - a).cross(c - b);
        normalize_if_long(normal);
        // When the squared length is so small that it loses float precision, the first pass leaves
        // a length other than 1, which this one corrects.
        normalize_if_long(normal);
        m_faces.push_back({std::min({a.z(), b.z(), c.z()}), std::max({a.z(), b.z(), c.z()}),
                           std::abs(normal.z()),
                           std::sqrt(normal.x() * normal.x() + normal.y() * normal.y())});
    }
    std::sort(m_faces.begin(), m_faces.end(), [](const SlopeFace& l, const SlopeFace& r) {
        return l.z_low < r.z_low || (l.z_low == r.z_low && l.z_high < r.z_high);
    });
}

float SlopeFaceTable::next_height(float print_z, float quality, size_t& cursor) const {
    const double q = quality;
    // Blends min to normal height over the lower half of the range and normal to max over the
    // upper half. With heights 0.1, 0.2 and 0.3, a quality of 0.25 gives 0.15 and 0.75 gives 0.25.
    const double deviation_wide =
        q < 0.5 ? (1. - 2. * q) * m_heights.min_layer_height + 2. * q * m_heights.layer_height
                : (1. - 2. * (1. - q)) * m_heights.max_layer_height +
                      2. * (1. - q) * m_heights.layer_height;
    const float deviation = float(deviation_wide);
    const float min_height = float(m_heights.min_layer_height);
    float height = float(m_heights.max_layer_height);

    size_t i = cursor;
    bool cursor_set = false;
    // First pass: faces that start below print_z and reach above it.
    for (; i < m_faces.size() && m_faces[i].z_low < print_z; ++i) {
        const SlopeFace& face = m_faces[i];
        if (!(face.z_high > print_z))
            continue;
        if (!cursor_set) {
            // Faces before this one end at or below print_z, so no higher layer needs them. That
            // is why print_z must not fall between calls sharing a cursor.
            cursor = i;
            cursor_set = true;
        }
        if (double(print_z) + 0.0001 > double(face.z_high))
            continue; // it only touches the layer
        height = std::min(height, slope_limited_height(face, deviation));
    }
    height = std::max(height, min_height);
    if (height > min_height) {
        // Second pass, continuing at the same index: faces that start inside the layer. The bound
        // uses the current height, so it tightens as the layer gets thinner.
        for (; i < m_faces.size() && m_faces[i].z_low < print_z + height; ++i) {
            const SlopeFace& face = m_faces[i];
            if (double(print_z) + 0.0001 > double(face.z_high))
                continue;
            const float limited = slope_limited_height(face, deviation);
            const float z = face.z_low - print_z;
            // The layer may end where the face begins. A horizontal face 0.15 above print_z has a
            // limit of 0, so the height becomes 0.15 and the layer stops right at that face.
            if (z > limited)
                height = z;
            else if (limited < height)
                height = limited;
        }
        // A face starting closer than the minimum height would otherwise give too thin a layer.
        height = std::max(height, min_height);
    }
    return height;
}

} // namespace Plyvex
