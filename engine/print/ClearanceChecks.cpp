// Whether the print head can hit something: objects printed one after
// another (grown footprints, exclusion area, gantry heights) or layer by
// layer (footprints, exclusion area, wipe tower).

#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/Transformation.hpp"
#include "engine/print/InstanceOrdering.hpp"
#include "engine/print/Print.hpp"
#include "engine/utils/LogLine.hpp"
#include "engine/utils/TranslateFormat.hpp"
#include "engine/utils/TranslateText.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace Plyvex {

namespace {

// One unit is a millionth of a millimetre, so 0.1 mm becomes 100000. The int32_t result limits
// input to about 2147 mm either way.
int32_t to_units(double mm) {
    return int32_t(std::lround(mm / 0.000001));
}

// The exclusion area's points, moved by the plate origin, four to a polygon;
// a last incomplete group is ignored.
Polygons exclusion_polygons(const Print& print) {
    const std::vector<Vec2d>& points = print.config().bed_exclude_area.values;
    const Vec3d& origin = print.plate_origin();
    Polygons out;
    // Ten points give two polygons, from i = 0 and i = 4; at i = 8 the test 12 <= 10 fails. An
    // empty setting yields an empty list, which `intersects` treats as no overlap.
    for (size_t i = 0; i + 4 <= points.size(); i += 4) {
        Polygon polygon;
        for (size_t k = i; k < i + 4; ++k)
            polygon.points.emplace_back(to_units(points[k].x() + origin.x()),
                                        to_units(points[k].y() + origin.y()));
        out.push_back(std::move(polygon));
    }
    return out;
}

bool intersects(const Polygons& a, const Polygons& b) {
    return !a.empty() && !b.empty() && !clip_intersect(a, b).empty();
}

bool intersects(const Polygon& a, const Polygons& b) {
    return intersects(Polygons{a}, b);
}

// The model object's outline under a placement's rotation, scale and mirror.
Polygon placed_hull(const ModelObject& object, const ModelInstance& instance) {
    // The offset is left out because move_to_instance adds the position later; including it here
    // would count it twice.
    return object.projected_convex_hull(instance.transformation.matrix_without_offset());
}

// Moves an outline from the object's frame onto its instance.
void move_to_instance(Polygon& polygon, const PrintInstance& instance) {
    const Point& centre = instance.print_object->center_offset();
    // The outline is relative to the object's own frame, so its centre is taken off first. With a
    // centre of (5, 0) and a shift of (100, 50) the points move by (95, 50).
    polygon.shift_by(Point(instance.shift.x - centre.x, instance.shift.y - centre.y));
}

// Adds a message to a sequential-clearance result: the first keeps its
// object, a second one makes the result about no object in particular.
void raise(ValidationResult& result, const std::string& text, const ModelObject& object) {
    const std::string message = translate_format(text, {object.name});
    if (result.message.empty()) {
        result.message = message;
        result.object = &object;
    } else {
        // Also taken when both messages concern the same object, so the object pointer survives
        // only a single finding.
        result.message += "\n" + message;
        result.object = nullptr;
    }
}

// One copy of an object as the sequential check sees it. `box` and `grown` include the head
// clearance, not just the bare footprint.
struct PlacedInstance {
    const PrintInstance* instance;
    BoundingBox box;
    Polygon grown;
    // Position in the model's object list, used as the printing order; -1, for an object not in
    // that list, sorts first.
    int64_t object_index;
    // Scaled units, whereas the height limits from the config are in millimetres.
    double height;
};

} // namespace

