// The resin result record: layer conversions and its byte block.
#include "facetweave/DLPData.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "facetweave/ScaledUnits.h"
#include "meshlib/resin/RecordIO.h"

namespace facetweave {

namespace {

using detail::writeCount;
using detail::writeRaw;

// Reads with the bytes left in the stream known up front, so that no count
// read from it can ask for more than the stream holds.
class BoundedReader {
public:
    // Measures what is left by seeking to the end and back, so reading resumes where the caller
    // stood. If the position is unknown or the seek fails, left_ stays 0 and every read of one
    // byte or more is refused.
    explicit BoundedReader(std::istream& in) : in_(in) {
        const std::istream::pos_type at = in.tellg();
        if (at != std::istream::pos_type(-1) && in.seekg(0, std::ios::end)) {
            const std::istream::pos_type end = in.tellg();
            in.seekg(at);
            left_ = end >= at ? static_cast<std::uint64_t>(end - at) : 0;
        }
        // Only the end-of-file flag is cleared; an earlier failure stays set and makes later reads
        // fail.
        in.clear(in.rdstate() & ~std::ios::eofbit);
    }

    template <typename T>
    bool read(T& v) {
        return readBytes(&v, sizeof v);
    }
    bool readBytes(void* data, std::uint64_t n) {
        // The size is compared before the stream is touched, so a request that is too long
        // consumes nothing.
        if (n > left_ || !in_.read(static_cast<char*>(data), static_cast<std::streamsize>(n))) {
            return false;
        }
        left_ -= n;
        return true;
    }
    // Whether count records of at least recordBytes each can still follow.
    bool fits(std::int64_t count, std::uint64_t recordBytes) const {
        // Dividing instead of multiplying keeps a huge count from overflowing. With 100 bytes left
        // and 16-byte points, 100 / 16 = 6, so 6 points fit and 7 do not. Zero and negative counts
        // pass, so callers handle them separately.
        return count <= 0 || static_cast<std::uint64_t>(count) <= left_ / recordBytes;
    }

private:
    std::istream& in_;
    std::uint64_t left_ = 0; // a stream that cannot tell its size holds nothing to read
};

// The smallest size each record can have: a layer is its 8-byte height and 4-byte path count, a
// path its 4-byte point count, a point two 8-byte coordinates. They must follow the layout of
// writeBlock, or valid blocks would be refused.
constexpr std::uint64_t kLayerHeadBytes = 8 + 4;
constexpr std::uint64_t kPathHeadBytes = 4;
constexpr std::uint64_t kPointBytes = 16;

} // namespace

// The layer vector exists from construction on; the other methods dereference it without a null
// test.
DLPData::DLPData() : layers_(std::make_unique<std::vector<DLPLayer>>()) {}

// Copies the layers themselves, so the two records share nothing afterwards.
DLPData::DLPData(const DLPData& other)
    : layers_(std::make_unique<std::vector<DLPLayer>>(*other.layers_)) {}

DLPData& DLPData::operator=(const DLPData& other) {
    if (this != &other) {
        *layers_ = *other.layers_;
    }
    return *this;
}

DLPData::~DLPData() = default;

int DLPData::layers() const {
    // Capped before the cast, so that a larger size cannot turn into a negative count.
    return static_cast<int>(std::min<std::size_t>(layers_->size(), INT32_MAX));
}

bool DLPData::isValid() const {
    return layers() > 0;
}

// Gives each outline as separate edges, two points per edge, with the last edge leading back to
// the start: a square of 4 points yields 8 entries. Outlines of two points or fewer are left out,
// so positions in the result need not match path positions in the layer.
std::vector<std::vector<trimesh::vec2>> DLPData::traitPolys(int layer) {
    std::vector<std::vector<trimesh::vec2>> out;
    if (layer < 0 || layer >= layers()) {
        return out;
    }
    for (const ClipperLib::Path& path : (*layers_)[layer].paths) {
        const std::size_t n = path.size();
        if (n <= 2) {
            continue;
        }
        std::vector<trimesh::vec2>& edges = out.emplace_back();
        edges.reserve(2 * n);
        for (std::size_t i = 0; i < n; ++i) {
            for (const ClipperLib::IntPoint& p : {path[i], path[(i + 1) % n]}) {
                // The division is done in double and only its result narrowed, as large scaled
                // integers would lose digits in a float.
                edges.emplace_back(static_cast<float>(double(p.X) / kScaledPerUnit),
                                   static_cast<float>(double(p.Y) / kScaledPerUnit));
            }
        }
    }
    return out;
}

// Unlike the edge version, this keeps every path, even an empty one, and lists each point once
// without repeating the first. A layer out of range leaves out empty, not with its former content.
void DLPData::traitPolys(int layer, std::vector<std::vector<trimesh::dvec2>>& out) const {
    out.clear();
    if (layer < 0 || layer >= layers()) {
        return;
    }
    for (const ClipperLib::Path& path : (*layers_)[layer].paths) {
        std::vector<trimesh::dvec2>& points = out.emplace_back();
        points.reserve(path.size());
        for (const ClipperLib::IntPoint& p : path) {
            points.emplace_back(double(p.X) / kScaledPerUnit, double(p.Y) / kScaledPerUnit);
        }
    }
}

void DLPData::traitUmPolys(int layer, std::vector<std::vector<trimesh::ivec2>>& out) const {
    out.clear();
    if (layer < 0 || layer >= layers()) {
        return;
    }
    // Scaled coordinates fit the clipper's range (about 4.6e18), a thousandth
    // of which passes 32 bits only beyond 2,147 km for mm models: clamped.
    const auto micro = [](ClipperLib::cInt v) {
        // Truncation goes towards zero on both sides: 1999 gives 1 and -1999 gives -1. The clamp
        // comes before the cast, because converting a double outside the int range is undefined.
        const double m = std::trunc(double(v) / 1000.0);
        return static_cast<int>(std::clamp(m, double(INT32_MIN), double(INT32_MAX)));
    };
    for (const ClipperLib::Path& path : (*layers_)[layer].paths) {
        std::vector<trimesh::ivec2>& points = out.emplace_back();
        points.reserve(path.size());
        for (const ClipperLib::IntPoint& p : path) {
            points.emplace_back(micro(p.X), micro(p.Y));
        }
    }
}

// Each count precedes its records: the layer count, then per layer its height and path count, then
// per path its point count and points. readBlock takes the fields in this same order, so the two
// must change together.
void DLPData::writeBlock(std::ostream& out) const {
    writeCount(out, layers_->size());
    for (const DLPLayer& layer : *layers_) {
        writeRaw(out, layer.z);
        writeCount(out, layer.paths.size());
        for (const ClipperLib::Path& path : layer.paths) {
            writeCount(out, path.size());
            for (const ClipperLib::IntPoint& p : path) {
                // The copy into 64-bit integers fixes a point at 16 bytes in the stream.
                const std::int64_t xy[2] = {p.X, p.Y};
                out.write(reinterpret_cast<const char*>(xy), sizeof xy);
            }
        }
    }
}

// Everything is read into a local vector that is swapped in at the very end, so any false return
// leaves the current layers untouched.
bool DLPData::readBlock(std::istream& in) {
    BoundedReader reader(in);
    std::int32_t layerCount = 0;
    if (!reader.read(layerCount)) {
        return false;
    }
    if (layerCount <= 0) {
        return true;
    }
    // Tested before the vector is sized: a damaged count of 1,000,000 layers would need at least
    // 12,000,000 bytes to follow, and is refused without allocating them.
    if (!reader.fits(layerCount, kLayerHeadBytes)) {
        return false;
    }
    std::vector<DLPLayer> read(static_cast<std::size_t>(layerCount));
    for (std::size_t i = 0; i < read.size(); ++i) {
        DLPLayer& layer = read[i];
        if (i < layers_->size()) {
            layer.paths = (*layers_)[i].paths;
        }
        std::int32_t pathCount = 0;
        if (!reader.read(layer.z) || !reader.read(pathCount)) {
            return false;
        }
        if (pathCount <= 0) {
            continue;
        }
        if (!reader.fits(pathCount, kPathHeadBytes)) {
            return false;
        }
        layer.paths.resize(static_cast<std::size_t>(pathCount));
        for (ClipperLib::Path& path : layer.paths) {
            std::int32_t pointCount = 0;
            if (!reader.read(pointCount)) {
                return false;
            }
            if (pointCount <= 0) {
                continue;
            }
            if (!reader.fits(pointCount, kPointBytes)) {
                return false;
            }
            path.resize(static_cast<std::size_t>(pointCount));
            for (ClipperLib::IntPoint& p : path) {
                std::int64_t xy[2];
                // The clipper refuses coordinates past its range: such a
                // block is damaged.
                // (|INT64_MIN| does not exist: both bounds are compared.)
                if (!reader.readBytes(xy, sizeof xy) || xy[0] > ClipperLib::hiRange ||
                    xy[0] < -ClipperLib::hiRange || xy[1] > ClipperLib::hiRange ||
                    xy[1] < -ClipperLib::hiRange) {
                    return false;
                }
                p = {xy[0], xy[1]};
            }
        }
    }
    layers_->swap(read);
    return true;
}

bool DLPData::save(std::fstream& out, wqglobal::Tracer* /*tracer*/) {
    writeBlock(out);
    return true;
}

// The version is compared first, so a block of another version is refused without consuming any of
// the stream.
bool DLPData::load(std::fstream& in, int version, wqglobal::Tracer* /*tracer*/) {
    return version == 0 && readBlock(in);
}

} // namespace facetweave
