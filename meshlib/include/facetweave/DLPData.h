#pragma once
// The result of resin slicing that the host keeps, shows and stores: a stack
// of layers, each with its cut height and its merged closed outlines in
// scaled integers (a millionth of a model unit; outer outlines counter-
// clockwise, holes clockwise). Saved to and loaded from a raw byte block
// (little-endian: int32 layer count; per layer int64 z, int32 path count; per
// path int32 point count and int64 x, y per point) without a version of its
// own. Copies are deep.

#include <cstdint>
#include <fstream>
#include <istream>
#include <memory>
#include <ostream>
#include <polyclipping/clipper.hpp>
#include <vector>

#include "trimesh/Vec.h"
#include "wqglobal/Serializeable.h"

namespace facetweave {

struct DLPLayer {
    std::int64_t z = 0; // cut height, scaled
    ClipperLib::Paths paths;
};

struct LayerInfo {
    double maxArea = 0.0;            // largest single outline, square micrometres for mm models
    double area = 0.0;               // outlines less holes, same unit
    double maxInscribedRadius = 0.0; // micrometres for mm models
};

struct SliceInfo {
    double volume = 0.0; // cubic model units
    std::vector<LayerInfo> layerInfos;
};

class DLPData : public wqglobal::Serializeable {
public:
    DLPData();
    DLPData(const DLPData& other);
    DLPData& operator=(const DLPData& other);
    ~DLPData() override;

    int layers() const;
    bool isValid() const;

    // Layer i's outlines as edges (two end points each, model units); empty
    // for an index out of range. Paths of 2 points or fewer are left out.
    std::vector<std::vector<trimesh::vec2>> traitPolys(int layer);
    // Layer i's outlines in model units; out is emptied first.
    void traitPolys(int layer, std::vector<std::vector<trimesh::dvec2>>& out) const;
    // Layer i's outlines in thousandths of a model unit, truncated toward
    // zero; out is emptied first.
    void traitUmPolys(int layer, std::vector<std::vector<trimesh::ivec2>>& out) const;

    // Resin volume and per-layer areas and thickest island; info is left as
    // it is when there are no layers. Each layer counts with the slab its cut
    // stands for: cuts lie in the middle of their layers, except the first
    // ones of a slice (the initial rule), which lie at their tops.
    void calculateVolumeAreas(SliceInfo& info) const;

    int version() override { return 0; }
    bool save(std::fstream& out, wqglobal::Tracer* tracer) override;
    // False for a version other than 0, and for a block that is cut short or
    // announces more than the stream holds or a coordinate past the clipper's
    // range: the layers are then unchanged. A
    // layer count of 0 or less keeps the layers; a path count of 0 or less
    // keeps that layer's paths, a point count of 0 or less that path.
    bool load(std::fstream& in, int version, wqglobal::Tracer* tracer) override;

    void writeBlock(std::ostream& out) const;
    bool readBlock(std::istream& in);

    // The layer list; dlp_slice fills it.
    std::vector<DLPLayer>& layerList() { return *layers_; }
    const std::vector<DLPLayer>& layerList() const { return *layers_; }

private:
    std::unique_ptr<std::vector<DLPLayer>> layers_;
};

} // namespace facetweave
