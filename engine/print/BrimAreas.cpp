/*
 * Works out where brim may be printed on the first layer, as plate-relative areas in units of 1e-6
 * mm. `compute_brim_areas` goes through the filaments in printing order; for each object it builds
 * the brim island by island in object coordinates, places it at every instance and cuts away what
 * earlier objects have claimed. Zones to keep free are gathered along the way and subtracted only
 * once all objects and supports have added theirs. A last pass drops brim pieces that are near
 * nothing they could hold on to.
 */
#include "engine/print/BrimAreas.hpp"

#include "engine/geometry/Rounding.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/model/BrimSizingInputs.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/model/RecordedPrintValues.hpp"
#include "engine/print/AutoBrimWidth.hpp"
#include "engine/print/FirstLayerFootprint.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/SupportLayer.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Plyvex {

namespace {

// With miter joins this is a ratio, not a length: a corner may reach at most three times the
// offset distance before it is cut off.
constexpr double miter_limit = 3.;

ExPolygons grown_round(const Polygons& polygons, float delta) {
    return offset_to_expolygons(polygons, delta, JoinType::Round, brim_arc_tolerance);
}
ExPolygons grown_round(const ExPolygons& regions, float delta) {
    return offset_to_expolygons(regions, delta, JoinType::Round, brim_arc_tolerance);
}
ExPolygons mitred(const Polygons& polygons, float delta) {
    return offset_to_expolygons(polygons, delta, JoinType::Miter, miter_limit);
}

void append_moved(ExPolygons& to, ExPolygons&& from) {
    append_expolygons_moving(to, from);
}

// Takes a copy, so that the same object-relative areas can be placed again for the next instance.
ExPolygons shifted(ExPolygons regions, const Point& shift) {
    for (ExPolygon& region : regions)
        region.shift_by(shift);
    return regions;
}

// Holes turned outward, so that offsets shrink them as areas of their own.
Polygons holes_as_areas(const ExPolygon& island) {
    Polygons holes = island.holes;
    for (Polygon& hole : holes)
        std::reverse(hole.points.begin(), hole.points.end());
    return holes;
}

// The brim settings of one object; lengths scaled unless said otherwise.
struct BrimSettings {
    BrimType type;
    double spacing_mm; // S: the spacing in whole units, in mm
    float spacing;     // s
    float gap;
    float width;      // Q: the configured width, an even number of spacings
    float additional; // 5 mm, an even number of spacings
    bool outer;
    bool inner;
    // Simplification tolerance for the contour on which ear corners are looked for; 0 turns the
    // simplification off.
    int32_t ear_length;
    // In degrees, unlike the radians used in `brim_ears`.
    double ear_angle;

