/*
 * Chains the cuts of a mesh at one height into closed loops and open polylines, in two independent
 * ways. One follows existing segments through the face-to-segment map and matches each end to the
 * next start by distance. The other walks from face to face over neighbour links and computes each
 * cut as it goes. Both share the visited flags, indexed by segment in the first and by face in the
 * second, so each resets them before it starts.
 */
#include "facetweave/SliceLayerBuilder.h"

#include <cmath>
#include <limits>
#include <optional>

#include "meshlib/resin/FaceCut.h"

namespace facetweave {

namespace {

// Coordinate * 1000 in single precision, rounded half away from zero.
std::int64_t thousandths(float v) {
    const float s = v * 1000.0f;
    const float r = s < 0.0f ? s - 0.5f : s + 0.5f;
    constexpr float kLimit = 9.0e18f;
    // Written as a negation so that NaN, for which every comparison is false, also lands here. The
    // limit lies inside the 64-bit range, which keeps the casts defined.
    if (!(r > -kLimit)) {
        return static_cast<std::int64_t>(-kLimit);
    }
    return r < kLimit ? static_cast<std::int64_t>(r) : static_cast<std::int64_t>(kLimit);
}

} // namespace

// Cuts one face and advances the walk kept in crossing. A false result means there is no usable
// cut, though start and currentFace may already have changed by then.
bool faceCrossing(const trimesh::TriMesh& mesh, const FaceTopology& topology, int face,
                  std::int64_t z, FaceCrossing& crossing) {
    const TopologyFace& f = topology.faces[face];
    detail::CutCorner p[3];
    for (int k = 0; k < 3; ++k) {
        const trimesh::vec3& v = mesh.vertices[f.vertices[k]];
        p[k] = {thousandths(v[0]), thousandths(v[1]), thousandths(v[2])};
    }
    const std::optional<detail::FaceCut> cut = detail::cutFace(p, z);
    if (!cut) {
        return false;
    }
    if (crossing.currentFace == -1) {
        crossing.start = detail::pointAtHeight(p[cut->startFrom], p[cut->startTo], z);
    } else {
        // Taking over the previous end keeps the polyline connected exactly; recomputing the point
        // from this face could round differently.
        crossing.start = crossing.end;
    }
    const ClipperLib::IntPoint end = detail::pointAtHeight(p[cut->endFrom], p[cut->endTo], z);
    crossing.currentFace = face;
    if (cut->endVertex >= 0 && p[cut->endVertex].z == z) {
        if (crossing.start == end) {
            return false;
        }
        crossing.end = {p[cut->endVertex].x, p[cut->endVertex].y};
        crossing.nextFace = -1; // the walk stops at a vertex in the plane
        return true;
    }
    crossing.end = end;
    crossing.nextFace = f.neighbours[cut->neighbour];
    return true;
}

SliceLayerBuilder::SliceLayerBuilder() : faceToSegment(8) {
    faceToSegment.max_load_factor(1.0f);
}

// Returns the face's segment if it starts where the given one ends, otherwise -1. The gap is
// measured in thousandths of the coordinates and may be 10 at most: 6 by 8 gives 100 and passes, 7
// by 8 gives 113 and fails.
int SliceLayerBuilder::tryFaceSegment(const LayerSegment& segment, int face, int startIndex) const {
    const auto it = faceToSegment.find(face);
    if (it == faceToSegment.end()) {
        return -1;
    }
    const int d = it->second;
    const LayerSegment& next = segments[d];
    const auto coarse = [](ClipperLib::cInt v) {
        return static_cast<std::int64_t>(double(v) / 1000.0);
    };
    const std::int64_t dx = coarse(segment.end.X) - coarse(next.start.X);
    const std::int64_t dy = coarse(segment.end.Y) - coarse(next.start.Y);
    if (std::llabs(dx) > 10 || std::llabs(dy) > 10 || dx * dx + dy * dy > 100) {
        return -1;
    }
    // The loop's first segment is already marked used, so it must be recognised before that check
    // or no loop could close.
    if (d == startIndex) {
        return d;
    }
    return used[d] ? -1 : d;
}

int SliceLayerBuilder::nextSegment(const MeshObject& mesh, const LayerSegment& segment,
                                   int startIndex) const {
    if (segment.endVertex < 0) {
        return segment.endNeighbour == -1
                   ? -1
                   : tryFaceSegment(segment, segment.endNeighbour, startIndex);
    }
    // The end lies on a mesh vertex, so any face around it may continue the loop. Closing the loop
    // takes precedence; otherwise the last fitting face is taken.
    int candidate = -1;
    for (std::uint32_t f : mesh.vertices[segment.endVertex].faces) {
        const int r = tryFaceSegment(segment, static_cast<int>(f), startIndex);
        if (r == startIndex) {
            return r;
        }
        if (r != -1) {
            candidate = r;
        }
    }
    return candidate;
}

// Needs segments and faceToSegment filled consistently beforehand, since map values index segments
// unchecked. Each step closes the loop, ends it or marks an unused segment, so the walk is finite.
void SliceLayerBuilder::buildLoops(const MeshObject& mesh, ClipperLib::Paths& closed,
                                   ClipperLib::Paths& open) {
    used.assign(segments.size(), false);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (used[i]) {
            continue;
        }
        const int start = static_cast<int>(i);
        ClipperLib::Path polyline{segments[i].start};
        for (int b = start;;) {
            polyline.push_back(segments[b].end);
            used[b] = true;
            b = nextSegment(mesh, segments[b], start);
            if (b == start) {
                closed.push_back(std::move(polyline));
                break;
            }
            if (b == -1) {
                open.push_back(std::move(polyline));
                break;
            }
        }
    }
}

void SliceLayerBuilder::walkFaces(const FaceTopology& topology, std::int64_t z,
                                  ClipperLib::Paths& closed, ClipperLib::Paths& open) {
    if (topology.mesh == nullptr) {
        return;
    }
    // The shorter of the two lists bounds the walk, so a face index below count is valid in both.
    const std::size_t count = std::min(topology.faces.size(), topology.face_heights.size());
    used.assign(count, false);
    for (std::size_t k = 0; k < count; ++k) {
        if (used[k] || !detail::spans(topology.face_heights[k], z)) {
            continue;
        }
        // A new record for each walk, so the last end of one polyline cannot become the start of
        // the next.
        FaceCrossing crossing;
        ClipperLib::Path polyline;
        polyline.reserve(100);
        bool isClosed = false;
        for (int b = static_cast<int>(k);;) {
            // Running into a face that is already used ends the walk too. An open contour entered
            // in its middle can therefore come out as several pieces, the later ones stopping
            // where an earlier one began.
            if (b == -1 || static_cast<std::size_t>(b) >= count || used[b] ||
                !faceCrossing(*topology.mesh, topology, b, z, crossing)) {
                break;
            }
            if (polyline.empty()) {
                polyline.push_back(crossing.start);
            }
            polyline.push_back(crossing.end);
            used[b] = true;
            b = crossing.nextFace;
            if (b == static_cast<int>(k)) {
                // Merges points that nearly coincide, including a last point that falls on the
                // first. Open pieces keep their points as walked.
                ClipperLib::CleanPolygon(polyline, 1.415);
                closed.push_back(std::move(polyline));
                isClosed = true;
                break;
            }
        }
        if (!isClosed && !polyline.empty()) {
            open.push_back(std::move(polyline));
        }
    }
}

} // namespace facetweave
