/*
 * Turns polygons with holes into a flat triangle list by feeding their rings to the GLU
 * tessellator and assembling the primitives it reports. A run goes through start, one run_polygon
 * per shape and finish, which hands the triangles over. GLU calls back while run_polygon is still
 * on the stack, with the Triangulator as its data pointer, and the callbacks append to m_output. A
 * failure in a callback is parked in the object and surfaces in check_polygon once GLU has
 * returned.
 */
#include "engine/geometry/ops/Triangulation.hpp"

#include "engine/geometry/Tolerances.hpp"
#include "engine/utils/Exception.hpp"

#include <GL/glu.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace Plyvex {

namespace {

size_t point_count(const ExPolygon& shape) {
    size_t n = shape.contour.points.size();
    for (const Polygon& hole : shape.holes)
        n += hole.points.size();
    return n;
}

} // namespace

// Nested in the class so that these static functions, which have the plain signatures GLU calls,
// can reach the private failure fields.
struct Triangulator::Callbacks {
    // Runs one assembly step; once a step has failed, the rest of the polygon
    // is skipped and the failure is rethrown after the tessellator returns.
    template <class Step>
    static void guarded(void* data, Step&& step) noexcept {
        auto& self = *static_cast<Triangulator*>(data);
        if (self.m_callback_failure)
            return;
        try {
            step(self);
        } catch (...) {
            self.m_callback_failure = std::current_exception();
        }
    }

    static void GLAPIENTRY begin(GLenum type, void* data) noexcept {
        guarded(data, [type](Triangulator& t) { t.on_begin(int(type)); });
    }
    static void GLAPIENTRY vertex(void* vertex, void* data) noexcept {
        guarded(data,
                [vertex](Triangulator& t) { t.on_vertex(static_cast<const double*>(vertex)); });
    }
    static void GLAPIENTRY end(void* data) noexcept {
        guarded(data, [](Triangulator& t) { t.on_end(); });
    }
    static void GLAPIENTRY error(GLenum code, void* data) noexcept {
        auto* self = static_cast<Triangulator*>(data);
        // Only the first code of a polygon is kept; zero stands for no error, and check_polygon
        // puts it back.
        if (self != nullptr && self->m_tessellator_error == 0)
            self->m_tessellator_error = code;
    }
    // Leaving out null makes the tessellator report an error of its own.
    static void GLAPIENTRY combine(GLdouble coordinates[3], void* /*neighbours*/[4],
                                   GLfloat /*weights*/[4], void** out, void* data) noexcept {
        *out = nullptr;
        guarded(data, [&](Triangulator& t) { *out = t.on_combine(coordinates); });
    }
};

Triangulator::Triangulator() : m_tessellator(gluNewTess()) {
    // The tessellator is only ever missing for lack of memory.
    if (m_tessellator == nullptr)
        throw std::bad_alloc();
    // The _DATA variants pass on the pointer given to gluTessBeginPolygon, which is how a static
    // function finds its Triangulator. No edge flag callback is set, since with one GLU would
    // report separate triangles only.
    gluTessCallback(m_tessellator, GLU_TESS_BEGIN_DATA,
                    reinterpret_cast<_GLUfuncptr>(&Callbacks::begin));
    gluTessCallback(m_tessellator, GLU_TESS_END_DATA,
                    reinterpret_cast<_GLUfuncptr>(&Callbacks::end));
    gluTessCallback(m_tessellator, GLU_TESS_ERROR_DATA,
                    reinterpret_cast<_GLUfuncptr>(&Callbacks::error));
    gluTessCallback(m_tessellator, GLU_TESS_VERTEX_DATA,
                    reinterpret_cast<_GLUfuncptr>(&Callbacks::vertex));
    gluTessCallback(m_tessellator, GLU_TESS_COMBINE_DATA,
                    reinterpret_cast<_GLUfuncptr>(&Callbacks::combine));
}

Triangulator::~Triangulator() {
    gluDeleteTess(m_tessellator);
}

Vec3ds Triangulator::run_expolygon(const ExPolygon& shape, double height, bool flip) {
    start(height, flip);
    // The tessellator keeps the address of every vertex until the polygon
    // ends, so the buffer is sized once and never moves.
    const auto buffer = std::make_unique_for_overwrite<double[]>(3 * point_count(shape));
    run_polygon(shape, buffer.get());
    return finish();
}

Vec3ds Triangulator::run_expolygons(const ExPolygons& shapes, double height, bool flip) {
    start(height, flip);
    // One buffer of the largest size serves all shapes: shapes of 4 and 10 points need 30 doubles,
    // not 42.
    size_t largest = 0;
    for (const ExPolygon& shape : shapes)
        largest = std::max(largest, point_count(shape));
    // Reused by every shape: each is its own polygon, finished before the next.
    const auto buffer = std::make_unique<double[]>(3 * largest);
    for (const ExPolygon& shape : shapes)
        run_polygon(shape, buffer.get());
    return finish();
}