    BrimSettings(const PrintObjectConfig& config, float flow_spacing) {
        // The spacing is first cut to whole units and everything else derived from that, so widths
        // are multiples of the same spacing that the brim loops are laid with.
        const int32_t units = round_toward_zero(double(flow_spacing) / 1e-6);
        type = config.brim_type.value;
        spacing_mm = double(units) * 1e-6;
        spacing = float(units);
        gap = float(config.brim_object_gap.value / 1e-6);
        width = even_spacings(config.brim_width.value);
        additional = even_spacings(5.);
        // An automatic brim is outer only; ears go both outside and into holes.
        outer = type == btAutoBrim || type == btBrimEars || type == btOuterOnly ||
                type == btOuterAndInner;
        inner = type == btBrimEars || type == btInnerOnly || type == btOuterAndInner;
        ear_length = round_toward_zero(config.brim_ears_detection_length.value / 1e-6);
        ear_angle = config.brim_ears_max_angle.value;
    }
    // A width in mm rounded down to an even number of spacings, scaled.
    float even_spacings(double mm) const {
        // At 0.45 mm spacing, 5 mm gives floor(5.56) = 5 pairs, so 4.5 mm. Anything below two
        // spacings becomes 0, which means no brim.
        return float(std::floor(mm / spacing_mm * 0.5) * spacing_mm * 2 / 1e-6);
    }
};

// The model volumes of a first-layer group, in listing order.
std::vector<const ModelVolume*> group_volumes(const PrintObject& object,
                                              const FirstLayerGroup& group) {
    // An object that shares another's data has its volume ids looked up in the model of that other
    // object.
    const PrintObject& owner = object.shared_object() ? *object.shared_object() : object;
    std::vector<const ModelVolume*> volumes;
    if (!owner.model_object())
        return volumes;
    // The order follows the group's ids, not the model's volumes; an id without a volume is
    // skipped.
    for (uint64_t id : group.volume_ids)
        for (const ModelVolume* volume : owner.model_object()->volumes)
            if (volume->id() == id) {
                volumes.push_back(volume);
                break;
            }
    return volumes;
}

// An object's brim islands and the areas it keeps other brims out of,
// before placement.
struct ObjectBrim {
    // Both lists are in object coordinates and may hold overlapping areas.
    ExPolygons brim;
    ExPolygons no_brim;
};

// `q` is the scaled brim width and `height` the value filled in by `auto_brim_width`, 0 for other
// brim types. Adds to `out.brim` what this island prints, and to `out.no_brim` the zones on those
// sides where it prints none.
void add_island_brim(const BrimSettings& b, const ExPolygon& island, float q, double height,
                     float no_brim_offset, ObjectBrim& out) {
    const bool automatic = b.type == btAutoBrim;
    float width = q;
    // A tall, thin island whose automatic width came out as 0 still gets some brim. Area over
    // perimeter measures thinness: 2 x 50 mm gives 100 / 104 = 0.96 mm and qualifies, 4 x 50 mm
    // gives 1.85 mm and does not.
    if (q < 5000000.f && automatic && height > 10 &&
        island.net_area() / island.contour.perimeter() < 1100000. && q < b.spacing)
        width = q + b.additional;
    if (automatic) {
        const Point size = island.contour.extents().extent();
        // The brim is never wider than the longer side of the island's box. A 3 x 3 mm island
        // widened to 4.5 mm is capped at 3 mm, which the rounding below turns into 2.7 mm at 0.45
        // mm spacing.
        width = std::min(width, float(std::max(size.x, size.y)));
    }
    // Repeated because the cap above can leave a width that is not an even number of spacings.
    width = std::floor(width / b.spacing * 0.5f) * b.spacing * 2;
    const Polygons holes = holes_as_areas(island);

    if (b.outer) {
        // Only the contour is grown, so the holes are filled and the outer brim cannot appear
        // inside them. Subtracting `grown` leaves the gap free between island and brim.
        const ExPolygons grown = grown_round(Polygons{island.contour}, b.gap);
        if (b.type == btBrimEars)
            append_moved(
                out.brim,
                clip_diff_expolygons(brim_ears(grown, round_toward_zero(width - b.gap - b.spacing),
                                               b.ear_length, b.ear_angle, true),
                                     grown));
        else
            append_moved(out.brim, clip_diff_expolygons(grown_round(grown, width), grown));
    }
    if (b.inner) {
        // The holes are areas here, so negative offsets move away from the rim into the hole. The
        // brim is the ring between the two offsets; in a hole 6 mm across with a width of 4.5 mm
        // and a gap of 0.1 mm, `core` is empty and the ring fills the hole up to the gap.
        const ExPolygons inner = mitred(holes, -b.gap);
        const ExPolygons core = mitred(holes, -(q + b.gap));
        if (b.type == btBrimEars)
            append_moved(out.brim, clip_diff_expolygons(
                                       brim_ears(inner, round_toward_zero(q - b.gap - b.spacing),
                                                 b.ear_length, b.ear_angle, false),
                                       core));
        else
            append_moved(out.brim, clip_diff_expolygons(inner, core));
    }
    // Along the inside of holes without a brim of their own, so that another
    // object standing in the hole keeps its brim off the rim.
    if (!b.inner)
        append_moved(out.no_brim, clip_diff_expolygons(holes, mitred(holes, -5000000.f)));
    // Without an outer brim, other brims are kept `no_brim_offset` away from the outline. The
    // holes are left out here, as they are dealt with separately.
    if (!b.outer)
        append_moved(out.no_brim,
                     clip_diff_expolygons(mitred(Polygons{island.contour}, no_brim_offset), holes));
    // With no brim on either side, the rest of each hole is closed to other brims as well.
    if (!b.inner && !b.outer)
        append_moved(out.no_brim, mitred(holes, -no_brim_offset));
}

// Areas of the first support layer that brims must avoid, in object coordinates. Support type 0 is
// taken from its extrusions and type 1 from its sliced outlines; other types contribute nothing.
ExPolygons support_obstacles(const PrintObject& object, const BrimSettings& b,
                             float no_brim_offset) {
    ExPolygons out;
    if (object.support_layers().empty())
        return out;
    const SupportLayer& first = *object.support_layers().front();
    if (first.support_type == 0) {
        Polygons covered;
        first.support_fills.covered_area_by_spacing(covered, 0.f);
        for (Polygon& polygon : covered)
            out.emplace_back(std::move(polygon));
    } else if (first.support_type == 1) {
        for (const ExPolygon& island : first.sliced_polygons) {
            if (!b.outer)
                append_moved(out,
                             clip_diff_expolygons(mitred(Polygons{island.contour}, no_brim_offset),
                                                  island.holes));
            if (!b.inner && !b.outer)
                append_moved(out, mitred(holes_as_areas(island), -no_brim_offset));
            // The zero offset returns the bare contour with its holes filled, so brim is kept out
            // of the holes in the support too.
            if (b.inner || b.outer)
                append_moved(out, mitred(Polygons{island.contour}, 0.f));
            out.push_back(island);
        }
    }
    return out;
}

bool any_support(const PrintObjectConfig& config) {
    return config.enable_support.value || config.enforce_support_layers.value > 0 ||
           config.raft_layers.value > 0;
}

const PrintObject* object_with_id(const Print& print, uint64_t id) {
    for (const PrintObject* object : print.objects())
        if (object->id() == id)
            return object;
    return nullptr;
}

} // namespace

