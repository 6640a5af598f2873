#pragma once
// The honeycomb shell pipeline: region choice and alignment, cell placement
// over the inset outline, column heights, columns and the merge back into one
// closed mesh. Shared by the request entry, the interactive comb and the
// embedded-hole cell builder.

#include <memory>
#include <polyclipping/clipper.hpp>
#include <vector>

#include "facetweave/HexaPolygons.h"
#include "facetweave/HoneyComb.h"
#include "facetweave/MeshEdgeTopology.h"
#include "facetweave/TriangleCellGrid.h"
#include "trimesh/TriMesh.h"
#include "wqglobal/Tracer.h"

namespace facetweave {

struct CombContext {
    int mode = 0;
    std::vector<std::vector<int>> faceGroups;
    double holeRadius = 3.0;
    double wallWidth = 2.0;
    double shellThickness = 2.0;
    double unitSize = 0.0001; // millimetres per integer polygon unit
    double minAreaFraction = 0.1;
    double minArea = 2.0; // square millimetres
    bool holeEnabled = true;
    float holeStartHeight = 1.0f;
    float holeDiameterRatio = 2.5f / 3.0f;
    float holeGap = 1.0f;
    int ringPointCount = 17;
};

struct CombWork {
    double cellRadius = 1.0;
    std::vector<int> regionFaces;
    std::vector<int> otherFaces; // ascending
    std::vector<HexaPolygon> cells;
    ClipperLib::Paths outline; // the region's outline loops in polygon units
    bool gridTooLarge = false; // the grid would exceed kMaxCombCells; no cells placed
};

CombContext combContextFrom(const CombParam& param);

std::shared_ptr<trimesh::TriMesh> buildHoneyComb(const trimesh::TriMesh* mesh, ErrorCode& code,
                                                 const CombContext& context,
                                                 wqglobal::Tracer* tracer);

// Chooses the region and its normal by context.mode (mode 1: the union of
// the groups, each face once, facing the way the first group faces), turns
// the topology so that the normal points to -z with the box minimum at the
// origin, fills the work's face lists and flattens the region onto z = 0.
// False (with code set, InvalidMode) for an unknown mode, groups naming
// missing faces or a group face that would not face -z once turned; false
// with FlatteningCrosses, the work done, when flattening drives a face
// through another.
//
// The z origin is the region's own lowest corner, not the model's:
// the largest smooth region need not be the turned model's bottom (on an
// elephant it faces other parts of the body, 42 mm further down), and
// flattening it onto the box minimum would drag it through the model. Placed by its own
// lowest corner it moves only by its own sag; the cells over model parts
// lying below it are then too shallow and dropped.
bool alignToRegion(MeshEdgeTopology& topology, const CombContext& context, CombWork& work,
                   trimesh::vec3& normal, trimesh::vec3& shift, ErrorCode& code);

// The lowest z of the listed faces' corners (the largest float for none).
float lowestCorner(const std::vector<trimesh::vec3>& vertices,
                   const std::vector<trimesh::TriMesh::Face>& faces, const std::vector<int>& list);
// Puts every corner of the listed faces on z = 0.
void flattenCorners(std::vector<trimesh::vec3>& vertices,
                    const std::vector<trimesh::TriMesh::Face>& faces, const std::vector<int>& list);
// flattenCorners, and whether that kept clear of the rest of the model: false
// when two faces, one of them moved, now cross or overlap beyond a shared
// corner or edge and did not before (crossings the mesh had already do not
// count). A region sagging over a surface closer than its sag drags its
// faces and their neighbours through it. The corners move either way.
bool flattenWithoutNewCrossings(std::vector<trimesh::vec3>& vertices,
                                const std::vector<trimesh::TriMesh::Face>& faces,
                                const std::vector<int>& list);

bool buildRegionCells(MeshEdgeTopology& aligned, const CombContext& context, CombWork& work);
void placeHexagonCells(const std::vector<std::vector<trimesh::vec3>>& outlines,
                       const CombContext& context, CombWork& work);

// The 400 x 400 height grid over the listed faces of an aligned mesh: how
// high the model rises above a window around an x-y point.
class HeightField {
public:
    HeightField(const trimesh::TriMesh& aligned, const std::vector<int>& faces);
    HeightField(const HeightField&) = delete;
    HeightField& operator=(const HeightField&) = delete;

    // Smallest grid value over the cells under [x - half, x + half] x
    // [y - half, y + half], the ranges clamped to the grid; the largest float
    // where no triangle lies.
    float lowest(float x, float y, double half) const;
    // The same over the cells under the box [x0, x1] x [y0, y1].
    float lowestIn(float x0, float y0, float x1, float y1) const;

private:
    std::vector<TriangleCellGrid::Triangle> triangles_;
    float minX_ = 0.0f;
    float minY_ = 0.0f;
    float cellWidth_ = 0.0f;
    float cellHeight_ = 0.0f;
    TriangleCellGrid grid_;
};

// The column top height at a sampled value: 0 over nothing, else the value
// less 1.2 x shellThickness when it exceeds that.
float columnTop(float sampled, double shellThickness);

// Drops the cells whose column could not keep a lid of 1.2 x shellThickness
// under the model everywhere within shellThickness of the cell and still be
// shellThickness deep: their ceiling would meet the outer skin (a sloping
// rim) or drop onto the base.
void dropShallowCells(const HeightField& field, double shellThickness,
                      std::vector<HexaPolygon>& cells);

// Stores the column top of each cell (from the lowest the model gets within
// shellThickness of the cell) as topZ of every neighbour record.
void sampleCellHeights(const HeightField& field, double shellThickness,
                       std::vector<HexaPolygon>& cells);

std::shared_ptr<trimesh::TriMesh> buildColumns(trimesh::TriMesh& aligned,
                                               const CombContext& context, CombWork& work);

// Drops the cells joined by a web face (a column mesh face on z = 0) that
// reaches the region's outline or has no area: joining points of clipped
// cells, it can span a hole of the region or cut across a notch, and where
// cell corners fall on a straight inset border it folds flat along it. The
// flat region could no longer close round it soundly. True when a cell was
// dropped.
bool dropCellsOfUnsoundWeb(const trimesh::TriMesh& columns, const CombContext& context,
                           CombWork& work);

// Removes the flattened region from the aligned mesh, triangulates it anew
// around the column openings and welds both with the columns, which become
// the shell.
void mergeShell(trimesh::TriMesh& aligned, trimesh::TriMesh& columns,
                const std::vector<int>& regionFaces);

// Every directed edge used once and its reverse once, no face repeating a
// corner: a closed, consistently wound shell (false for no faces).
bool closedAndConsistentlyWound(const trimesh::TriMesh& mesh);

// Unit normal of the faces weighted by their areas; (0, 0, 1) for a zero sum.
trimesh::vec3 weightedNormal(const std::vector<int>& faces,
                             const std::vector<trimesh::vec3>& normals,
                             const std::vector<float>& areas);

} // namespace facetweave
