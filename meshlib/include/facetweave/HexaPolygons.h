#pragma once
// The honeycomb cell model: hexagon cells with cube coordinates, their
// per-edge neighbour records and the grid and hole requests that shape them.

#include <cstdint>
#include <map>
#include <vector>

#include "trimesh/Vec.h"

namespace facetweave {

struct HexagonArrayParam {
    trimesh::vec3 normal{0.0f, 0.0f, 1.0f}; // plane normal; the generator does not read it
    trimesh::vec3 origin{0.0f, 0.0f, 0.0f}; // centre of cell (row 0, column 0); z of all points
    std::int32_t rows = 1;
    std::int32_t columns = 1;
    double radius = 1.0; // pitch circumradius: cell circumradius + wallWidth / sqrt(3)
    double wallWidth = 0.0;
};

struct ColumnarHoleParam {
    std::int32_t ringPoints = 17;
    float holeStart = 0.0f;
    float holeRatio = 0.5f; // hole diameter / cell circumradius
    float holeGap = 0.0f;   // between the top of one hole and the bottom of the next
    bool enableHoles = false;
};

struct HexaNeighbor {
    std::int32_t cornerNeighbor = -1;
    std::int32_t sideNeighbor = -1;
    std::int32_t neighbor = -1;
    bool holeFits = false;
    bool holesBuilt = false;
    bool baseJoined = false;
    bool cornerJoined = false;
    std::int32_t holeCount = -1;
    bool multiHole = false;
    std::vector<std::int32_t> ringStarts;
    std::int32_t firstHole = 0;
    std::vector<std::int32_t> separatorHoles;
    std::vector<std::int32_t> separatorVertices;
    std::vector<std::int32_t> ringExtremes; // top, toward edge end, bottom(s), toward edge start
    float bottomZ = 0.0f;
    float topZ = 10.0f;
};

// Corner c lies at 60 deg * c about the centre; side s joins corners s and s + 1.
struct HexaPolygon {
    bool complete = true;
    trimesh::vec3 center{0.0f, 0.0f, 0.0f};
    std::vector<trimesh::vec3> points; // counter-clockwise from +z; point i starts edge i
    std::vector<trimesh::vec3> extraPoints;
    std::int32_t firstVertex = 0;
    trimesh::ivec3 coord{0, 0, 0};       // cube coordinates, q + r + s = 0
    std::vector<HexaNeighbor> neighbors; // record i: point i and edge i
    std::map<int, int> pointToCorner;
    std::map<int, int> cornerToPoint;
    std::map<int, int> edgeToSide;
    std::map<int, int> sideToEdge;
};

struct HexaPolygons {
    bool closeTop = true;
    bool closeBottom = true;
    float radius = 0.0f; // circumradius of the cells
    std::vector<HexaPolygon> polygons;
    std::vector<std::int32_t> topFaces; // cap triangles of the column mesh
};

} // namespace facetweave
