#include "engine/slicing/ExtrusionJson.hpp"

#include "engine/geometry/GeometryJson.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"
#include "engine/slicing/ExtrusionMultiPath.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/LogLine.hpp"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

namespace Plyvex {

using nlohmann::json;

namespace {

constexpr const char* from_json_name = "Plyvex::convert_extrusion_from_json";

void say(const char* function, const std::string& text) {
    log_line_printf("%s%s", function, text.c_str());
}

ExtrusionPaths paths_from_json(const json& j) {
    const json& items = j.at("paths");
    if (!items.is_array())
        throw InvalidArgument("JSON \"paths\" is not an array: " + items.dump());
    ExtrusionPaths out;
    out.reserve(items.size());
    for (const json& item : items)
        out.push_back(extrusion_path_from_json(item));
    return out;
}

// Allocates an entity, saying which one failed when memory runs out.
template <class Entity, class... Args>
std::unique_ptr<Entity> make_entity(const char* name, Args&&... args) {
    try {
        return std::make_unique<Entity>(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        say(from_json_name, std::string(": oom when new ") + name);
        return nullptr;
    }
}

} // namespace

json surface_to_json(const Surface& surface) {
    return {{"expolygon", expolygon_to_json(surface.expolygon)},
            {"surface_type", int32_t(surface.surface_type)},
            {"thickness", surface.thickness},
            {"thickness_layers", surface.thickness_layers},
            {"bridge_angle", surface.bridge_angle},
            {"extra_perimeters", surface.extra_perimeters}};
}

Surface surface_from_json(const json& j) {
    const int32_t type = json_integer_member<int32_t>(j, "surface_type");
    if (type < 0 || type > 7)
        throw InvalidArgument("JSON surface type out of range: " + std::to_string(type));
    Surface out(SurfaceType(type), expolygon_from_json(j.at("expolygon")));
    out.thickness = j.at("thickness").get<double>();
    out.thickness_layers = json_integer_member<uint16_t>(j, "thickness_layers");
    out.bridge_angle = j.at("bridge_angle").get<double>();
    out.extra_perimeters = json_integer_member<uint16_t>(j, "extra_perimeters");
    return out;
}

json extrusion_path_to_json(const ExtrusionPath& path) {
    return {{"polyline", polyline_to_json(path.polyline)},
            {"overhang_degree", path.overhang_degree},
            {"curve_degree", path.curve_degree},
            {"mm3_per_mm", path.mm3_per_mm},
            {"width", double(path.width)},
            {"height", double(path.height)},
            {"role", int32_t(path.role())},
            {"no_extrusion", path.no_extrusion}};
}

ExtrusionPath extrusion_path_from_json(const json& j) {
    const int32_t role = json_integer_member<int32_t>(j, "role");
    if (role < 0 || role > int32_t(ExtrusionRole::Multiple))
        throw InvalidArgument("JSON extrusion role out of range: " + std::to_string(role));
    ExtrusionPath out(polyline_from_json(j.at("polyline")), ExtrusionPath(ExtrusionRole(role)));
    out.overhang_degree = json_integer_member<int32_t>(j, "overhang_degree");
    out.curve_degree = json_integer_member<int32_t>(j, "curve_degree");
    out.mm3_per_mm = j.at("mm3_per_mm").get<double>();
    out.width = float(j.at("width").get<double>());
    out.height = float(j.at("height").get<double>());
    out.no_extrusion = j.at("no_extrusion").get<bool>();
    return out;
}

bool convert_extrusion_to_json(json& out, json& items, const ExtrusionEntity* entity) {
    if (const auto* collection = dynamic_cast<const ExtrusionEntityCollection*>(entity)) {
        out["entity_type"] = "collection";
        out["no_sort"] = collection->no_sort;
        for (const ExtrusionEntity* member : collection->entities) {
            json member_out = json::object();
            json member_items = json::array();
            if (convert_extrusion_to_json(member_out, member_items, member))
                items.push_back(std::move(member_out));
        }
        out["entities"] = std::move(items);
    } else if (const auto* loop = dynamic_cast<const ExtrusionLoop*>(entity)) {
        out["entity_type"] = "loop";
        out["loop_role"] = loop->loop_role;
        for (const ExtrusionPath& p : loop->paths)
            items.push_back(extrusion_path_to_json(p));
        out["paths"] = std::move(items);
    } else if (const auto* chain = dynamic_cast<const ExtrusionMultiPath*>(entity)) {
        out["entity_type"] = "multipath";
        for (const ExtrusionPath& p : chain->paths)
            items.push_back(extrusion_path_to_json(p));
        out["paths"] = std::move(items);
    } else if (const auto* path = dynamic_cast<const ExtrusionPath*>(entity)) {
        out["entity_type"] = "path";
        items.push_back(extrusion_path_to_json(*path));
        out["paths"] = std::move(items);
    } else {
        say("Plyvex::convert_extrusion_to_json", ":invalid extrusion path type Found");
        return false;
    }
    return true;
}

bool convert_extrusion_from_json(const json& j, ExtrusionEntityCollection& target) {
    const std::string type = j.at("entity_type").get<std::string>();
    std::unique_ptr<ExtrusionEntity> entity;
    if (type == "path") {
        entity = make_entity<ExtrusionPath>("ExtrusionPath",
                                            extrusion_path_from_json(j.at("paths").at(0)));
    } else if (type == "multipath") {
        auto chain = make_entity<ExtrusionMultiPath>("ExtrusionMultiPath");
        if (chain)
            chain->paths = paths_from_json(j);
        entity = std::move(chain);
    } else if (type == "loop") {
        const auto loop_role = json_integer_member<uint8_t>(j, "loop_role");
        entity = make_entity<ExtrusionLoop>("ExtrusionLoop", paths_from_json(j), loop_role);
    } else if (type == "collection") {
        auto collection = make_entity<ExtrusionEntityCollection>("ExtrusionEntityCollection");
        if (!collection)
            return false;
        collection->no_sort = j.at("no_sort").get<bool>();
        const json& members = j.at("entities");
        if (!members.is_array())
            throw InvalidArgument("JSON \"entities\" is not an array: " + members.dump());
        for (const json& member : members)
            if (!convert_extrusion_from_json(member, *collection)) {
                say(from_json_name, ": convert_extrusion_from_json failed");
                return false;
            }
        entity = std::move(collection);
    } else {
        say(from_json_name, ": unknown path type " + type);
        return false;
    }
    if (!entity)
        return false;
    target.entities.reserve(target.entities.size() + 1);
    target.entities.push_back(entity.release());
    return true;
}

} // namespace Plyvex
