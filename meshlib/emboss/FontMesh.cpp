// Lifetime, copying and the simple settings of a text mesh object.
#include "facetweave/FontMesh.h"

namespace facetweave {

namespace {

// Deep copy, as unique_ptr cannot be copied: the result shares no mesh with the source. The
// pointers are dereferenced unchecked, so the list must hold no null.
std::vector<std::unique_ptr<trimesh::TriMesh>>
copyMeshes(const std::vector<std::unique_ptr<trimesh::TriMesh>>& meshes) {
    std::vector<std::unique_ptr<trimesh::TriMesh>> out;
    out.reserve(meshes.size());
    for (const auto& m : meshes) {
        out.push_back(std::make_unique<trimesh::TriMesh>(*m));
    }
    return out;
}

} // namespace

// Both meshes exist from here on, and the other methods use them without a null check. The two
// constructors below delegate here for that reason.
FontMesh::FontMesh()
    : textMesh(std::make_unique<trimesh::TriMesh>()),
      placedMesh(std::make_unique<trimesh::TriMesh>()) {}

// Sets values but builds no glyphs. The angle counts half turns, as it is multiplied by pi where
// used: 0.5 is 90 degrees.
FontMesh::FontMesh(float height, float depth, float angle) : FontMesh() {
    settings.height = height;
    settings.depth = depth;
    settings.angle = angle;
}

FontMesh::FontMesh(const std::string& text) : FontMesh() {
    readText(text);
}

FontMesh::FontMesh(const FontMesh& other)
    : fontPolys(other.fontPolys), glyphMeshes(copyMeshes(other.glyphMeshes)),
      glyphCenters(other.glyphCenters), glyphPositions(other.glyphPositions),
      prevFaceTo(other.prevFaceTo), faceTo(other.faceTo), prevUp(other.prevUp), up(other.up),
      glyphFaceTo(other.glyphFaceTo), glyphUp(other.glyphUp), anchor(other.anchor),
      faceNormal(other.faceNormal), modelXform(other.modelXform), twistXform(other.twistXform),
      restXform(other.restXform), faceIndex(other.faceIndex), textCenter(other.textCenter),
      textMesh(std::make_unique<trimesh::TriMesh>(*other.textMesh)),
      placedMesh(std::make_unique<trimesh::TriMesh>(*other.placedMesh)), settings(other.settings) {}

// Glyph meshes are replaced by fresh copies, while textMesh and placedMesh keep their objects and
// take over the contents, so pointers to those two stay valid.
FontMesh& FontMesh::operator=(const FontMesh& other) {
    if (this == &other) {
        return *this;
    }
    fontPolys = other.fontPolys;
    glyphMeshes = copyMeshes(other.glyphMeshes);
    glyphCenters = other.glyphCenters;
    glyphPositions = other.glyphPositions;
    prevFaceTo = other.prevFaceTo;
    faceTo = other.faceTo;
    prevUp = other.prevUp;
    up = other.up;
    glyphFaceTo = other.glyphFaceTo;
    glyphUp = other.glyphUp;
    anchor = other.anchor;
    relativeCoord = other.relativeCoord;
    faceNormal = other.faceNormal;
    modelXform = other.modelXform;
    twistXform = other.twistXform;
    restXform = other.restXform;
    faceIndex = other.faceIndex;
    resetPlacement = other.resetPlacement;
    rotated = other.rotated;
    stateChanged = other.stateChanged;
    textCenter = other.textCenter;
    *textMesh = *other.textMesh;
    *placedMesh = *other.placedMesh;
    settings = other.settings;
    moveSettings = other.moveSettings;
    return *this;
}

// Frees the meshes held by the members. A mesh returned by getFontMesh is a separate copy and is
// not freed here.
FontMesh::~FontMesh() = default;

// Records the wish for another state without moving any glyph. FontTransform sets the state itself
// and clears the flag.
void FontMesh::setState(std::int32_t state) {
    if (state != settings.state) {
        settings.state = state;
        stateChanged = true;
    }
}

} // namespace facetweave
