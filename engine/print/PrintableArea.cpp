/*
 * Measures a print against the bed outline, which is first moved to the plate's origin. Object
 * meshes are tested before slicing and yield a ValidationResult, skirt loops are clipped in place
 * and yield a warning, and tower, raft and support paths are reduced to points whose first stray
 * throws. The last two work on finished extrusions, so the skirt, the tower results and the
 * support layers must be filled before they run. Both also do nothing when the bed outline is
 * invalid. Scaled coordinates are 32-bit integers of 1e-6 mm, while the config and the tower
 * blocks are in millimetres.
 */
#include "engine/print/PrintableArea.hpp"

#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"
#include "engine/slicing/SlicingExceptions.hpp"
#include "engine/utils/SaturatedCast.hpp"
#include "engine/utils/TranslateFormat.hpp"
#include "engine/utils/TranslateText.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <limits>
#include <locale>
#include <numbers>
#include <sstream>

namespace Plyvex {

namespace {

// Pieces of a cut skirt loop shorter than this prime nothing.
constexpr double shortest_skirt_piece = 3000000.;

// The outline is copied before it is moved, so the config keeps its bed-relative corners. With a
// plate origin of (250, 0), a corner at (200, 200) becomes (450, 200), the frame in which
// instances and extrusions are placed. A `height_limit` of 0 leaves only the outline to test.
BuildVolume moved_build_volume(const Print& print, double height_limit) {
    Vec2ds outline = print.config().printable_area.values;
    const Vec2d origin = print.plate_origin().head<2>();
    for (Vec2d& corner : outline)
        corner += origin;
    return BuildVolume(outline, height_limit);
}

// Where the model parts of one placement lie: inside only when every part
// above the bed is.
bool placement_inside(const BuildVolume& volume, const ModelObject& object,
                      const ModelInstance& instance) {
    for (const ModelVolume* part : object.volumes) {
        // Modifiers and other volumes that are not model parts print nothing of their own, so they
        // may hang over the edge.
        if (!part->is_model_part() || part->mesh().its.vertices.empty())
            continue;
        const Transform3f matrix = (instance.get_matrix() * part->get_matrix()).cast<float>();
        const MeshPlacement placement = volume.mesh_state(part->mesh().its, matrix, true, true);
        // Only these two states fail. Any other result passes, which is how a part under the bed
        // goes uncounted.
        if (placement == MeshPlacement::crossing || placement == MeshPlacement::outside)
            return false;
    }
    return true;
}

// The object must have a model object, since its name is read here; the caller skips those without
// one. The result keeps a pointer to `object`, so it must not outlive the print object.
ValidationResult object_error(const std::string& format, const PrintObject& object) {
    ValidationResult result;
    result.message = translate_format(format, {object.model_object()->name});
    result.object = &object;
    result.opt_key = "printable_area";
    return result;
}

// Extrusion centre lines on the bed: on a rectangle within a micron of its
// edges, on other outlines edges included.
class BedTest {
public:
    // Only a reference to `volume` is kept, so the volume must outlive this test.
    explicit BedTest(const BuildVolume& volume)
        : volume_(volume), box_(volume.outline_polygon.points) {}

    bool valid() const { return volume_.bed_kind != BuildVolumeKind::Invalid; }

    // `p` moved by `shift`, without overflowing.
    bool contains(const Point& p, const Point& shift) const {
        // The sum of two 32-bit coordinates can exceed 32 bits, so it is formed in 64. On a
        // rectangle it is never narrowed again: with an edge at 200000000, x = 200000900 passes
        // and 200001001 fails.
        const int64_t x = int64_t(p.x) + shift.x, y = int64_t(p.y) + shift.y;
        if (volume_.bed_kind == BuildVolumeKind::Rectangle)
            return x >= int64_t(box_.min.x) - 1000 && x <= int64_t(box_.max.x) + 1000 &&
                   y >= int64_t(box_.min.y) - 1000 && y <= int64_t(box_.max.y) + 1000;
        // The polygon test takes a 32-bit point, so a sum outside that range counts as off the bed
        // before the cast could wrap it.
        constexpr int64_t limit = std::numeric_limits<int32_t>::max();
        return std::abs(x) <= limit && std::abs(y) <= limit &&
               volume_.outline_polygon.contains_point(Point(int32_t(x), int32_t(y)), true);
    }

