// Feeds arbitrary bytes to the scene file reader (the first four bytes are the version).
// A body that reads must hold only sound meshes and read back field by field the same after
// writing it again; crashes, sanitizer reports, exceptions and huge allocations are faults.

#include "engine_api/SceneFile.hpp"

#include <scrivo/KVLog.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

void check_meshes(const stratum::VxScene& scene) {
    for (const auto& group : scene.groups)
        for (const auto& object : group->objects) {
            if (!object.mesh)
                continue;
            const size_t count = object.mesh->vertices.size();
            for (const auto& face : object.mesh->faces)
                for (int i = 0; i < 3; ++i)
                    if (face[i] < 0 || size_t(face[i]) >= count)
                        std::abort();
            for (uint32_t flag : object.mesh->vertexmarks)
                if (flag >= count)
                    std::abort();
        }
}

// Bit for bit: a NaN read back must be the same NaN.
template <class T>
bool same_bits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <class Vertex>
bool same_vertices(const std::vector<Vertex>& a, const std::vector<Vertex>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Vertex)) == 0);
}

bool same_settings(const std::shared_ptr<stratum::Settings>& a,
                   const std::shared_ptr<stratum::Settings>& b) {
    return a && b && a->entries() == b->entries();
}

bool same_object(const stratum::VxObject& a, const stratum::VxObject& b) {
    if (!same_settings(a.settings, b.settings) || bool(a.mesh) != bool(b.mesh) ||
        a.modelType != b.modelType || !same_bits(a.transform, b.transform) ||
        a.spreadColor != b.spreadColor || a.spreadSupport != b.spreadSupport ||
        a.spreadSeam != b.spreadSeam || a.name != b.name ||
        !same_vertices(a.layerHeightProfile, b.layerHeightProfile))
        return false;
    return !a.mesh || (same_vertices(a.mesh->vertices, b.mesh->vertices) &&
                       same_vertices(a.mesh->faces, b.mesh->faces) &&
                       a.mesh->vertexmarks == b.mesh->vertexmarks);
}

// Everything the file carries, field by field.
bool same_scene(const stratum::VxScene& a, const stratum::VxScene& b) {
    if (!same_settings(a.sceneSettings, b.sceneSettings) ||
        a.extruderSettings.size() != b.extruderSettings.size() ||
        a.groups.size() != b.groups.size())
        return false;
    for (size_t i = 0; i < a.extruderSettings.size(); ++i)
        if (!same_settings(a.extruderSettings[i], b.extruderSettings[i]))
            return false;
    for (size_t g = 0; g < a.groups.size(); ++g) {
        const stratum::VxGroup& x = *a.groups[g];
        const stratum::VxGroup& y = *b.groups[g];
        if (!same_settings(x.settings, y.settings) || !same_bits(x.transform, y.transform) ||
            !same_bits(x.offset, y.offset) || x.sceneObjectId != y.sceneObjectId ||
            x.objects.size() != y.objects.size())
            return false;
        for (size_t o = 0; o < x.objects.size(); ++o)
            if (!same_object(x.objects[o], y.objects[o]))
                return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        scrivo::KVLog::Instance().set_sink([](scrivo::Level, const std::string&) {});
        return true;
    }();
    (void)quiet;
    if (size < 4)
        return 0;
    int32_t version = 0;
    std::memcpy(&version, data, 4);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 4, size - 4));
    stratum::VxScene scene;
    const size_t groups_before = scene.groups.size();
    if (!stratum::read_scene_body(in, version, scene)) {
        if (scene.groups.size() != groups_before || !scene.extruderSettings.empty())
            std::abort();
        return 0;
    }
    check_meshes(scene);

    std::ostringstream first;
    stratum::write_scene_body(first, scene, version);
    std::istringstream again(first.str());
    stratum::VxScene reread;
    if (!stratum::read_scene_body(again, version, reread))
        std::abort();
    if (!same_scene(scene, reread))
        std::abort();
    // Settings are written in the order of their hash map: the same size, not the same bytes.
    std::ostringstream second;
    stratum::write_scene_body(second, reread, version);
    if (second.str().size() != first.str().size())
        std::abort();
    return 0;
}