// The buffer must hold three doubles for every point of the contour and the holes together,
// because next runs on from ring to ring until the polygon ends.
void Triangulator::run_polygon(const ExPolygon& shape, double* buffer) {
    double* next = buffer;
    const auto contour = [&](const Polygon& polygon) {
        gluTessBeginContour(m_tessellator);
        for (const Point& p : polygon.points) {
            next[0] = p.x * mm_per_unit;
            next[1] = p.y * mm_per_unit;
            next[2] = 0;
            // The address goes in twice: as the coordinates GLU reads now and as the vertex data
            // it later hands to the vertex callback.
            gluTessVertex(m_tessellator, next, next);
            next += 3;
        }
        gluTessEndContour(m_tessellator);
    };
    // The winding rule stays at GLU's default, odd, so a hole inside the contour is cut out
    // whichever way it runs.
    gluTessBeginPolygon(m_tessellator, this);
    contour(shape.contour);
    for (const Polygon& hole : shape.holes)
        contour(hole);
    gluTessEndPolygon(m_tessellator);
    check_polygon();
}

void Triangulator::check_polygon() {
    if (!m_callback_failure && m_tessellator_error == 0)
        return;
    // Both fields are reset before anything is thrown, so an old failure cannot show up again in
    // the next run.
    const std::exception_ptr failure = std::exchange(m_callback_failure, nullptr);
    const unsigned error = std::exchange(m_tessellator_error, 0u);
    m_output.clear();
    m_combined.clear();
    // The caught exception goes first: a GLU error beside it may only follow from the null that
    // combine returned when its step failed or was skipped.
    if (failure)
        std::rethrow_exception(failure);
    if (error == GLU_OUT_OF_MEMORY)
        throw std::bad_alloc();
    const auto* text = reinterpret_cast<const char*>(gluErrorString(error));
    throw RuntimeError("Triangulation failed: tessellator error " + std::to_string(error) +
                       (text != nullptr ? std::string(" (") + text + ")" : std::string()));
}

void Triangulator::start(double height, bool flip) {
    m_height = height;
    m_flip = flip;
    m_output.clear();
    m_vertex_count = 0;
}

void Triangulator::on_begin(int primitive) {
    m_primitive = primitive;
    m_vertex_count = 0;
}

// m_first and m_second hold the two earlier corners, and a vertex that finds both set completes a
// triangle. What is kept afterwards depends on the primitive.
void Triangulator::on_vertex(const double* vertex) {
    if (vertex == nullptr)
        return;
    const Vec3d current(vertex[0], vertex[1], vertex[2]);
    ++m_vertex_count;
    if (m_vertex_count == 1) {
        m_first = current;
        return;
    }
    if (m_vertex_count == 2) {
        m_second = current;
        return;
    }
    bool flip = m_flip;
    // Every second triangle of a strip runs the other way round.
    if (m_primitive == triangle_strip && m_vertex_count == 4) {
        // Going back to 2 makes the count alternate between 3 and 4. Without m_flip, strip
        // vertices a b c d e give abc, bdc, cde, all wound the same way.
        m_vertex_count = 2;
        flip = !flip;
    }
    // The vertex's own z is ignored; the height is applied here, as the input points go to GLU at
    // z = 0.
    const auto corner = [this](const Vec3d& c) { m_output.emplace_back(c.x(), c.y(), m_height); };
    corner(m_first);
    corner(flip ? current : m_second);
    corner(flip ? m_second : current);
    if (m_primitive == triangle_strip) {
        m_first = m_second;
        m_second = current;
    } else if (m_primitive == triangle_fan) {
        // m_first stays as the hub of the fan: a b c d give abc and acd.
        m_second = current;
    } else {
        // Separate triangles share no corners, so the next vertex starts a new one.
        m_vertex_count = 0;
    }
}

void Triangulator::on_end() {
    m_vertex_count = 0;
}

double* Triangulator::on_combine(const double* coordinates) {
    // A deque does not move its elements when it grows at the end. GLU holds this address as
    // vertex data until the polygon ends, so a vector would leave it dangling.
    return m_combined.emplace_back(coordinates[0], coordinates[1], m_height).data();
}

Vec3ds Triangulator::finish() {
    m_combined.clear();
    Vec3ds out;
    // The swap leaves m_output empty and passes the triangles on without copying them.
    out.swap(m_output);
    return out;
}

Vec3ds triangulate_expolygon_3d(const ExPolygon& shape, double height, bool flip) {
    Triangulator triangulator;
    return triangulator.run_expolygon(shape, height, flip);
}

Vec3ds triangulate_expolygons(const ExPolygons& shapes, double height, bool flip) {
    Triangulator triangulator;
    return triangulator.run_expolygons(shapes, height, flip);
}

} // namespace Plyvex
