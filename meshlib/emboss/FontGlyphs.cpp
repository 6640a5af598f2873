// Glyph outlines become closed solids: each glyph's contours are united into
// outlines with holes, whose face is triangulated at the text height and
// closed by a bottom copy and walls.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <mutex>

#include <polyclipping/clipper.hpp>

#include "facetweave/EarClipping.h"
#include "facetweave/EmbedPolylines.h"
#include "facetweave/FontMesh.h"
#include "facetweave/Rotation.h"
#include "scrivo/KVLog.h"
#include "trimesh/Transform.h"

namespace facetweave {

namespace {

// Guards glyphArea, which scales and rounds coordinates to integers: NaN or infinity has no
// integer value there. One such point rejects the whole glyph, while an outline without contours
// or points passes.
bool glyphOutlineFinite(const std::vector<std::vector<trimesh::vec2>>& contours) {
    return std::all_of(contours.begin(), contours.end(), [](const auto& contour) {
        return std::all_of(contour.begin(), contour.end(), [](const trimesh::vec2& p) {
            return std::isfinite(p[0]) && std::isfinite(p[1]);
        });
    });
}

// The glyph's filled area as Clipper sees it: contours nested inside an odd
// number of others are holes, whatever their direction, and overlapping
// contours of the same depth unite. Integer coordinates at a power-of-two
// scale, so that ordinary outline points come back exactly.
void glyphArea(const std::vector<std::vector<trimesh::vec2>>& contours, ClipperLib::PolyTree& tree,
               double& scale) {
    // The largest absolute coordinate of the glyph sets one scale for both axes, so x and y keep
    // their proportion.
    double reach = 0.0;
    for (const auto& contour : contours) {
        for (const trimesh::vec2& p : contour) {
            reach = std::max({reach, std::abs(double(p[0])), std::abs(double(p[1]))});
        }
    }
    // Takes the largest power of two that keeps scaled coordinates at or below 2^30. For reach 10,
    // 2^30 / 10 is about 1.07e8 and its log2 about 26.7, so scale is 2^26 and the farthest
    // coordinate becomes 671088640. With all points at the origin reach is 0, and scale 1 avoids
    // the division.
    scale = reach > 0.0 ? std::exp2(std::floor(std::log2(double(1 << 30) / reach))) : 1.0;
    std::vector<ClipperLib::Path> paths;
    for (const auto& contour : contours) {
        ClipperLib::Path& path = paths.emplace_back();
        for (const trimesh::vec2& p : contour) {
            path.emplace_back(ClipperLib::cInt(std::llround(double(p[0]) * scale)),
                              ClipperLib::cInt(std::llround(double(p[1]) * scale)));
        }
    }
    ClipperLib::Clipper clipper;
    // Strictly simple outlines do not touch themselves at a vertex, so a ring can be ear-clipped
    // and walled as one plain loop.
    clipper.StrictlySimple(true);
    for (std::size_t c = 0; c < paths.size(); ++c) {
        // Depth: how many other contours hold every point of this one.
        int depth = 0;
        for (std::size_t o = 0; o < paths.size(); ++o) {
            if (o != c && paths[o].size() >= 3 &&
                std::all_of(paths[c].begin(), paths[c].end(), [&](const ClipperLib::IntPoint& p) {
                    // PointInPolygon gives 0 outside, 1 inside and -1 on the boundary, so a point
                    // lying on the other contour counts as held by it.
                    return ClipperLib::PointInPolygon(p, paths[o]) != 0;
                })) {
                ++depth;
            }
        }
        ClipperLib::Path path = paths[c];
        // Even depth is made counter-clockwise (winding +1) and odd depth clockwise (-1). For a
        // ring with a dot in its middle the depths are 0, 1 and 2, and the winding sums to 1 in
        // the ring, 0 in the gap and 1 in the dot.
        if (ClipperLib::Orientation(path) != (depth % 2 == 0)) {
            ClipperLib::ReversePath(path);
        }
        clipper.AddPath(path, ClipperLib::ptSubject, true);
    }
    // Nonzero filling depends on the directions set above. Two overlapping contours of depth 0
    // reach winding 2 where they cross and stay filled; an even-odd rule would cut the overlap
    // out.
    clipper.Execute(ClipperLib::ctUnion, tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
}

// Top rings of one outer outline and its holes, triangulated, with walls.
void glyphPiece(const ClipperLib::PolyNode& outer, double scale, float height,
                trimesh::TriMesh& glyph, std::vector<trimesh::dvec2>& points) {
    std::vector<std::vector<int>> rings;
    // The outer contour goes first because rings.front() is taken as the outline below and the
    // rest as its holes. The pointers refer to contours owned by the PolyTree, which must outlive
    // this call.
    for (const ClipperLib::Path* path : [&] {
             std::vector<const ClipperLib::Path*> all{&outer.Contour};
             for (const ClipperLib::PolyNode* hole : outer.Childs) {
                 all.push_back(&hole->Contour);
             }
             return all;
         }()) {
        std::vector<int>& ring = rings.emplace_back();
        for (const ClipperLib::IntPoint& p : *path) {
            // One index serves both points and glyph.vertices, so the two lists must grow in step
            // across all pieces of a glyph, starting from an empty glyph.
            ring.push_back(static_cast<int>(points.size()));
            points.emplace_back(double(p.X) / scale, double(p.Y) / scale);
            glyph.vertices.emplace_back(float(double(p.X) / scale), float(double(p.Y) / scale),
                                        height);
        }
    }
    std::vector<RingTriangle> triangles;
    const std::vector<std::vector<int>> holes(rings.begin() + 1, rings.end());
    // A piece that cannot be triangulated gets neither top nor walls, so it leaves no open shell.
    // Its vertices stay, which keeps the numbering of later pieces aligned.
    if (!earClipWithHoles(points, rings.front(), holes, triangles)) {
        return;
    }
    for (const RingTriangle& t : triangles) {
        glyph.faces.emplace_back(t[0], t[1], t[2]);
    }
    // Outer outlines run counter-clockwise and holes clockwise, like the
    // border of the top face: each border edge a -> b gets its wall.
    for (const std::vector<int>& ring : rings) {
        for (std::size_t k = 0; k < ring.size(); ++k) {
            const int a = ring[k];
            const int b = ring[(k + 1) % ring.size()];
            // The wall runs the edge from b to a, against the top face, so that its normal points
            // outwards. The bottom copies do not exist yet and their offset is unknown, so the
            // copy of a is coded as -1 - a; the extra -1 makes the code of vertex 0 negative too.
            glyph.faces.emplace_back(b, a, -1 - a); // bottom corners marked, numbered below
            glyph.faces.emplace_back(-1 - a, -1 - b, b);
        }
    }
}

// The glyph as a closed solid: its united area at z = height on top, a copy
// at z = 0 facing down, walls along every outline. Top vertices first, their
// bottom copies after them in the same order.
void buildGlyphSolid(const std::vector<std::vector<trimesh::vec2>>& contours, float height,
                     trimesh::TriMesh& glyph) {
    ClipperLib::PolyTree tree;
    double scale = 1.0;
    glyphArea(contours, tree, scale);
    std::vector<trimesh::dvec2> points;
    std::vector<const ClipperLib::PolyNode*> outers;
    for (const ClipperLib::PolyNode* node : tree.Childs) {
        outers.push_back(node);
    }
    // Loops by index because outers grows during the walk, which would invalidate iterators.
    // Levels of the tree alternate between outline and hole, hence the step over two levels to
    // reach an island.
    for (std::size_t o = 0; o < outers.size(); ++o) {
        glyphPiece(*outers[o], scale, height, glyph, points);
        // Islands inside the holes are outers of their own.
        for (const ClipperLib::PolyNode* hole : outers[o]->Childs) {
            for (const ClipperLib::PolyNode* island : hole->Childs) {
                outers.push_back(island);
            }
        }
    }
    // n is also the distance from a top vertex to its bottom copy. Both counts are taken before
    // anything is appended, so the loops below do not run into their own additions.
    const int n = static_cast<int>(glyph.vertices.size());
    const std::size_t topFaces = glyph.faces.size();
    for (int v = 0; v < n; ++v) {
        // Copied by value, since emplace_back may move the vertex storage.
        const trimesh::vec3 p = glyph.vertices[v];
        glyph.vertices.emplace_back(p[0], p[1], 0.0f);
    }
    for (std::size_t f = 0; f < topFaces; ++f) {
        trimesh::TriMesh::Face& face = glyph.faces[f];
        for (int k = 0; k < 3; ++k) {
            if (face[k] < 0) {
                // With n = 8, the code -5 stands for vertex 4 and becomes 8 + 4 = 12.
                face[k] = n + (-1 - face[k]);
            }
        }
        // A decoded wall has at least one corner at n or above, so just the top triangles pass.
        // Their copies list the corners backwards to face down: (0, 1, 2) with n = 8 gives (10, 9,
        // 8).
        if (face[0] < n && face[1] < n && face[2] < n) {
            glyph.faces.emplace_back(n + face[2], n + face[1], n + face[0]);
        }
    }
}

} // namespace

// Rebuilds the per-glyph lists with one entry per outline, empty glyphs included, so that one
// index means the same glyph in all of them. With rotate, the meshes are turned to face +z with +y
// up; without it, dir and upDir are stored as the directions of each glyph.
void FontMesh::CreateFontMesh(const OutlineGroups& polys, trimesh::vec3 dir, trimesh::vec3 upDir,
                              bool rotate, bool reset) {
    const std::lock_guard<std::recursive_mutex> state(letterStateMutex());
    // readText passes fontPolys itself, which needs no copy.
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
        // upDir goes through r1 first, because r2 starts from the frame that r1 leaves.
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
            buildGlyphSolid(contours, settings.height, *glyph);
        }
        glyph->bbox.valid = false;
        glyph->computeBoundingBox();
        const trimesh::vec3 center = glyph->bbox.valid ? glyph->bbox.center() : trimesh::vec3();
        // The box grows before the glyph is moved to the origin, so it measures the layout of the
        // whole text. Empty glyphs do not widen it.
        if (glyph->bbox.valid) {
            textBox += glyph->bbox.min;
            textBox += glyph->bbox.max;
        }
        trimesh::translateMesh(glyph.get(), -center);
        // Turning the centred glyph and its centre separately equals turning the whole text about
        // the origin.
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

// Lays the text out flat by joining the glyph meshes at their centres, and sets glyphPositions
// back to that layout, which drops positions from an earlier wrap. With reset false, the facing,
// anchor and picked face survive.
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
        // getFontMesh turns this mesh about the origin and then moves it to the anchor, so its
        // centre has to be the origin.
        trimesh::translateMesh(textMesh.get(), -textMesh->bbox.center());
    }
}

// Stretches the glyphs in place instead of rebuilding them. From height 4 to 6, d is 1 and both
// ends move by 1, so the glyph stays centred; the old height is needed for d and is replaced last.
void FontMesh::updateFontHeight(float newHeight) {
    const float d = (newHeight - settings.height) / 2.0f;
    for (auto& glyph : glyphMeshes) {
        const std::size_t half = glyph->vertices.size() / 2;
        for (std::size_t v = 0; v < glyph->vertices.size(); ++v) {
            // Relies on buildGlyphSolid putting the top vertices in the first half, and on the
            // turn of dir (0, 0, -1) to +z, which takes that top to negative z.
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
    // Rebuilding resets the per-glyph positions and directions, so wrapped text has to be placed
    // again at the kept face and anchor.
    if (settings.state != 0) {
        FontTransform(model, faceIndex, anchor, true);
    }
}

} // namespace facetweave
