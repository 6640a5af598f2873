#include "tools/slicecli/StlReader.hpp"

#include "engine/utils/BlockScan.hpp"
#include "engine/utils/FileByKey.hpp"
#include "engine/utils/HugePageAllocator.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace slicecli {

namespace {

constexpr size_t binary_header_size = 84;
constexpr size_t binary_facet_size = 50;

// One facet corner as read, as one sort key: the order keys of x and y, then
// that of z and the corner's index in the file (which breaks ties, so the
// order is total and the parallel sort gives the same mesh on any number of
// threads). Corners at the same position become one vertex.
struct StlCorner {
    uint64_t high;
    uint64_t low;

    bool operator<(const StlCorner& other) const {
        return high != other.high ? high < other.high : low < other.low;
    }
    bool same_place(const StlCorner& other) const {
        return high == other.high && (low >> 32) == (other.low >> 32);
    }
    uint32_t index() const { return uint32_t(low); }
};

// Compared as unsigned integers these keys order finite floats as their values;
// -0 and +0 are the same place, so both get the key of +0.
uint32_t order_key(float value) {
    if (value == 0.f)
        value = 0.f;
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

// Farther out, single-precision corners lie a millimetre or more apart: the
// shape is lost before it reaches the engine.
constexpr float farthest_corner_mm = 1e7f;

[[noreturn]] void refuse_corner(const std::array<float, 3>& position) {
    for (float value : position) {
        if (!std::isfinite(value))
            throw std::runtime_error("a facet has a corner that is not a finite number");
        if (std::abs(value) > farthest_corner_mm) {
            std::ostringstream text;
            text.imbue(std::locale::classic());
            text << "a facet has a corner " << value
                 << " mm from the origin; a model's corners must lie within " << farthest_corner_mm
                 << " mm (10 km) of it";
            throw std::runtime_error(text.str());
        }
    }
    throw std::logic_error("refuse_corner: the corner is usable");
}

// Each corner is checked: one test of the three coordinates, false for a
// number that is not finite too.
void check_finite(const std::array<float, 3>& position) {
    if (!(std::abs(position[0]) <= farthest_corner_mm &&
          std::abs(position[1]) <= farthest_corner_mm &&
          std::abs(position[2]) <= farthest_corner_mm))
        refuse_corner(position);
}

// Corners are filed by a hash of their place into this many buckets, each
// sorted on its own: corners at one place share a bucket, so the sorted buckets
// group them as one sort of all corners would, in parallel from the start and
// with shorter sorts. The buckets do not depend on the thread count.
constexpr unsigned bucket_bits = 10;
constexpr size_t bucket_count = size_t(1) << bucket_bits;
// Corners counted and filed together.
constexpr size_t filing_chunk = size_t(1) << 14;

StlCorner corner_key(const std::array<float, 3>& p, size_t c) {
    return {uint64_t(order_key(p[0])) << 32 | order_key(p[1]), uint64_t(order_key(p[2])) << 32 | c};
}

// Every bit of the place reaches the top bits of the product, which pick the
// bucket.
size_t bucket_of(const StlCorner& corner) {
    const uint64_t mixed = corner.high ^ ((corner.low >> 32) * 0x9e3779b97f4a7c15ull);
    return size_t((mixed * 0xbf58476d1ce4e5b9ull) >> (64 - bucket_bits));
}

// The corners' keys, filed by bucket and sorted within each.
template <class PositionOf>
std::vector<StlCorner, Plyvex::NoInitAllocator<StlCorner>>
filed_corners(size_t count, const PositionOf& position_of) {
    std::vector<StlCorner, Plyvex::NoInitAllocator<StlCorner>> corners;
    const std::vector<size_t> bucket_start = Plyvex::file_by_key(
        count, bucket_count, filing_chunk,
        [&position_of](size_t c) {
            const std::array<float, 3> p = position_of(c);
            check_finite(p);
            return corner_key(p, c);
        },
        bucket_of, corners);
    tbb::parallel_for(size_t(0), bucket_count, [&](size_t b) {
        std::sort(corners.begin() + std::ptrdiff_t(bucket_start[b]),
                  corners.begin() + std::ptrdiff_t(bucket_start[b + 1]));
    });
    return corners;
}

// Welds equal positions by sorting the corners (no node per vertex, as a map
// or a hash set would allocate); vertices keep the order of first appearance
// and the position of their first corner in the file. `position_of(c)` is the
// position of corner c in file order.
template <class PositionOf>
void weld_corners(size_t count, const PositionOf& position_of, trimesh::TriMesh& mesh) {
    std::vector<StlCorner, Plyvex::NoInitAllocator<StlCorner>> corners =
        filed_corners(count, position_of);
    // Places are numbered in the buckets' order; the first corner of a run is
    // the file's first corner at that place, which "opens" it.
    std::vector<uint32_t, Plyvex::NoInitAllocator<uint32_t>> place(count);
    std::vector<uint8_t, Plyvex::NoInitAllocator<uint8_t>> opens(count);
    constexpr size_t grain = size_t(1) << 14;
    const uint32_t places = Plyvex::parallel_scan_in_blocks(
        count, grain, uint32_t(0),
        [&](size_t begin, size_t end, uint32_t places, bool final) {
            for (size_t i = begin; i != end; ++i) {
                const bool first = i == 0 || !corners[i].same_place(corners[i - 1]);
                places += first ? 1 : 0;
                if (final) {
                    place[corners[i].index()] = places - 1;
                    opens[corners[i].index()] = first ? 1 : 0;
                }
            }
            return places;
        },
        std::plus<uint32_t>());
    // The sorted corners (16 bytes each, the largest of these tables) are done
    // with: they go before the mesh is built, which lowers the read's peak.
    decltype(corners)().swap(corners);
    // Vertices are numbered in the order their places open in the file, over
    // the corners of whole faces only.
    const size_t used = count / 3 * 3;
    std::vector<uint32_t, Plyvex::NoInitAllocator<uint32_t>> vertex_of_place(places);
    // The mesh's tables are zeroed as they are made, a serial pass over fresh
    // pages each: they are made beside the numbering.
    uint32_t vertices = 0;
    tbb::parallel_invoke([&mesh, places] { mesh.vertices.resize(places); },
                         [&mesh, used] { mesh.faces.resize(used / 3); },
                         [&] {
                             vertices = Plyvex::parallel_scan_in_blocks(
                                 used, grain, uint32_t(0),
                                 [&](size_t begin, size_t end, uint32_t vertex, bool final) {
                                     for (size_t c = begin; c != end; ++c) {
                                         if (opens[c] == 0)
                                             continue;
                                         if (final)
                                             vertex_of_place[place[c]] = vertex;
                                         ++vertex;
                                     }
                                     return vertex;
                                 },
                                 std::plus<uint32_t>());
                         });
    mesh.vertices.resize(vertices);
    // Each vertex at the position of the first corner at its place.
    tbb::parallel_for(tbb::blocked_range<size_t>(0, used / 3, grain),
                      [&](const tbb::blocked_range<size_t>& range) {
                          for (size_t f = range.begin(); f != range.end(); ++f) {
                              int corner_vertex[3];
                              for (size_t k = 0; k < 3; ++k) {
                                  const size_t c = 3 * f + k;
                                  corner_vertex[k] = int(vertex_of_place[place[c]]);
                                  if (opens[c] != 0) {
                                      const std::array<float, 3> p = position_of(c);
                                      mesh.vertices[size_t(corner_vertex[k])] =
                                          trimesh::point(p[0], p[1], p[2]);
                                  }
                              }
                              mesh.faces[f] = trimesh::TriMesh::Face(
                                  corner_vertex[0], corner_vertex[1], corner_vertex[2]);
                          }
                      });
}

float read_float(const char* bytes) {
    uint32_t raw = uint32_t(uint8_t(bytes[0])) | uint32_t(uint8_t(bytes[1])) << 8 |
                   uint32_t(uint8_t(bytes[2])) << 16 | uint32_t(uint8_t(bytes[3])) << 24;
    float value;
    std::memcpy(&value, &raw, sizeof value);
    return value;
}

bool is_binary(std::string_view bytes, uint32_t& count) {
    if (bytes.size() < binary_header_size)
        return false;
    count = uint32_t(uint8_t(bytes[80])) | uint32_t(uint8_t(bytes[81])) << 8 |
            uint32_t(uint8_t(bytes[82])) << 16 | uint32_t(uint8_t(bytes[83])) << 24;
    return bytes.size() == binary_header_size + uint64_t(count) * binary_facet_size;
}

// Files written by older CAD programs spell the keywords in capitals.
bool is_ascii(std::string_view bytes) {
    size_t at = 0;
    while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at])))
        ++at;
    static constexpr char solid[] = "solid";
    for (size_t k = 0; k + 1 < sizeof solid; ++k, ++at)
        if (at >= bytes.size() || std::tolower(static_cast<unsigned char>(bytes[at])) != solid[k])
            return false;
    return true;
}

