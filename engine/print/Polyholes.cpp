/*
 * Finds nearly round holes in an object's sliced layers and gives them the points of a regular
 * polygon. The work runs in three passes: the layers are searched in parallel for candidates, the
 * candidates are chained upwards through touching layers, and the chained holes are rewritten.
 * Candidates and chains hold pointers into the region layers' slices, so those surfaces must not
 * be added, removed or moved until the last pass is over.
 */
#include "engine/print/Polyholes.hpp"

#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/RegionLayer.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace Plyvex {
namespace {

constexpr float two_pi_f = 6.2831855f;

// Every field takes part in the order, so keys that differ in any of them stay separate entries in
// the map of chains.
struct PolyholeKey {
    Point center;
    float radius;
    int32_t filament;
    int32_t margin;
    bool twisted;

    friend bool operator<(const PolyholeKey& a, const PolyholeKey& b) {
        return std::tie(a.center.x, a.center.y, a.radius, a.filament, a.margin, a.twisted) <
               std::tie(b.center.x, b.center.y, b.radius, b.filament, b.margin, b.twisted);
    }
};

struct Candidate {
    PolyholeKey key;
    Polygon* hole;
};

using Chain = std::vector<std::pair<Polygon*, size_t>>;

double center_distance(const Point& a, const Point& b) {
    const double dx = double(a.x) - double(b.x);
    const double dy = double(a.y) - double(b.y);
    return std::sqrt(dx * dx + dy * dy);
}

// The hole's key when it is round within the region's margin.
std::optional<PolyholeKey> round_hole_key(const Polygon& hole, const PrintRegionConfig& config) {
    const Points& pts = hole.points;
    // A regular octagon has equal corner distances and would pass the roundness test below, so
    // outlines of up to eight points are left as they are.
    if (pts.size() <= 8)
        return std::nullopt;
    const Point center = hole.center_of_mass();
    double min = double(std::numeric_limits<float>::max()), max = 0, sum = 0;
    for (const Point& p : pts) {
        const double d = center_distance(center, p);
        min = std::min(min, d);
        max = std::max(max, d);
        sum += d;
    }
    // Corners at similar distances do not rule out a long flat side. The middle of such a side
    // lies nearer to the centre, and this second spread catches it.
    double edge_min = double(std::numeric_limits<float>::max()), edge_max = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        const Point& a = pts[i];
        const Point& b = pts[(i + 1) % pts.size()];
        const Point mid((a.x + b.x) / 2, (a.y + b.y) / 2);
        const double d = center_distance(center, mid);
        edge_min = std::min(edge_min, d);
        edge_max = std::max(edge_max, d);
    }
    const ConfigOptionFloatOrPercent& threshold = config.hole_to_polyhole_threshold;
    // A percentage is taken of the mean corner distance. With a mean of 2000000 units (2 mm) and 1
    // %, the margin is 0.02 mm, about 20000 units, and each spread must stay below about 40000.
    // The margin is at least 100 units.
    const double margin_mm = threshold.percent
                                 ? sum / double(pts.size()) * 1e-6 * threshold.value / 100
                                 : threshold.value;
    const int32_t margin = int32_t(std::max(margin_mm / 1e-6, 100.00000000000001));
    if (!(max - min < 2.0 * margin && edge_max - edge_min < 2.0 * margin))
        return std::nullopt;
    return PolyholeKey{center, float(max), config.wall_filament.value, margin,
                       config.hole_to_polyhole_twisted.value};
}

} // namespace

Polygons build_polyholes(const Point& center, int32_t radius, int32_t nozzle_diameter,
                         bool twisted) {
    // No nozzle to size the sides by gives the fewest sides.
    int32_t n = 3;
    if (nozzle_diameter > 0) {
        // A radius of 2.5 mm and a 0.4 mm nozzle give 2.5 * 1.6 / 0.4 = 10 sides; a radius of 0.5
        // mm gives 2, so the minimum of 3 stays. The upper cap keeps the conversion to int32_t in
        // range.
        const double sides =
            std::round(double(radius) * 1e-6 * 4 * 0.4 / (double(nozzle_diameter) * 1e-6));
        if (sides > 3)
            n = sides < 1e6 ? int32_t(sides) : 1000000;
    }
    const int32_t count = twisted ? 5 : 1;
    const float step = twisted ? two_pi_f / float(n * 5) : 0.f;
    // Corner distance that makes the inscribed circle have the wanted radius: a triangle needs
    // twice the radius, ten sides about 1.05 times.
    const float r = float(radius) / float(std::cos(3.141592653589793 / double(n)));
    Polygons out(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        // Turns 0, 1, 2, 3, 4 go to slots 0, 3, 1, 4, 2.
        Polygon& polygon = out[size_t(i % 2 == 0 ? i / 2 : (count + 1) / 2 + i / 2)];
        polygon.points.reserve(size_t(n));
        for (int32_t j = 0; j < n; ++j) {
            const float theta = float(j) * two_pi_f / float(n) + float(i) * step;
            const float x = float(center.x) + r * std::cos(theta);
            const float y = float(center.y) + r * std::sin(theta);
            polygon.points.emplace_back(int32_t(std::round(x)), int32_t(std::round(y)));
        }
        polygon.orient_clockwise();
    }
    return out;
}

