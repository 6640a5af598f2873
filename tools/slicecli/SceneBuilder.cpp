/*
 * Builds the scene for a single mesh: the settings and output name go in first, then one group
 * with one object, then a transform that places it. The mesh's vertices are left as they are; the
 * move lives only in the group's transform, worked out from the mesh's bounding box and the centre
 * of the bed outline. The mesh is read right away, so it must not be null.
 */
#include "tools/slicecli/SceneBuilder.hpp"

#include <stratum/SettingDescriptions.h>

#include <algorithm>
#include <limits>
#include <locale>
#include <sstream>

namespace slicecli {

namespace {

// The centre of the bed outline "x0xy0,x1xy1,...", (0, 0) when unreadable.
std::pair<double, double> bed_centre(const std::string& outline) {
    std::istringstream in(outline);
    in.imbue(std::locale::classic());
    // The limits start reversed, so the first point replaces all four, and a minimum still above
    // its maximum later means that no point was read.
    double min_x = std::numeric_limits<double>::max(), min_y = min_x;
    double max_x = std::numeric_limits<double>::lowest(), max_y = max_x;
    double x, y;
    char separator;
    // Reads number, separator, number. After the last point the read of the comma fails, which
    // leaves the stream failed and ends the loop. Text that breaks off midway keeps the points
    // read so far.
    while (in >> x >> separator >> y) {
        min_x = std::min(min_x, x);
        max_x = std::max(max_x, x);
        min_y = std::min(min_y, y);
        max_y = std::max(max_y, y);
        in >> separator; // the comma between points
    }
    if (min_x > max_x)
        return {0, 0};
    // This is the middle of the bounding box, not an average of the points: x from 0 to 200 and y
    // from -10 to 190 give (100, 90).
    return {(min_x + max_x) / 2, (min_y + max_y) / 2};
}

// An outline among the given settings goes before the engine's default. If neither exists the
// result is empty, which bed_centre turns into (0, 0).
std::string bed_outline(const SettingList& settings) {
    for (const auto& [key, value] : settings)
        if (key == "printable_area")
            return value;
    for (const stratum::SettingDescription& setting : stratum::settingDescriptions())
        if (setting.key == "printable_area")
            return setting.default_value;
    return {};
}

} // namespace

std::shared_ptr<stratum::VxScene> build_scene(const SettingList& settings,
                                              const std::string& output,
                                              std::shared_ptr<trimesh::TriMesh> mesh,
                                              const std::string& name) {
    auto scene = std::make_shared<stratum::VxScene>();
    for (const auto& [key, value] : settings)
        scene->addSceneParameter(key, value);
    scene->setOutputGCodeFileName(output);

    float low[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::max()};
    // lowest() is needed because min() of a float is the smallest positive value, which would be
    // wrong for a mesh lying wholly below zero.
    float high[3] = {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest(),
                     std::numeric_limits<float>::lowest()};
    for (const auto& vertex : mesh->vertices)
        for (int k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], vertex[k]);
            high[k] = std::max(high[k], vertex[k]);
        }
    const auto [centre_x, centre_y] = bed_centre(bed_outline(settings));

    const int group = scene->addOneGroup();
    scene->setGroupSceneObjectId(group, 1);
    const int object = scene->addObject2Group(group);
    scene->setOjbectMesh(group, object, mesh);
    // The engine's messages name the object.
    scene->getGroupsIndex(group)->objects[size_t(object)].name = name;
    trimesh::XForm<double> placement;
    // Elements 12 to 14 are the translation of the column-major matrix. A box from 10 to 30 in x
    // has its middle at 20, so a bed centre of 100 gives a shift of 80 and the box lands on 90 to
    // 110. In z the lowest point is brought to 0.
    placement.m[12] = centre_x - (double(low[0]) + high[0]) / 2;
    placement.m[13] = centre_y - (double(low[1]) + high[1]) / 2;
    placement.m[14] = -double(low[2]);
    scene->setGroupTransform(group, placement);
    return scene;
}

} // namespace slicecli
