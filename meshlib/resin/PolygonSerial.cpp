// Point-list records of the capture files.
#include "facetweave/PolygonSerial.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "meshlib/resin/RecordIO.h"

namespace facetweave {

namespace {

using detail::writeCount;

// The count is stored as the raw bytes of a 32-bit integer, so it is read in the machine's own
// byte order.
bool readCount(std::istream& in, std::int32_t& v) {
    v = 0;
    return static_cast<bool>(in.read(reinterpret_cast<char*>(&v), sizeof v));
}

// Reads count points in bounded chunks: a damaged count costs no more memory
// than the bytes really present.
bool readPoints(std::istream& in, std::int32_t count, PointList& out) {
    // A count of 40,000 is read as 16,384, 16,384 and 7,232 points.
    constexpr std::size_t kChunk = 1 << 14;
    PointList read;
    std::size_t left = static_cast<std::size_t>(count);
    while (left > 0) {
        const std::size_t n = std::min(left, kChunk);
        const std::size_t at = read.size();
        read.resize(at + n);
        if (!in.read(reinterpret_cast<char*>(read.data() + at),
                     static_cast<std::streamsize>(sizeof(trimesh::vec3) * n))) {
            return false;
        }
        left -= n;
    }
    // Swapped only when all points have arrived, so a short read leaves the caller's list
    // untouched.
    out.swap(read);
    return true;
}

} // namespace

// The count comes first and then the raw points; an empty list is the count alone.
void savePoly(std::ostream& out, const PointList& points) {
    writeCount(out, points.size());
    if (!points.empty()) {
        out.write(reinterpret_cast<const char*>(points.data()),
                  static_cast<std::streamsize>(sizeof(trimesh::vec3) * points.size()));
    }
}

// A count of zero or less succeeds without changing points, so old contents remain. loadPolys
// takes this into account.
bool loadPoly(std::istream& in, PointList& points) {
    std::int32_t n = 0;
    if (!readCount(in, n)) {
        return false;
    }
    return n <= 0 || readPoints(in, n, points);
}

void savePolys(std::ostream& out, const std::vector<PointList>& lists) {
    writeCount(out, lists.size());
    for (const PointList& list : lists) {
        savePoly(out, list);
    }
}

bool loadPolys(std::istream& in, std::vector<PointList>& lists) {
    std::int32_t m = 0;
    if (!readCount(in, m)) {
        return false;
    }
    if (m < 1) {
        return true;
    }
    std::vector<PointList> read;
    for (std::int32_t i = 0; i < m; ++i) {
        // Starts from the list already at this index, because loadPoly leaves it as it is when the
        // stored count is zero.
        PointList list = static_cast<std::size_t>(i) < lists.size() ? lists[i] : PointList{};
        if (!loadPoly(in, list)) {
            return false;
        }
        // The vector grows with the records actually read, not by the stored count.
        read.push_back(std::move(list));
    }
    lists.swap(read);
    return true;
}

bool PolygonSerial::save(std::fstream& out, wqglobal::Tracer* /*tracer*/) {
    savePoly(out, points);
    return true;
}

// For any version but 0 nothing is read from the stream and points stays as it was.
bool PolygonSerial::load(std::fstream& in, int version, wqglobal::Tracer* /*tracer*/) {
    return version == 0 && loadPoly(in, points);
}

bool PolygonsWrapper::save(std::fstream& out, wqglobal::Tracer* /*tracer*/) {
    savePolys(out, lists);
    return true;
}

bool PolygonsWrapper::load(std::fstream& in, int version, wqglobal::Tracer* /*tracer*/) {
    return version == 0 && loadPolys(in, lists);
}

} // namespace facetweave