    // Every point moved by `shift` on the bed. On a convex bed the points'
    // box settles it when its corners are on the bed, on a rectangle always.
    bool contains_all(const Points& points, const Point& shift) const {
        if (points.empty())
            return true;
        const BoundingBox box(points);
        // Each axis is tested on its own here, so two opposite corners of the box stand for all of
        // its points.
        if (volume_.bed_kind == BuildVolumeKind::Rectangle)
            return contains(box.min, shift) && contains(box.max, shift);
        // Four corners inside a convex outline put the whole box inside. A custom outline may have
        // a notch between them, so it goes straight to the points.
        if (volume_.bed_kind != BuildVolumeKind::Custom && contains(box.min, shift) &&
            contains(box.max, shift) && contains(Point(box.min.x, box.max.y), shift) &&
            contains(Point(box.max.x, box.min.y), shift))
            return true;
        // A failed box proves nothing yet: a ring that follows the edge of a round bed has box
        // corners off the bed while its own points are all on it.
        for (const Point& p : points)
            if (!contains(p, shift))
                return false;
        return true;
    }

private:
    const BuildVolume& volume_;
    BoundingBox box_;
};

// Every point of the tower's blocks where it is printed, in scaled units on
// the plate: the blocks draw in the tower's own frame, turned by its angle and
// placed at its position; the priming lines are drawn on the machine's frame.
Points placed_tower_points(const Print& print) {
    // The first-layer corners are used as they come, with no turn or move. When there are none,
    // the tower counts as absent and the empty list passes the bed test.
    Points points = print.first_layer_wipe_tower_corners(true);
    if (points.empty())
        return points;
    const PrintConfig& config = print.config();
    // A negative plate index falls back to the first plate's tower position.
    const size_t plate = size_t(std::max(print.plate_index(), 0));
    const double angle = config.wipe_tower_rotation_angle.value * std::numbers::pi / 180.;
    const double c = std::cos(angle), s = std::sin(angle);
    const Vec2d origin = print.plate_origin().head<2>();
    const Vec2d position =
        Vec2d(config.wipe_tower_x.get_at(plate), config.wipe_tower_y.get_at(plate)) + origin;
    const auto add_block = [&](const ToolChangeBlock& block) {
        for (const BlockExtrusion& e : block.preview_extrusions) {
            // With an angle of 90 degrees and a position of (100, 50), the block point (10, 0)
            // turns to (0, 10) and lands at (100, 60) mm, or (100000000, 60000000) scaled. A
            // priming point takes only the plate origin.
            const Vec2d p = block.priming ? Vec2d(e.x, e.y) + origin
                                          : Vec2d(c * e.x - s * e.y, s * e.x + c * e.y) + position;
            points.emplace_back(saturated_round<int32_t>(p.x() / 1e-6),
                                saturated_round<int32_t>(p.y() / 1e-6));
        }
    };
    const WipeTowerResults& tower = print.wipe_tower_results();
    if (tower.priming)
        for (const ToolChangeBlock& block : *tower.priming)
            add_block(block);
    for (const std::vector<ToolChangeBlock>& layer : tower.tool_changes)
        for (const ToolChangeBlock& block : layer)
            add_block(block);
    if (tower.final_purge)
        add_block(*tower.final_purge);
    return points;
}

std::string millimetres(int32_t scaled) {
    std::ostringstream text;
    // The classic locale keeps a point as the decimal mark whatever the user's locale is; 12345678
    // gives "12.3".
    text.imbue(std::locale::classic());
    text << std::fixed << std::setprecision(1) << double(scaled) * 1e-6;
    return text.str();
}

void check_tower_on_bed(const Print& print, const BedTest& bed) {
    const Points points = placed_tower_points(print);
    // The points already carry the tower's position and the plate origin, hence the zero shift.
    if (bed.contains_all(points, Point(0, 0)))
        return;
    // The box spans the whole tower, not just the part that is off the bed, so the user can work
    // out how far to move it.
    const BoundingBox box(points);
    throw SlicingError(translate_format(
        "The prime tower (X %1% to %2% mm, Y %3% to %4% mm) leaves the printable area of the "
        "bed: move it onto the bed with wipe_tower_x and wipe_tower_y.",
        {millimetres(box.min.x), millimetres(box.max.x), millimetres(box.min.y),
         millimetres(box.max.y)}));
}

// What leaves the bed, with the object's name when it has one.
std::string support_off_bed_message(bool raft, const std::string& name) {
    const std::string advice = raft ? translate_text(": move the object away from the edge or "
                                                     "lower raft_expansion.")
                                    : translate_text(": move the object away from the edge or "
                                                     "lower support_expansion.");
    // Without a name the sentence has no placeholder to fill. In both cases the advice is appended
    // after formatting, so it never passes through the placeholder step.
    if (name.empty())
        return (raft ? translate_text("The raft leaves the printable area of the bed")
                     : translate_text("The support leaves the printable area of the bed")) +
               advice;
    return translate_format(raft ? "The raft of the object %1% leaves the printable area of "
                                   "the bed"
                                 : "The support of the object %1% leaves the printable area of "
                                   "the bed",
                            {name}) +
           advice;
}

void check_support_on_bed(const PrintObject& object, const BedTest& bed) {
    const ObjectSlicingParams& slicing = object.slicing_parameters();
    // Raft layers come first in the support layers, so the index alone tells them apart: with one
    // base and two interface layers, layers 0 to 2 are reported as raft and layer 3 onwards as
    // support.
    const size_t raft_layers = slicing.raft_base_layer_count + slicing.raft_interface_layer_count;
    Points points;
    for (size_t i = 0; i < object.support_layers().size(); ++i) {
        points.clear();
        object.support_layers()[i]->support_fills.collect_points(points);
        // The fills are stored once in the object's frame, so one set of points serves every
        // placement through its shift. An object without instances is not tested.
        for (const PrintInstance& instance : object.instances())
            if (!bed.contains_all(points, instance.shift))
                throw SlicingError(
                    support_off_bed_message(i < raft_layers, object.model_object()
                                                                 ? object.model_object()->name
                                                                 : std::string()),
                    object.id());
    }
}

// Where a bead of `width` (scaled) lies wholly on the bed at every one of `shifts`, in the
// frame the shifts move from.
Polygons bead_area(const Polygons& bed, double width, const Points& shifts) {
    // Shrinking by half the width lets a centre line on the new edge put the bead's side exactly
    // on the bed's edge.
    const Polygons inner = offset_polygons(bed, -float(width / 2));
    Polygons area;
    for (size_t i = 0; i < shifts.size(); ++i) {
        // The bed moves against the shift instead of the loop moving with it. For a bed from 0 to
        // 200 mm, a 0.4 mm bead and X shifts of 50 and 150, the ranges -49.8 to 149.8 and -149.8
        // to 49.8 leave -49.8 to 49.8.
        Polygons moved = inner;
        for (Polygon& polygon : moved)
            polygon.shift_by(Point(-shifts[i].x, -shifts[i].y));
        // The first area is taken as it is, because intersecting with the empty start value would
        // leave nothing. Empty `shifts` therefore give an empty area, in which no loop fits.
        area = i == 0 ? std::move(moved) : clip_intersect(area, moved);
    }
    return area;
}

// Replaces each loop of `loops` whose bead would leave the bed at one of `shifts` by its
// pieces that stay on it at all of them (pieces too short to prime anything dropped);
// true when anything was cut.
bool fit_loops_to_bed(ExtrusionEntityCollection& loops, const Polygons& bed, bool convex,
                      const Points& shifts) {
    bool cut = false;
    // The result is built from clones beside the original, so `loops` stays untouched until the
    // swap and keeps its entities when nothing is cut.
    ExtrusionEntityCollection fitted;
    for (const ExtrusionEntity* entity : loops.entities) {
        const auto* loop = dynamic_cast<const ExtrusionLoop*>(entity);
        if (!loop || loop->paths.empty()) {
            fitted.entities.push_back(entity->clone());
            continue;
        }
        // The whole bead stays on the bed, not only its centre line.
        const ExtrusionPath& attributes = loop->paths.front();
        const Polygons area = bead_area(bed, attributes.width / 1e-6, shifts);
        const Polygon outline = loop->polygon();
        // In a convex area the edges between inside points are inside too, so testing the vertices
        // is enough and the loop keeps its exact form. The size test also guards `front()` against
        // an empty area.
        const bool inside =
            convex && area.size() == 1 &&
            std::all_of(outline.points.begin(), outline.points.end(),
                        [&](const Point& p) { return area.front().contains_point(p, true); });
        if (inside) {
            fitted.entities.push_back(entity->clone());
            continue;
        }
        Polylines pieces = clip_intersect_outlines(Polygons{outline}, area);
        double kept = 0;
        for (const Polyline& piece : pieces)
            kept += piece.total_length();
        // Clipping may return an uncut loop with tiny rounding differences, so a single piece
        // within 10 units (0.00001 mm) of the full length counts as whole.
        if (pieces.size() == 1 && std::abs(kept - loop->length()) < 10.) {
            fitted.entities.push_back(entity->clone()); // a custom bed that holds it whole
            continue;
        }
        // Set before the pieces are filtered, so a loop whose pieces are all under 3 mm still
        // counts as cut and disappears. The collection may end up empty, which the skirt warning
        // checks for.
        cut = true;
        for (Polyline& piece : pieces)
            if (piece.total_length() >= shortest_skirt_piece)
                fitted.entities.push_back(new ExtrusionPath(std::move(piece), attributes));
    }
    if (cut)
        loops.swap(fitted);
    return cut;
}

} // namespace

BuildVolume plate_build_volume(const Print& print) {
    return moved_build_volume(print, print.config().printable_height.value);
}

ValidationResult check_objects_in_build_volume(const Print& print) {
    const BuildVolume volume = plate_build_volume(print);
    // The same bed without a height limit, used only to tell a part that is too tall from one that
    // is over the edge.
    const BuildVolume bed_only = moved_build_volume(print, 0);
    for (const PrintObject* object : print.objects()) {
        const ModelObject* model_object = object->model_object();
        if (!model_object)
            continue;
        for (const PrintInstance& instance : object->instances()) {
            if (!instance.model_instance ||
                placement_inside(volume, *model_object, *instance.model_instance))
                continue;
            // Reached only after the full volume has failed, so passing here leaves height as the
            // cause. A part that is both too tall and over the edge gets the bed message.
            if (placement_inside(bed_only, *model_object, *instance.model_instance)) {
                ValidationResult result = object_error(
                    "The object %1% exceeds the maximum build volume height.", *object);
                result.opt_key.clear(); // as the layer check words it
                return result;
            }
            return object_error("The object %1% does not fit the printable area of the bed: "
                                "move it onto the bed or scale it down.",
                                *object);
        }
    }
    return {};
}

void fit_skirt_to_bed(Print& print) {
    const BuildVolume volume = plate_build_volume(print);
    if (volume.bed_kind == BuildVolumeKind::Invalid)
        return;
    const Polygons bed{volume.outline_polygon};
    const bool convex = volume.bed_kind != BuildVolumeKind::Custom;
    ExtrusionEntityCollection& skirt = print.skirt();
    const bool skirt_cut = fit_loops_to_bed(skirt, bed, convex, {Point(0, 0)});
    // Each object's own loop is printed around every placement of it.
    bool object_loop_cut = false;
    for (PrintObject* object : print.objects()) {
        Points shifts;
        for (const PrintInstance& instance : object->instances())
            shifts.push_back(instance.shift);
        // An object with no placement is skipped, since an empty shift list would cut away its
        // whole loop. `|=` still runs the call after an earlier object was cut, where `||` would
        // stop.
        if (!shifts.empty())
            object_loop_cut |= fit_loops_to_bed(object->object_extrusions(), bed, convex, shifts);
    }
    if (!skirt_cut && !object_loop_cut)
        return;

    Points& hull = print.skirt_convex_hull();
    // Cuts to the objects' own loops leave this hull alone. It is clipped to the bed itself,
    // without the half-bead margin, and fewer than three points form no polygon to clip.
    if (skirt_cut && hull.size() >= 3) {
        Points on_bed;
        for (const Polygon& polygon : clip_intersect(Polygons{Polygon(hull)}, bed))
            on_bed.insert(on_bed.end(), polygon.points.begin(), polygon.points.end());
        hull = std::move(on_bed);
    }

    // The "left out" text needs a cut that emptied the shared skirt; cuts to object loops alone
    // use the second text.
    const std::string message =
        skirt_cut && skirt.entities.empty()
            ? translate_text("The skirt would leave the printable area of the bed and is left "
                             "out: move the objects away from the edge or lower skirt_distance "
                             "and skirt_loops.")
            : translate_text("The skirt would leave the printable area of the bed and is "
                             "printed only where it fits: move the objects away from the edge "
                             "or lower skirt_distance and skirt_loops for a whole skirt.");
    const auto [step, changed] = print.record_warning(0, message, 0);
    if (changed)
        print.status_update_warnings(step, 0, message, nullptr, 0);
}

void check_extrusions_on_bed(const Print& print) {
    // Declared before `bed`, which refers to it. The tower is checked first, so its error wins
    // when support is off the bed as well.
    const BuildVolume volume = plate_build_volume(print);
    const BedTest bed(volume);
    if (!bed.valid())
        return;
    check_tower_on_bed(print, bed);
    for (const PrintObject* object : print.objects())
        check_support_on_bed(*object, bed);
}

} // namespace Plyvex