// Places a disc on every sharp corner: convex ones for outer ears, reflex ones for inner. Discs
// are neither merged nor trimmed here, so the caller has to cut them against the island.
ExPolygons brim_ears(const ExPolygons& areas, int32_t radius, int32_t detection_length,
                     double max_angle, bool outer) {
    ExPolygons ears;
    if (radius <= 0)
        return ears;
    Polygon disc;
    for (int k = 0; k < 24; ++k) {
        const double a = 2 * std::numbers::pi * k / 24;
        disc.points.emplace_back(int32_t(std::round(std::cos(a) * radius)),
                                 int32_t(std::round(std::sin(a) * radius)));
    }
    // The vertex search takes the complement in radians: a `max_angle` of 125 degrees becomes 55
    // degrees, about 0.96.
    const double angle = (180 - max_angle) * std::numbers::pi / 180;
    for (const ExPolygon& area : areas) {
        Polygon contour = area.contour;
        if (detection_length > 0 && !contour.points.empty()) {
            Points closed = contour.points;
            // The simplification works on an open line, so the contour is closed for it and the
            // repeated point removed again afterwards.
            closed.push_back(closed.front());
            Points reduced = reduce_points_douglas_peucker(closed, detection_length);
            // Five points mean four distinct corners plus the repeated one. A contour that
            // simplifies to fewer is used in its full detail instead.
            if (reduced.size() >= 5) {
                reduced.pop_back();
                contour.points = std::move(reduced);
            }
        }
        for (const Point& corner :
             outer ? contour.convex_vertices(angle) : contour.reflex_vertices(angle)) {
            Polygon ear = disc;
            ear.shift_by(corner);
            ears.emplace_back(std::move(ear));
        }
    }
    return ears;
}

