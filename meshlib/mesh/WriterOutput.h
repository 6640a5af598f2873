#pragma once
// Shared pieces of the mesh writers: a stdio stream that remembers its first
// failed write, the write options and the per-format writer functions.

#include "trimesh/TriMesh.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

namespace trimesh {

class WriterOutput {
public:
    explicit WriterOutput(std::FILE* f) : f_(f) {}

    bool ok() const { return ok_; }
    void fail() { ok_ = false; }

    // After a failure every further write is skipped.
    void print(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        if (!ok_)
            return;
        va_list args;
        va_start(args, format);
        if (std::vfprintf(f_, format, args) < 0)
            ok_ = false;
        va_end(args);
    }
    void write(const void* data, std::size_t bytes) {
        if (ok_ && bytes > 0 && std::fwrite(data, 1, bytes, f_) != bytes)
            ok_ = false;
    }

private:
    std::FILE* f_;
    bool ok_ = true;
};

struct WriteOptions {
    bool normals = false;
    bool grid = false;
    bool floatColors = false;
};

// Colour component as a byte: c * 255 rounded, clamped to 0..255.
inline int colorByte(float c) {
    float v = c * 255.0f + 0.5f;
    if (!(v >= 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return static_cast<int>(v);
}

// Everything after the last '/' or '\\' (the whole path when it has none).
std::string filePart(const std::string& path);
// Everything up to and including the last '/' or '\\'.
std::string folderPart(const std::string& path);

void writePly(TriMesh& m, WriterOutput& out, const WriteOptions& o, bool binary, bool bigEndian);
void writeObj(TriMesh& m, WriterOutput& out, const WriteOptions& o);
void writeOff(TriMesh& m, WriterOutput& out);
void writeSm(TriMesh& m, WriterOutput& out);
void writeStl(TriMesh& m, WriterOutput& out);
void writePts(TriMesh& m, WriterOutput& out);
void writeRay(TriMesh& m, WriterOutput& out);
void writeDae(TriMesh& m, WriterOutput& out);
void writeCppSource(TriMesh& m, WriterOutput& out, const WriteOptions& o, const std::string& path);

} // namespace trimesh
