/*
 * Writes polygons to a binary file as a polygon count, then for each polygon its point count and
 * its x, y pairs.
 */
#include <stratum/VxScene.h>

#include "engine_api/BinaryStream.hpp"

#include <fstream>

namespace stratum {

void VxScene::savePloygons(const std::vector<Polygon2f>& polygons, const std::string& fileName) {
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    // Opening has already truncated the file, so an empty list leaves it at zero bytes.
    if (!out || polygons.empty())
        return;
    BinaryWriter writer(out);
    writer.write_i32(static_cast<int32_t>(polygons.size()));
    for (const Polygon2f& polygon : polygons) {
        writer.write_i32(static_cast<int32_t>(polygon.size()));
        for (const auto& point : polygon) {
            writer.write_f32(point[0]);
            writer.write_f32(point[1]);
        }
    }
}

} // namespace stratum
