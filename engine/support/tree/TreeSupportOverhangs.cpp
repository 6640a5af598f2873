// Overhang detection of the layer-based tree support: the areas of every
// object layer that need support, sharp tails, cantilevers, small clusters
// dropped, enforcers added and blocked areas taken out.

#include "engine/geometry/ExPolygonOutlines.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/geometry/ops/ShrinkSurvival.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/slicing/Flow.hpp"
#include "engine/slicing/SlicingExceptions.hpp"
#include "engine/support/layered/OverhangDetection.hpp"
#include "engine/support/layered/TopContacts.hpp"
#include "engine/support/tree/TreeOverhangCluster.hpp"
#include "engine/support/tree/TreeSharpTailStretches.hpp"
#include "engine/support/tree/TreeSupportGenerator.hpp"
#include "engine/utils/LogLine.hpp"
#include "engine/utils/TranslateText.hpp"

#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace Plyvex {
namespace {

// Islands of a first layer this narrow in some direction start as sharp tails.
constexpr double first_layer_tail_width = 6000000.;
// Overhangs reaching out further than this from what carries them are cantilevers.
constexpr double cantilever_reach = 3000000.;
// The lower layer grown by this much carries an overhang in the cantilever test.
constexpr float cantilever_support_reach = 500000.f;
// Blocked areas also clear this much around them.
constexpr float blocker_margin = 200000.f;
// The narrowest line width (scaled) the offsets of the detection can work with.
constexpr double min_line_width_units = 3.;

// The object's line width over its first nozzle, mm; 0 stands for the
// default width of that nozzle.
double detection_line_width(const PrintObject& object) {
    const ConfigOptionFloatOrPercent& width = object.config().line_width;
    const std::vector<double>& nozzles = object.print()->config().nozzle_diameter.values;
    const double nozzle = nozzles.empty() ? 0. : nozzles.front();
    if (width.percent)
        return nozzle * width.value / 100.;
    return width.value == 0
               ? double(Flow::default_extrusion_width(LineRole::OuterWall, float(nozzle)))
               : width.value;
}

// Whether a point strictly inside the island lies strictly inside one of
// `below`: then the island grown by any distance overlaps `below` too, and
// the overlap test of the grown island is settled without growing it.
bool rests_on(const ExPolygon& island, const ExPolygons& below) {
    const std::optional<Point> probe = inner_box_centre(island);
    return probe && std::any_of(below.begin(), below.end(), [&](const ExPolygon& b) {
               return b.contains_point(*probe, false);
           });
}

// Whether the overhang may reach out further than a cantilever does: what
// rests of it lies within its box, so it reaches no further than the box's
// diagonal (squares of whole numbers, exact in doubles).
bool may_be_cantilever(const ExPolygon& overhang) {
    const BoundingBox box(overhang.contour.points);
    const double sx = double(box.max.x - box.min.x);
    const double sy = double(box.max.y - box.min.y);
    return sx * sx + sy * sy > cantilever_reach * cantilever_reach;
}

void atomic_max(std::atomic<double>& target, double value) {
    double current = target.load();
    while (value > current && !target.compare_exchange_weak(current, value)) {
    }
}

void make_tree_support_layers(PrintObject& object, const ObjectSlicingParams& slicing,
                              size_t raft_layers) {
    object.delete_support_layers();
    object.drop_tree_support_data();
    // The raft of every support style: its first layer as thick as the print's
    // first layer, its top at the raft contact, the object's gap above that.
    double z = 0;
    for (size_t i = 0; i < raft_layers; ++i) {
        const double h = i == 0                              ? slicing.first_layer_height
                         : i + 1 == raft_layers              ? slicing.raft_contact_layer_height
                         : i < slicing.raft_base_layer_count ? slicing.raft_base_layer_height
                                                             : slicing.raft_interface_layer_height;
        z += h;
        object.add_tree_support_layer(int32_t(i), h, z, z - h / 2);
    }
    SupportLayer* below = nullptr;
    for (const Layer* layer : object.layers()) {
        SupportLayer* made = object.add_tree_support_layer(
            int32_t(raft_layers + layer->layer_id), layer->height, layer->print_z, layer->slice_z);
        if (below != nullptr) {
            below->upper_layer = made;
            made->lower_layer = below;
        }
        below = made;
    }
}

// The smallest outer-wall width of the layer's regions, scaled.
double thinnest_outer_wall(const Layer& layer) {
    double thinnest = std::numeric_limits<double>::max();
    for (const RegionLayer* region : layer.layer_regions)
        thinnest = std::min(
            thinnest, double(int64_t(double(region->flow(FlowRole::OuterWall).width()) / 1e-6)));
    return layer.layer_regions.empty() ? 0. : thinnest;
}

// What the detection of one object works with.
struct DetectionSettings {
    // The line width, mm and scaled.
    double w = 0;
    double W = 0;
    bool automatic = false;
    int32_t enforce_layers = 0;
    double angle = 0;
};

DetectionSettings detection_settings(const PrintObject& object, const PrintObjectConfig& config,
                                     SupportType support_type) {
    DetectionSettings settings;
    settings.w = detection_line_width(object);
    settings.W = settings.w / 1e-6;
    if (!(settings.W >= min_line_width_units))
        throw SlicingError(translate_text("Tree support: the option \"line_width\" gives ") +
                               std::to_string(settings.w) +
                               translate_text(" mm, below the 3e-6 mm the "
                                              "support detection works with"),
                           object.id());
    settings.automatic = support_type_is_automatic(support_type);
    settings.enforce_layers = config.enforce_support_layers.value;
    settings.angle = tree_support_threshold_angle(config.support_threshold_angle.value);
    return settings;
}

// Whether the cluster is a sharp tail, or else so small that it goes
// unsupported; unites its grown members first.
void judge_cluster_size(TreeOverhangCluster& cluster, const LayerPtrs& layers, double W) {
    cluster.merge_grown_members();
    cluster.is_sharp_tail = false;
    for (int32_t k = cluster.min_layer; k <= cluster.max_layer; ++k)
        if (expolygon_sets_overlap(layers[size_t(k)]->sharp_tails, cluster.merged_area)) {
            cluster.is_sharp_tail = true;
            break;
        }
    if (!cluster.is_sharp_tail && !cluster.is_cantilever) {
        cluster.merged_area = offset_to_expolygons(cluster.merged_area, float(-W));
        const BoundingBox box = extents_of_expolygons(cluster.merged_area);
        const double sx = cluster.merged_area.empty() ? 0. : double(box.max.x - box.min.x);
        const double sy = cluster.merged_area.empty() ? 0. : double(box.max.y - box.min.y);
        cluster.is_small = sx < 2. * W || sy < 2. * W;
    }
}

} // namespace

