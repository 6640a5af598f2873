#include "tools/slicecli/StlReader.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <locale>
#include <map>
#include <sstream>
#include <stdexcept>

namespace slicecli {

namespace {

constexpr size_t binary_header_size = 84;
constexpr size_t binary_facet_size = 50;

class MeshWelder {
public:
    explicit MeshWelder(trimesh::TriMesh& mesh) : mesh_(mesh) {}

    int vertex(const std::array<float, 3>& position) {
        auto [found, added] = indices_.try_emplace(position, int(mesh_.vertices.size()));
        if (added)
            mesh_.vertices.push_back(trimesh::point(position[0], position[1], position[2]));
        return found->second;
    }
    void facet(const std::array<std::array<float, 3>, 3>& corners) {
        for (const auto& corner : corners)
            for (float value : corner)
                if (!std::isfinite(value))
                    throw std::runtime_error("a facet has a corner that is not a finite number");
        mesh_.faces.push_back(
            trimesh::TriMesh::Face(vertex(corners[0]), vertex(corners[1]), vertex(corners[2])));
    }

private:
    trimesh::TriMesh& mesh_;
    std::map<std::array<float, 3>, int> indices_;
};

float read_float(const char* bytes) {
    uint32_t raw = uint32_t(uint8_t(bytes[0])) | uint32_t(uint8_t(bytes[1])) << 8 |
                   uint32_t(uint8_t(bytes[2])) << 16 | uint32_t(uint8_t(bytes[3])) << 24;
    float value;
    std::memcpy(&value, &raw, sizeof value);
    return value;
}

bool is_binary(const std::string& bytes, uint32_t& count) {
    if (bytes.size() < binary_header_size)
        return false;
    count = uint32_t(uint8_t(bytes[80])) | uint32_t(uint8_t(bytes[81])) << 8 |
            uint32_t(uint8_t(bytes[82])) << 16 | uint32_t(uint8_t(bytes[83])) << 24;
    return bytes.size() == binary_header_size + uint64_t(count) * binary_facet_size;
}

void parse_binary(const std::string& bytes, uint32_t count, MeshWelder& welder) {
    for (uint32_t f = 0; f < count; ++f) {
        // The normal (12 bytes) is recomputed by the engine; the attribute is unused.
        const char* at = bytes.data() + binary_header_size + size_t(f) * binary_facet_size + 12;
        std::array<std::array<float, 3>, 3> corners;
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                corners[size_t(c)][size_t(k)] = read_float(at + 12 * c + 4 * k);
        welder.facet(corners);
    }
}

void parse_ascii(const std::string& bytes, MeshWelder& welder) {
    std::istringstream in(bytes);
    in.imbue(std::locale::classic());
    std::string word;
    std::array<std::array<float, 3>, 3> corners;
    int corner = 0;
    while (in >> word) {
        if (word == "vertex") {
            if (corner == 3)
                throw std::runtime_error("a facet has more than three vertices");
            auto& position = corners[size_t(corner++)];
            if (!(in >> position[0] >> position[1] >> position[2]))
                throw std::runtime_error("a vertex without three numbers");
        } else if (word == "endloop") {
            if (corner != 3)
                throw std::runtime_error("a facet without three vertices");
            welder.facet(corners);
            corner = 0;
        }
    }
}

} // namespace

std::shared_ptr<trimesh::TriMesh> parse_stl(const std::string& bytes, const std::string& name) {
    auto mesh = std::make_shared<trimesh::TriMesh>();
    MeshWelder welder(*mesh);
    try {
        uint32_t count = 0;
        if (is_binary(bytes, count))
            parse_binary(bytes, count, welder);
        else if (bytes.compare(0, 5, "solid") == 0)
            parse_ascii(bytes, welder);
        else
            throw std::runtime_error("neither a binary STL file (its size does not match its "
                                     "facet count) nor an ASCII one");
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(name + ": " + error.what());
    }
    if (mesh->faces.empty())
        throw std::runtime_error(name + ": the file holds no facet");
    return mesh;
}

std::shared_ptr<trimesh::TriMesh> read_stl(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(path + ": cannot be opened");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return parse_stl(bytes.str(), path);
}

std::shared_ptr<trimesh::TriMesh> make_cube(float side) {
    auto mesh = std::make_shared<trimesh::TriMesh>();
    const float h = side / 2;
    for (int i = 0; i < 8; ++i)
        mesh->vertices.push_back(
            trimesh::point(i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? side : 0.f));
    // Two triangles per side, wound outward.
    const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                              {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    for (const auto& face : faces)
        mesh->faces.push_back(trimesh::TriMesh::Face(face[0], face[1], face[2]));
    return mesh;
}

} // namespace slicecli
