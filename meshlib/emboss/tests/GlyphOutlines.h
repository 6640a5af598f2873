#pragma once
// Real glyph outlines for the text mesh tests: DejaVu Sans glyphs flattened
// by FreeType into closed polygons (curves split into equal parameter
// steps), in pixels of a 10-pixel em.

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "facetweave/MMeshT.h"

#if __has_include(<ft2build.h>)
#define GLYPHTEST_HAVE_FREETYPE 1
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#endif

namespace glyphtest {

using Contours = std::vector<std::vector<trimesh::vec2>>;

inline const char* dejavuSansPath() {
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

// Shoelace area of one contour, positive counter-clockwise.
inline double signedArea(const std::vector<trimesh::vec2>& c) {
    double s = 0.0;
    for (std::size_t i = 0; i < c.size(); ++i) {
        const trimesh::vec2& a = c[i];
        const trimesh::vec2& b = c[(i + 1) % c.size()];
        s += double(a[0]) * b[1] - double(b[0]) * a[1];
    }
    return 0.5 * s;
}

// Signed shoelace areas summed: the filled area of a glyph whose outer and
// inner contours run opposite ways.
inline double outlineArea(const Contours& contours) {
    double s = 0.0;
    for (const auto& c : contours) {
        s += signedArea(c);
    }
    return std::fabs(s);
}

#ifdef GLYPHTEST_HAVE_FREETYPE
struct FlattenState {
    Contours contours;
    trimesh::vec2 last;
};

inline trimesh::vec2 glyphPoint(const FT_Vector* v) {
    return trimesh::vec2(float(v->x) / 64.0f, float(v->y) / 64.0f);
}

inline void glyphLineTo(FlattenState& s, const trimesh::vec2& p) {
    auto& c = s.contours.back();
    if (c.empty() || c.back() != p) {
        c.push_back(p);
    }
    s.last = p;
}

inline int glyphMoveTo(const FT_Vector* to, void* user) {
    auto& s = *static_cast<FlattenState*>(user);
    s.contours.emplace_back();
    glyphLineTo(s, glyphPoint(to));
    return 0;
}

inline int glyphLine(const FT_Vector* to, void* user) {
    glyphLineTo(*static_cast<FlattenState*>(user), glyphPoint(to));
    return 0;
}

inline int glyphConic(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto& s = *static_cast<FlattenState*>(user);
    const trimesh::vec2 p0 = s.last, p1 = glyphPoint(control), p2 = glyphPoint(to);
    for (int i = 1; i <= 8; ++i) {
        const float t = float(i) / 8.0f, u = 1.0f - t;
        glyphLineTo(s, u * u * p0 + 2.0f * u * t * p1 + t * t * p2);
    }
    return 0;
}

inline int glyphCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto& s = *static_cast<FlattenState*>(user);
    const trimesh::vec2 p0 = s.last, p1 = glyphPoint(c1), p2 = glyphPoint(c2), p3 = glyphPoint(to);
    for (int i = 1; i <= 8; ++i) {
        const float t = float(i) / 8.0f, u = 1.0f - t;
        glyphLineTo(s, u * u * u * p0 + 3.0f * u * u * t * p1 + 3.0f * u * t * t * p2 +
                           t * t * t * p3);
    }
    return 0;
}
#endif

// The flattened outline of character ch of DejaVu Sans, in pixels of a
// 10-pixel em, or with em > 0 in font units scaled to an em of that size;
// nothing when FreeType or the font is not installed.
inline std::optional<Contours> dejavuGlyph(char ch, float em = 0.0f) {
#ifdef GLYPHTEST_HAVE_FREETYPE
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        return std::nullopt;
    }
    std::optional<Contours> out;
    FT_Face face = nullptr;
    if (FT_New_Face(library, dejavuSansPath(), 0, &face) == 0) {
        const bool scaled = em > 0.0f;
        if ((scaled || FT_Set_Pixel_Sizes(face, 0, 10) == 0) &&
            FT_Load_Char(face, FT_ULong(ch),
                         scaled ? FT_LOAD_NO_SCALE : FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
            FT_Outline_Funcs funcs{};
            funcs.move_to = glyphMoveTo;
            funcs.line_to = glyphLine;
            funcs.conic_to = glyphConic;
            funcs.cubic_to = glyphCubic;
            FlattenState state;
            if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &state) == 0) {
                // Unscaled points are font units, 64 to the unit here.
                const float unit = scaled ? 64.0f * em / float(face->units_per_EM) : 1.0f;
                for (auto& c : state.contours) {
                    if (c.size() > 1 && c.front() == c.back()) {
                        c.pop_back(); // the closing point repeats the first
                    }
                    for (auto& p : c) {
                        p *= unit;
                    }
                }
                out = std::move(state.contours);
            }
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return out;
#else
    (void)ch;
    return std::nullopt;
#endif
}

} // namespace glyphtest
