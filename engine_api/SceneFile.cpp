#include "engine_api/SceneFile.hpp"

#include <stratum/VxSceneSerial.h>

#include "engine_api/BinaryStream.hpp"
#include "engine_api/SettingsBlob.hpp"

#include <scrivo/KVLog.h>

#include <fstream>

namespace stratum {

namespace {

constexpr int first_version_with_flags = 100;
constexpr int first_version_with_placement = 101;
// The smallest records, bounding the counts read from a file.
constexpr size_t min_blob = sizeof(int32_t);
constexpr size_t min_object = min_blob + sizeof(int32_t);
constexpr size_t min_group = min_blob + sizeof(int32_t);

void write_transform(BinaryWriter& writer, const trimesh::XForm<double>& transform) {
    for (double value : transform.m)
        writer.write_f64(value);
}

void write_strings(BinaryWriter& writer, const std::vector<std::string>& strings) {
    writer.write_i32(static_cast<int32_t>(strings.size()));
    for (const std::string& text : strings)
        writer.write_string(text);
}

void write_scene_object(BinaryWriter& writer, const VxObject& object, int version) {
    write_settings_blob(writer, *object.settings);
    const trimesh::TriMesh* mesh = object.mesh.get();
    writer.write_i32(mesh ? 1 : 0);
    if (mesh) {
        writer.write_i32(static_cast<int32_t>(mesh->faces.size()));
        for (const auto& face : mesh->faces)
            for (int i = 0; i < 3; ++i)
                writer.write_i32(face[i]);
        writer.write_i32(static_cast<int32_t>(mesh->vertices.size()));
        for (const auto& vertex : mesh->vertices)
            for (int i = 0; i < 3; ++i)
                writer.write_f32(vertex[i]);
        if (version >= first_version_with_flags) {
            writer.write_i32(static_cast<int32_t>(mesh->vertexmarks.size()));
            for (uint32_t flag : mesh->vertexmarks)
                writer.write_u32(flag);
        }
    }
    if (version >= first_version_with_placement) {
        writer.write_i32(object.modelType);
        write_transform(writer, object.transform);
        write_strings(writer, object.spreadColor);
        write_strings(writer, object.spreadSupport);
        write_strings(writer, object.spreadSeam);
    }
}

bool read_transform(BinaryReader& reader, trimesh::XForm<double>& transform) {
    for (double& value : transform.m)
        if (!reader.read_f64(value))
            return false;
    return true;
}

bool read_strings(BinaryReader& reader, std::vector<std::string>& strings) {
    int32_t count = 0;
    if (!reader.read_count(count, sizeof(int32_t)))
        return false;
    strings.resize(size_t(count));
    for (std::string& text : strings)
        if (!reader.read_string(text))
            return false;
    return true;
}

bool read_mesh(BinaryReader& reader, trimesh::TriMesh& mesh, int version) {
    int32_t face_count = 0;
    if (!reader.read_count(face_count, 3 * sizeof(int32_t)))
        return false;
    mesh.faces.resize(size_t(face_count));
    for (auto& face : mesh.faces)
        for (int i = 0; i < 3; ++i)
            if (!reader.read_i32(face[i]))
                return false;
    int32_t vertex_count = 0;
    if (!reader.read_count(vertex_count, 3 * sizeof(float)))
        return false;
    mesh.vertices.resize(size_t(vertex_count));
    for (auto& vertex : mesh.vertices)
        for (int i = 0; i < 3; ++i)
            if (!reader.read_f32(vertex[i]))
                return false;
    for (const auto& face : mesh.faces)
        for (int i = 0; i < 3; ++i)
            if (face[i] < 0 || face[i] >= vertex_count)
                return false;
    if (version >= first_version_with_flags) {
        int32_t flag_count = 0;
        if (!reader.read_count(flag_count, sizeof(uint32_t)))
            return false;
        mesh.vertexmarks.resize(size_t(flag_count));
        for (uint32_t& flag : mesh.vertexmarks)
            if (!reader.read_u32(flag) || flag >= uint32_t(vertex_count))
                return false;
    }
    return true;
}

bool read_object(BinaryReader& reader, VxObject& object, int version) {
    if (!read_settings_blob(reader, *object.settings, false))
        return false;
    int32_t has_mesh = 0;
    if (!reader.read_i32(has_mesh))
        return false;
    if (has_mesh != 0) {
        object.mesh = std::make_shared<trimesh::TriMesh>();
        if (!read_mesh(reader, *object.mesh, version))
            return false;
    }
    if (version >= first_version_with_placement)
        return reader.read_i32(object.modelType) && read_transform(reader, object.transform) &&
               read_strings(reader, object.spreadColor) &&
               read_strings(reader, object.spreadSupport) &&
               read_strings(reader, object.spreadSeam);
    return true;
}

bool read_group(BinaryReader& reader, VxGroup& group, int version) {
    if (!read_settings_blob(reader, *group.settings, false))
        return false;
    int32_t object_count = 0;
    if (!reader.read_count(object_count, min_object))
        return false;
    for (int32_t i = 0; i < object_count; ++i) {
        group.objects.emplace_back();
        if (!read_object(reader, group.objects.back(), version))
            return false;
    }
    return version < first_version_with_placement || read_transform(reader, group.transform);
}

} // namespace

void write_scene_body(std::ostream& out, const VxScene& scene, int version) {
    BinaryWriter writer(out);
    write_settings_blob(writer, *scene.sceneSettings);
    writer.write_i32(static_cast<int32_t>(scene.extruderSettings.size()));
    for (const auto& extruder : scene.extruderSettings)
        write_settings_blob(writer, extruder ? *extruder : Settings());
    writer.write_i32(static_cast<int32_t>(scene.groups.size()));
    for (const auto& group : scene.groups) {
        write_settings_blob(writer, *group->settings);
        writer.write_i32(static_cast<int32_t>(group->objects.size()));
        for (const VxObject& object : group->objects)
            write_scene_object(writer, object, version);
        if (version >= first_version_with_placement)
            write_transform(writer, group->transform);
    }
}

bool read_scene_body(std::istream& in, int version, VxScene& scene) {
    BinaryReader reader(in);
    Settings scene_settings;
    std::vector<std::shared_ptr<Settings>> extruders;
    std::vector<std::unique_ptr<VxGroup>> groups;

    bool complete = read_settings_blob(reader, scene_settings, false);
    int32_t extruder_count = 0;
    complete = complete && reader.read_count(extruder_count, min_blob);
    for (int32_t i = 0; complete && i < extruder_count; ++i) {
        extruders.push_back(std::make_shared<Settings>());
        complete = read_settings_blob(reader, *extruders.back(), false);
    }
    int32_t group_count = 0;
    complete = complete && reader.read_count(group_count, min_group);
    for (int32_t i = 0; complete && i < group_count; ++i) {
        groups.push_back(std::make_unique<VxGroup>());
        complete = read_group(reader, *groups.back(), version);
    }
    if (!complete)
        return false;

    for (const auto& [key, value] : scene_settings.entries())
        scene.sceneSettings->add(key, value);
    for (auto& extruder : extruders)
        scene.extruderSettings.push_back(std::move(extruder));
    for (auto& group : groups)
        scene.groups.push_back(std::move(group));
    return true;
}

bool VxSceneSerial::save(std::fstream& out, wqglobal::Tracer* /*tracer*/) {
    write_scene_body(out, *scene_, version());
    return true;
}

bool VxSceneSerial::load(std::fstream& in, int version, wqglobal::Tracer* /*tracer*/) {
    if (version < 100 || version > 200)
        return false;
    if (read_scene_body(in, version, *scene_))
        return true;
    scrivo::KVLog::Instance().error("VxScene::load damaged scene file: nothing was added.");
    return false;
}

void VxScene::save(const std::string& fileName) {
    std::fstream out(fileName, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!out.is_open()) {
        scrivo::KVLog::Instance().error("kvndSave error. [{}]", fileName);
        return;
    }
    VxSceneSerial serial(this);
    BinaryWriter(out).write_i32(serial.version());
    serial.save(out, nullptr);
}

bool VxScene::load(const std::string& fileName) {
    bool loaded = false;
    std::fstream in(fileName, std::ios::in | std::ios::binary);
    if (in.is_open()) {
        BinaryReader reader(in);
        int32_t version = -1;
        reader.read_i32(version);
        VxSceneSerial serial(this);
        loaded = serial.load(in, version, nullptr);
    } else {
        scrivo::KVLog::Instance().error("kvndSave error. [{}]", fileName);
    }
    makeSureParameters();
    return loaded;
}

} // namespace stratum