double tree_support_threshold_angle(int32_t degrees) {
    const int32_t a = degrees > 0 ? std::min(degrees + 1, 89) : 30;
    return double(a) * std::numbers::pi / 180.;
}

bool TreeSupportGenerator::detect_layer_overhangs() {
    PrintObject& obj = *object;
    const Print& print = *obj.print();
    const LayerPtrs& layers = obj.layers();
    if (obj.support_layers().size() < layers.size())
        make_tree_support_layers(obj, slicing_params, raft_layers);
    if (!support_type_is_tree(support_type))
        return false;

    const DetectionSettings settings = detection_settings(obj, *object_config, support_type);
    const double w = settings.w;
    const double W = settings.W;
    const bool automatic = settings.automatic;
    const int32_t N = settings.enforce_layers;
    const double angle = settings.angle;
    const SupportLayerPtrs& support_layers = obj.support_layers();
    const auto support_layer_of = [&](size_t n) { return support_layers[raft_layers + n]; };

    // Which islands of each layer are wide enough to count: each layer is
    // looked at as the current and as the lower one, so it is tested once.
    const size_t tested_layers =
        automatic ? layers.size()
                  : size_t(std::clamp<int64_t>(int64_t(N) + 1, 0, int64_t(layers.size())));
    std::vector<std::vector<char>> wide_islands(tested_layers);
    tbb::parallel_for(size_t(0), tested_layers, [&](size_t n) {
        for (const ExPolygon& island : layers[n]->sliced_polygons)
            wide_islands[n].push_back(survives_shrink(island, 0.5 * W));
    });
    // The wide islands of `layer`, the object's layer `n` as a rule.
    const auto wide_islands_of = [&](const Layer& layer, size_t n) {
        ExPolygons wide;
        const ExPolygons& islands = layer.sliced_polygons;
        const bool tested = n < tested_layers && layers[n] == &layer;
        for (size_t i = 0; i < islands.size(); ++i)
            if (tested ? bool(wide_islands[n][i]) : survives_shrink(islands[i], 0.5 * W))
                wide.push_back(islands[i]);
        return wide;
    };

    // Step 3: per layer, independently.
    max_cantilever_dist = 0;
    std::atomic<bool> found_tails = false;
    std::atomic<bool> found_cantilever = false;
    std::atomic<double> longest_cantilever = 0.;
    tbb::parallel_for(
        tbb::blocked_range<size_t>(0, layers.size(), 1),
        [&](const tbb::blocked_range<size_t>& range) {
            for (size_t n = range.begin(); n < range.end(); ++n) {
                if (print.canceled())
                    return;
                if (!automatic && !(int64_t(n) <= int64_t(N)))
                    continue;
                Layer& layer = *layers[n];
                const Layer* lower_layer = layer.lower_layer;
                if (lower_layer == nullptr) {
                    for (const ExPolygon& island : layer.sliced_polygons) {
                        const BoundingBox box(island.contour.points);
                        if (double(box.max.x - box.min.x) <= first_layer_tail_width ||
                            double(box.max.y - box.min.y) <= first_layer_tail_width) {
                            layer.sharp_tails.push_back(island);
                            layer.sharp_tail_heights.push_back(double(float(layer.height)));
                        }
                    }
                    continue;
                }
                const double d = int64_t(n) < int64_t(N)
                                     ? -0.15 * w
                                     : double(float(lower_layer->height)) / std::tan(angle);
                const ExPolygons lower = wide_islands_of(*lower_layer, n - 1);
                const ExPolygons current = wide_islands_of(layer, n);
                // Islands just like those below lie inside them grown: nothing
                // overhangs (prismatic parts, most layers).
                ExPolygons overhangs =
                    d > 0 && current == lower
                        ? ExPolygons()
                        : clip_diff_expolygons(current, offset_polygons(lower, float(d / 1e-6),
                                                                        JoinType::Square, 0.));
                // What reaches beyond the slope gets its whole step over the lower
                // layer: on a slope the steps of neighbouring layers then meet, so
                // that small-overhang removal sees one slope, not strips too thin to
                // keep, and support reaches the lower layer's edge.
                if (d > 0 && !overhangs.empty())
                    overhangs = clip_diff_expolygons(
                        clip_intersect_expolygons(
                            offset_polygons(overhangs, float(d / 1e-6), JoinType::Square, 0.),
                            current),
                        lower);
                std::erase_if(overhangs,
                              [&](const ExPolygon& o) { return !survives_shrink(o, 0.1 * W); });
                // The floating parts of sharp tails come after these, untested.
                const size_t tested_overhangs = overhangs.size();
                if (automatic)
                    for (const ExPolygon& c : current) {
                        if (rests_on(c, lower) ||
                            expolygon_sets_overlap(offset_to_expolygons(c, float(0.5 * W)),
                                                   lower) ||
                            !survives_shrink(c, 0.1 * W))
                            continue;
                        layer.sharp_tails.push_back(c);
                        layer.sharp_tail_heights.push_back(double(float(layer.height)));
                        const ExPolygons floating = clip_diff_expolygons(c, lower);
                        if (!floating.empty())
                            found_tails = true;
                        overhangs.insert(overhangs.end(), floating.begin(), floating.end());
                    }
                SupportLayer& support = *support_layer_of(n);
                // Most layers have no overhang that could be a cantilever to
                // rest on it.
                const Polygons carrying =
                    std::any_of(overhangs.begin(), overhangs.end(), may_be_cantilever)
                        ? offset_polygons(lower_layer->sliced_polygons, cantilever_support_reach)
                        : Polygons();
                for (size_t i = 0; i < overhangs.size(); ++i) {
                    const ExPolygon& o = overhangs[i];
                    if (i >= tested_overhangs && !survives_shrink(o, 0.1 * W))
                        continue;
                    support.overhang_areas.push_back(o);
                    if (!may_be_cantilever(o))
                        continue;
                    const Polygons resting = clip_intersect(o, carrying);
                    if (resting.empty())
                        continue;
                    const double m = overhang_reach(o, resting);
                    if (m > cantilever_reach) {
                        atomic_max(longest_cantilever, m);
                        layer.cantilevers.push_back(o);
                        LogLine() << "found a cantilever cluster. layer_nr=" << n << m;
                        found_cantilever = true;
                    }
                }
            }
        });
    max_cantilever_dist = longest_cantilever.load();
    has_sharp_tails = has_sharp_tails || found_tails.load();
    has_cantilever = has_cantilever || found_cantilever.load();
    LogLine() << "max_cantilever_dist=" << max_cantilever_dist;
    return true;
}

