#pragma once
// Lines of real DejaVu Sans text laid out on the top of the 20 mm cube, as
// the letter road gets them: one outline group per character, in the
// camera's device coordinates. Shared by the letter tests and benchmark.

#include <Eigen/Core>
#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "facetweave/Letter.h"
#include "meshlib/emboss/tests/GlyphOutlines.h"

namespace lettertext {

// Printable characters with an outline, cycled to the length asked for.
inline std::string sampleText(std::size_t count) {
    static const std::string kChars =
        "The5quick@brown$fox&jumps#over%the*lazy?dog!0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
        "abcdefghijklmnopqrstuvwxyz+-=()[]{}<>/|~";
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(kChars[i % kChars.size()]);
    }
    return out;
}

// The characters in rows of `perRow`, 1.25 em apart (1.5 em between rows), from (x0, y0) down on
// the plane z, in model millimetres; nothing when FreeType or the font is
// missing.
inline std::optional<facetweave::LetterOutlines>
textModel(const std::string& text, float em, int perRow, float x0, float y0, float z) {
    facetweave::LetterOutlines out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::optional<glyphtest::Contours> glyph = glyphtest::dejavuGlyph(text[i], em);
        if (!glyph) {
            return std::nullopt;
        }
        const float ox = x0 + 1.25f * em * float(int(i) % perRow);
        const float oy = y0 - 1.5f * em * float(int(i) / perRow);
        auto& group = out.emplace_back();
        for (const auto& contour : *glyph) {
            auto& c = group.emplace_back();
            for (const trimesh::vec2& p : contour) {
                c.emplace_back(ox + p[0], oy + p[1], z);
            }
        }
    }
    return out;
}

// Model points into the camera's normalized device coordinates.
inline facetweave::LetterOutlines toDevice(facetweave::LetterOutlines outlines,
                                           const facetweave::SimpleCamera& camera) {
    facetweave::CameraWork w = facetweave::workFromCamera(camera);
    facetweave::computeFrame(w);
    Eigen::Matrix4f view;
    Eigen::Matrix4f projection;
    facetweave::cameraMatrices(w, view, projection);
    const Eigen::Matrix4f pv = projection * view;
    for (auto& glyph : outlines) {
        for (auto& contour : glyph) {
            for (trimesh::vec3& p : contour) {
                const Eigen::Vector4f r = pv * Eigen::Vector4f(p[0], p[1], p[2], 1.0f);
                p = trimesh::vec3(r[0] / r[3], r[1] / r[3], r[2] / r[3]);
            }
        }
    }
    return outlines;
}

// Vertices no face uses.
inline std::size_t unusedVertices(const trimesh::TriMesh& m) {
    std::vector<char> used(m.vertices.size(), 0);
    for (const auto& f : m.faces) {
        for (int k = 0; k < 3; ++k) {
            used[std::size_t(f[k])] = 1;
        }
    }
    return std::size_t(std::count(used.begin(), used.end(), 0));
}

} // namespace lettertext
