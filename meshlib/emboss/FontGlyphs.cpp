// Glyph outlines become closed solids: each glyph face is cut out of a flat
// sheet, raised by the text height, and closed by a bottom copy and walls.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <mutex>

#include "facetweave/EmbedPolylines.h"
#include "facetweave/FontMesh.h"
#include "facetweave/Rotation.h"
#include "scrivo/KVLog.h"
#include "trimesh/Transform.h"

namespace facetweave {

namespace {

bool glyphOutlineFinite(const std::vector<std::vector<trimesh::vec2>>& contours) {
    return std::all_of(contours.begin(), contours.end(), [](const auto& contour) {
        return std::all_of(contour.begin(), contour.end(), [](const trimesh::vec2& p) {
            return std::isfinite(p[0]) && std::isfinite(p[1]);
        });
    });
}

// The glyph face cut out of a sheet a little larger than the glyph's box,
// at z = 0, with its half-edges built (border half-edges have no twin).
void cutGlyphFace(MMeshT& m, const std::vector<std::vector<trimesh::vec2>>& contours) {
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    bool first = true;
    for (const auto& contour : contours) {
        for (const trimesh::vec2& p : contour) {
            minX = first ? p[0] : std::min(minX, p[0]);
            maxX = first ? p[0] : std::max(maxX, p[0]);
            minY = first ? p[1] : std::min(minY, p[1]);
            maxY = first ? p[1] : std::max(maxY, p[1]);
            first = false;
        }
    }
    constexpr float margin = 0.2f;
    m.appendVertex(trimesh::vec3(minX - margin, maxY + margin, 0.0f));
    m.appendVertex(trimesh::vec3(minX - margin, minY - margin, 0.0f));
    m.appendVertex(trimesh::vec3(maxX + margin, minY - margin, 0.0f));
    m.appendVertex(trimesh::vec3(maxX + margin, maxY + margin, 0.0f));
    m.appendFace(0, 1, 2);
    m.appendFace(0, 2, 3);

    std::vector<std::vector<std::int32_t>>& flags = embeddedPointFlags();
    flags.assign(contours.size(), {});
    for (std::size_t c = 0; c < contours.size(); ++c) {
        flags[c].assign(contours[c].size(), 0);
    }
    std::vector<Polyline2D> polylines(contours.begin(), contours.end());
    embedPolylines(m, polylines, {0, 1}, true);

    std::vector<int> listed(m.faces.size());
    for (std::size_t f = 0; f < listed.size(); ++f) {
        listed[f] = static_cast<int>(f);
    }
    std::vector<int> inside;
    m.innerFaces({contours}, listed, inside);
    std::sort(inside.begin(), inside.end());
    std::vector<int> outside;
    std::set_difference(listed.begin(), listed.end(), inside.begin(), inside.end(),
                        std::back_inserter(outside));
    for (int f : outside) {
        m.deleteFace(f);
    }
    std::vector<char> used(m.vertices.size(), 0);
    for (const MMeshFace& f : m.faces) {
        if ((f.flags & MMeshT::kDeleted) == 0) {
            for (int c : f.corners) {
                used[c] = 1;
            }
        }
    }
    for (std::size_t v = 0; v < used.size(); ++v) {
        if (!used[v]) {
            m.deleteVertex(static_cast<int>(v));
        }
    }
    m.compact();
    m.buildHalfEdges();
}

// Raises the glyph face to z = height and closes it with a bottom copy at
// z = 0 (facing the other way) and a wall on every border edge. Bottom
// copies follow the face vertices in order.
void closeGlyphSolid(MMeshT& m, float height) {
    for (MMeshVertex& v : m.vertices) {
        v.position[2] += height;
    }
    const std::size_t faceCount = m.faces.size();
    const std::size_t vertexCount = m.vertices.size();
    // Border status of every top half-edge before anything is appended: new
    // faces pair with the border half-edges they close.
    std::vector<bool> border(3 * faceCount, false);
    for (std::size_t f = 0; f < faceCount; ++f) {
        const int h0 = m.faces[f].halfEdge;
        for (int k = 0; k < 3 && h0 >= 0; ++k) {
            border[3 * f + k] = m.halfEdges[h0 + k].twin < 0;
        }
    }
    std::vector<int> bottom(vertexCount, -1);
    auto bottomOf = [&](int v) {
        if (bottom[v] < 0) {
            const trimesh::vec3 p = m.vertices[v].position;
            bottom[v] = static_cast<int>(m.vertices.size());
            m.appendVertex(trimesh::vec3(p[0], p[1], 0.0f));
        }
        return bottom[v];
    };
    for (std::size_t f = 0; f < faceCount; ++f) {
        if ((m.faces[f].flags & MMeshT::kDeleted) != 0) {
            continue;
        }
        const std::array<int, 3> top = m.faces[f].corners;
        const std::array<int, 3> low = {bottomOf(top[0]), bottomOf(top[1]), bottomOf(top[2])};
        m.appendFace(low[2], low[1], low[0]);
        for (int k = 0; k < 3; ++k) {
            if (!border[3 * f + k]) {
                continue;
            }
            const int next = (k + 1) % 3;
            m.appendFace(top[next], top[k], low[k]);
            m.appendFace(low[k], low[next], top[next]);
        }
    }
}

} // namespace

void FontMesh::CreateFontMesh(const OutlineGroups& polys, trimesh::vec3 dir, trimesh::vec3 upDir,
                              bool rotate, bool reset) {
    const std::lock_guard<std::recursive_mutex> state(letterStateMutex());
    if (&polys != &fontPolys) {
        fontPolys = polys;
    }
    glyphFaceTo.clear();
    glyphUp.clear();
    glyphCenters.clear();
    glyphPositions.clear();
    glyphMeshes.clear();

    trimesh::XForm<double> turn;
    if (rotate) {
        const trimesh::XForm<double> r1 = rotationBetween(dir, trimesh::vec3(0, 0, 1));
        const trimesh::XForm<double> r2 = rotationBetween(r1 * upDir, trimesh::vec3(0, 1, 0));
        turn = r2 * r1;
    }
    trimesh::Box<3, float> textBox;
    for (const auto& contours : fontPolys) {
        auto glyph = std::make_unique<trimesh::TriMesh>();
        if (!glyphOutlineFinite(contours)) {
            // A NaN or infinite point would spread into the whole solid.
            scrivo::KVLog::Instance().warn(
                "facetweave::FontMesh::CreateFontMesh : glyph {} has a point that is not finite "
                "and is left empty.",
                glyphMeshes.size());
        } else if (!contours.empty()) {
            MMeshT m;
            m.reserveCapacity(10000, 5000);
            cutGlyphFace(m, contours);
            closeGlyphSolid(m, settings.height);
            m.toTriMesh(glyph.get());
        }
        glyph->bbox.valid = false;
        glyph->computeBoundingBox();
        const trimesh::vec3 center = glyph->bbox.valid ? glyph->bbox.center() : trimesh::vec3();
        if (glyph->bbox.valid) {
            textBox += glyph->bbox.min;
            textBox += glyph->bbox.max;
        }
        trimesh::translateMesh(glyph.get(), -center);
        if (rotate) {
            trimesh::transformMesh(glyph.get(), turn);
            glyphCenters.push_back(turn * center);
            glyphFaceTo.emplace_back(0.0f, 0.0f, 1.0f);
            glyphUp.emplace_back(0.0f, 1.0f, 0.0f);
        } else {
            glyphCenters.push_back(center);
            glyphFaceTo.push_back(dir);
            glyphUp.push_back(upDir);
        }
        glyphPositions.emplace_back();
        glyphMeshes.push_back(std::move(glyph));
    }
    textCenter = textBox.valid ? textBox.center() : trimesh::vec3();
    if (rotate) {
        textCenter = turn * textCenter;
    }
    resetPlacement = reset;
    rotated = rotate;
    InitFontMesh(reset);
}

void FontMesh::InitFontMesh(bool reset) {
    textMesh->clearAll();
    for (std::size_t i = 0; i < glyphMeshes.size(); ++i) {
        const trimesh::TriMesh& glyph = *glyphMeshes[i];
        const int offset = static_cast<int>(textMesh->vertices.size());
        for (const trimesh::vec3& v : glyph.vertices) {
            textMesh->vertices.push_back(v + glyphCenters[i]);
        }
        for (const trimesh::TriMesh::Face& f : glyph.faces) {
            textMesh->faces.emplace_back(f[0] + offset, f[1] + offset, f[2] + offset);
        }
        glyphPositions[i] = glyphCenters[i];
    }
    resetPlacement = reset;
    if (reset) {
        const float s = rotated ? 1.0f : -1.0f;
        prevFaceTo = faceTo = trimesh::vec3(0.0f, 0.0f, s);
        prevUp = up = trimesh::vec3(0.0f, s, 0.0f);
        anchor = trimesh::vec3();
        faceIndex = -1;
    }
    textMesh->bbox.valid = false;
    textMesh->computeBoundingBox();
    if (textMesh->bbox.valid) {
        trimesh::translateMesh(textMesh.get(), -textMesh->bbox.center());
    }
}

void FontMesh::updateFontHeight(float newHeight) {
    const float d = (newHeight - settings.height) / 2.0f;
    for (auto& glyph : glyphMeshes) {
        const std::size_t half = glyph->vertices.size() / 2;
        for (std::size_t v = 0; v < glyph->vertices.size(); ++v) {
            glyph->vertices[v][2] += v < half ? -d : d;
        }
    }
    if (settings.state == 0) {
        InitFontMesh(false);
    }
    settings.height = newHeight;
}

void FontMesh::updateFontPoly(const trimesh::TriMesh* model, const OutlineGroups& polys) {
    glyphMeshes.clear();
    CreateFontMesh(polys, trimesh::vec3(0, 0, -1), trimesh::vec3(0, -1, 0), true, false);
    if (settings.state != 0) {
        FontTransform(model, faceIndex, anchor, true);
    }
}

} // namespace facetweave