void TreeSupportGenerator::detect_overhangs(bool first_sharp_tail_only) {
    PrintObject& obj = *object;
    // The enforcers and blockers (step 6) need nothing the layers give: they
    // are made while the layers are looked at.
    const std::vector<Polygons> no_plate_mask;
    SupportMasks masks;
    bool detected = false;
    tbb::parallel_invoke([&] { detected = detect_layer_overhangs(); },
                         [&] {
                             if (support_type_is_tree(support_type))
                                 masks = make_support_masks(obj, no_plate_mask);
                         });
    if (!detected)
        return;
    const Print& print = *obj.print();
    const LayerPtrs& layers = obj.layers();
    const PrintObjectConfig& config = *object_config;
    const DetectionSettings settings = detection_settings(obj, *object_config, support_type);
    const double W = settings.W;
    const double M = config.max_bridge_length.value / 1e-6;
    const bool automatic = settings.automatic;
    const bool critical_only = automatic && config.support_critical_regions_only.value;
    const bool remove_small = automatic && config.support_remove_small_overhang.value;
    const SupportLayerPtrs& support_layers = obj.support_layers();
    const auto support_layer_of = [&](size_t n) { return support_layers[raft_layers + n]; };

    // Steps 4 and 5 side by side: the tails followed upwards, and the areas
    // found so far grown for the clusters.
    std::vector<ExPolygons> tails(layers.size());
    std::vector<std::vector<ExPolygons>> grown(layers.size());
    tbb::parallel_invoke(
        [&] {
            if (automatic && !first_sharp_tail_only)
                propagate_sharp_tails_by_stretches(obj, W, tails);
        },
        [&] {
            tbb::parallel_for(size_t(1), layers.size(), [&](size_t n) {
                for (const ExPolygon& o : support_layer_of(n)->overhang_areas)
                    grown[n].push_back(TreeOverhangCluster::grown_for_join(o, W));
            });
        });
    tbb::parallel_for(size_t(1), layers.size(), [&](size_t n) {
        for (const ExPolygon& tail : tails[n])
            grown[n].push_back(TreeOverhangCluster::grown_for_join(tail, W));
    });
    for (size_t n = 0; n < tails.size(); ++n) {
        if (tails[n].empty())
            continue;
        has_sharp_tails = true;
        ExPolygons& areas = support_layer_of(n)->overhang_areas;
        areas.insert(areas.end(), tails[n].begin(), tails[n].end());
    }

    // Step 5: clusters of touching overhangs.
    std::vector<TreeOverhangCluster> clusters;
    for (size_t n = 0; n < layers.size() && !print.canceled(); ++n) {
        const Layer& layer = *layers[n];
        const ExPolygons& overhangs = support_layer_of(n)->overhang_areas;
        for (size_t i = 0; i < overhangs.size(); ++i) {
            const ExPolygon& o = overhangs[i];
            TreeOverhangCluster* cluster = nullptr;
            for (TreeOverhangCluster& candidate : clusters)
                if (n > 0 && candidate.try_join(o, int32_t(n), W, grown[n][i])) {
                    cluster = &candidate;
                    break;
                }
            if (cluster == nullptr)
                cluster = &clusters.emplace_back(o, int32_t(n));
            if (expolygon_sets_overlap({o}, layer.cantilevers))
                cluster->is_cantilever = true;
        }
    }

    // Step 6: the modelled and painted enforcers and blockers made above.
    std::vector<Polygons>& enforcers = masks.enforcer_masks;
    std::vector<Polygons>& blockers = masks.blocker_masks;

    // Step 7: small clusters are blocked.
    if (remove_small) {
        if (blockers.size() < layers.size())
            blockers.resize(layers.size());
        // Each cluster is judged on its own, side by side; the blockers
        // follow in the clusters' order.
        tbb::parallel_for(tbb::blocked_range<size_t>(0, clusters.size(), 1),
                          [&](const tbb::blocked_range<size_t>& range) {
                              for (size_t c = range.begin(); c < range.end(); ++c)
                                  judge_cluster_size(clusters[c], layers, W);
                          });
        for (const TreeOverhangCluster& cluster : clusters)
            if (cluster.is_small)
                for (const auto& [layer, area] : cluster.layer_areas)
                    blockers[size_t(layer)].push_back(area->contour);
    }
    clusters.clear();

    // Step 8: the final areas with their types, each layer on its own.
    std::vector<char> overhangs_found(layers.size(), 0);
    std::vector<char> cantilevers_found(layers.size(), 0);
    tbb::parallel_for(size_t(0), layers.size(), [&](size_t n) {
        if (print.canceled())
            return;
        const Layer& layer = *layers[n];
        const Layer* lower_layer = layer.lower_layer;
        SupportLayer& support = *support_layer_of(n);
        ExPolygons& areas = support.overhang_areas;
        if (critical_only) {
            areas = lower_layer != nullptr
                        ? clip_diff_expolygons(layer.sharp_tails, lower_layer->sliced_polygons)
                        : layer.sharp_tails;
            areas.insert(areas.end(), layer.cantilevers.begin(), layer.cantilevers.end());
        }
        if (n < blockers.size() && !blockers[n].empty())
            areas = clip_diff_expolygons(areas,
                                         offset_polygons(clip_union(blockers[n]), blocker_margin));
        // Bridges go without support only when asked: a cantilever's underside
        // is a bridge surface too, and would keep only its anchor strips.
        if (config.bridge_no_support.value && M > 0 && !areas.empty() && lower_layer != nullptr) {
            bool keep_polygon = true;
            if (support_style == smsTreeHybrid) {
                double area_sum = 0;
                for (const ExPolygon& area : areas)
                    area_sum += area.net_area();
                keep_polygon = !(area_sum > polygon_node_area_limit);
            }
            obj.remove_bridges_from_overhangs(*lower_layer, layer, float(W), areas, float(M),
                                              keep_polygon);
        }
        // Whatever rewrote the areas, each keeps its type beside it.
        support.overhang_types.assign(areas.size(), SupportLayer::Detected);
        if (n < enforcers.size() && lower_layer != nullptr && !enforcers[n].empty()) {
            const double f = thinnest_outer_wall(layer);
            const Polygons carried = offset_polygons(lower_layer->sliced_polygons, float(0.05 * f),
                                                     JoinType::Square, 0.);
            const ExPolygons enforced = clip_diff_expolygons(
                clip_intersect_expolygons(layer.sliced_polygons, enforcers[n]), carried);
            areas.insert(areas.end(), enforced.begin(), enforced.end());
            support.overhang_types.resize(areas.size(), SupportLayer::Enforced);
        }
        overhangs_found[n] = !areas.empty();
        cantilevers_found[n] = !layer.cantilevers.empty();
    });
    has_overhangs =
        std::find(overhangs_found.begin(), overhangs_found.end(), 1) != overhangs_found.end();
    has_cantilever = has_cantilever || std::find(cantilevers_found.begin(), cantilevers_found.end(),
                                                 1) != cantilevers_found.end();
}

} // namespace Plyvex