void weld_binary(std::string_view bytes, uint32_t count, trimesh::TriMesh& mesh) {
    if (count > std::numeric_limits<uint32_t>::max() / 3)
        throw std::runtime_error(std::to_string(count) + " facets, more than " +
                                 std::to_string(std::numeric_limits<uint32_t>::max() / 3) +
                                 " cannot be read");
    // The corners are read where they stand in the file. The normal (12 bytes)
    // is recomputed by the engine; the attribute is unused.
    const auto position_of = [data = bytes.data()](size_t c) {
        const char* at = data + binary_header_size + c / 3 * binary_facet_size + 12 * (1 + c % 3);
        return std::array<float, 3>{read_float(at), read_float(at + 4), read_float(at + 8)};
    };
    weld_corners(size_t(count) * 3, position_of, mesh);
}

std::vector<std::array<float, 3>> parse_ascii(std::string_view bytes) {
    std::istringstream in{std::string(bytes)};
    in.imbue(std::locale::classic());
    std::vector<std::array<float, 3>> corners;
    std::string word;
    int corner = 0;
    while (in >> word) {
        for (char& letter : word)
            letter = char(std::tolower(static_cast<unsigned char>(letter)));
        if (word == "vertex") {
            if (corner == 3)
                throw std::runtime_error("a facet has more than three vertices");
            std::array<float, 3> position;
            if (!(in >> position[0] >> position[1] >> position[2]))
                throw std::runtime_error("a vertex without three numbers");
            check_finite(position);
            corners.push_back(position);
            ++corner;
        } else if (word == "endloop") {
            if (corner != 3)
                throw std::runtime_error("a facet without three vertices");
            corner = 0;
        }
    }
    // Corners of a facet the file leaves unfinished are no facet.
    corners.resize(corners.size() - size_t(corner));
    if (corners.size() > std::numeric_limits<uint32_t>::max())
        throw std::runtime_error("more than " +
                                 std::to_string(std::numeric_limits<uint32_t>::max() / 3) +
                                 " facets cannot be read");
    return corners;
}

