/*
 * Turns a layer's ironing settings into extrusion paths in two stages. First the regions become
 * sorted entries, runs of entries with equal settings become one span, and each span's outlines
 * are clipped to the inset outline of the layer. Then generate_ironing fills the spans' areas and
 * stores the paths in the fills of each span's first region. The layer's slices, fill surfaces and
 * sliced outline must be in place beforehand, and a second call would add the paths again.
 */
#include "engine/fill/Fill.hpp"
#include "engine/fill/Ironing.hpp"
#include "engine/fill/PolylinePaths.hpp"
#include "engine/geometry/Tolerances.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/slicing/ExtrusionEntityCollection.hpp"
#include "engine/utils/Exception.hpp"
#include "interfaces/scrivo/KVLog.h"

#include <algorithm>
#include <memory>
#include <numbers>
#include <tuple>

namespace Plyvex {

namespace {

struct IroningEntry {
    InfillPattern pattern;
    int extruder;
    bool infill_only;
    double line_spacing;
    double height;
    double speed;
    double angle;
    RegionLayer* region;

    // The tuple holds references into the entry, so it must not outlive it. Pattern is left out,
    // which is why same_span compares it separately.
    auto sort_key() const {
        return std::tie(extruder, infill_only, line_spacing, height, speed, angle);
    }
};

void append_outlines(const ExPolygon& area, Polygons& out) {
    out.push_back(area.contour);
    out.insert(out.end(), area.holes.begin(), area.holes.end());
}

std::vector<IroningEntry> ironing_entries(const Layer& layer) {
    std::vector<IroningEntry> entries;
    const double layer_height = layer.object->config().layer_height.value;
    for (RegionLayer* region : layer.layer_regions) {
        if (region->slices.surfaces.empty())
            continue;
        const PrintRegionConfig& config = region->region().config();
        const IroningType type = config.ironing_type.value;
        const bool tops = config.top_shell_layers.value > 0;
        // Top-surface and topmost ironing need at least one top shell layer, and topmost also
        // needs that no layer lies above. itAllSolid passes without that check, since it can iron
        // bottom and internal solid areas too.
        if (type == itNoIroning || (type == itTopSurfaces && !tops) ||
            (type == itTopmostOnly && (!tops || layer.upper_layer)) ||
            (type != itTopSurfaces && type != itTopmostOnly && type != itAllSolid))
            continue;
        // A negative angle selects the region's infill direction, while 0 is a real angle.
        const double degrees = config.ironing_angle.value >= 0 ? config.ironing_angle.value
                                                               : config.infill_direction.value;
        // The flow is a percentage of the layer height: a 0.2 mm layer at 10 gives a height of
        // 0.02 mm.
        entries.push_back({config.ironing_pattern.value, config.solid_infill_filament.value, false,
                           config.ironing_spacing.value,
                           layer_height * 0.01 * config.ironing_flow.value,
                           config.ironing_speed.value, degrees * std::numbers::pi / 180., region});
    }
    // Sorting puts equal settings next to each other, which the run search in
    // collect_ironing_spans depends on. Being stable, it keeps equal entries in layer order, so a
    // run's first region is the earliest of its regions.
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const IroningEntry& a, const IroningEntry& b) { return a.sort_key() < b.sort_key(); });
    return entries;
}

bool same_span(const IroningEntry& a, const IroningEntry& b) {
    return a.sort_key() == b.sort_key() && a.pattern == b.pattern;
}

// The outlines one region contributes: whole slices when everything solid
// is ironed and nothing sparse shows, else top (and bottom) slices, and
// internal solid fill into `infill`.
void gather_region(const RegionLayer& region, Polygons& polygons, Polygons& infill) {
    const PrintRegionConfig& config = region.region().config();
    const bool iron_everything = config.ironing_type.value == itAllSolid;
    // Sparse infill at up to 95 % density, an internal bridge or a void rules out ironing whole
    // slices; sparse infill at 96 % does not.
    bool iron_completely = iron_everything;
    for (const Surface& s : region.fill_surfaces.surfaces)
        if ((s.surface_type == SurfaceType::Internal && config.sparse_infill_density.value <= 95) ||
            s.surface_type == SurfaceType::InternalBridge ||
            s.surface_type == SurfaceType::InternalVoid)
            iron_completely = false;
    for (const Surface& s : region.slices.surfaces) {
        const bool take =
            iron_completely ||
            (s.surface_type == SurfaceType::Top && config.top_shell_layers.value > 0) ||
            (iron_everything && s.surface_type == SurfaceType::Bottom &&
             config.bottom_shell_layers.value > 0);
        if (take)
            append_outlines(s.expolygon, polygons);
    }
    // When whole slices are taken they already cover the internal solid areas, so these are
    // gathered only in the other case.
    if (iron_everything && !iron_completely)
        for (const Surface& s : region.fill_surfaces.surfaces)
            if (s.surface_type == SurfaceType::InternalSolid)
                append_outlines(s.expolygon, infill);
}

} // namespace

