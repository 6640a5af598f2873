#include "engine/print/PrintableArea.hpp"

#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/slicing/SlicingExceptions.hpp"
#include "engine/utils/TranslateFormat.hpp"
#include "engine/utils/TranslateText.hpp"

namespace Plyvex {

namespace {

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
        if (!part->is_model_part() || part->mesh().its.vertices.empty())
            continue;
        const Transform3f matrix = (instance.get_matrix() * part->get_matrix()).cast<float>();
        const MeshPlacement placement = volume.mesh_state(part->mesh().its, matrix, true, true);
        if (placement == MeshPlacement::crossing || placement == MeshPlacement::outside)
            return false;
    }
    return true;
}

ValidationResult object_error(const std::string& format, const PrintObject& object) {
    ValidationResult result;
    result.message = translate_format(format, {object.model_object()->name});
    result.object = &object;
    result.opt_key = "printable_area";
    return result;
}

} // namespace

BuildVolume plate_build_volume(const Print& print) {
    return moved_build_volume(print, print.config().printable_height.value);
}

ValidationResult check_objects_in_build_volume(const Print& print) {
    const BuildVolume volume = plate_build_volume(print);
    const BuildVolume bed_only = moved_build_volume(print, 0);
    for (const PrintObject* object : print.objects()) {
        const ModelObject* model_object = object->model_object();
        if (!model_object)
            continue;
        for (const PrintInstance& instance : object->instances()) {
            if (!instance.model_instance ||
                placement_inside(volume, *model_object, *instance.model_instance))
                continue;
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

void check_skirt_on_bed(const Print& print) {
    const BuildVolume volume = plate_build_volume(print);
    if (volume.bed_kind == BuildVolumeKind::Invalid)
        return;
    const Polygon& bed = volume.outline_polygon;
    const BoundingBox box(bed.points);
    Points points;
    print.skirt().collect_points(points);
    for (const Point& p : points) {
        // A rectangle within a micron of its edges; other outlines edges included.
        const bool on_bed = volume.bed_kind == BuildVolumeKind::Rectangle
                                ? int64_t(p.x) >= int64_t(box.min.x) - 1000 &&
                                      int64_t(p.x) <= int64_t(box.max.x) + 1000 &&
                                      int64_t(p.y) >= int64_t(box.min.y) - 1000 &&
                                      int64_t(p.y) <= int64_t(box.max.y) + 1000
                                : bed.contains_point(p, true);
        if (!on_bed)
            throw SlicingError(translate_text("The skirt leaves the printable area of the bed: "
                                              "move the objects away from the edge or reduce the "
                                              "skirt's distance and loops."));
    }
}

} // namespace Plyvex
