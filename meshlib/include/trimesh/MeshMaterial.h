#pragma once
// One entry of a mesh's material list. The mesh library reads only the name
// and the diffuse map; the other fields are carried for the host.

#include <array>
#include <cstdint>
#include <string>

namespace trimesh {

struct MeshMaterial {
    std::uint64_t tag = 0;
    std::string name;
    std::array<float, 16> properties{};
    std::string ambientMap;
    std::string specularMap;
    std::string diffuseMap;
    std::string bumpMap;
};

} // namespace trimesh
