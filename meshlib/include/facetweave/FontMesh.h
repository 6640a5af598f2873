#pragma once
// A piece of three-dimensional text placed on a model: the host's glyph
// outlines, one closed extruded mesh per glyph, the joined text mesh, where
// and how the text stands on the model, and its settings. facetweave reads no
// fonts: the host flattens its glyphs into outlines. Not synchronised: one
// object is used by one thread at a time, and building glyphs shares the
// letter road's process-wide state (taken under letterStateMutex()).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "facetweave/MMeshT.h"
#include "trimesh/TriMesh.h"
#include "trimesh/Vec.h"
#include "trimesh/XForm.h"

namespace facetweave {

struct FontConfig {
    std::int32_t auxIndex = -1; // carried for the caller
    std::string text = "TEXT";  // the caller's string; meshes come from outlines
    std::string font = "Arial"; // carried for the caller
    std::int32_t auxSize = 20;  // carried for the caller
    std::int32_t auxA = 0;      // carried for the caller
    std::int32_t auxB = 0;      // carried for the caller
    float height = 1.0f;        // extrusion thickness of the glyphs, model units
    float depth = 0.0f;         // offset of the text from the surface along its facing
    std::int32_t auxC = 0;      // carried for the caller
    bool auxFlag1 = false;      // carried for the caller
    bool auxFlag2 = false;      // carried for the caller
    float angle = 0.0f;         // turn about the facing direction, in half-turns
    std::int32_t state = 0;     // 0 flat at the anchor, otherwise wrapped round the model
    bool auxFlag3 = false;      // carried for the caller
};

// The caller's own record, stored and returned whole.
struct FontMoveConfig {
    std::int32_t auxIndex = -1;
    std::int32_t auxValue1 = 0;
    trimesh::vec3 auxPoint1;
    trimesh::vec3 auxPoint2;
    std::int32_t auxValue2 = 0;
};

class FontMesh {
public:
    FontMesh();
    FontMesh(float height, float depth, float angle);
    // Rebuilds an object from the text of getDataToString; never fails:
    // missing or unreadable fields keep their defaults.
    explicit FontMesh(const std::string& text);
    // Copies outlines, meshes, placement, transforms and settings; the anchor's
    // edge coordinates, the flags and the caller's move record keep defaults.
    FontMesh(const FontMesh& other);
    // Copies everything.
    FontMesh& operator=(const FontMesh& other);
    ~FontMesh();

    FontConfig* config() { return &settings; }
    std::string text() const { return settings.text; }
    void setText(const std::string& text) { settings.text = text; }
    float height() const { return settings.height; }
    float depth() const { return settings.depth; }
    float angle() const { return settings.angle; }
    void updateFontDepth(float depth) { settings.depth = depth; }
    // Stores a new mode and notes the change; the same mode changes nothing.
    void setState(std::int32_t state);
    std::int32_t faceId() const { return faceIndex; }
    trimesh::vec3 currentFaceTo() const { return faceNormal; }
    trimesh::XForm<double> xform() const { return modelXform; }
    FontMoveConfig moveConfig() const { return moveSettings; }
    void setMoveConfig(const FontMoveConfig& config) { moveSettings = config; }

    // Builds one closed solid per glyph (outlines in font units, contours
    // told apart by the even-odd rule) of thickness config().height, turns
    // it so that dir faces +z and upDir +y when rotate, and joins them into
    // the text mesh; reset also resets the placement. A glyph with a
    // non-finite point gets no solid (a warning is logged).
    void CreateFontMesh(const OutlineGroups& polys, trimesh::vec3 dir, trimesh::vec3 upDir,
                        bool rotate, bool reset);
    // Rejoins the glyph meshes into the text mesh; reset resets the placement.
    void InitFontMesh(bool reset);
    // Thickens the existing glyph solids symmetrically to newHeight.
    void updateFontHeight(float newHeight);
    // Rebuilds from new outlines, keeping the placement; wrapped text is
    // placed again on model.
    void updateFontPoly(const trimesh::TriMesh* model, const OutlineGroups& polys);

    // Places the text at point (model coordinates) on face `face` of model:
    // flat, or wrapped round the model along the plane cut through the point.
    // Returns false when placed, true when not (face -1, a face outside the
    // mesh, or in wrapped mode no closed cut through the point).
    bool FontTransform(const trimesh::TriMesh* model, std::int32_t face, trimesh::vec3 point,
                       bool wrap);
    // Sets the angle (half-turns); wrapped text is placed again on model.
    void rotateFontMesh(const trimesh::TriMesh* model, float angle);

    // Follows the model's transform (its linear part): the text keeps the
    // model's twist about its z axis and its scale, not the tilt of that axis.
    void updateModelXform(trimesh::XForm<double> transform);
    // A new mesh (the caller owns it) of the placed text.
    trimesh::TriMesh* getFontMesh();

    // One line of text holding the outlines and the placement, C locale,
    // three decimals.
    std::string getDataToString() const;

    OutlineGroups fontPolys;
    std::vector<std::unique_ptr<trimesh::TriMesh>> glyphMeshes;
    std::vector<trimesh::vec3> glyphCenters;
    std::vector<trimesh::vec3> glyphPositions;
    trimesh::vec3 prevFaceTo;
    trimesh::vec3 faceTo;
    trimesh::vec3 prevUp;
    trimesh::vec3 up;
    std::vector<trimesh::vec3> glyphFaceTo;
    std::vector<trimesh::vec3> glyphUp;
    trimesh::vec3 anchor;
    trimesh::vec2 relativeCoord;
    trimesh::vec3 faceNormal{0.0f, 0.0f, 1.0f};
    trimesh::XForm<double> modelXform;
    trimesh::XForm<double> twistXform;
    trimesh::XForm<double> restXform;
    std::int32_t faceIndex = -1;
    bool resetPlacement = false;
    bool rotated = true;
    bool stateChanged = false;
    trimesh::vec3 textCenter;
    std::unique_ptr<trimesh::TriMesh> textMesh;
    std::unique_ptr<trimesh::TriMesh> placedMesh;
    FontConfig settings;
    FontMoveConfig moveSettings;

private:
    // The anchor as edge coordinates (u, w) of face `face`; true when the
    // point lies outside the face (or the face is not in the mesh).
    bool calRelativeCoord(const trimesh::TriMesh* model, std::int32_t face,
                          const trimesh::vec3& point);
    void placeFlat(const trimesh::vec3& normal);
    bool placeWrapped(const trimesh::TriMesh& model, const trimesh::vec3& normal,
                      const trimesh::vec3& point, bool outside);
    void readText(const std::string& text);
};

} // namespace facetweave
