/*
 * Sizes a brim in millimetres from the height of the parts, the stiffness of their footprint and
 * its spread on the bed. auto_brim_width takes the height from the boxes of the model parts and
 * the stiffness from footprint_second_moments, which works out each island about its own centroid
 * and then shifts the results to the common one. Footprints come in scaled units of 1e-6 mm, so
 * they are converted before they meet the height. brim_adhesion_factor separately derives a
 * multiplier from the filaments of the first layer.
 */
#include "engine/print/AutoBrimWidth.hpp"

#include "engine/model/BrimSizingInputs.hpp"
#include "engine/model/FilamentTable.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/PrintRegion.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Plyvex {

namespace {

struct PolygonMoments {
    double ix = 0;
    double iy = 0;
};

// Moments about the origin of the polygon's area, walked counter-clockwise.
PolygonMoments polygon_moments(const Polygon& polygon) {
    // The copy is turned counter-clockwise so that contours and holes both give positive moments;
    // island_moments relies on this when it subtracts those of the holes.
    Points points = polygon.points;
    if (Polygon(points).signed_area() < 0)
        std::reverse(points.begin(), points.end());
    PolygonMoments m;
    for (size_t i = 0, prev = points.size() - 1; i < points.size(); prev = i++) {
        const double x0 = points[prev].x, y0 = points[prev].y;
        const double x1 = points[i].x, y1 = points[i].y;
        // Twice the signed area of the triangle between the origin and this edge. For the square
        // from (0,0) to (2,2) the four edges add 0, 16/12, 48/12 and 0, so ix is 5.33.
        const double c = x0 * y1 - x1 * y0;
        m.ix += c * (y1 * y0 + y0 * y0 + y1 * y1) / 12;
        m.iy += c * (x1 * x0 + x0 * x0 + x1 * x1) / 12;
    }
    return m;
}

struct IslandMoments {
    double area = 0;
    double cx = 0;
    double cy = 0;
    double ixx = 0; // about the island's own centroid
    double iyy = 0;
};

// False for an island without area: it has no centroid.
bool island_moments(const ExPolygon& island, IslandMoments& out) {
    if (island.contour.points.size() < 3)
        return false;
    double area = island.contour.signed_area();
    const Point c = island.contour.center_of_mass();
    double sx = double(c.x) * area, sy = double(c.y) * area;
    PolygonMoments m = polygon_moments(island.contour);
    for (const Polygon& hole : island.holes) {
        if (hole.points.size() < 3)
            continue;
        const double a = hole.signed_area();
        const Point hc = hole.center_of_mass();
        // A hole wound against its contour has a negative area, so adding it takes the hole away;
        // the moments carry no such sign and are subtracted.
        area += a;
        sx += double(hc.x) * a;
        sy += double(hc.y) * a;
        const PolygonMoments hm = polygon_moments(hole);
        m.ix -= hm.ix;
        m.iy -= hm.iy;
    }
    if (area == 0)
        return false;
    out.area = area;
    out.cx = sx / area;
    out.cy = sy / area;
    // Parallel axis theorem, from the origin to the centroid: the 2 by 2 square above gives 5.33 -
    // 4 * 1 * 1 = 1.33.
    out.ixx = m.ix - area * out.cy * out.cy;
    out.iyy = m.iy - area * out.cx * out.cx;
    return true;
}

} // namespace

bool footprint_second_moments(const ExPolygons& islands, double& ixx, double& iyy) {
    std::vector<IslandMoments> moments;
    double total = 0, sx = 0, sy = 0;
    for (const ExPolygon& island : islands) {
        IslandMoments m;
        if (!island_moments(island, m))
            continue;
        total += m.area;
        sx += m.area * m.cx;
        sy += m.area * m.cy;
        moments.push_back(m);
    }
    // Islands whose areas cancel out have no common centroid either.
    if (moments.empty() || total == 0)
        return false;
    const double cx = sx / total, cy = sy / total;
    ixx = 0;
    iyy = 0;
    for (const IslandMoments& m : moments) {
        // The same theorem the other way. Two such squares with centres 10 apart in x get iyy = 2
        // * (25 * 4 + 1.33) = 202.67, but ixx = 2.67.
        ixx += (m.cy - cy) * (m.cy - cy) * m.area + m.ixx;
        iyy += (m.cx - cx) * (m.cx - cx) * m.area + m.iyy;
    }
    return true;
}

