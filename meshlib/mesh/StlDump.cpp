/*
 * Writes a mesh as an STL file, in binary or text form. writeSTL sees to it that there is one
 * normal per face, builds the file name and picks a writer: binary, plain text or, for large
 * meshes, text formatted by several threads into one file. The writers index faceNormals by face
 * without a check, so they rely on that first step.
 */
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "facetweave/MeshEdgeTopology.h"
#include "meshlib/mesh/ThreadedAsciiStl.h"

namespace facetweave {

namespace {

struct FileCloser {
    // unique_ptr skips its deleter for a null pointer, so a failed fopen never reaches fclose.
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Lowest byte first, as binary STL requires, whatever the machine's byte order.
void putU32(std::FILE* f, std::uint32_t v) {
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16),
                                static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
}

void putFloat(std::FILE* f, float x) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    putU32(f, bits);
}

void putVec(std::FILE* f, const trimesh::vec3& v) {
    putFloat(f, v[0]);
    putFloat(f, v[1]);
    putFloat(f, v[2]);
}

bool writeBinary(const MeshEdgeTopology& m, const std::string& path) {
    const File file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        return false;
    }
    std::FILE* f = file.get();
    // Blanks also keep the file from starting with "solid", the mark of a text STL.
    const std::vector<char> header(80, ' ');
    std::fwrite(header.data(), 1, header.size(), f);
    putU32(f, static_cast<std::uint32_t>(m.faces.size()));
    // A record is twelve floats and two attribute bytes, 50 in all. After 84 bytes of header and
    // count, two faces give a file of 184 bytes.
    for (std::size_t i = 0; i < m.faces.size(); ++i) {
        putVec(f, m.faceNormals[i]);
        for (int k = 0; k < 3; ++k) {
            putVec(f, m.vertices[m.faces[i][k]]);
        }
        const unsigned char attribute[2] = {0, 0};
        std::fwrite(attribute, 1, 2, f);
    }
    return true;
}

bool writeAscii(const MeshEdgeTopology& m, const std::string& path) {
    const File file(std::fopen(path.c_str(), "w"));
    if (!file) {
        return false;
    }
    std::FILE* f = file.get();
    std::fprintf(f, "solid WRAP\n");
    for (std::size_t i = 0; i < m.faces.size(); ++i) {
        const trimesh::vec3& n = m.faceNormals[i];
        std::fprintf(f, "facet normal %g %g %g\nouter loop\n", double(n[0]), double(n[1]),
                     double(n[2]));
        for (int k = 0; k < 3; ++k) {
            const trimesh::vec3& p = m.vertices[m.faces[i][k]];
            std::fprintf(f, "vertex %g %g %g\n", double(p[0]), double(p[1]), double(p[2]));
        }
        std::fprintf(f, "endloop\nendfacet\n");
    }
    std::fprintf(f, "endsolid WRAP");
    return true;
}

void appendFacet(std::string& out, const MeshEdgeTopology& m, std::size_t i) {
    // Fits the longest line: a float takes at most 47 characters under %f, so 13 + 3 * 47, two
    // spaces, the newline and the terminator need 158.
    char line[160];
    const trimesh::vec3& n = m.faceNormals[i];
    int len = std::snprintf(line, sizeof line, "facet normal %f %f %f\n", double(n[0]),
                            double(n[1]), double(n[2]));
    out.append(line, static_cast<std::size_t>(std::max(len, 0)));
    out.append("outer loop\n");
    for (int k = 0; k < 3; ++k) {
        const trimesh::vec3& p = m.vertices[m.faces[i][k]];
        len = std::snprintf(line, sizeof line, "vertex %f %f %f\n", double(p[0]), double(p[1]),
                            double(p[2]));
        out.append(line, static_cast<std::size_t>(std::max(len, 0)));
    }
    out.append("endloop\nendfacet\n");
}

} // namespace

namespace detail {

// Facets land in the order the threads flush them, not in mesh order. chunkFaces and flushEvery
// must be above zero, as both are divisors, and at least one worker is needed to write facets.
bool writeThreadedAsciiStl(const MeshEdgeTopology& m, const std::string& path,
                           const ThreadedStlLayout& layout) {
    {
        // This open empties the file; closing it before the append open puts the first line ahead
        // of the facets.
        const File head(std::fopen(path.c_str(), "w"));
        if (!head) {
            return false;
        }
        std::fputs("solid ASCII_STL\n", head.get());
    }
    const File file(std::fopen(path.c_str(), "a"));
    if (!file) {
        return false;
    }
    const std::size_t faceCount = m.faces.size();
    // Rounds up: 2500 faces in chunks of 1000 make 3, and the last one ends at 2500.
    const std::size_t chunks = (faceCount + layout.chunkFaces - 1) / layout.chunkFaces;
    std::atomic<std::size_t> nextChunk{0};
    std::mutex streamLock;
    const auto flush = [&](std::string& buffer) {
        const std::lock_guard<std::mutex> lock(streamLock);
        std::fwrite(buffer.data(), 1, buffer.size(), file.get());
        buffer.clear();
    };
    const auto work = [&] {
        std::string buffer;
        // The atomic increment hands a chunk to exactly one worker.
        for (std::size_t c = nextChunk++; c < chunks; c = nextChunk++) {
            const std::size_t last = std::min(faceCount, layout.chunkFaces * (c + 1));
            for (std::size_t i = layout.chunkFaces * c; i < last; ++i) {
                appendFacet(buffer, m, i);
                // The buffer holds only whole facets here, so output from two threads cannot mix
                // within one.
                if (i % layout.flushEvery == 0) {
                    flush(buffer);
                }
            }
            flush(buffer);
        }
    };
    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(layout.workers));
    for (int w = 0; w < layout.workers; ++w) {
        workers.emplace_back(work);
    }
    // The closing line may follow only after all workers have flushed.
    for (std::thread& t : workers) {
        t.join();
    }
    std::fputs("endsolid ASCII_STL\n", file.get());
    return true;
}

} // namespace detail

bool MeshEdgeTopology::writeSTL(const char* fileStem, bool binary) {
    if (fileStem == nullptr) {
        return false;
    }
    if (faceNormals.empty()) {
        computeFaceNormals(true, false);
    }
    if (faces.size() != faceNormals.size()) {
        std::cout << "data error!" << std::endl;
        return false;
    }
    const std::string path = std::string(fileStem) + (binary ? "_bin.stl" : "_ast.stl");
    if (binary) {
        return writeBinary(*this, path);
    }
    // 1,000,000 faces still go to writeAscii, 1,000,001 to the threads. The number format changes
    // too: 1234.5678 becomes 1234.57 there and 1234.567749 here.
    if (double(faces.size()) <= 1000000.0) {
        return writeAscii(*this, path);
    }
    return detail::writeThreadedAsciiStl(*this, path);
}

} // namespace facetweave
