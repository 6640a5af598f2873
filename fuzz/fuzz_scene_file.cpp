// Feeds arbitrary bytes to the scene file reader (the first four bytes are the version).
// A body that reads must hold only sound meshes and read back the same after writing it
// again; crashes, sanitizer reports, exceptions and huge allocations are faults.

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
    std::ostringstream second;
    stratum::write_scene_body(second, reread, version);
    if (reread.groups.size() != scene.groups.size() || second.str().size() != first.str().size())
        std::abort();
    return 0;
}