void PrintObject::convert_holes_to_polyholes() {
    Print& print = owning_print();
    const size_t layer_count = m_layers.size();
    std::vector<std::vector<Candidate>> candidates(layer_count);
    tbb::parallel_for(tbb::blocked_range<size_t>(0, layer_count), [&](const auto& range) {
        for (size_t i = range.begin(); i < range.end(); ++i) {
            print.raise_if_canceled();
            // Each task writes just the lists of its own layers, so no lock is needed.
            for (RegionLayer* region_layer : m_layers[i]->layer_regions) {
                const PrintRegionConfig& config = region_layer->region().config();
                if (!config.hole_to_polyhole.value)
                    continue;
                for (Surface& surface : region_layer->slices.surfaces)
                    for (Polygon& hole : surface.expolygon.holes)
                        if (std::optional<PolyholeKey> key = round_hole_key(hole, config))
                            candidates[i].push_back({*key, &hole});
            }
        }
    });

    std::map<PolyholeKey, Chain> chains;
    for (size_t i = 0; i < layer_count; ++i) {
        // A hole that joins a chain is erased from its layer's list, so it cannot start another
        // one later. The erasing touches higher layers than i, which keeps this loop's references
        // valid.
        for (const Candidate& start : candidates[i]) {
            const PolyholeKey& key = start.key;
            Chain chain{{start.hole, i}};
            float top = float(m_layers[i]->print_z);
            for (size_t j = i + 1; j < layer_count; ++j) {
                const Layer& layer = *m_layers[j];
                // Compares the layer's bottom with the top of the last layer that matched. With
                // top at 0.4, a layer from 0.4 to 0.6 without a match is passed over, but the next
                // one starts at 0.6 and ends the chain.
                if (layer.print_z - layer.height - double(top) > 1e-4)
                    break;
                std::vector<Candidate>& list = candidates[j];
                // Matches against the chain's first hole, not the previous one, so small shifts
                // cannot add up along the chain.
                const auto it = std::find_if(list.begin(), list.end(), [&](const Candidate& c) {
                    return c.key.filament == key.filament &&
                           center_distance(key.center, c.key.center) < key.margin &&
                           std::abs(key.radius - c.key.radius) < float(key.margin);
                });
                if (it == list.end())
                    continue;
                top = float(layer.print_z);
                chain.emplace_back(it->hole, j);
                list.erase(it);
            }
            // A hole found in a single layer is converted only on the lowest layer.
            if (chain.size() >= 2 || i == 0)
                chains.emplace(key, std::move(chain));
        }
    }

    const ConfigOptionFloats& nozzles = print.config().nozzle_diameter;
    for (const auto& [key, chain] : chains) {
        const double nozzle = nozzles.get_at(size_t(key.filament) - 1);
        const Polygons polyholes =
            build_polyholes(key.center, int32_t(key.radius), int32_t(nozzle / 1e-6), key.twisted);
        for (const auto& [hole, index] : chain) {
            // The layer index picks the turn, so twisted holes repeat every five layers; without
            // twist there is one polygon for all.
            const Points& replacement = polyholes[index % polyholes.size()].points;
            // The islands hold their own copies of the holes, recognised by equal points. This
            // must come before the hole itself is overwritten below.
            for (ExPolygon& island : m_layers[index]->sliced_polygons)
                for (Polygon& island_hole : island.holes)
                    if (island_hole.points == hole->points)
                        island_hole.points = replacement;
            hole->points = replacement;
        }
    }
}

} // namespace Plyvex