// Both output pointers may be null. `collision_outlines` is emptied first, while `height_outlines`
// is only appended to. Every print object and its model object need at least one instance, since
// front() is taken from both. Besides reporting, the check writes each model instance's
// arrange_order.
ValidationResult
Print::check_sequential_clearance(Polygons* collision_outlines,
                                  std::vector<std::pair<Polygon, float>>* height_outlines) {
    ValidationResult result;
    if (collision_outlines)
        collision_outlines->clear();
    const Polygons exclusion = exclusion_polygons(*this);
    const double radius = m_config.extruder_clearance_radius.value;
    // Each outline grows by half the radius less 0.1 mm, so two of them meet when the gap falls
    // below the radius less 0.2 mm. A radius of 40 grows each by 19.9 mm and flags gaps under
    // about 39.8 mm.
    const float grow = float((0.5 * radius - 0.1) / 0.000001);

    // Print objects can share a model object, so its hull is made once, for the first instance's
    // placement, and turned from there for each print object.
    std::map<uint64_t, Polygon> hulls;
    std::vector<PlacedInstance> placed;
    Polygons grown_outlines;
    std::vector<size_t> colliding;
    for (const PrintObject* object : m_objects) {
        const ModelObject& model_object = *object->model_object();
        auto [it, added] = hulls.try_emplace(model_object.id());
        if (added)
            it->second = placed_hull(model_object, *model_object.instances.front());
        // A copy, because the turn below belongs to this print object and must not alter the
        // cached hull.
        Polygon hull = it->second;
        const double turn = rotation_difference_about_z(
            model_object.instances.front()->transformation.get_rotation(),
            object->instances().front().model_instance->transformation.get_rotation());
        if (std::abs(turn) > 0.0001)
            hull.rotate_about(turn, Point(0, 0));

        for (const PrintInstance& instance : object->instances()) {
            const Polygons offset = offset_polygons(hull, grow, JoinType::Round, 0.1 / 0.000001);
            Polygon grown = offset.empty() ? Polygon() : offset.front();
            move_to_instance(grown, instance);
            Polygon plain = hull;
            move_to_instance(plain, instance);
            // Uses the ungrown hull: the exclusion area is tested against the footprint itself,
            // without head clearance.
            if (intersects(plain, exclusion))
                raise(result,
                      "%1% is too close to exclusion area, there may be collisions when "
                      "printing.",
                      model_object);
            // Compares only with outlines placed earlier, so no pair is tested twice, and stops at
            // the first hit, so an instance raises at most one such message.
            for (size_t i = 0; i < grown_outlines.size(); ++i) {
                if (intersects(grown_outlines[i], Polygons{grown})) {
                    raise(result, "%1% is too close to others, and collisions may be caused.",
                          model_object);
                    if (collision_outlines) {
                        colliding.push_back(i);
                        // The index this instance's outline will get when it is pushed at the end
                        // of the loop body.
                        colliding.push_back(grown_outlines.size());
                    }
                    break;
                }
            }
            const auto& objects = m_model.objects;
            const auto found = std::find(objects.begin(), objects.end(), &model_object);
            placed.push_back({&instance, grown.extents(), grown,
                              found == objects.end() ? -1 : int64_t(found - objects.begin()),
                              double(object->size().z)});
            grown_outlines.push_back(grown);
        }
    }
    if (collision_outlines) {
        // unique removes only neighbouring duplicates, hence the sort. If instances 1 and 2 both
        // hit 0, the list 0, 1, 0, 2 becomes 0, 1, 2 and each outline is returned once.
        std::sort(colliding.begin(), colliding.end());
        colliding.erase(std::unique(colliding.begin(), colliding.end()), colliding.end());
        for (size_t index : colliding)
            collision_outlines->push_back(grown_outlines[index]);
    }

    // Stable, so instances of one object keep their order from run to run.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return a.object_index < b.object_index; });
    for (const PlacedInstance& p : placed)
        LogLine() << "after sorting print_instance "
                  << p.instance->print_object->model_object()->name
                  << ", object_index: " << p.object_index << ", height:" << p.height;

    // Takes off slightly more than was grown, so the current box ends about 0.1 mm inside the bare
    // footprint. With a radius of 40 it grew by 19.9 mm and shrinks by 20 mm. Later boxes keep
    // their full growth.
    const int32_t shrink = to_units(0.5 * radius);
    // Holds pointers into `placed`, which must not be resized or reordered from here on.
    std::vector<std::pair<const PlacedInstance*, double>> too_tall;
    for (size_t k = 0; k < placed.size(); ++k) {
        const PlacedInstance& p = placed[k];
        // Numbered from 1 in printing order, so this has to follow the sort.
        p.instance->model_instance->arrange_order = int32_t(k + 1);
        // Nothing is printed after the last instance, so only the printable height bounds it; the
        // others start from the lid clearance.
        double limit = k + 1 == placed.size() ? m_config.printable_height.value
                                              : m_config.extruder_clearance_height_to_lid.value;
        BoundingBox box = p.box;
        box.min.x += shrink;
        box.min.y += shrink;
        box.max.x -= shrink;
        box.max.y -= shrink;
        // Only the y ranges matter, whatever the distance in x, and only later instances count, as
        // they are printed while this one already stands. One overlap is enough to apply the rod
        // clearance.
        for (size_t j = k + 1; j < placed.size(); ++j) {
            const BoundingBox& later = placed[j].box;
            // Widened to 64 bits so that the difference of two coordinates cannot overflow. Ranges
            // that merely touch give 0 and do not count.
            if (int64_t(std::min(box.max.y, later.max.y)) - std::max(box.min.y, later.min.y) > 0) {
                limit = m_config.extruder_clearance_height_to_rod.value;
                break;
            }
        }
        // Brings the limit to scaled units: a 50 mm object is 50,000,000, above the 36,000,000 of
        // a 36 mm limit, and is reported.
        if (p.height > limit / 0.000001)
            too_tall.emplace_back(&p, limit);
    }
    for (const auto& [p, limit] : too_tall) {
        raise(result, "%1% is too tall, and collisions will be caused.",
              *p->instance->print_object->model_object());
        if (height_outlines)
            height_outlines->emplace_back(p->grown, float(limit));
    }
    return result;
}

