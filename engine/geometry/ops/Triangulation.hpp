#pragma once

#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Vec.hpp"

#include <deque>
#include <exception>

class GLUtesselator;

namespace Plyvex {

// Triangles of a shape (contour and holes, odd winding) as a flat list of
// corners, three per triangle, x and y in millimetres and z = height. With
// flip, the second and third corners of every triangle are exchanged.
// Throws std::bad_alloc when memory runs out and RuntimeError when the
// tessellator reports a failure; it never returns a partial result.
Vec3ds triangulate_expolygon_3d(const ExPolygon& shape, double height, bool flip);
// Each shape is tessellated on its own (overlaps give overlapping triangles);
// the triangles follow the order of the shapes.
Vec3ds triangulate_expolygons(const ExPolygons& shapes, double height, bool flip);

// One triangulation through the GLU tessellator: it feeds the shapes in and
// assembles the separate triangles, strips and fans the tessellator reports.
class Triangulator {
public:
    // Primitive types the tessellator reports.
    static constexpr int separate_triangles = 4;
    static constexpr int triangle_strip = 5;
    static constexpr int triangle_fan = 6;

    Triangulator();
    ~Triangulator();
    Triangulator(const Triangulator&) = delete;
    Triangulator& operator=(const Triangulator&) = delete;

    Vec3ds run_expolygon(const ExPolygon& shape, double height, bool flip);
    Vec3ds run_expolygons(const ExPolygons& shapes, double height, bool flip);

    // Primitive assembly, driven by the tessellator between start and finish.
    void start(double height, bool flip);
    void on_begin(int primitive);
    // vertex: the address of three doubles; null is skipped.
    void on_vertex(const double* vertex);
    void on_end();
    // A vertex made where edges cross; its address stays valid until finish.
    double* on_combine(const double* coordinates);
    Vec3ds finish();

private:
    // The C callbacks; they catch everything, so nothing throws through the
    // tessellator.
    struct Callbacks;

    void run_polygon(const ExPolygon& shape, double* buffer);
    // Rethrows what a callback caught or reports a tessellator error, after
    // the tessellator has left the polygon.
    void check_polygon();

    GLUtesselator* m_tessellator = nullptr;
    int m_primitive = 0;
    Vec3d m_first = Vec3d::Zero();
    Vec3d m_second = Vec3d::Zero();
    int m_vertex_count = 0;
    Vec3ds m_output;
    std::deque<Vec3d> m_combined;
    double m_height = 0;
    bool m_flip = false;
    // The first failure of the current polygon.
    std::exception_ptr m_callback_failure;
    unsigned m_tessellator_error = 0;
};

} // namespace Plyvex
