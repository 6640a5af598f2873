#include "engine/model/tests/MeshFixtures.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>

namespace Plyvex::test {

IndexedMesh tetrahedron() {
    IndexedMesh mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    mesh.indices = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    return mesh;
}

IndexedMesh cube(float side, const Vec3f& centre) {
    IndexedMesh mesh;
    const float h = side / 2;
    for (int i = 0; i < 8; ++i)
        mesh.vertices.push_back(centre + Vec3f(i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h));
    mesh.indices = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                    {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    return mesh;
}

IndexedMesh box(const Vec3f& min, const Vec3f& max) {
    IndexedMesh mesh = cube(2);
    for (Vec3f& v : mesh.vertices)
        for (int k = 0; k < 3; ++k)
            v[k] = v[k] < 0 ? min[k] : max[k];
    return mesh;
}

IndexedMesh pyramid(float side, float height) {
    const float h = side / 2;
    IndexedMesh mesh;
    mesh.vertices = {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}, {0, 0, height}};
    mesh.indices = {{0, 2, 1}, {0, 3, 2}, {0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}};
    return mesh;
}

namespace {

// One member of a gzip-compressed tar archive, or nothing.
std::optional<std::string> tar_member(const char* archive, const std::string& name) {
    gzFile file = gzopen(archive, "rb");
    if (file == nullptr)
        return std::nullopt;
    std::optional<std::string> found;
    std::array<char, 512> header{};
    while (gzread(file, header.data(), 512) == 512 && header[0] != '\0') {
        const std::string member(header.data(), strnlen(header.data(), 100));
        const size_t size = std::strtoull(std::string(header.data() + 124, 12).c_str(), nullptr, 8);
        const size_t padded = (size + 511) / 512 * 512;
        if (member == name) {
            std::string data(padded, '\0');
            if (gzread(file, data.data(), unsigned(padded)) == int(padded)) {
                data.resize(size);
                found = std::move(data);
            }
            break;
        }
        if (gzseek(file, z_off_t(padded), SEEK_CUR) < 0)
            break;
    }
    gzclose(file);
    return found;
}

} // namespace

std::optional<IndexedMesh> cgal_data_mesh(const std::string& name) {
    const auto text =
        tar_member("/usr/share/doc/libcgal-dev/data.tar.gz", "data/meshes/" + name + ".off");
    if (!text)
        return std::nullopt;
    std::istringstream in(*text);
    in.imbue(std::locale::classic());
    std::string magic;
    size_t vertices = 0;
    size_t faces = 0;
    size_t edges = 0;
    in >> magic >> vertices >> faces >> edges;
    IndexedMesh mesh;
    mesh.vertices.resize(vertices);
    for (Vec3f& v : mesh.vertices)
        in >> v.x() >> v.y() >> v.z();
    mesh.indices.resize(faces);
    for (Vec3i32& f : mesh.indices) {
        int corners = 0;
        in >> corners >> f[0] >> f[1] >> f[2];
        if (corners != 3)
            return std::nullopt;
    }
    if (!in)
        return std::nullopt;
    return mesh;
}

std::optional<IndexedMesh> refined_elephant() {
    return cgal_data_mesh("refined_elephant");
}

std::optional<IndexedMesh> refined_elephant_on_bed() {
    std::optional<IndexedMesh> mesh = refined_elephant();
    if (!mesh)
        return mesh;
    float min_z = std::numeric_limits<float>::max();
    for (Vec3f& v : mesh->vertices) {
        v *= 100.f;
        min_z = std::min(min_z, v.z());
    }
    for (Vec3f& v : mesh->vertices)
        v.z() -= min_z;
    return mesh;
}

} // namespace Plyvex::test
