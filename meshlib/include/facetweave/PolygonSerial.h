#pragma once
// The point-list records of the capture files: a list is an int32 point
// count and that many (x, y, z) float32 points; a set is an int32 list count
// and that many lists. Little-endian, unpadded.

#include <fstream>
#include <istream>
#include <ostream>
#include <vector>

#include "trimesh/Vec.h"
#include "wqglobal/Serializeable.h"

namespace facetweave {

using PointList = std::vector<trimesh::vec3>;

void savePoly(std::ostream& out, const PointList& points);
// A count of 0 or less keeps the previous points. False, with points
// unchanged, when the stream ends before the points do.
bool loadPoly(std::istream& in, PointList& points);

void savePolys(std::ostream& out, const std::vector<PointList>& lists);
// A count below 1 keeps the lists; otherwise list i takes record i (a record
// of count 0 or less keeps list i's previous points). False, with lists
// unchanged, when the stream ends early; memory never exceeds the data read.
bool loadPolys(std::istream& in, std::vector<PointList>& lists);

// One point list as a versioned capture record (version 0, not written).
class PolygonSerial : public wqglobal::Serializeable {
public:
    int version() override { return 0; }
    bool save(std::fstream& out, wqglobal::Tracer* tracer) override;
    bool load(std::fstream& in, int version, wqglobal::Tracer* tracer) override;

    PointList points;
};

// A list of point lists as a versioned capture record (version 0).
class PolygonsWrapper : public wqglobal::Serializeable {
public:
    int version() override { return 0; }
    bool save(std::fstream& out, wqglobal::Tracer* tracer) override;
    bool load(std::fstream& in, int version, wqglobal::Tracer* tracer) override;

    std::vector<PointList> lists;
};

} // namespace facetweave