// The mesh of the file's bytes; `name` is used in messages.
std::shared_ptr<trimesh::TriMesh> parse_stl_bytes(std::string_view bytes, const std::string& name) {
    auto mesh = std::make_shared<trimesh::TriMesh>();
    try {
        uint32_t count = 0;
        if (is_binary(bytes, count)) {
            if (count == 0)
                throw std::runtime_error("the file holds no facet");
            weld_binary(bytes, count, *mesh);
        } else if (is_ascii(bytes)) {
            const std::vector<std::array<float, 3>> corners = parse_ascii(bytes);
            if (corners.empty())
                throw std::runtime_error("the file holds no facet");
            weld_corners(
                corners.size(), [&corners](size_t c) { return corners[c]; }, *mesh);
        } else {
            throw std::runtime_error("neither a binary STL file (its size does not match its "
                                     "facet count) nor an ASCII one");
        }
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(name + ": " + error.what());
    }
    return mesh;
}

// A file's bytes, mapped rather than read: the parse reads them where the
// system holds them, in parallel, instead of after one serial copy of the whole
// file (70 MB for a million facets).
class FileView {
public:
    explicit FileView(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throw std::runtime_error(path + ": cannot be opened");
        struct stat status;
        if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(fd);
            throw std::runtime_error(path + ": cannot be read");
        }
        size_ = size_t(status.st_size);
        if (size_ > 0) {
            void* data = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
            data_ = data == MAP_FAILED ? nullptr : static_cast<const char*>(data);
        }
        ::close(fd);
        if (size_ > 0 && data_ == nullptr)
            throw std::runtime_error(path + ": cannot be read");
    }
    FileView(const FileView&) = delete;
    FileView& operator=(const FileView&) = delete;
    ~FileView() {
        if (data_ != nullptr)
            ::munmap(const_cast<char*>(data_), size_);
    }

    std::string_view bytes() const { return {data_, size_}; }

private:
    const char* data_ = nullptr;
    size_t size_ = 0;
};

} // namespace

std::shared_ptr<trimesh::TriMesh> parse_stl(const std::string& bytes, const std::string& name) {
    return parse_stl_bytes(bytes, name);
}

std::shared_ptr<trimesh::TriMesh> read_stl(const std::string& path) {
    const FileView file(path);
    return parse_stl_bytes(file.bytes(), path);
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
