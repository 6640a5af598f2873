/*
 * Draws the contours of all records into one SVG file, converting them to integer paths first
 * because the writer is constructed with the box around them.
 */
#include "facetweave/ContourSvg.h"

#include "facetweave/SvgWriter.h"

namespace facetweave {

bool contour_to_svg(const std::vector<collision_check_info>& records, const std::string& fileName) {
    ClipperLib::Paths paths;
    paths.reserve(records.size());
    for (const collision_check_info& record : records) {
        paths.push_back(contour_to_path(record.contour));
    }
    // In the scaled integer units of contour_to_path, like the paths drawn later.
    AABB box(paths);
    if (box.isEmpty()) {
        box = AABB(); // nothing to frame: an empty drawing at the origin
        box.include(ClipperLib::IntPoint{0, 0});
    }
    SvgWriter writer(fileName, box, 0.00001, SvgColorName::None);
    if (!writer.isOpen()) {
        return false;
    }
    writer.writePolygons(paths, SvgColorName::Red, 1.0f);
    return true;
}

} // namespace facetweave
