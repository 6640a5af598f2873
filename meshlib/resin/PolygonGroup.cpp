#include "facetweave/PolygonGroup.h"

namespace facetweave {

double PolygonGroup::areaSum(const ClipperLib::Paths& paths) {
    double sum = 0.0;
    for (const ClipperLib::Path& path : paths) {
        sum += ClipperLib::Area(path);
    }
    return sum;
}

bool PolygonGroup::containsPoint(const ClipperLib::Paths& paths, const ClipperLib::IntPoint& p,
                                 bool onBorder) {
    int inside = 0;
    for (const ClipperLib::Path& path : paths) {
        const int r = ClipperLib::PointInPolygon(p, path);
        if (r == -1) {
            return onBorder;
        }
        inside += r;
    }
    return inside % 2 == 1;
}

ClipperLib::Paths PolygonGroup::unite(const ClipperLib::Paths& paths) {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(paths, ClipperLib::ptSubject, true);
    ClipperLib::Paths result;
    clipper.Execute(ClipperLib::ctUnion, result, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return result;
}

ClipperLib::Paths PolygonGroup::offset(const ClipperLib::Paths& paths, std::int32_t delta,
                                       ClipperLib::JoinType join, double miterLimit) {
    if (delta == 0) {
        return paths;
    }
    ClipperLib::ClipperOffset offsetter(miterLimit, 10.0);
    offsetter.AddPaths(unite(paths), join, ClipperLib::etClosedPolygon);
    ClipperLib::Paths result;
    offsetter.Execute(result, delta);
    return result;
}

namespace {

void collectParts(const ClipperLib::PolyNode& node, std::vector<Polygons>& parts) {
    for (const ClipperLib::PolyNode* outer : node.Childs) {
        Polygons part;
        part.add(outer->Contour);
        for (const ClipperLib::PolyNode* hole : outer->Childs) {
            part.add(hole->Contour);
            collectParts(*hole, parts);
        }
        parts.push_back(std::move(part));
    }
}

} // namespace

std::vector<Polygons> PolygonGroup::splitIntoParts(const ClipperLib::Paths& paths, bool nonZero) {
    const ClipperLib::PolyFillType fill = nonZero ? ClipperLib::pftNonZero : ClipperLib::pftEvenOdd;
    ClipperLib::Clipper clipper;
    clipper.AddPaths(paths, ClipperLib::ptSubject, true);
    ClipperLib::PolyTree tree;
    clipper.Execute(ClipperLib::ctUnion, tree, fill, fill);
    std::vector<Polygons> parts;
    collectParts(tree, parts);
    return parts;
}

std::int64_t interpolateAt(std::int64_t x, std::int64_t x0, std::int64_t x1, std::int64_t y0,
                           std::int64_t y1) {
    std::int64_t t = (x - x0) * (y1 - y0);
    const std::int64_t h = (x1 - x0) / 2;
    t = t > 0 ? t + h : t - h;
    return y0 + t / (x1 - x0);
}

} // namespace facetweave