double auto_brim_width(double adhesion, double max_speed,
                       const std::vector<const ModelVolume*>& volumes, const ExPolygons& islands,
                       double& height) {
    double z_min = std::numeric_limits<double>::max();
    double z_max = std::numeric_limits<double>::lowest();
    for (const ModelVolume* volume : volumes) {
        if (volume->type() != ModelVolumeType::MODEL_PART)
            continue;
        const ModelObject* object = volume->get_object();
        // Only the first instance counts; a volume without an object or instance is measured by
        // its own matrix.
        const Transform3d trafo =
            object && !object->instances.empty()
                ? Transform3d(object->instances.front()->get_matrix() * volume->get_matrix())
                : volume->get_matrix();
        const BoundingBox3d box = volume->mesh().transformed_bounds(trafo);
        z_min = std::min(z_min, box.min.z());
        z_max = std::max(z_max, box.max.z());
    }
    // Without a model part the limits stay crossed and the height is 0.
    const double h = z_max >= z_min ? z_max - z_min : 0.;
    height = h;

    // These stay when the footprint has no moments: the slenderness below is then never positive,
    // so the heat term decides.
    double ixx = -1e30, iyy = -1e30;
    footprint_second_moments(islands, ixx, iyy);
    ixx *= 1e-6 * 1e-6 * 1e-6 * 1e-6;
    iyy *= 1e-6 * 1e-6 * 1e-6 * 1e-6;

    const BoundingBox box = extents_of_expolygons(islands);
    const double sx = box.defined ? double(box.max.x) - box.min.x : 0.;
    const double sy = box.defined ? double(box.max.y) - box.min.y : 0.;
    const double diagonal = std::sqrt(sx * sx + sy * sy) * 1e-6;
    const double thermal = thermal_reference_length(volumes);

    // Grows with the square of the height. A 10 by 10 mm footprint (moments 833 mm^4) at h = 100
    // gives 100 * 1.2 / 1920 = 0.0625, or 6.25 mm at a max_speed of 100.
    const double slender = h * std::max(sx * 1e-6 * h / iyy, sy * 1e-6 * h / ixx) / 1920;
    const double heat = diagonal * 8 / thermal * std::min(h, 30.) / 30;
    double w =
        adhesion * std::min(1.5 * diagonal, std::min(18., std::max(heat, slender * max_speed)));
    // Widths under 5 mm are dropped unless the size of the footprint is what limits them: with
    // adhesion 1, a 2 mm diagonal keeps its 3 mm.
    if (w < 5 && 1.5 * diagonal > w)
        w = 0;
    // Capped again because an adhesion above 1 can lift the inner limit of 18.
    return std::min(18., w);
}

double brim_adhesion_factor(const PrintObject& object) {
    const ModelObject* model_object = object.model_object();
    if (!object.instances().empty() && object.instances().front().model_instance &&
        object.instances().front().model_instance->get_object())
        model_object = object.instances().front().model_instance->get_object();
    if (!model_object)
        return 1.;
    std::vector<int> filaments;
    if (!object.layers().empty())
        for (const RegionLayer* region : object.layers().front()->layer_regions)
            if (!region->perimeters.entities.empty() || !region->fills.entities.empty())
                filaments.push_back(int(region->region().extruder(FlowRole::OuterWall)));
    const FilamentTable table = filament_table();
    double factor = 1.;
    for (const ModelVolume* volume : model_object->volumes)
        for (int filament : filaments) {
            if (filament != volume->extruder_id())
                continue;
            const auto it = table.find(filament);
            if (it == table.end())
                continue;
            // Other types leave the factor as it is, so they do not undo an earlier match.
            if (it->second.filament_type == "PETG")
                factor = 2.;
            else if (it->second.filament_type == "TPU")
                factor = 0.5;
        }
    return factor;
}

} // namespace Plyvex
