#include "engine/multimaterial/TopBottomColourLayers.hpp"

#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/Tolerances.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/BoxCropping.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/model/PaintState.hpp"
#include "engine/multimaterial/LoadedPainting.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/LayerPassLoop.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/RegionLayer.hpp"
#include "engine/slicing/Flow.hpp"
#include "engine/slicing/MeshSlicer.hpp"
#include "engine/slicing/SlabSlicer.hpp"

#include <algorithm>
#include <optional>

namespace Plyvex {
namespace {

constexpr float below_bed_z = -0.001f;
// About 0.01 mm² in scaled units: smaller top or bottom pieces are noise.
constexpr double top_bottom_min_area = 10000000298.023226;
constexpr float top_bottom_spacing_factor = 0.7f;
// Offsets use miter joins limited to 3 times the distance: a shrunk outline
// moves at most this many distances from where it was.
constexpr double top_bottom_miter_reach = 4.;
constexpr double top_bottom_crop_margin = 1000.;

using ColourLayers = std::vector<std::vector<ExPolygons>>;

// What a layer's top and bottom seeds of one colour leave on the layers below
// (top) and above (bottom) it: entry k - 1 for the k-th layer away.
struct LayerSpreads {
    std::vector<ExPolygons> top, bottom;
};

struct ShellParameters {
    int top = 0;
    int bottom = 0;
    // Scaled units.
    float wall = 0;
    float spacing = 0;
    float radius = 0;
};

// The shells and opening radius of layer `d` for colour `c`, from its
// regions printing walls with that extruder (every region for colour 0).
ShellParameters shell_parameters(const Layer& layer, size_t c, float nozzle) {
    ShellParameters out;
    float wall_mm = 0;
    const PrintRegionConfig* last = nullptr;
    float last_width = 0;
    for (const auto& region : layer.layer_regions) {
        const PrintRegionConfig& config = region->region().config();
        if (c != 0 && config.wall_filament.value != int(c))
            continue;
        out.top = std::max(out.top, config.top_shell_layers.value);
        out.bottom = std::max(out.bottom, config.bottom_shell_layers.value);
        float width = float(config.get_abs_value("outer_wall_line_width", double(nozzle)));
        // A width of 0 asks for the automatic one.
        if (!(width > 0))
            width = Flow::default_extrusion_width(LineRole::OuterWall, nozzle);
        wall_mm = std::max(wall_mm, width);
        last = &config;
        last_width = width;
    }
    if (last == nullptr)
        return out;
    const float spacing = Flow::spacing(last_width, float(layer.height));
    const double w = last->gap_infill_speed.value > 0
                         ? double(last_width) * 0.5
                         : double(last_width) + double(top_bottom_spacing_factor * spacing);
    out.radius = float(w * double(0.5f) / 1e-6);
    out.wall = float(double(wall_mm) / 1e-6);
    out.spacing = float(double(spacing) / 1e-6);
    return out;
}

void add_raw(std::vector<Polygons>& raw, std::vector<Polygons>&& sliced) {
    if (std::all_of(sliced.begin(), sliced.end(), [](const Polygons& p) { return p.empty(); }))
        return;
    if (raw.empty()) {
        raw = std::move(sliced);
        return;
    }
    for (size_t i = 0; i < sliced.size() && i < raw.size(); ++i) {
        if (sliced[i].empty())
            continue;
        if (raw[i].empty())
            raw[i] = std::move(sliced[i]);
        else
            raw[i].insert(raw[i].end(), sliced[i].begin(), sliced[i].end());
    }
}

// Slivers thinner than twice the radius removed; the outlines go through both
// offsets flat and are nested once at the end.
ExPolygons opened(const Polygons& outlines, float radius) {
    return offset_to_expolygons(offset_polygons(outlines, -radius), radius);
}

class TopBottomSpreader {
public:
    TopBottomSpreader(const PrintObject& object, const std::vector<ExPolygons>& inputs,
                      size_t colours, const std::function<void()>& cancel)
        : m_object(object), m_inputs(inputs), m_colours(colours + 1),
          m_count(object.layers().size()), m_cancel(cancel) {}

