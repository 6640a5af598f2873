/*
 * Turns each facet it keeps, moved by the input transform, into one outline per layer it passes
 * through, seen from above and in scaled units. project_facets_onto_layers() sorts the corners by
 * height, finds the layers and cuts the triangle at their slice planes;
 * facet_projections_by_layer() then regroups the outlines by layer. `out` needs a record for each
 * index below `end`, and a call writes only the records of its own range.
 */
#include "engine/print/FacetProjection.hpp"

#include "engine/print/Layer.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace Plyvex {
namespace {

using Vec2 = Eigen::Vector2f;

Point scaled(const Vec2& p) {
    return Point(int32_t(std::trunc(p.x() / 1e-6f)), int32_t(std::trunc(p.y() / 1e-6f)));
}

} // namespace

void project_facets_onto_layers(const FacetProjectionInput& input, size_t begin, size_t end,
                                std::vector<FacetProjection>& out) {
    const LayerPtrs& layers = input.layers;
    const size_t count = layers.size();
    for (size_t f = begin; f < end; ++f) {
        std::array<Vec3f, 3> v;
        for (int k = 0; k < 3; ++k)
            v[size_t(k)] =
                input.transform * input.facets.vertices[size_t(input.facets.indices[f][k])];
        // Positive for corners that run counter-clockwise seen from above, so it must be taken
        // before the sort, which can reverse them.
        const float c = (v[2].y() - v[0].y()) * (v[1].x() - v[0].x()) -
                        (v[1].y() - v[0].y()) * (v[2].x() - v[0].x());
        if (!input.seam) {
            if (c * input.orientation_sign > 0.f)
                continue;
        } else if (c == 0.f) {
            v[0].x() += 9.9999997e-05f;
        }
        std::stable_sort(v.begin(), v.end(),
                         [](const Vec3f& a, const Vec3f& b) { return a.z() < b.z(); });
        const float z0 = v[0].z(), z1 = v[1].z(), z2 = v[2].z();
        const Vec2 t0 = v[0].head<2>(), t1 = v[1].head<2>(), t2 = v[2].head<2>();

        FacetProjection& record = out[f];
        const double key = double(float(double(z0) + 1e-4));
        // Needs the layers by rising `slice_z`. With planes at 0.1, 0.3, 0.5 and 0.7, a facet from
        // 0.2 to 0.6 gets layers 1 to 3, the last being the first plane above it.
        size_t first = size_t(
            std::partition_point(layers.begin(), layers.end(),
                                 [key](const Layer* layer) { return layer->slice_z < key; }) -
            layers.begin());
        size_t last = first;
        while (last + 1 < count && float(layers[last]->slice_z) <= z2)
            ++last;
        record.first_layer = first;

        if (last == first) {
            // A facet less than 0.0002 mm high that lies on the plane of the layer below goes to
            // both layers.
            const bool also = z2 - z0 < 0.00019999999f && first > 0 &&
                              layers[first - 1]->slice_z > double(z0) - 1e-4;
            record.outlines.reserve(also ? 2 : 1);
            record.outlines.push_back(Points{scaled(t0), scaled(t1), scaled(t2)});
            if (also) {
                record.first_layer = first - 1;
                record.outlines.push_back(record.outlines.front());
            }
            continue;
        }

        record.outlines.assign(last - first + 1, Points());
        for (Points& outline : record.outlines)
            outline.reserve(5);
        // If z1 equals z0 this slope is not finite, but the first plane then lies above z1, so it
        // is replaced before use.
        Vec2 ta = (t1 - t0) * (1.f / (z1 - z0));
        const Vec2 tb = (t2 - t0) * (1.f / (z2 - z0));
        size_t o = 0;
        record.outlines[o].push_back(scaled(t0));
        bool passed = false;
        for (size_t l = first;; ++l) {
            const float z = float(layers[l]->slice_z);
            if (z > z1 && !passed) {
                record.outlines[o].push_back(scaled(t1));
                ta = (t2 - t1) * (1.f / (z2 - z1));
                passed = true;
            }
            if (z > z2 || l + 1 == count) {
                record.outlines[o].push_back(scaled(t2));
                break;
            }
            const Vec2 a = passed ? Vec2(t1 + ta * (z - z1)) : Vec2(t0 + ta * (z - z0));
            const Vec2 b = tb * (z - z0) + t0;
            record.outlines[o].push_back(scaled(a));
            record.outlines[o].push_back(scaled(b));
            ++o;
            // The cut points swap order for the next outline, so that each outline runs around its
            // band instead of crossing itself.
            record.outlines[o].push_back(scaled(b));
            record.outlines[o].push_back(scaled(a));
        }
    }
}

std::vector<Polygons> facet_projections_by_layer(const std::vector<FacetProjection>& projections,
                                                 size_t layer_count) {
    std::vector<Polygons> out(layer_count);
    // Outlines past the last layer, such as that of a facet above the top plane, are dropped.
    for (const FacetProjection& record : projections)
        for (size_t i = 0; i < record.outlines.size(); ++i)
            if (record.first_layer + i < layer_count)
                out[record.first_layer + i].emplace_back(record.outlines[i]);
    return out;
}

} // namespace Plyvex