std::vector<IroningSpan> collect_ironing_spans(const Layer& layer) {
    std::vector<IroningSpan> spans;
    const std::vector<IroningEntry> entries = ironing_entries(layer);
    const std::vector<double>& nozzles = layer.object->print()->config().nozzle_diameter.values;
    for (size_t i = 0; i < entries.size();) {
        size_t end = i + 1;
        while (end < entries.size() && same_span(entries[i], entries[end]))
            ++end;
        const IroningEntry& first = entries[i];
        IroningSpan span{first.pattern,      first.extruder,
                         first.line_spacing, first.height,
                         first.angle,        0,
                         first.region,       {}};
        // Extruders count from 1, so extruder 2 reads nozzles[1]. Extruder 0 wraps to a huge index
        // and, like one past the end, takes the first nozzle.
        const size_t nozzle_index = size_t(first.extruder - 1);
        span.nozzle_diameter = nozzle_index < nozzles.size() ? nozzles[nozzle_index]
                               : nozzles.empty()             ? 0.
                                                             : nozzles.front();
        if (span.nozzle_diameter <= 0) {
            // The extrusion height is scaled by spacing over nozzle.
            scrivo::KVLog::Instance().warn(
                "Ironing of layer {} skipped: filament {} has no nozzle diameter", layer.layer_id,
                first.extruder);
            i = end;
            continue;
        }
        Polygons polygons, infill;
        for (size_t k = i; k < end; ++k)
            gather_region(*entries[k].region, polygons, infill);
        // Growing by 10 units makes touching outlines overlap, so no hairline gap stays where
        // internal solid areas or neighbouring regions meet the rest. A lone region without
        // internal solid fill keeps its outlines unchanged.
        if (!infill.empty()) {
            polygons.insert(polygons.end(), infill.begin(), infill.end());
            polygons = offset_polygons(polygons, 10.f);
        } else if (end - i > 1) {
            polygons = offset_polygons(polygons, 10.f);
        }
        // Half a nozzle of inset keeps the nozzle's edge within the layer's outline: a 0.4 mm
        // nozzle gives 0.2 mm.
        const Polygons printable = offset_polygons(
            layer.sliced_polygons, float(-0.5 * span.nozzle_diameter / mm_per_unit));
        span.areas = clip_intersect_expolygons(polygons, printable);
        spans.push_back(std::move(span));
        i = end;
    }
    return spans;
}

void Layer::generate_ironing() {
    const std::vector<IroningSpan> spans = collect_ironing_spans(*this);
    InfillParams params;
    params.density = 1.f;
    params.anchor_length = 1000.f;
    params.anchor_length_max = 1000.f;
    params.resolution = 0.0125;
    params.keep_spacing = true;
    params.monotonic = true;
    params.reversible = true;

    // Only values shared by the whole layer are set here. Spacing, angle and link length belong to
    // a span and must be set again for each one, because a filler is reused while the pattern
    // stays the same.
    const auto make_filler = [this](InfillPattern pattern) {
        std::unique_ptr<Fill> filler = Fill::create_for_pattern(pattern);
        filler->bounding_box = object->centred_bounding_box();
        filler->layer_id = layer_id;
        filler->z = print_z;
        filler->overlap = 0;
        return filler;
    };
    InfillPattern pattern = ipZigZag;
    std::unique_ptr<Fill> filler = make_filler(pattern);
    Surface surface(SurfaceType::Top, ExPolygon());
    for (const IroningSpan& span : spans) {
        if (span.pattern != pattern) {
            pattern = span.pattern;
            filler = make_filler(pattern);
        }
        filler->spacing = span.line_spacing;
        filler->angle = float(span.angle);
        filler->max_link_length = int32_t(3. * span.line_spacing / mm_per_unit);
        // The rescaled height makes the volume equal span height times line spacing. With 0.02 mm
        // height, 0.1 mm spacing and a 0.4 mm nozzle, height becomes 0.005 mm and the volume 0.4 *
        // 0.005 = 0.002 mm3 per mm, the same as 0.02 * 0.1.
        const double height = span.height * span.line_spacing / span.nozzle_diameter;
        const float width = Flow::width_from_spacing(float(span.nozzle_diameter), float(height));
        const double mm3_per_mm = span.nozzle_diameter * height;
        for (const ExPolygon& area : span.areas) {
            surface.expolygon = area;
            Polylines lines;
            try {
                lines = filler->generate_paths(surface, params);
            } catch (const InfillFailedException&) {
                // An area that cannot be filled is dropped, and the remaining areas still get
                // their paths.
                continue;
            }
            if (lines.empty())
                continue;
            auto collection = std::make_unique<ExtrusionEntityCollection>();
            collection->no_sort = true;
            append_polylines_as_paths(collection->entities, std::move(lines),
                                      ExtrusionRole::Ironing, mm3_per_mm, width, float(height),
                                      true);
            // Release comes after push_back so that the collection is still freed if push_back
            // throws. Areas from all regions of the span end up in this one region.
            span.first_region->fills.entities.push_back(collection.get());
            collection.release();
        }
    }
}

} // namespace Plyvex