    ColourLayers run() {
        m_seed.assign(m_colours, std::vector<ExPolygons>(m_count));
        m_spreads.assign(m_colours, std::vector<LayerSpreads>(m_count));
        slice_and_spread();
        ColourLayers result(m_colours, std::vector<ExPolygons>(m_count));
        parallel_for_layers(m_count, 1, [&](size_t i) { combine(i, result); });
        return result;
    }

private:
    // Each colour fills only its own tables, so a colour spreads its slabs as
    // soon as they are sliced, beside the others still slicing.
    void slice_and_spread() {
        int top = 0, bottom = 0, block = 1;
        for (const Layer* layer : m_object.layers())
            for (const auto& region : layer->layer_regions) {
                const PrintRegionConfig& config = region->region().config();
                top = std::max(top, config.top_shell_layers.value);
                bottom = std::max(bottom, config.bottom_shell_layers.value);
                block = std::max(
                    block,
                    std::max(config.top_shell_layers.value, config.bottom_shell_layers.value) - 1);
            }
        m_block = size_t(block);
        m_top_raw.assign(m_colours, {});
        m_bottom_raw.assign(m_colours, {});
        const bool shells = top > 0 || bottom > 0;
        const std::vector<float> zs =
            shells ? slice_zs_of_layers(m_object.layers()) : std::vector<float>();
        Transform3d placement = m_object.trafo();
        placement.translation().x() -= double(m_object.center_offset().x) * 1e-6;
        placement.translation().y() -= double(m_object.center_offset().y) * 1e-6;
        // Each part's painting is loaded once for all the colours.
        std::vector<const ModelVolume*> parts;
        if (shells)
            for (const ModelVolume* volume : m_object.model_object()->volumes)
                if (volume->is_model_part())
                    parts.push_back(volume);
        std::vector<std::optional<TriangleSelector>> selectors(parts.size());
        parallel_for_layers(parts.size(), 1,
                            [&](size_t v) { selectors[v].emplace(loaded_painting(*parts[v])); });
        parallel_for_layers(m_colours, 1, [&](size_t c) {
            // The volumes keep their order within a colour.
            for (size_t v = 0; c < size_t(paint_state_count) && v < parts.size(); ++v) {
                const IndexedMesh mesh = selectors[v]->facets_of_state_exact(PaintState(c));
                if (!mesh.indices.empty())
                    slice_colour(mesh, placement * parts[v]->get_matrix(), zs, top > 0, bottom > 0,
                                 c);
            }
            for (auto* raw : {&m_top_raw[c], &m_bottom_raw[c]})
                parallel_for_layers(raw->size(), 1, [&](size_t i) {
                    if (!(*raw)[i].empty())
                        drop_small_polygons((*raw)[i], top_bottom_min_area);
                });
            spread_colour(c);
        });
    }

    // Every layer spreads into its own entry, so the layers spread side by
    // side; combining gathers what reaches a layer.
    void spread_colour(size_t c) {
        parallel_for_layers(m_count, 1, [&](size_t d) { spread(d, c); });
    }

    void slice_colour(const IndexedMesh& mesh, const Transform3d& transform,
                      const std::vector<float>& zs, bool top, bool bottom, size_t c) {
        std::vector<Polygons> tops, bottoms;
        const Eigen::Matrix4f matrix = transform.matrix().cast<float>();
        const bool below_bed =
            !zs.empty() &&
            std::any_of(mesh.vertices.begin(), mesh.vertices.end(), [&](const Vec3f& v) {
                return (matrix * Eigen::Vector4f(v.x(), v.y(), v.z(), 1.f)).z() < below_bed_z;
            });
        if (below_bed) {
            std::vector<float> from_bed{0.f};
            from_bed.insert(from_bed.end(), zs.begin(), zs.end());
            slice_mesh_slabs(mesh, from_bed, transform, top ? &tops : nullptr,
                             bottom ? &bottoms : nullptr, m_cancel);
            for (auto* list : {&tops, &bottoms})
                if (!list->empty())
                    list->erase(list->begin());
            if (bottom && !bottoms.empty()) {
                MeshSliceOptions options;
                options.transform = transform;
                Polygons section = slice_mesh_at_plane(mesh, zs.front(), options);
                section.insert(section.end(), bottoms.front().begin(), bottoms.front().end());
                bottoms.front() = clip_union(section);
            }
        } else {
            slice_mesh_slabs(mesh, zs, transform, top ? &tops : nullptr,
                             bottom ? &bottoms : nullptr, m_cancel);
        }
        add_raw(m_top_raw[c], std::move(tops));
        add_raw(m_bottom_raw[c], std::move(bottoms));
    }