// The order of `first_layer_filaments` decides who wins: where brims of two objects meet, the
// object printed first keeps the ground and the later one is cut back.
ExPolygons compute_brim_areas(const Print& print, float no_brim_offset,
                              std::map<uint64_t, ExPolygons>& object_brim_areas,
                              const std::vector<std::pair<uint64_t, int>>& object_filaments,
                              const std::vector<int>& first_layer_filaments) {
    const Polygon bed(printable_area_polygon());
    // A ring 30 mm wide around the bed becomes a forbidden zone, which trims brims at the bed
    // edge. Without a bed shape no such limit applies.
    ExPolygons bed_ring;
    if (!bed.points.empty())
        bed_ring = clip_diff_expolygons(grown_round(Polygons{bed}, 30000000.f), bed);

    const float flow_spacing = first_layer_flow(print).spacing();
    ExPolygons result;
    ExPolygons no_brim;
    ExPolygons footprints;
    // Object and support are each handled once per id, even if a filament or an id is listed more
    // than once.
    struct Pending {
        bool object = true;
        bool support = true;
    };
    std::map<uint64_t, Pending> pending;
    for (const auto& [id, filament] : object_filaments)
        pending[id];

    for (const int f0 : first_layer_filaments) {
        // The filament order is 0-based while `object_filaments` and the settings count from 1.
        const int e = f0 + 1;
        for (const auto& [id, filament] : object_filaments) {
            const PrintObject* object = object_with_id(print, id);
            if (!object)
                continue;
            const PrintObjectConfig& config = object->config();
            const BrimSettings b(config, flow_spacing);
            Pending& flags = pending[id];

            if (filament == e && flags.object) {
                ObjectBrim own;
                const bool automatic = b.type == btAutoBrim;
                const double adhesion = automatic ? brim_adhesion_factor(*object) : 1.;
                const double speed = automatic && object->model_object()
                                         ? model_object_max_speed(*object->model_object())
                                         : 0.;
                for (const FirstLayerGroup& group : object->first_layer_groups()) {
                    const std::vector<const ModelVolume*> volumes = group_volumes(*object, group);
                    // A group for which no model volume is found gets neither brim nor keep-out
                    // zone of its own; the footprint below still covers its slices.
                    if (volumes.empty())
                        continue;
                    float q = b.width;
                    double height = 0;
                    if (automatic)
                        q = b.even_spacings(
                            auto_brim_width(adhesion, speed, volumes, group.slices, height));
                    for (const ExPolygon& island : group.slices)
                        add_island_brim(b, island, q, height, no_brim_offset, own);
                }
                ExPolygons footprint;
                // The footprint goes into `no_brim` as well, so even the object's own brim keeps
                // the gap and ears are trimmed off the part.
                if (!object->layers().empty())
                    footprint = grown_round(object->layers().front()->sliced_polygons, b.gap);
                own.no_brim.insert(own.no_brim.end(), footprint.begin(), footprint.end());
                flags.object = false;
                for (const PrintInstance& instance : object->instances()) {
                    const Point shift = instance.shift_relative_to_plate();
                    // `result` holds only the brims of objects handled before this one; it is
                    // extended after all instances are placed, so copies of one object are not cut
                    // against each other.
                    if (!own.brim.empty())
                        append_moved(object_brim_areas[id],
                                     clip_diff_expolygons(shifted(own.brim, shift), result));
                    append_moved(no_brim, shifted(own.no_brim, shift));
                    append_moved(footprints, shifted(footprint, shift));
                }
                if (const auto it = object_brim_areas.find(id); it != object_brim_areas.end())
                    result.insert(result.end(), it->second.begin(), it->second.end());
            }

            // Filament 0 means no fixed choice: support then prints with the object's filament
            // when printing by object, otherwise with the first one in the order, so {2, 0} gives
            // 3. Without any support it stays 0, which matches no filament.
            int support_filament = config.support_filament.value;
            if (support_filament == 0 && any_support(config))
                support_filament = print.config().print_sequence.value == psByObject
                                       ? filament
                                       : first_layer_filaments.front() + 1;
            if (support_filament == e && flags.support) {
                const ExPolygons obstacles = support_obstacles(*object, b, no_brim_offset);
                flags.support = false;
                for (const PrintInstance& instance : object->instances())
                    append_moved(no_brim, shifted(obstacles, instance.shift_relative_to_plate()));
            }
        }
    }
    if (!bed_ring.empty())
        no_brim.push_back(bed_ring.front());

    // This has to wait until here, since objects and supports later in the order still add zones
    // that earlier brims must avoid.
    for (const PrintObject* object : print.objects())
        if (const auto it = object_brim_areas.find(object->id()); it != object_brim_areas.end())
            it->second = clip_diff_expolygons(it->second, no_brim);

    // Brim islands that hold on to nothing (neither a footprint, nor another
    // island of their object, nor another object's brim) are dropped.
    result.clear();
    // Two spacings: a piece counts as attached if something it can hold on to lies within this
    // distance.
    const float reach = 2.f * float(round_toward_zero(double(flow_spacing) / 1e-6));
    // `result` is rebuilt from the trimmed areas. Objects already visited offer only the pieces
    // they kept, later ones still all of theirs, so the outcome depends on the order of the
    // objects.
    for (const PrintObject* object : print.objects()) {
        const auto it = object_brim_areas.find(object->id());
        if (it == object_brim_areas.end())
            continue;
        ExPolygons others;
        for (const PrintObject* other : print.objects())
            if (other != object)
                if (const auto o = object_brim_areas.find(other->id());
                    o != object_brim_areas.end())
                    others.insert(others.end(), o->second.begin(), o->second.end());
        const ExPolygons islands = std::move(it->second);
        it->second.clear();
        for (size_t i = 0; i < islands.size(); ++i) {
            // Neighbours come from the full list of the object's pieces, including those already
            // dropped in this loop.
            ExPolygons same;
            for (size_t j = 0; j < islands.size(); ++j)
                if (j != i)
                    same.push_back(islands[j]);
            const ExPolygons near = grown_round(ExPolygons{islands[i]}, reach);
            if (!clip_intersect_expolygons(near, footprints).empty() ||
                !clip_intersect_expolygons(near, same).empty() ||
                !clip_intersect_expolygons(near, others).empty())
                it->second.push_back(islands[i]);
        }
        result.insert(result.end(), it->second.begin(), it->second.end());
    }
    return result;
}

} // namespace Plyvex
