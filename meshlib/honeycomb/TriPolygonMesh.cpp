// Tube and sphere meshes of 3D polygons.
#include "facetweave/TriPolygonMesh.h"

#include <cmath>

namespace facetweave {

namespace {

// Slightly below 2 pi and pi: the angles the viewer meshes have always used.
constexpr double kTubeTurn = 6.2831852;
constexpr double kHalfTurn = 3.1415926;

// Positions are worked out in double and rounded to float once, when a vertex is stored.
trimesh::dvec3 toDouble(const trimesh::vec3& v) {
    return trimesh::dvec3(v[0], v[1], v[2]);
}

trimesh::vec3 toFloat(const trimesh::dvec3& v) {
    return trimesh::vec3(float(v[0]), float(v[1]), float(v[2]));
}

trimesh::dvec3 crossOf(const trimesh::dvec3& a, const trimesh::dvec3& b) {
    return trimesh::dvec3(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                          a[0] * b[1] - a[1] * b[0]);
}

double lengthOf(const trimesh::dvec3& v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// Each edge, the closing one included, gets its own open tube of two rings. Neighbouring tubes
// share no vertices and are not joined at the corners.
void appendTubes(trimesh::TriMesh& mesh, const TriPolygon& polygon, double radius,
                 std::uint64_t segments) {
    const std::size_t n = polygon.size();
    const int s = static_cast<int>(segments);
    for (std::size_t b = 0; b < n; ++b) {
        const trimesh::dvec3 A = toDouble(polygon[b]);
        const trimesh::dvec3 B = toDouble(polygon[(b + 1) % n]);
        trimesh::dvec3 u = B - A;
        const double len = lengthOf(u);
        // A zero-length edge, as in a one-point polygon, has no direction; z stands in for it and
        // avoids a division by zero. Its two rings then coincide.
        u = len > 0.0 ? u / len : trimesh::dvec3(0.0, 0.0, 1.0);
        // This is the horizontal perpendicular of u. It vanishes for a vertical edge, where the x
        // axis takes its place. For u = (1,0,0), e1 is (0,1,0) and e2 is (0,0,1).
        trimesh::dvec3 e1(-u[1], u[0], 0.0);
        const double e1Len = lengthOf(e1);
        e1 = e1Len < 1e-8 ? trimesh::dvec3(1.0, 0.0, 0.0) : e1 / e1Len;
        const trimesh::dvec3 e2 = crossOf(u, e1);
        const int base = static_cast<int>(mesh.vertices.size());
        // The ring at B comes first, at base, and the ring at A follows at base + s. The faces
        // below count on this order to face outward.
        for (const trimesh::dvec3& end : {B, A}) {
            for (int j = 0; j < s; ++j) {
                const double alpha = j * (kTubeTurn / double(s));
                mesh.vertices.push_back(
                    toFloat(end + radius * std::cos(alpha) * e1 + radius * std::sin(alpha) * e2));
            }
        }
        for (int k = 0; k < s; ++k) {
            // The last side wraps to the first vertices: with 8 segments, k = 7 joins 0. The seam
            // thus closes exactly, whatever the rounding of the angle.
            const int k1 = (k + 1) % s;
            mesh.faces.emplace_back(base + s + k, base + k1, base + k);
            mesh.faces.emplace_back(base + s + k, base + s + k1, base + k1);
        }
    }
}

} // namespace

std::shared_ptr<trimesh::TriMesh> SaveTriPolygonToMesh(const TriPolygon& polygon, double radius,
                                                       std::uint64_t segments) {
    return SaveTriPolygonsToMesh(TriPolygons{polygon}, radius, segments);
}

std::shared_ptr<trimesh::TriMesh> SaveTriPolygonsToMesh(const TriPolygons& polygons, double radius,
                                                        std::uint64_t segments) {
    auto mesh = std::make_shared<trimesh::TriMesh>();
    // Zero segments give an empty mesh, not a null pointer.
    if (segments == 0) {
        return mesh;
    }
    std::size_t points = 0;
    for (const TriPolygon& p : polygons) {
        points += p.size();
    }
    // Each point starts one edge, with two rings and two triangles per segment: a triangle with 8
    // segments takes 48 vertices and 48 faces.
    mesh->vertices.reserve(2 * segments * points);
    mesh->faces.reserve(2 * segments * points);
    for (const TriPolygon& p : polygons) {
        appendTubes(*mesh, p, radius, segments);
    }
    return mesh;
}

std::shared_ptr<trimesh::TriMesh> SaveTriPolygonPointsToMesh(const TriPolygon& points,
                                                             double radius, std::uint64_t rings,
                                                             std::uint64_t segments) {
    auto mesh = std::make_shared<trimesh::TriMesh>();
    // Zero rings must stop here, since the lower cap would otherwise index ring -1.
    if (rings == 0 || segments == 0) {
        return mesh;
    }
    const int r = static_cast<int>(rings);
    const int s = static_cast<int>(segments);
    // The rings plus two poles: 3 rings of 8 segments make 26 vertices. The caps take 16 faces and
    // the two bands 32, which is the 2 x r x s reserved below.
    const int perPoint = r * s + 2;
    mesh->vertices.reserve(points.size() * std::size_t(perPoint));
    mesh->faces.reserve(points.size() * std::size_t(2 * r * s));
    for (const trimesh::vec3& pf : points) {
        const trimesh::dvec3 P = toDouble(pf);
        const int base = static_cast<int>(mesh->vertices.size());
        mesh->vertices.push_back(toFloat(P + trimesh::dvec3(0.0, 0.0, radius)));
        for (int j = 0; j < r; ++j) {
            // Dividing by r + 1 and starting at j + 1 keeps the rings off the poles: 3 rings lie
            // at about 45, 90 and 135 degrees.
            const double phi = (j + 1) * kHalfTurn / double(r + 1);
            for (int k = 0; k < s; ++k) {
                const double theta = k * kTubeTurn / double(s);
                mesh->vertices.push_back(toFloat(
                    P + radius * trimesh::dvec3(std::sin(phi) * std::cos(theta),
                                                std::sin(phi) * std::sin(theta), std::cos(phi))));
            }
        }
        const int south = base + perPoint - 1;
        mesh->vertices.push_back(toFloat(P - trimesh::dvec3(0.0, 0.0, radius)));
        // The segment number wraps, so k + 1 can be passed as it is: with 8 segments, row(1, 8) is
        // row(1, 0), at base + 9.
        auto row = [base, s](int j, int k) { return base + 1 + j * s + (k % s); };
        for (int k = 0; k < s; ++k) {
            mesh->faces.emplace_back(base, row(0, k), row(0, k + 1));
            // The ring corners are taken in reverse of the upper cap, so that this one faces
            // outward as well.
            mesh->faces.emplace_back(row(r - 1, k + 1), row(r - 1, k), south);
        }
        // Each band joins a ring to the one above it, so a single ring has none and the caps close
        // the sphere alone.
        for (int j = 1; j < r; ++j) {
            for (int k = 0; k < s; ++k) {
                mesh->faces.emplace_back(row(j, k), row(j - 1, k + 1), row(j - 1, k));
                mesh->faces.emplace_back(row(j, k), row(j, k + 1), row(j - 1, k + 1));
            }
        }
    }
    return mesh;
}

std::shared_ptr<trimesh::TriMesh> SaveTriPolygonsPointsToMesh(const TriPolygons& polygons,
                                                              double radius, std::uint64_t rings,
                                                              std::uint64_t segments) {
    // Points are gathered without removing repeats: one shared by two polygons gets two spheres.
    TriPolygon all;
    for (const TriPolygon& p : polygons) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return SaveTriPolygonPointsToMesh(all, radius, rings, segments);
}

} // namespace facetweave