    void spread(size_t d, size_t c) {
        m_cancel();
        const bool has_top = !m_top_raw[c].empty() && !m_top_raw[c][d].empty();
        const bool has_bottom = !m_bottom_raw[c].empty() && !m_bottom_raw[c][d].empty();
        if (!has_top && !has_bottom)
            return;
        const float nozzle = float(m_object.print()->config().nozzle_diameter.values.front());
        const ShellParameters shell = shell_parameters(*m_object.layers()[d], c, nozzle);
        if (!(shell.radius > 0)) {
            cut_unopened_seeds(d, c, has_top, has_bottom);
            return;
        }
        const ExPolygons top =
            has_top ? opened(clip_union(m_top_raw[c][d]), shell.radius) : ExPolygons();
        const ExPolygons bottom =
            has_bottom ? opened(clip_union(m_bottom_raw[c][d]), shell.radius) : ExPolygons();
        if (top.empty() && bottom.empty())
            return;
        BoundingBox around;
        if (!top.empty())
            around = around_seed(top, shell, shell.top);
        if (!bottom.empty())
            around.include(around_seed(bottom, shell, shell.bottom));
        // The skin between two planes can reach past the layer's outline
        // (a thin overhang); the layer gets only what lies on it. Both
        // seeds are cut in one pass, which also unites them.
        ExPolygons seeds = bottom;
        seeds.insert(seeds.end(), top.begin(), top.end());
        m_seed[c][d] =
            clip_intersect_expolygons(seeds, crop_expolygons_to_box(m_inputs[d], around, false));
        if (!top.empty())
            spread_one(top, shell, d, m_spreads[c][d].top, true, shell.top);
        if (!bottom.empty())
            spread_one(bottom, shell, d, m_spreads[c][d].bottom, false, shell.bottom);
    }

    // A colour no region prints walls with has no opening and no shells: its
    // slabs of layer d are united and cut to the layer in one pass.
    void cut_unopened_seeds(size_t d, size_t c, bool has_top, bool has_bottom) {
        Polygons both;
        if (has_top && has_bottom) {
            both.reserve(m_bottom_raw[c][d].size() + m_top_raw[c][d].size());
            both.insert(both.end(), m_bottom_raw[c][d].begin(), m_bottom_raw[c][d].end());
            both.insert(both.end(), m_top_raw[c][d].begin(), m_top_raw[c][d].end());
        }
        const Polygons& slabs = has_top && has_bottom ? both
                                : has_top             ? m_top_raw[c][d]
                                                      : m_bottom_raw[c][d];
        BoundingBox around = extents_of_polygons(slabs);
        around.inflate(top_bottom_crop_margin);
        m_seed[c][d] =
            clip_intersect_expolygons(slabs, crop_expolygons_to_box(m_inputs[d], around, false));
    }

    // Only outlines near a seed can reach it: every layer is cropped to the
    // seed's box grown past the deepest shrink (and its miter tips), which
    // leaves what lies over the seed as it was.
    static BoundingBox around_seed(const ExPolygons& seed, const ShellParameters& shell,
                                   int shells) {
        BoundingBox around = extents_of_expolygons(seed);
        around.inflate(
            double(top_bottom_miter_reach) *
                (double(shells) * double(shell.wall + shell.spacing) + double(shell.radius)) +
            top_bottom_crop_margin);
        return around;
    }

    // The seed's copies shrunk layer by layer below a top (above a bottom)
    // while they last.
    void spread_one(const ExPolygons& seed, const ShellParameters& shell, size_t d,
                    std::vector<ExPolygons>& spreads, bool top, int shells) {
        const float step = shell.wall + shell.spacing;
        const BoundingBox around = around_seed(seed, shell, shells);
        // The shrinking shells stay flat outlines: they are only clipped and
        // offset again, so nesting them would be wasted work.
        Polygons kept;
        const int64_t reach = int64_t(d);
        for (int64_t k = 1;; ++k) {
            const int64_t i = top ? reach - k : reach + k;
            if (top ? !(i > std::max<int64_t>(reach - shells, 0))
                    : !(i < std::min<int64_t>(int64_t(m_count), reach + shells)))
                break;
            if (k == 1)
                kept = crop_expolygons_to_box(m_inputs[d], around, false);
            const Polygons layer = crop_expolygons_to_box(m_inputs[size_t(i)], around, false);
            kept = clip_intersect(kept, layer);
            // A shrink by k steps reaches the seed only from outlines within
            // k steps of it: the rest is left out of the costly offset.
            const Polygons near = crop_polygons_to_box(kept, around_seed(seed, shell, int(k)));
            ExPolygons area =
                opened(clip_intersect(seed, offset_polygons(near, -float(k) * step)), shell.radius);
            if (area.empty())
                break;
            spreads.push_back(std::move(area));
        }
    }

