#include "engine/config/tables/EngineConstantTables.hpp"

#include <cmath>

namespace Plyvex {

const boost::regex& g92_e0_pattern() {
    static const boost::regex pattern("^[ \\t]*[gG]92[ \\t]*[eE](0(\\.0*)?|\\.0+)[ \\t]*(;.*)?$");
    return pattern;
}

const std::map<int32_t, std::string>& overhang_speed_keys() {
    static const std::map<int32_t, std::string> keys = {{1, "overhang_1_4_speed"},
                                                        {2, "overhang_2_4_speed"},
                                                        {3, "overhang_3_4_speed"},
                                                        {4, "overhang_4_4_speed"},
                                                        {5, "bridge_speed"}};
    return keys;
}

const std::map<float, float>& wipe_tower_min_depth_by_height() {
    static const std::map<float, float> points = {{100.0f, 20.0f}, {250.0f, 40.0f}};
    return points;
}

float wipe_tower_min_depth(float height) {
    const auto& points = wipe_tower_min_depth_by_height();
    for (auto it = points.begin(); it != points.end(); ++it) {
        if (it->first >= height)
            return it->second;
        auto next = std::next(it);
        if (next == points.end())
            return it->second;
        if (next->first > height)
            return it->second +
                   (height - it->first) / (next->first - it->first) * (next->second - it->second);
    }
    return 0.0f;
}

double cos_30_degrees_squared() {
    static const double value = [] {
        const double c = std::cos(0.5235987755982988);
        return c * c;
    }();
    return value;
}

namespace {

NameTable make_names(std::map<int32_t, std::string> by_value) {
    NameTable table;
    for (const auto& [value, name] : by_value)
        table.by_name.emplace(name, value);
    table.by_value = std::move(by_value);
    return table;
}

} // namespace

const NameTable& horizontal_alignment_names() {
    static const NameTable names = make_names({{0, "left"}, {1, "center"}, {2, "right"}});
    return names;
}

const NameTable& vertical_alignment_names() {
    static const NameTable names = make_names({{0, "top"}, {1, "middle"}, {2, "bottom"}});
    return names;
}

const NameTable& font_descriptor_type_names() {
    static const NameTable names = make_names({{1, "wxFontDescriptor_Windows"},
                                               {2, "wxFontDescriptor_Linux"},
                                               {3, "wxFontDescriptor_MacOsX"},
                                               {4, "file_name"}});
    return names;
}

const char* const mesh_repair_save_failed_message = "Saving objects into the 3mf failed.";

} // namespace Plyvex
