#pragma once

// Triangle meshes of CGAL's data set (Debian libcgal-dev ships it as
// /usr/share/doc/libcgal-dev/data.tar.gz), read straight from the archive,
// for the tests and benchmarks of stratum and facetweave alike. Users link
// zlib.

#include <zlib.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

// One member of a gzip-compressed tar archive, or nothing.
inline std::optional<std::string> tar_member(const char* archive, const std::string& name) {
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

struct OffTriangles {
    std::vector<std::array<float, 3>> vertices;
    std::vector<std::array<int, 3>> faces;
};

// data/meshes/<name>.off of CGAL's data; empty when the archive is absent or
// the mesh is missing or not all triangles.
inline std::optional<OffTriangles> cgal_data_triangles(const std::string& name) {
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
    OffTriangles mesh;
    mesh.vertices.resize(vertices);
    for (auto& v : mesh.vertices)
        in >> v[0] >> v[1] >> v[2];
    mesh.faces.resize(faces);
    for (auto& f : mesh.faces) {
        int corners = 0;
        in >> corners >> f[0] >> f[1] >> f[2];
        if (corners != 3)
            return std::nullopt;
    }
    if (!in)
        return std::nullopt;
    return mesh;
}

} // namespace testing_support
