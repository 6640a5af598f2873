// One organic branch path as a closed triangle tube.

#include "engine/support/organic/BranchTubeMesh.hpp"

#include <cmath>
#include <numbers>

namespace Plyvex {

namespace {

// In millimetres. It decides both the points per ring and the rings per cap: at radius 1 the chord
// angle is about 0.347 rad, which gives 19 points and 5 cap steps.
constexpr float tube_chord_tolerance = 0.015f;

// A zero vector is returned unchanged, so two equal centres give a zero direction.
Vec3d tube_normalized(const Vec3d& v) {
    return v.squaredNorm() > 0 ? Vec3d(v.normalized()) : v;
}

// Angle subtended by a chord at most `tolerance` away from the circle.
float tube_chord_angle(float radius, float tolerance) {
    // The middle of a chord lies radius * (1 - cos(angle / 2)) inside the circle; solving this for
    // the tolerance gives the angle.
    return float(2. * std::acos(double(1.f - tolerance / radius)));
}

} // namespace

int32_t cap_step_count(float radius) {
    // The quarter circle from pole to equator is divided by the largest allowed angle and rounded
    // up.
    const float step = tube_chord_angle(radius, tube_chord_tolerance);
    return int32_t(std::ceil(std::numbers::pi / (2. * double(step))));
}

MeshRing append_circle_ring(const Vec3d& centre, const Vec3d& normal, float radius, float tolerance,
                            std::vector<Vec3f>& vertices) {
    const float step = tube_chord_angle(radius, tolerance);
    const int32_t count = int32_t(std::ceil(2. * std::numbers::pi / double(step)));
    const float increment = float(2. * std::numbers::pi / count);
    // u and v span the plane of the circle. For a normal pointing straight up they are +x and +y,
    // so the points run counterclockwise seen from above, starting at +x. The triangle winding in
    // the functions below relies on this sense.
    const Vec3d u = tube_normalized(Vec3d(normal.z(), 0., -normal.x()));
    const Vec3d v = tube_normalized(normal.cross(u));
    MeshRing ring{int32_t(vertices.size()), 0};
    vertices.reserve(vertices.size() + size_t(count));
    float t = 0;
    for (int32_t k = 0; k < count; ++k, t += increment)
        vertices.push_back(
            (centre + double(radius) * (u * std::cos(double(t)) + v * std::sin(double(t))))
                .cast<float>());
    ring.end = int32_t(vertices.size());
    return ring;
}

void stitch_ring_strip(const MeshRing& a, const MeshRing& b, const std::vector<Vec3f>& vertices,
                       std::vector<Vec3i32>& faces) {
    faces.reserve(faces.size() + size_t(a.end - a.first) + size_t(b.end - b.first));
    // The band starts at the vertex of b nearest to the first vertex of a, since two rings need
    // not start at the same angle; otherwise the band would be twisted.
    int32_t k = b.first;
    if (a.end > a.first && b.end > b.first) {
        float best = (vertices[size_t(b.first)] - vertices[size_t(a.first)]).squaredNorm();
        for (int32_t j = b.first + 1; j < b.end; ++j) {
            const float d = (vertices[size_t(j)] - vertices[size_t(a.first)]).squaredNorm();
            if (d < best) {
                best = d;
                k = j;
            }
        }
    }
    int32_t i = a.first;
    int32_t left_a = a.end - a.first;
    int32_t left_b = b.end - b.first;
    const auto sq = [&](int32_t p, int32_t q) {
        return (vertices[size_t(p)] - vertices[size_t(q)]).squaredNorm();
    };
    // Each turn adds one triangle and advances on one ring, so rings of 19 and 15 points give 34
    // triangles. The shorter of the two possible new edges is taken, and b advances on a tie. With
    // a below b, both kinds of triangle face outwards.
    while (left_a > 0 || left_b > 0) {
        const int32_t next_b = k + 1 == b.end ? b.first : k + 1;
        // Ring a is used up; the rest of b is fanned around the vertex of a reached last.
        if (left_a == 0) {
            faces.push_back(Vec3i32(i, next_b, k));
            --left_b;
            k = next_b;
            continue;
        }
        const int32_t next_a = i + 1 == a.end ? a.first : i + 1;
        if (left_b > 0 && sq(next_b, i) <= sq(next_a, k)) {
            faces.push_back(Vec3i32(i, next_b, k));
            --left_b;
            k = next_b;
        } else {
            faces.push_back(Vec3i32(i, next_a, k));
            --left_a;
            i = next_a;
        }
    }
}

void close_ring_fan(int32_t pole, const MeshRing& ring, std::vector<Vec3i32>& faces) {
    faces.reserve(faces.size() + size_t(ring.end - ring.first));
    // Starting from the last vertex makes the first triangle close the seam of the ring. The order
    // faces outwards for a pole above the ring.
    int32_t previous = ring.end - 1;
    for (int32_t j = ring.first; j < ring.end; previous = j++)
        faces.push_back(Vec3i32(pole, previous, j));
}

std::pair<float, float> mesh_branch_tube(const std::vector<TubeStation>& stations,
                                         IndexedMesh& mesh) {
    if (stations.size() < 2)
        return {0.f, 0.f};
    std::vector<Vec3f>& vertices = mesh.vertices;
    std::vector<Vec3i32>& faces = mesh.indices;
    float z_bottom = 0, z_top = 0;
    MeshRing previous{0, 0};
    for (size_t i = 1; i < stations.size(); ++i) {
        const Vec3d& p1 = stations[i - 1].centre;
        const Vec3d& p2 = stations[i].centre;
        const Vec3d d = tube_normalized(p2 - p1);
        // The lower cap hangs on the first segment's direction, not on the vertical. With two
        // stations the same pass builds both caps.
        if (i == 1) {
            const float r = stations[0].radius;
            const int32_t n = cap_step_count(r);
            const float spacing = float(std::numbers::pi / (2. * n));
            const int32_t pole = int32_t(vertices.size());
            vertices.push_back((p1 - double(r) * d).cast<float>());
            z_bottom = vertices.back().z();
            float a = 0;
            // With n = 5 the rings lie 18, 36, 54 and 72 degrees from the pole, each set back from
            // the centre by r cos a with a radius of r sin a.
            for (int32_t s = 1; s < n; ++s) {
                a += spacing;
                const MeshRing ring = append_circle_ring(p1 - double(r) * d * std::cos(double(a)),
                                                         d, float(double(r) * std::sin(double(a))),
                                                         tube_chord_tolerance, vertices);
                // The pole lies below this ring, so the triangles run the other way round than in
                // close_ring_fan to face outwards.
                if (s == 1) {
                    int32_t last = ring.end - 1;
                    for (int32_t j = ring.first; j < ring.end; last = j++)
                        faces.push_back(Vec3i32(pole, j, last));
                } else {
                    stitch_ring_strip(previous, ring, vertices, faces);
                }
                previous = ring;
            }
        }
        if (i + 1 == stations.size()) {
            const float r = stations[i].radius;
            const int32_t n = cap_step_count(r);
            const float spacing = float(std::numbers::pi / (2. * n));
            // The upper cap starts at the equator, a full-radius ring around the last centre, and
            // narrows towards the pole: 90, 72, 54, 36 and 18 degrees for n = 5.
            float a = float(std::numbers::pi / 2);
            for (int32_t s = 0; s < n; ++s, a -= spacing) {
                const MeshRing ring = append_circle_ring(p2 + double(r) * d * std::cos(double(a)),
                                                         d, float(double(r) * std::sin(double(a))),
                                                         tube_chord_tolerance, vertices);
                stitch_ring_strip(previous, ring, vertices, faces);
                previous = ring;
            }
            const int32_t pole = int32_t(vertices.size());
            vertices.push_back((p2 + double(r) * d).cast<float>());
            z_top = vertices.back().z();
            close_ring_fan(pole, previous, faces);
        } else {
            // The ring at a bend is tilted to the mean of the incoming and outgoing directions, so
            // that it cuts neither segment too steeply.
            const Vec3d d2 = tube_normalized(stations[i + 1].centre - p2);
            const MeshRing ring = append_circle_ring(
                p2, tube_normalized(d + d2), stations[i].radius, tube_chord_tolerance, vertices);
            stitch_ring_strip(previous, ring, vertices, faces);
            previous = ring;
        }
    }
    return {z_bottom, z_top};
}

} // namespace Plyvex