    // What the spreads of one direction bring to layer i, taken over from
    // their layers. The union's input order shapes its output, so the areas
    // come in a fixed order whatever the scheduling: those from layers of
    // even blocks of H layers, then of odd ones, each part bottom up.
    ExPolygons arriving(size_t c, size_t i, bool top) {
        ExPolygons areas;
        const size_t from = top ? i + 1 : i - std::min(i, m_block);
        const size_t to = top ? std::min(m_count, i + 1 + m_block) : i;
        for (const size_t parity : {0, 1})
            for (size_t d = from; d < to; ++d) {
                std::vector<ExPolygons>& spreads =
                    top ? m_spreads[c][d].top : m_spreads[c][d].bottom;
                const size_t k = top ? d - i : i - d;
                if ((d / m_block) % 2 == parity && spreads.size() >= k)
                    append_expolygons_moving(areas, spreads[k - 1]);
            }
        return areas;
    }

    void combine(size_t i, ColourLayers& result) {
        ExPolygons claimed;
        size_t claiming = 0;
        for (size_t c = 0; c < m_colours; ++c) {
            m_cancel();
            // A seed is one clipping result already: a union would give it
            // back as it is.
            ExPolygons& out = result[c][i];
            out = std::move(m_seed[c][i]);
            claiming += !out.empty();
            claimed.insert(claimed.end(), out.begin(), out.end());
        }
        // The claimed areas are united only for a layer that spreads reach.
        bool united = claiming <= 1;
        for (size_t c = 0; c < m_colours; ++c) {
            ExPolygons& out = result[c][i];
            bool grown = false;
            for (const bool top : {true, false}) {
                const ExPolygons areas = arriving(c, i, top);
                if (areas.empty())
                    continue;
                if (!united) {
                    claimed = clip_union_expolygons(claimed);
                    united = true;
                }
                ExPolygons spread = clip_union_expolygons(areas);
                // Only the claimed areas near the spread can cut it.
                BoundingBox near = extents_of_expolygons(spread);
                near.inflate(scaled_geometry_epsilon);
                ExPolygons rest =
                    clip_diff_expolygons(spread, crop_expolygons_to_box(claimed, near, false));
                grown = grown || !rest.empty();
                append_expolygons_moving(out, rest);
            }
            // Seeds alone were united above.
            if (grown)
                out = clip_union_expolygons(out);
        }
        // The lower extruder keeps an overlap; unpainted skin yields to all.
        ExPolygons taken;
        for (size_t c = 1; c < m_colours; ++c) {
            if (!taken.empty() && !result[c][i].empty())
                result[c][i] = clip_diff_expolygons(result[c][i], taken);
            taken.insert(taken.end(), result[c][i].begin(), result[c][i].end());
        }
        if (!taken.empty() && !result[0][i].empty())
            result[0][i] = clip_diff_expolygons(result[0][i], taken);
    }

    const PrintObject& m_object;
    const std::vector<ExPolygons>& m_inputs;
    size_t m_colours;
    size_t m_count;
    const std::function<void()>& m_cancel;
    // H: no spread reaches further than this many layers.
    size_t m_block = 1;
    std::vector<std::vector<Polygons>> m_top_raw, m_bottom_raw;
    ColourLayers m_seed;
    std::vector<std::vector<LayerSpreads>> m_spreads;
};

} // namespace

ColourLayers top_bottom_colour_layers(const PrintObject& object,
                                      const std::vector<ExPolygons>& layer_inputs, size_t colours,
                                      const std::function<void()>& cancel) {
    return TopBottomSpreader(object, layer_inputs, colours, cancel).run();
}

} // namespace Plyvex
