#include "tools/slicecli/StlReader.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <tbb/parallel_sort.h>

namespace slicecli {

namespace {

constexpr size_t binary_header_size = 84;
constexpr size_t binary_facet_size = 50;

// One facet corner as read; corners at the same position become one vertex.
struct StlCorner {
    std::array<float, 3> position;
    uint32_t index; // in file order
};

void check_finite(const std::array<float, 3>& position) {
    for (float value : position)
        if (!std::isfinite(value))
            throw std::runtime_error("a facet has a corner that is not a finite number");
}

// Welds equal positions by sorting the corners (no node per vertex, as a map
// or a hash set would allocate); vertices keep the order of first appearance.
// The order is total (the file index breaks ties), so the parallel sort gives
// the same mesh on any number of threads.
void weld_corners(std::vector<StlCorner>& corners, trimesh::TriMesh& mesh) {
    tbb::parallel_sort(corners.begin(), corners.end(), [](const StlCorner& a, const StlCorner& b) {
        return a.position != b.position ? a.position < b.position : a.index < b.index;
    });
    // For each corner, the first corner of the file at its position.
    std::vector<uint32_t> first(corners.size());
    size_t vertex_count = 0;
    for (size_t begin = 0, end; begin < corners.size(); begin = end) {
        for (end = begin + 1; end < corners.size() &&
                              // -0 and +0 are the same place: compare values, not bits.
                              !(corners[begin].position < corners[end].position);
             ++end)
            first[corners[end].index] = corners[begin].index;
        first[corners[begin].index] = corners[begin].index;
        ++vertex_count;
    }
    // The vertex number of each corner, in `first` (a first corner precedes the rest).
    std::vector<std::array<float, 3>> positions(corners.size());
    for (const StlCorner& corner : corners)
        positions[corner.index] = corner.position;
    mesh.vertices.reserve(vertex_count);
    for (size_t c = 0; c < first.size(); ++c) {
        if (first[c] == c) {
            const auto& p = positions[c];
            first[c] = uint32_t(mesh.vertices.size());
            mesh.vertices.push_back(trimesh::point(p[0], p[1], p[2]));
        } else {
            first[c] = first[first[c]];
        }
    }
    mesh.faces.reserve(first.size() / 3);
    for (size_t c = 0; c + 2 < first.size(); c += 3)
        mesh.faces.push_back(
            trimesh::TriMesh::Face(int(first[c]), int(first[c + 1]), int(first[c + 2])));
}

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

// Files written by older CAD programs spell the keywords in capitals.
bool is_ascii(const std::string& bytes) {
    size_t at = 0;
    while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at])))
        ++at;
    static constexpr char solid[] = "solid";
    for (size_t k = 0; k + 1 < sizeof solid; ++k, ++at)
        if (at >= bytes.size() || std::tolower(static_cast<unsigned char>(bytes[at])) != solid[k])
            return false;
    return true;
}

void parse_binary(const std::string& bytes, uint32_t count, std::vector<StlCorner>& corners) {
    if (count > std::numeric_limits<uint32_t>::max() / 3)
        throw std::runtime_error(std::to_string(count) + " facets, more than " +
                                 std::to_string(std::numeric_limits<uint32_t>::max() / 3) +
                                 " cannot be read");
    corners.resize(size_t(count) * 3);
    for (uint32_t c = 0; c < corners.size(); ++c) {
        // The normal (12 bytes) is recomputed by the engine; the attribute is unused.
        const char* at = bytes.data() + binary_header_size + size_t(c / 3) * binary_facet_size +
                         12 * (1 + c % 3);
        auto& position = corners[c].position;
        for (int k = 0; k < 3; ++k)
            position[size_t(k)] = read_float(at + 4 * k);
        check_finite(position);
        corners[c].index = c;
    }
}

void parse_ascii(const std::string& bytes, std::vector<StlCorner>& corners) {
    std::istringstream in(bytes);
    in.imbue(std::locale::classic());
    std::string word;
    int corner = 0;
    while (in >> word) {
        for (char& letter : word)
            letter = char(std::tolower(static_cast<unsigned char>(letter)));
        if (word == "vertex") {
            if (corner == 3)
                throw std::runtime_error("a facet has more than three vertices");
            StlCorner read{{}, uint32_t(corners.size())};
            auto& position = read.position;
            if (!(in >> position[0] >> position[1] >> position[2]))
                throw std::runtime_error("a vertex without three numbers");
            check_finite(position);
            corners.push_back(read);
            ++corner;
        } else if (word == "endloop") {
            if (corner != 3)
                throw std::runtime_error("a facet without three vertices");
            corner = 0;
        }
    }
    // Corners of a facet the file leaves unfinished are no facet.
    corners.resize(corners.size() - size_t(corner));
}

} // namespace

std::shared_ptr<trimesh::TriMesh> parse_stl(const std::string& bytes, const std::string& name) {
    auto mesh = std::make_shared<trimesh::TriMesh>();
    std::vector<StlCorner> corners;
    try {
        uint32_t count = 0;
        if (is_binary(bytes, count))
            parse_binary(bytes, count, corners);
        else if (is_ascii(bytes))
            parse_ascii(bytes, corners);
        else
            throw std::runtime_error("neither a binary STL file (its size does not match its "
                                     "facet count) nor an ASCII one");
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(name + ": " + error.what());
    }
    if (corners.empty())
        throw std::runtime_error(name + ": the file holds no facet");
    weld_corners(corners, *mesh);
    return mesh;
}

std::shared_ptr<trimesh::TriMesh> read_stl(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        throw std::runtime_error(path + ": cannot be opened");
    // One read of the whole file into a buffer of its size.
    const std::streamoff size = in.tellg();
    if (size < 0)
        throw std::runtime_error(path + ": cannot be read");
    std::string bytes(size_t(size), '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), size))
        throw std::runtime_error(path + ": cannot be read");
    return parse_stl(bytes, path);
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
