// The honeycomb shell pipeline driver and its steps up to the columns.
#include "meshlib/honeycomb/CombPipeline.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <polyclipping/clipper.hpp>
#include <utility>

#include "facetweave/ColumnarHoles.h"
#include "facetweave/HexaPolygonQueries.h"
#include "facetweave/HexagonGrid.h"
#include "facetweave/MeshCheck.h"
#include "facetweave/PolygonGroup.h"
#include "facetweave/RingSectors.h"
#include "facetweave/Rotation.h"
#include "facetweave/Subdivision.h"
#include "meshlib/honeycomb/OutlineContact.h"
#include "scrivo/KVLog.h"
#include "trimesh/Transform.h"

namespace facetweave {

namespace {

// Cells along each axis of the height grid, whatever the model's size: a box 200 mm wide gets
// cells 0.5 mm wide.
constexpr int kGridCells = 400;
// Stands for "no height found". Being the largest float, it gives way to a real height in
// std::min, and it is recognised by exact equality, so it must not be scaled or offset before that
// test.
constexpr float kNothing = std::numeric_limits<float>::max();

void report(wqglobal::Tracer* tracer, float fraction) {
    if (tracer != nullptr) {
        tracer->progress(fraction);
    }
}

// Grid index of a coordinate, kept on the grid; a grid without extent has
// only index 0 to offer.
int gridIndex(float v, float lo, float cell) {
    // Written as a negation so that a NaN width ends here too, as does the zero width of a box
    // without extent.
    if (!(cell > 0.0f)) {
        return 0;
    }
    const float t = std::trunc((v - lo) / cell);
    if (!(t >= 0.0f)) {
        return 0;
    }
    // Compared as a float before the cast, because converting a float too large for int is
    // undefined. The upper box edge needs the clamp as well: 200 mm over cells of 0.5 mm gives
    // 400, one past the last index 399.
    return t >= float(kGridCells - 1) ? kGridCells - 1 : static_cast<int>(t);
}

// The first group's faces summed as (b - a) x (c - a): the direction the
// caller's region faces; (0, 0, 1) for a zero sum.
trimesh::vec3 groupNormal(const MeshEdgeTopology& topology,
                          const std::vector<std::vector<int>>& groups) {
    // The cross products are left unnormalised, so a face weighs in by its area. Groups after the
    // first have no say here; alignToRegion tests their faces with facesDown once the model is
    // turned.
    trimesh::vec3 sum(0.0f, 0.0f, 0.0f);
    if (!groups.empty()) {
        for (int f : groups.front()) {
            const auto& face = topology.faces[f];
            const trimesh::vec3& a = topology.vertices[face[0]];
            sum += trimesh::cross(topology.vertices[face[1]] - a, topology.vertices[face[2]] - a);
        }
    }
    const float length = trimesh::len(sum);
    return length > 0.0f ? sum / length : trimesh::vec3(0.0f, 0.0f, 1.0f);
}

// Whether every face of the list with an area faces -z: flattening a face
// that faces up or sideways folds it over its neighbours.
bool facesDown(const MeshEdgeTopology& topology, const std::vector<int>& faces) {
    // Meaningful only after the rotation in alignToRegion, since it looks at the sign of z. Faces
    // without area pass because they have no direction to fold, and an empty list passes too.
    return std::all_of(faces.begin(), faces.end(), [&](int f) {
        const auto& face = topology.faces[f];
        const trimesh::vec3& a = topology.vertices[face[0]];
        const trimesh::vec3 n =
            trimesh::cross(topology.vertices[face[1]] - a, topology.vertices[face[2]] - a);
        return n[2] < 0.0f || (n[0] == 0.0f && n[1] == 0.0f && n[2] == 0.0f);
    });
}

// Whether the convex cell lies wholly inside the even-odd area, clear of its
// border (`border` holds the area's edges). Its corners alone do not tell: a
// hole of the area smaller than the cell, or a slit through it, can lie
// between them.
bool insideArea(const ClipperLib::Paths& area, const OutlineContact& border,
                const ClipperLib::Path& convex) {
    // One corner is enough once no border meets the cell: all its points then lie on the same side
    // of the area's border. The empty test comes first because front() needs a point.
    return !convex.empty() && PolygonGroup::containsPoint(area, convex.front(), false) &&
           !border.meetsConvex(convex);
}

// Whether the triangle (polygon units) is no more than two units high over
// its longest side: the web of clipped cells whose corners lie on a straight
// border runs along it, folded flat.
bool flat(const ClipperLib::Path& t) {
    double longest = 0.0;
    for (std::size_t k = 0; k < 3; ++k) {
        const ClipperLib::IntPoint& p = t[k];
        const ClipperLib::IntPoint& q = t[(k + 1) % 3];
        longest = std::max(longest, std::hypot(double(q.X - p.X), double(q.Y - p.Y)));
    }
    const double twiceArea = double(t[1].X - t[0].X) * double(t[2].Y - t[0].Y) -
                             double(t[1].Y - t[0].Y) * double(t[2].X - t[0].X);
    // Twice the area equals the longest side times the height over it, so comparing products
    // avoids a division that would fail for three coincident points. With a longest side of 100
    // units the doubled area may reach 400, a height of 4 units. The absolute value makes the
    // winding irrelevant.
    return std::abs(twiceArea) <= 4.0 * longest;
}

} // namespace

// Turns the caller's sizes into those the pipeline works with. hexagonSize is halved to a radius,
// and the hole ratio is taken against that radius, not the full size: size 8 and hole diameter 2
// give radius 4 and ratio 0.5. A zero hexagonSize would divide by zero here. Fields not assigned,
// such as unitSize and minArea, keep the values CombContext starts with.
CombContext combContextFrom(const CombParam& param) {
    CombContext c;
    c.mode = param.selectionMode;
    c.faceGroups = param.faceGroups;
    const float radius = param.hexagonSize * 0.5f;
    c.holeRadius = radius;
    c.wallWidth = param.wallWidth;
    c.shellThickness = param.shellThickness;
    c.holeEnabled = param.holeEnabled;
    c.holeStartHeight = param.holeStartHeight;
    c.holeDiameterRatio = param.holeDiameter / radius;
    c.holeGap = param.holeGap;
    return c;
}

// Sums the normals scaled by area, so many tiny faces cannot outvote a large one. Both arrays are
// indexed by face number and must cover the listed faces. Normals that cancel out, or an empty
// list, give (0, 0, 1).
trimesh::vec3 weightedNormal(const std::vector<int>& faces,
                             const std::vector<trimesh::vec3>& normals,
                             const std::vector<float>& areas) {
    trimesh::vec3 sum(0.0f, 0.0f, 0.0f);
    for (int f : faces) {
        sum += normals[f] * areas[f];
    }
    const float length = trimesh::len(sum);
    return length > 0.0f ? sum / length : trimesh::vec3(0.0f, 0.0f, 1.0f);
}

// An empty list returns the largest float, which is no usable height; alignToRegion therefore asks
// only when the region has faces.
float lowestCorner(const std::vector<trimesh::vec3>& vertices,
                   const std::vector<trimesh::TriMesh::Face>& faces, const std::vector<int>& list) {
    float low = std::numeric_limits<float>::max();
    for (int f : list) {
        for (int k = 0; k < 3; ++k) {
            low = std::min(low, vertices[faces[f][k]][2]);
        }
    }
    return low;
}

// Corners are shared, so faces outside the list that touch it are pulled down with it and the mesh
// stays connected.
void flattenCorners(std::vector<trimesh::vec3>& vertices,
                    const std::vector<trimesh::TriMesh::Face>& faces,
                    const std::vector<int>& list) {
    for (int f : list) {
        for (int k = 0; k < 3; ++k) {
            vertices[faces[f][k]][2] = 0.0f;
        }
    }
}

// Brings the model into the pose the later steps rely on: the region faces -z and lies at z = 0,
// with the model above it and the box starting at x = y = 0. normal and shift are handed back so
// that buildHoneyComb can undo the move. On false, code is set and topology may already be turned
// or flattened.
bool alignToRegion(MeshEdgeTopology& topology, const CombContext& context, CombWork& work,
                   trimesh::vec3& normal, trimesh::vec3& shift, ErrorCode& code) {
    const int faceCount = static_cast<int>(topology.faces.size());
    work.regionFaces.clear();
    if (context.mode == 0) {
        topology.largestSmoothRegion(work.regionFaces, 0.95f);
        normal = weightedNormal(work.regionFaces, topology.faceNormals, topology.faceAreas);
    } else if (context.mode == 1) {
        for (const std::vector<int>& group : context.faceGroups) {
            for (int f : group) {
                // Checked before any face is looked up, since groupNormal, facesDown and the
                // inRegion marks below index without a check of their own.
                if (f < 0 || f >= faceCount) {
                    code = InvalidMode;
                    return false;
                }
            }
            work.regionFaces.insert(work.regionFaces.end(), group.begin(), group.end());
        }
        // Groups may share faces; a face listed twice would hide its edges
        // from the region's outline.
        std::sort(work.regionFaces.begin(), work.regionFaces.end());
        work.regionFaces.erase(std::unique(work.regionFaces.begin(), work.regionFaces.end()),
                               work.regionFaces.end());
        // Reads the caller's own lists rather than the merged one, so a face repeated within the
        // first group counts twice in the direction.
        normal = groupNormal(topology, context.faceGroups);
    } else {
        code = InvalidMode;
        return false;
    }

    topology.rotateToDirection(normal, trimesh::vec3(0.0f, 0.0f, -1.0f));
    // The largest flat region faces one way by its making; the caller's
    // groups may hold walls or a far side.
    if (context.mode == 1 && !facesDown(topology, work.regionFaces)) {
        code = InvalidMode;
        return false;
    }
    topology.box.valid = false;
    topology.updateBox();
    shift = topology.box.min;
    if (!work.regionFaces.empty()) {
        // The height comes from the region, not the box: with the region's lowest corner at -12
        // and another part of the model reaching -15, the region moves to 0 and that part to -3.
        shift[2] = lowestCorner(topology.vertices, topology.faces, work.regionFaces);
    }
    topology.translate(-shift);

    // A placeholder that stays if placeHexagonCells returns early; otherwise that function
    // replaces it with the hole radius.
    work.cellRadius = 1.0;
    std::vector<char> inRegion(static_cast<std::size_t>(faceCount), 0);
    for (int f : work.regionFaces) {
        inRegion[f] = 1;
    }
    // The complement of the region. HeightField samples these faces alone; with the region among
    // them, its own z = 0 would count as the ceiling above each cell.
    work.otherFaces.clear();
    for (int f = 0; f < faceCount; ++f) {
        if (!inRegion[f]) {
            work.otherFaces.push_back(f);
        }
    }
    const bool clear =
        flattenWithoutNewCrossings(topology.vertices, topology.faces, work.regionFaces);
    // The box is taken again before the outcome is examined, so it matches the moved vertices on
    // failure as well.
    topology.box.valid = false;
    topology.updateBox();
    if (!clear) {
        code = FlatteningCrosses;
        return false;
    }
    return true;
}

// Finds the region's outline indirectly: the region is deleted from a copy of the mesh, and the
// open edges left behind are traced into loops. aligned keeps its faces, which buildColumns and
// mergeShell still need. False means the edges did not form loops, reported by the caller as
// OutlineNotClosed.
bool buildRegionCells(MeshEdgeTopology& aligned, const CombContext& context, CombWork& work) {
    MeshEdgeTopology rest;
    rest.vertices = aligned.vertices;
    rest.faces = aligned.faces;
    rest.box = aligned.box;
    std::vector<int> region = work.regionFaces;
    rest.deleteFaces(region, true);

    std::vector<int> boundary;
    rest.collectBoundaryEdges(boundary, true);
    std::vector<std::vector<int>> loops;
    if (!rest.traceBoundaryLoops(boundary, loops)) {
        return false;
    }
    std::vector<std::vector<trimesh::vec3>> outlines;
    outlines.reserve(loops.size());
    for (const std::vector<int>& loop : loops) {
        std::vector<trimesh::vec3>& points = outlines.emplace_back();
        points.reserve(loop.size());
        for (int v : loop) {
            // The loops number the vertices of rest, so the points are read from rest and not from
            // aligned.
            points.push_back(rest.vertices[v]);
        }
    }
    placeHexagonCells(outlines, context, work);
    aligned.box = rest.box;
    return true;
}

// Lays a hexagon grid over the outlines' bounding box and keeps the cells, whole or clipped, that
// fit inside the outline shrunk by shellThickness. Cells are appended, so work.cells must start
// empty. No outlines, or a grid over the limit, leaves it empty.
void placeHexagonCells(const std::vector<std::vector<trimesh::vec3>>& outlines,
                       const CombContext& context, CombWork& work) {
    if (outlines.empty()) {
        return;
    }
    const double unit = context.unitSize;
    double minX = std::numeric_limits<double>::max();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    for (const std::vector<trimesh::vec3>& loop : outlines) {
        for (const trimesh::vec3& p : loop) {
            minX = std::min(minX, double(p[0]));
            maxX = std::max(maxX, double(p[0]));
            minY = std::min(minY, double(p[1]));
            maxY = std::max(maxY, double(p[1]));
        }
    }
    // Checked before any integer conversion: a huge region would overflow it.
    const double rc = context.wallWidth / 1.732050807568877 + context.holeRadius;
    // A row is two centre-to-side distances high. For rc = 5 and a height of 50, 50 / 4.330 rounds
    // up to 12, plus 1 is 13, and half of that truncates to 6 rows. A width of 62 over the column
    // pitch of 7.5 gives 9 columns.
    const double rows =
        std::trunc((std::ceil((maxY - minY) / (rc * 0.8660254037844385)) + 1.0) * 0.5);
    const double columns = std::trunc(std::ceil((maxX - minX) / (rc * 1.5)));
    // The negated test also refuses a NaN count, which an ordinary "greater than" would let
    // through.
    if (!(rows * columns <= kMaxCombCells)) {
        work.gridTooLarge = true;
        return;
    }
    ClipperLib::Paths paths;
    for (const std::vector<trimesh::vec3>& loop : outlines) {
        ClipperLib::Paths one = polygonToGridPath(loop, unit);
        paths.insert(paths.end(), one.begin(), one.end());
    }
    // Stored at full size, before the inset: dropCellsOfUnsoundWeb measures the web against the
    // region's real border.
    work.outline = paths;
    // The negative distance moves the border inwards and so reserves a rim for the shell. It is in
    // grid units: a thickness of 2 with a unit of 0.01 becomes -200.
    ClipperLib::Paths usable = PolygonGroup::offset(
        paths, -static_cast<std::int32_t>(std::llround(context.shellThickness / unit)),
        ClipperLib::jtMiter, 1.2);
    simplifyPolygons(usable, 10, 5);

    HexagonArrayParam grid;
    grid.normal = trimesh::vec3(0.0f, 0.0f, 1.0f);
    grid.origin = trimesh::vec3(float(minX), float(maxY), 0.0f);
    grid.rows = static_cast<std::int32_t>(rows);
    grid.columns = static_cast<std::int32_t>(columns);
    grid.radius = rc;
    grid.wallWidth = context.wallWidth;
    HexaPolygons hexagons = GenerateHexagonsGridArray(grid);

    const double r = context.holeRadius / unit;
    // A regular hexagon covers 1.5 * sqrt(3) * r * r. Taking the smaller limit means a piece is
    // dropped only if it fails both: for radius 4 the hexagon has 41.57, so a fraction of 0.1 asks
    // for about 4.16, and a minArea of 1 wins. Both sides are in squared grid units, hence the
    // division by unit twice.
    const double threshold = std::min(r * r * 2.5980762113533156 * context.minAreaFraction,
                                      context.minArea / (unit * unit));
    const OutlineContact border(usable);
    for (HexaPolygon& cell : hexagons.polygons) {
        const ClipperLib::Path hexagon = polygonToGridPath(cell.points, unit).front();
        const bool whole = insideArea(usable, border, hexagon);
        ClipperLib::Path outline;
        if (whole) {
            cell.complete = true;
            outline = hexagon;
        } else {
            ClipperLib::Clipper clipper;
            clipper.AddPaths(usable, ClipperLib::ptSubject, true);
            clipper.AddPath(hexagon, ClipperLib::ptClip, true);
            ClipperLib::Paths parts;
            clipper.Execute(ClipperLib::ctIntersection, parts, ClipperLib::pftEvenOdd,
                            ClipperLib::pftEvenOdd);
            // No part means the cell lies outside. Several mean it was cut into pieces or has a
            // hole in it, since Clipper returns a hole as a path of its own; one ring of points
            // cannot describe either.
            if (parts.size() != 1) {
                continue;
            }
            outline = std::move(parts.front());
            // The ring is made counter-clockwise before its points are numbered by the maps below,
            // and a negative area would also fail the threshold.
            if (ClipperLib::Area(outline) < 0.0) {
                std::reverse(outline.begin(), outline.end());
            }
            std::vector<std::map<int, int>> maps;
            // The maps refer to positions in this outline, so its points must not be reordered
            // afterwards.
            classifyRingSectors({outline}, hexagon, hexagons.radius, unit, maps);
            cell.pointToCorner = std::move(maps[0]);
            cell.cornerToPoint = std::move(maps[1]);
            cell.edgeToSide = std::move(maps[2]);
            cell.sideToEdge = std::move(maps[3]);
            cell.complete = false;
        }
        if (ClipperLib::Area(outline) < threshold) {
            continue;
        }
        cell.points.clear();
        cell.points.reserve(outline.size());
        for (const ClipperLib::IntPoint& p : outline) {
            // Whole and clipped cells alike go through the integer grid, so equal grid points
            // become identical floats. dropCellsOfUnsoundWeb looks corners up by exact value and
            // depends on that.
            cell.points.emplace_back(float(double(p.X) * unit), float(double(p.Y) * unit), 0.0f);
        }
        work.cells.push_back(std::move(cell));
    }
    work.cellRadius = context.holeRadius;
}

// grid_ is built from the address of triangles_, so the list has to be filled first, which ties
// the order of the members. aligned.bbox must be current, because the origin and cell sizes are
// read from it; buildColumns recomputes it just before.
HeightField::HeightField(const trimesh::TriMesh& aligned, const std::vector<int>& faces)
    : triangles_([&] {
          std::vector<TriangleCellGrid::Triangle> list;
          list.reserve(faces.size());
          for (int f : faces) {
              const auto& face = aligned.faces[f];
              const trimesh::vec3& a = aligned.vertices[face[0]];
              const trimesh::vec3& b = aligned.vertices[face[1]];
              const trimesh::vec3& c = aligned.vertices[face[2]];
              // The grid takes the covered area of clockwise triangles; the
              // height above a point does not depend on which way a face looks.
              const float turn = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
              // A positive turn is counter-clockwise seen from above: (0,0), (1,0), (0,1) gives 1
              // and is stored as a, c, b. Upright faces give 0 and stay as they are.
              if (turn > 0.0f) {
                  list.push_back({a, c, b});
              } else {
                  list.push_back({a, b, c});
              }
          }
          return list;
      }()),
      minX_(aligned.bbox.min[0]), minY_(aligned.bbox.min[1]),
      cellWidth_((aligned.bbox.max[0] - aligned.bbox.min[0]) / float(kGridCells)),
      cellHeight_((aligned.bbox.max[1] - aligned.bbox.min[1]) / float(kGridCells)),
      grid_(sample_grid_construct(&triangles_, kGridCells, kGridCells, aligned.bbox.max[0],
                                  aligned.bbox.min[0], aligned.bbox.max[1], aligned.bbox.min[1])) {
    parallel_region_fork(grid_);
}

// Searches the square of side 2 * half centred on the point.
float HeightField::lowest(float x, float y, double half) const {
    return lowestIn(float(double(x) - half), float(double(y) - half), float(double(x) + half),
                    float(double(y) + half));
}

// Takes the minimum over the grid cells the rectangle touches, both ends included: from a minimum
// of 0 with cells of 0.5, the span 1.2 to 2.6 reads indices 2 to 5. Parts outside the grid are
// clamped to its edge cells. A reversed rectangle can leave the loops empty and yield kNothing.
float HeightField::lowestIn(float x0, float y0, float x1, float y1) const {
    const int i0 = gridIndex(x0, minX_, cellWidth_);
    const int i1 = gridIndex(x1, minX_, cellWidth_);
    const int j0 = gridIndex(y0, minY_, cellHeight_);
    const int j1 = gridIndex(y1, minY_, cellHeight_);
    float best = kNothing;
    for (int i = i0; i <= i1; ++i) {
        for (int j = j0; j <= j1; ++j) {
            best = std::min(best, sample_grid_value_at(grid_, i, j));
        }
    }
    return best;
}

// Leaves a lid of 1.2 thicknesses under the sampled surface. With thickness 2 the lid is 2.4, so a
// surface at 10 gives a top at 7.6, while one at 2 is returned unchanged because subtracting would
// put the top below the floor.
float columnTop(float sampled, double shellThickness) {
    if (sampled == kNothing) {
        return 0.0f;
    }
    const float lid = float(1.2 * shellThickness);
    return sampled > lid ? sampled - lid : sampled;
}

namespace {

// The lowest the model gets above the cell or within shellThickness of it.
float lowestNearCell(const HeightField& field, double shellThickness, const HexaPolygon& cell) {
    // The box starts inverted so that the first point sets all four sides. Using the box rather
    // than the hexagon may take in lower spots just beyond the cell, which errs towards a lower
    // ceiling.
    float x0 = kNothing, y0 = kNothing, x1 = -kNothing, y1 = -kNothing;
    for (const trimesh::vec3& p : cell.points) {
        x0 = std::min(x0, p[0]);
        y0 = std::min(y0, p[1]);
        x1 = std::max(x1, p[0]);
        y1 = std::max(y1, p[1]);
    }
    const float reach = float(shellThickness);
    return field.lowestIn(x0 - reach, y0 - reach, x1 + reach, y1 + reach);
}

} // namespace

void dropShallowCells(const HeightField& field, double shellThickness,
                      std::vector<HexaPolygon>& cells) {
    // Together with the lid in columnTop this sets the least column height: 2.2 minus 1.2 leaves
    // about one shellThickness. For thickness 2, a surface at 4.4 gives a top near 2.
    const float needed = float(2.2 * shellThickness);
    const auto shallow = [&](const HexaPolygon& cell) {
        // Nothing above the cell at all is an open model: no ceiling to keep.
        const float v = lowestNearCell(field, shellThickness, cell);
        return v == kNothing || !(v >= needed);
    };
    cells.erase(std::remove_if(cells.begin(), cells.end(), shallow), cells.end());
}

// Expects dropShallowCells to have run: a cell with nothing above it would get a top of 0, a
// column without height.
void sampleCellHeights(const HeightField& field, double shellThickness,
                       std::vector<HexaPolygon>& cells) {
    for (HexaPolygon& cell : cells) {
        // One flat ceiling per column: corners lifted one by one leave walls
        // standing above a lower ceiling and ceilings that cut the skin.
        const float top = columnTop(lowestNearCell(field, shellThickness, cell), shellThickness);
        cell.neighbors.resize(cell.points.size());
        for (HexaNeighbor& n : cell.neighbors) {
            n.topZ = top;
        }
    }
}

// Builds the column mesh from the current cells. It also removes shallow cells from work.cells, so
// the list may be empty afterwards and the caller has to check it. It may be called again after
// cells were dropped.
std::shared_ptr<trimesh::TriMesh> buildColumns(trimesh::TriMesh& aligned,
                                               const CombContext& context, CombWork& work) {
    aligned.bbox.valid = false;
    aligned.computeBoundingBox();
    const HeightField field(aligned, work.otherFaces);
    dropShallowCells(field, context.shellThickness, work.cells);
    sampleCellHeights(field, context.shellThickness, work.cells);

    HexaPolygons set;
    set.closeTop = true;
    set.closeBottom = true;
    set.radius = float(work.cellRadius);
    // A copy, so generating the columns leaves the cells in work alone for a possible next round.
    set.polygons = work.cells;

    ColumnarHoleParam request;
    request.ringPoints = context.ringPointCount;
    request.holeStart = context.holeStartHeight;
    request.holeRatio = context.holeDiameterRatio;
    request.holeGap = context.holeGap;
    request.enableHoles = context.holeEnabled;
    std::shared_ptr<trimesh::TriMesh> columns = generateHolesColumnar(set, request);

    // The ceilings stay flat at their cell's height: it already keeps the
    // lid under the whole neighbourhood of the cell.
    std::vector<int> tops(set.topFaces.begin(), set.topFaces.end());
    std::vector<int> once;
    loopSubdivision(columns.get(), tops, once);
    std::vector<int> twice;
    // The second pass works on the faces the first one returned, so the refinement stays within
    // the ceilings.
    loopSubdivision(columns.get(), once, twice);
    return columns;
}

// Looks for web triangles on the floor that are folded flat or meet the region's outline, and
// drops the cells whose corners they use. True means the columns are out of date and must be
// rebuilt. A true result shortens work.cells by at least one, so the caller's loop comes to an
// end.
bool dropCellsOfUnsoundWeb(const trimesh::TriMesh& columns, const CombContext& context,
                           CombWork& work) {
    std::map<std::pair<float, float>, int> owner;
    for (std::size_t c = 0; c < work.cells.size(); ++c) {
        for (const trimesh::vec3& p : work.cells[c].points) {
            // A corner shared by two cells stays with the first one entered, as emplace does not
            // overwrite.
            owner.emplace(std::make_pair(p[0], p[1]), int(c));
        }
    }
    const OutlineContact outline(work.outline);
    std::vector<char> drop(work.cells.size(), 0);
    bool any = false;
    for (const auto& f : columns.faces) {
        const trimesh::vec3& a = columns.vertices[f[0]];
        const trimesh::vec3& b = columns.vertices[f[1]];
        const trimesh::vec3& c = columns.vertices[f[2]];
        // The cells and the flattened region lie at exactly 0, so an exact comparison picks the
        // floor and skips walls and ceilings.
        if (a[2] != 0.0f || b[2] != 0.0f || c[2] != 0.0f) {
            continue;
        }
        const ClipperLib::Path triangle = polygonToGridPath({a, b, c}, context.unitSize).front();
        if (!flat(triangle) && !outline.meetsConvex(triangle)) {
            continue;
        }
        for (const trimesh::vec3* p : {&a, &b, &c}) {
            const auto it = owner.find(std::make_pair((*p)[0], (*p)[1]));
            if (it != owner.end()) {
                drop[std::size_t(it->second)] = 1;
                any = true;
            }
        }
    }
    if (any) {
        std::size_t kept = 0;
        for (std::size_t c = 0; c < work.cells.size(); ++c) {
            if (!drop[c]) {
                work.cells[kept++] = std::move(work.cells[c]);
            }
        }
        work.cells.resize(kept);
    }
    return any;
}

// Runs the steps in order: align, place cells, build columns, merge, check, move back. A failing
// step ends the run with nullptr and a reason in code; on success code is left untouched.
std::shared_ptr<trimesh::TriMesh> buildHoneyComb(const trimesh::TriMesh* mesh, ErrorCode& code,
                                                 const CombContext& context,
                                                 wqglobal::Tracer* tracer) {
    if (!checkMesh(mesh, "facetweave::honeyCombGenerate")) {
        code = NullMesh;
        return nullptr;
    }
    MeshEdgeTopology topology(mesh);
    CombWork work;
    trimesh::vec3 normal;
    trimesh::vec3 shift;
    if (!alignToRegion(topology, context, work, normal, shift, code)) {
        return nullptr;
    }
    report(tracer, 0.35f);
    if (!buildRegionCells(topology, context, work)) {
        code = OutlineNotClosed;
        return nullptr;
    }
    std::unique_ptr<trimesh::TriMesh> aligned = topology.toTriMesh();
    report(tracer, 0.5f);
    // Tested before the empty list, because an oversized grid leaves no cells either and would
    // otherwise be reported as NoCells.
    if (work.gridTooLarge) {
        code = TooManyCells;
        return nullptr;
    }
    if (work.cells.empty()) {
        code = NoCells;
        return nullptr;
    }
    std::shared_ptr<trimesh::TriMesh> shell = buildColumns(*aligned, context, work);
    // Removing cells changes the web between the remaining ones, and the new triangles can be
    // unsound in turn, so the test is repeated until a build passes. With no cells left nothing
    // can be dropped and the loop stops.
    while (dropCellsOfUnsoundWeb(*shell, context, work)) {
        shell = buildColumns(*aligned, context, work);
    }
    report(tracer, 0.65f);
    if (work.cells.empty()) {
        code = NoCells; // every cell too shallow under the model
        return nullptr;
    }
    std::vector<int> region = work.regionFaces;
    std::sort(region.begin(), region.end());
    mergeShell(*aligned, *shell, region);
    report(tracer, 0.95f);
    if (!closedAndConsistentlyWound(*shell)) {
        // An open input, or a merge that went wrong.
        scrivo::KVLog::Instance().warn(
            "facetweave::honeyCombGenerate : the shell does not close round its columns.");
        code = ShellNotClosed;
        return nullptr;
    }

    // Undoes alignToRegion in reverse: it rotated first and shifted second, so the shift is added
    // back before the rotation from -z to normal. Swapped, the shift would be applied along the
    // wrong axes.
    trimesh::translateMesh(shell.get(), shift);
    trimesh::transformMesh(shell.get(), rotationBetween(trimesh::vec3(0.0f, 0.0f, -1.0f), normal));
    return shell;
}

} // namespace facetweave
