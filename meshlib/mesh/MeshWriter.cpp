// Choosing the output format from the file name and running its writer.

#include "meshlib/mesh/WriterOutput.h"
#include "trimesh/Log.h"

#include <cerrno>
#include <cstring>
#include <strings.h>

namespace trimesh {
namespace {

// PlyAscii is 0, so the prefix table needs -1 to say that an entry is no format.
enum Format {
    PlyAscii = 0,
    PlyBigEndian = 1,
    PlyLittleEndian = 2,
    Ray = 3,
    Obj = 4,
    Off = 5,
    Sm = 6,
    Stl = 7,
    Pts = 8,
    CppSource = 9,
    Dae = 10,
};

// Ignores case, so "PART.STL" ends with ".stl". The length test must come first, or the pointer
// would start before the string.
bool endsWith(const std::string& s, const char* suffix) {
    std::size_t n = std::strlen(suffix);
    return s.size() >= n && strncasecmp(s.c_str() + s.size() - n, suffix, n) == 0;
}

// Falls back to binary little-endian PLY for an unknown or missing extension, which includes the
// name "-". The dot is part of each entry, so ".c" does not match "x.cc" and the order of the
// table does not matter.
Format formatFromExtension(const std::string& name) {
    struct Ext {
        const char* ext;
        Format format;
    };
    static const Ext table[] = {{".ply", PlyLittleEndian},
                                {".ray", Ray},
                                {".obj", Obj},
                                {".off", Off},
                                {".sm", Sm},
                                {".stl", Stl},
                                {".pts", Pts},
                                {".cc", CppSource},
                                {".c++", CppSource},
                                {".cpp", CppSource},
                                {".c", CppSource},
                                {".dae", Dae}};
    for (const auto& e : table)
        if (endsWith(name, e.ext))
            return e.format;
    return PlyLittleEndian;
}

// Strips one recognised prefix; false when none matches.
bool stripPrefix(std::string& name, Format& format, WriteOptions& o) {
    struct Prefix {
        const char* text;
        int format; // -1: an option, not a format
        bool WriteOptions::*option;
        bool value;
    };
    // Each text ends in its colon, so "ply:" cannot match the start of "ply_ascii:" and the
    // entries may stand in any order.
    static const Prefix table[] = {
        {"norm:", -1, &WriteOptions::normals, true},
        {"nogrid:", -1, &WriteOptions::grid, false},
        {"cflt:", -1, &WriteOptions::floatColors, true},
        {"ply:", PlyLittleEndian, nullptr, false},
        {"ply_binary:", PlyLittleEndian, nullptr, false},
        {"ply_binary_be:", PlyBigEndian, nullptr, false},
        {"ply_binary_le:", PlyLittleEndian, nullptr, false},
        {"ply_ascii:", PlyAscii, nullptr, false},
        {"ply_asc:", PlyAscii, nullptr, false},
        {"ascii:", PlyAscii, nullptr, false},
        {"asc:", PlyAscii, nullptr, false},
        {"be:", PlyBigEndian, nullptr, false},
        {"le:", PlyLittleEndian, nullptr, false},
        {"ray:", Ray, nullptr, false},
        {"obj:", Obj, nullptr, false},
        {"off:", Off, nullptr, false},
        {"sm:", Sm, nullptr, false},
        {"stl:", Stl, nullptr, false},
        {"pts:", Pts, nullptr, false},
        {"cc:", CppSource, nullptr, false},
        {"dae:", Dae, nullptr, false},
    };
    for (const auto& p : table) {
        std::size_t n = std::strlen(p.text);
        if (name.size() >= n && strncasecmp(name.c_str(), p.text, n) == 0) {
            // The prefix is removed from the caller's string, so the next call sees what follows
            // it.
            name.erase(0, n);
            // An entry with a member pointer sets that option and leaves the format alone; the
            // others set the format.
            if (p.option)
                o.*(p.option) = p.value;
            else
                format = static_cast<Format>(p.format);
            return true;
        }
    }
    return false;
}

} // namespace

// Accepts both kinds of slash: "a/b.obj" gives "b.obj". A path that ends in a slash gives an empty
// string.
std::string filePart(const std::string& path) {
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Keeps the final slash, so folderPart + filePart rebuilds the path. Without a slash it is empty,
// and a name appended to it lands in the current directory.
std::string folderPart(const std::string& path) {
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// For callers that need no failure code; the reason is dropped.
bool TriMesh::saveToFile(const std::string& filename) {
    int reason = 0;
    return saveByFormat(filename, reason);
}

// The reason is set only for an empty name (1), a mesh without vertices (2) and a file that cannot
// be opened (3). Callers must initialise it, as saveToFile does, and rely on the return value for
// success.
bool TriMesh::saveByFormat(const std::string& filename, int& reason) {
    if (filename.empty()) {
        logError("Can't write to empty filename.\n");
        reason = 1;
        return false;
    }
    if (vertices.empty()) {
        logError("Empty mesh - nothing to write.\n");
        reason = 2;
        return false;
    }
    // The writers subscript by these indices without testing them. Checking before fopen also
    // means that a rejected mesh does not truncate an existing file.
    if (!isConsistent()) {
        logError("Inconsistent mesh (index out of range or array of wrong length) - not "
                 "written.\n");
        return false;
    }
    Format format = formatFromExtension(filename);
    WriteOptions options;
    // Grid output is on by default for a mesh that has a grid; "nogrid:" can turn it off in the
    // loop below.
    options.grid = !rangegrid.empty();
    std::string path = filename;
    // Prefixes can be chained and override the extension, the last format winning.
    // "norm:ply_ascii:out.ply" first turns normals on, then selects ASCII, and stops at "out.ply",
    // which matches nothing.
    while (stripPrefix(path, format, options)) {
    }

    // Tested only after stripping, so "obj:-" sends an OBJ to standard output.
    const bool toStdout = path == "-";
    const std::string shown = toStdout ? "standard output" : path;
    // Binary mode keeps the C library from translating line ends, which would damage the binary
    // formats.
    std::FILE* f = toStdout ? stdout : std::fopen(path.c_str(), "wb");
    if (!f) {
        logError("Error opening [%s] for writing: %s.\n", path.c_str(), std::strerror(errno));
        reason = 3;
        return false;
    }
    logMessage("Writing %s... ", shown.c_str());
    // The writers return nothing; their errors collect in out, which is asked once at the end. The
    // file itself is opened and closed here.
    WriterOutput out(f);
    switch (format) {
    case PlyAscii:
        writePly(*this, out, options, false, false);
        break;
    case PlyBigEndian:
        writePly(*this, out, options, true, true);
        break;
    case PlyLittleEndian:
        writePly(*this, out, options, true, false);
        break;
    case Ray:
        writeRay(*this, out);
        break;
    case Obj:
        writeObj(*this, out, options);
        break;
    case Off:
        writeOff(*this, out);
        break;
    case Sm:
        writeSm(*this, out);
        break;
    case Stl:
        writeStl(*this, out);
        break;
    case Pts:
        writePts(*this, out);
        break;
    case CppSource:
        writeCppSource(*this, out, options, path);
        break;
    case Dae:
        writeDae(*this, out);
        break;
    }
    // A failed flush or close loses data just as a failed write does.
    if (toStdout) {
        // Standard output is flushed but left open, because the rest of the program may still use
        // it.
        if (std::fflush(f) != 0)
            out.fail();
    } else if (std::fclose(f) != 0) {
        out.fail();
    }
    // The material file belongs to the OBJ: without it the materials are lost.
    if (out.ok() && format == Obj && !toStdout && !materials.empty() && !writeObjMaterial(path))
        out.fail();
    // A failed save leaves whatever was written on disk; nothing is removed.
    if (!out.ok()) {
        logError("Error writing file [%s].\n", shown.c_str());
        return false;
    }
    logMessage("Done.\n");
    return true;
}

} // namespace trimesh