// Overlap with the exclusion area is an error and ends the check; overlap between footprints goes
// to `warning` and lets it continue. A null `warning` skips those comparisons.
ValidationResult Print::check_layer_clearance(ValidationResult* warning) {
    const std::vector<const PrintInstance*> instances = number_print_instances(*this, true);
    if (instances.empty())
        return {};
    const Polygons exclusion = exclusion_polygons(*this);
    const bool tower_enabled = wipe_tower_enabled();
    // The footprints are the objects' hulls, which take a large mesh's longest serial step to
    // make: they are made only where an exclusion area, another object or the tower can meet
    // them.
    const bool footprints_met =
        !exclusion.empty() || (warning && (instances.size() > 1 || tower_enabled));
    Polygons others;
    for (const PrintInstance* instance : instances) {
        if (!footprints_met)
            break;
        const ModelObject& model_object = *instance->print_object->model_object();
        // Made from each instance's own placement and left ungrown, unlike the outlines of the
        // sequential check.
        Polygon footprint = placed_hull(model_object, *instance->model_instance);
        move_to_instance(footprint, *instance);
        if (warning && intersects(footprint, others)) {
            // Assigned, not appended: with several overlapping objects the last one found is
            // named.
            warning->message =
                model_object.name +
                translate_text(" is too close to others, there may be collisions when printing.") +
                "\n";
            warning->object = &model_object;
        }
        if (intersects(footprint, exclusion)) {
            ValidationResult error;
            error.message = model_object.name +
                            translate_text(" is too close to exclusion area, there may be "
                                           "collisions when printing.") +
                            "\n";
            error.object = &model_object;
            return error;
        }
        // Added after its own tests, so a footprint never meets itself; the list later serves as
        // the tower's obstacles.
        others.push_back(std::move(footprint));
    }

    if (tower_enabled) {
        const size_t filaments = collect_extruders(false).size();
        const float depth = wipe_tower_footprint(filaments).depth;
        // A negative plate index falls back to the first plate's tower position.
        const size_t plate = size_t(std::max(m_plate_index, 0));
        // The plate origin is added here as in exclusion_polygons, so that both are compared in
        // the same frame.
        const float x = float(m_plate_origin.x() + m_config.wipe_tower_x.get_at(plate));
        const float y = float(m_plate_origin.y() + m_config.wipe_tower_y.get_at(plate));
        const float w = float(m_config.prime_tower_width.value);
        const Vec2f corners[] = {{x, y}, {x + w, y}, {x + w, y + depth}, {x, y + depth}};
        // The angle is in degrees and turns the tower about its first corner,
        // as the tower itself is placed.
        const double angle = m_config.wipe_tower_rotation_angle.value * std::numbers::pi / 180.;
        const double c = std::cos(angle), s = std::sin(angle);
        Polygon tower;
        for (const Vec2f& corner : corners) {
            if (angle == 0) {
                tower.points.emplace_back(to_units(corner.x()), to_units(corner.y()));
                continue;
            }
            const double dx = double(corner.x() - x), dy = double(corner.y() - y);
            // Rotates the offset from the first corner, which itself stays put. At 90 degrees the
            // corner (x + w, y) has dx = w and dy = 0 and lands on (x, y + w).
            tower.points.emplace_back(to_units(double(x) + c * dx - s * dy),
                                      to_units(double(y) + s * dx + c * dy));
        }
        // Appended, so an object warning from the loop above is kept.
        if (warning && intersects(tower, others))
            warning->message += translate_text("Prime Tower") +
                                translate_text(" is too close to others, and collisions may be "
                                               "caused.\n");
        if (intersects(tower, exclusion)) {
            ValidationResult error;
            error.message = translate_text("Prime Tower") +
                            translate_text(" is too close to exclusion area, and collisions "
                                           "will be caused.\n");
            // The error carries no object, since the tower is not a model object.
            return error;
        }
    }
    return {};
}

} // namespace Plyvex
