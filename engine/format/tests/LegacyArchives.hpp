#pragma once

// Test framing of legacy-layout files: archives written from (name, text)
// pairs, entries read back as text, and the model XML of a hand-written file.

#include "engine/utils/ZipArchive.hpp"

#include <string>
#include <utility>
#include <vector>

namespace Plyvex::legacy_test {

using Entries = std::vector<std::pair<std::string, std::string>>;

inline bool write_archive(const std::string& path, const Entries& entries) {
    ZipArchive archive;
    if (!zip_writer_open(&archive, path))
        return false;
    bool ok = true;
    for (const auto& [name, text] : entries)
        ok = ok && zip_writer_add_entry(&archive, name, text);
    return zip_writer_close(&archive) && ok;
}

// The entry's text; empty when it is absent.
inline std::string entry_text(const std::string& path, const std::string& name) {
    ZipArchive archive;
    if (!zip_reader_open(&archive, path))
        return {};
    std::string text;
    if (const auto index = zip_locate_entry(&archive, name))
        text = zip_extract_to_memory(&archive, *index);
    zip_reader_close(&archive);
    return text;
}

inline std::vector<std::string> entry_names(const std::string& path) {
    ZipArchive archive;
    std::vector<std::string> names;
    if (!zip_reader_open(&archive, path))
        return names;
    ZipEntryInfo info;
    for (uint32_t i = 0; i < zip_entry_count(&archive); ++i)
        if (zip_entry_info(&archive, i, &info))
            names.push_back(info.name);
    zip_reader_close(&archive);
    return names;
}

// A model entry around `resources` and `build` texts, with the metadata lines
// given (each a whole `metadata` element).
inline std::string model_xml(const std::string& resources, const std::string& build,
                             const std::string& metadata = "", const std::string& unit = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<model" +
           (unit.empty() ? std::string() : " unit=\"" + unit + "\"") +
           " xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\">\n" + metadata +
           "<resources>\n" + resources + "</resources>\n<build>\n" + build + "</build>\n</model>\n";
}

// A tetrahedron object of the given id (4 vertices, 4 triangles), vertices
// shifted by `shift` along x.
inline std::string tetra_object(int id, float shift = 0.f, const std::string& extra = "") {
    const std::string s = std::to_string(shift);
    const std::string one = std::to_string(shift + 1.f);
    return "<object id=\"" + std::to_string(id) + "\" type=\"model\"" + extra +
           "><mesh><vertices>"
           "<vertex x=\"" +
           s + "\" y=\"0\" z=\"0\"/><vertex x=\"" + one + "\" y=\"0\" z=\"0\"/><vertex x=\"" + s +
           "\" y=\"1\" z=\"0\"/><vertex x=\"" + s +
           "\" y=\"0\" z=\"1\"/></vertices><triangles>"
           "<triangle v1=\"0\" v2=\"2\" v3=\"1\"/><triangle v1=\"0\" v2=\"1\" v3=\"3\"/>"
           "<triangle v1=\"0\" v2=\"3\" v3=\"2\"/><triangle v1=\"1\" v2=\"2\" v3=\"3\"/>"
           "</triangles></mesh></object>\n";
}

inline std::string item(int id, const std::string& transform = "") {
    return "<item objectid=\"" + std::to_string(id) + "\"" +
           (transform.empty() ? std::string() : " transform=\"" + transform + "\"") + "/>\n";
}

// The archive's bytes with every little-endian copy of the 32-bit `from`
// replaced by `to`: an entry's declared size made to lie.
inline std::string with_size_replaced(std::string bytes, uint32_t from, uint32_t to) {
    std::string declared(4, '\0');
    std::string wanted(4, '\0');
    for (int k = 0; k < 4; ++k) {
        declared[size_t(k)] = char((from >> (8 * k)) & 0xFF);
        wanted[size_t(k)] = char((to >> (8 * k)) & 0xFF);
    }
    for (size_t at = bytes.find(declared); at != std::string::npos;
         at = bytes.find(declared, at + 4))
        bytes.replace(at, 4, wanted);
    return bytes;
}

inline constexpr const char* version_1 = "<metadata name=\"plyvexpe:Version3mf\">1</metadata>\n";

} // namespace Plyvex::legacy_test
