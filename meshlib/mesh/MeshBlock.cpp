/*
 * Stores meshes and lists of integer lists in a binary stream as 32-bit counts followed by raw
 * element bytes, and reads them back. Both readers work on copies and swap them in at the end, so
 * a failed read leaves the caller's data unchanged, though the stream has moved on. Field order
 * and element layout are the format: writer and reader must change together.
 */
#include "facetweave/MeshBlock.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

namespace facetweave {

static_assert(std::endian::native == std::endian::little,
              "capture blocks are written as in memory, little-endian");

namespace {

void writeInt(std::ostream& out, std::int32_t v) {
    out.write(reinterpret_cast<const char*>(&v), sizeof v);
}

bool readInt(std::istream& in, std::int32_t& v) {
    v = 0;
    return static_cast<bool>(in.read(reinterpret_cast<char*>(&v), sizeof v));
}

template <class T>
void writeArray(std::ostream& out, const std::vector<T>& v) {
    // The count is stored in 32 signed bits; a larger array fails the stream instead of writing a
    // wrapped count.
    if (v.size() > std::size_t(std::numeric_limits<std::int32_t>::max())) {
        out.setstate(std::ios::failbit);
        return;
    }
    writeInt(out, static_cast<std::int32_t>(v.size()));
    if (!v.empty())
        out.write(reinterpret_cast<const char*>(v.data()),
                  static_cast<std::streamsize>(sizeof(T) * v.size()));
}

// Reads `count` elements in bounded chunks, so a corrupt count can cost no
// more memory than the data that is really there.
template <class T>
bool readElements(std::istream& in, std::int32_t count, std::vector<T>& out) {
    constexpr std::size_t kChunk = 1 << 16;
    out.clear();
    std::size_t left = static_cast<std::size_t>(count);
    while (left > 0) {
        // A count of 150000 is read as 65536, 65536 and 18928 elements. The callers pass positive
        // counts only; a negative one would turn huge in the cast above.
        std::size_t n = std::min(left, kChunk);
        std::size_t at = out.size();
        out.resize(at + n);
        if (!in.read(reinterpret_cast<char*>(out.data() + at),
                     static_cast<std::streamsize>(sizeof(T) * n)))
            return false;
        left -= n;
    }
    return true;
}

// A count of 0 or less keeps the previous contents.
template <class T>
bool readArray(std::istream& in, std::vector<T>& v) {
    std::int32_t count;
    if (!readInt(in, count))
        return false;
    if (count <= 0)
        return true;
    std::vector<T> data;
    if (!readElements(in, count, data))
        return false;
    // Swapped in only once every element has arrived, so a short read leaves v as it was.
    v.swap(data);
    return true;
}

} // namespace

std::ostream& writeMeshBlock(std::ostream& out, const trimesh::TriMesh& mesh) {
    writeInt(out, 1);
    writeArray(out, mesh.vertices);
    writeArray(out, mesh.faces);
    writeArray(out, mesh.texfaces);
    writeArray(out, mesh.colors);
    // 12 bytes are three floats.
    out.write(reinterpret_cast<const char*>(mesh.bbox.min.data()), 12);
    out.write(reinterpret_cast<const char*>(mesh.bbox.max.data()), 12);
    return out;
}

bool readMeshBlock(std::istream& in, trimesh::TriMesh& mesh) {
    std::int32_t marker;
    if (!readInt(in, marker) || marker != 1)
        return false;
    // Read into copies of the arrays; the mesh changes only on success.
    std::vector<trimesh::Vec<3, float>> vertices = mesh.vertices;
    std::vector<trimesh::TriMesh::Face> faces = mesh.faces;
    std::vector<trimesh::Vec<3, int>> texfaces = mesh.texfaces;
    std::vector<trimesh::Vec<3, float>> colors = mesh.colors;
    trimesh::Vec<3, float> lo, hi;
    if (!readArray(in, vertices) || !readArray(in, faces) || !readArray(in, texfaces) ||
        !readArray(in, colors) || !in.read(reinterpret_cast<char*>(lo.data()), 12) ||
        !in.read(reinterpret_cast<char*>(hi.data()), 12))
        return false;
    // Counted after reading, so if the block held no vertices the faces are checked against those
    // the mesh already had.
    const int nv = static_cast<int>(vertices.size());
    for (const auto& f : faces)
        for (int k = 0; k < 3; ++k)
            if (f[k] < 0 || f[k] >= nv)
                return false;
    mesh.vertices.swap(vertices);
    mesh.faces.swap(faces);
    mesh.texfaces.swap(texfaces);
    mesh.colors.swap(colors);
    mesh.bbox.min = lo;
    mesh.bbox.max = hi;
    // The flag is not stored in the block; reading a box sets it.
    mesh.bbox.valid = true;
    return true;
}

std::ostream& writeIntLists(std::ostream& out, const std::vector<std::vector<int>>& lists) {
    if (lists.size() > std::size_t(std::numeric_limits<std::int32_t>::max())) {
        out.setstate(std::ios::failbit);
        return out;
    }
    writeInt(out, static_cast<std::int32_t>(lists.size()));
    for (const auto& list : lists)
        writeArray(out, list);
    return out;
}

bool readIntLists(std::istream& in, std::vector<std::vector<int>>& lists) {
    std::int32_t m;
    if (!readInt(in, m))
        return false;
    if (m <= 0)
        return true;
    // Starts from the old lists because a stored count of 0 keeps list i as it was. Pass an empty
    // vector to get back exactly what was written.
    std::vector<std::vector<int>> result = lists;
    for (std::int32_t i = 0; i < m; ++i) {
        if (static_cast<std::size_t>(i) >= result.size())
            result.emplace_back();
        if (!readArray(in, result[i]))
            return false;
    }
    // Drops old lists beyond the stored number: with five before and m = 3, three remain.
    result.resize(static_cast<std::size_t>(m));
    lists.swap(result);
    return true;
}

} // namespace facetweave
