// Exact smallest enclosing sphere by move-to-front with pivoting (Gaertner's
// miniball), in single precision with at most four support points.

#include "trimesh/Log.h"
#include "trimesh/TriMesh.h"

#include <cmath>
#include <list>

namespace trimesh {
namespace {

using List = std::list<Vec<3, float>>;
using It = List::iterator;

// The order of L is working state: the points that define the current ball sit in [begin,
// support_end), and a point that forced a change moves to the front so that later passes meet it
// early. L needs at least one point before run().
class Miniball {
public:
    explicit Miniball(List& points) : L(points) {}

    // Starts from the first point alone, then repeatedly forces the point farthest outside onto
    // the boundary and solves again over the old support points. The radius test ends the loop
    // when rounding stops the ball from growing.
    void run() {
        support_end = L.begin();
        It t = L.begin();
        ++t;
        mtf(t);
        float max_e = 0.0f;
        float old_sqr_r = 0.0f;
        do {
            It pivot = L.end();
            max_e = maxExcess(t, pivot);
            if (max_e > 0.0f) {
                t = support_end;
                // The pivot moves to the front below and would take t along.
                if (t == pivot)
                    ++t;
                old_sqr_r = cur_sqr_r;
                push(*pivot);
                mtf(support_end);
                pop();
                moveToFront(pivot);
            }
        } while (max_e > 0.0f && cur_sqr_r > old_sqr_r);
    }

    Vec<3, float> center() const { return cur_c; }
    float sqrRadius() const { return cur_sqr_r; }

private:
    // Points in the support set leave the current ball in place: the ball of
    // the deeper level encloses everything seen so far and stays current.
    void pop() { --m; }

    bool push(const Vec<3, float>& p) {
        if (m == 0) {
            q0 = p;
            c[0] = q0;
            sqr_r[0] = 0.0f;
        } else {
            v[m] = p - q0;
            for (int i = 1; i < m; ++i)
                a[m][i] = (2.0f / z[i]) * dot(v[i], v[m]);
            for (int i = 1; i < m; ++i)
                v[m] -= a[m][i] * v[i];
            z[m] = 2.0f * len2(v[m]);
            // Nearly dependent support points: refuse the push.
            if (z[m] < 1e-13f * cur_sqr_r)
                return false;
            // For (0,0,0) then (2,0,0): z = 8, e = 4, f = 0.5, so the centre is (1,0,0) and the
            // squared radius 0 + 4 * 0.5 / 2 = 1.
            float e = -sqr_r[m - 1] + len2(p - c[m - 1]);
            f[m] = e / z[m];
            c[m] = c[m - 1] + f[m] * v[m];
            sqr_r[m] = sqr_r[m - 1] + e * f[m] / 2.0f;
        }
        cur_c = c[m];
        cur_sqr_r = sqr_r[m];
        ++m;
        return true;
    }

    float excess(const Vec<3, float>& p) const { return len2(p - cur_c) - cur_sqr_r; }

    void moveToFront(It j) {
        // Stepping past j first keeps j inside the support prefix once it is spliced in front.
        if (support_end == j)
            ++support_end;
        L.splice(L.begin(), L, j);
    }

    // Finds the ball around the points before end with the m pushed points on its boundary. A
    // point outside must lie on the boundary, so the recursion solves again for those before it.
    // Four points fix a sphere and fill the arrays, hence the stop at m == 4.
    void mtf(It end) {
        support_end = L.begin();
        if (m == 4)
            return;
        for (It k = L.begin(); k != end;) {
            // Advance first: j may be relinked to the front.
            It j = k++;
            if (excess(*j) > 0.0f && push(*j)) {
                mtf(j);
                pop();
                moveToFront(j);
            }
        }
    }

    float maxExcess(It t, It& pivot) const {
        float max_e = 0.0f;
        for (It k = t; k != L.end(); ++k) {
            float e = excess(*k);
            if (e > max_e) {
                max_e = e;
                pivot = k;
            }
        }
        return max_e;
    }

    List& L;
    It support_end;
    int m = 0;
    Vec<3, float> q0;
    Vec<3, float> v[4], c[4];
    float z[4] = {}, f[4] = {}, sqr_r[4] = {};
    float a[4][4] = {};
    Vec<3, float> cur_c;
    // Negative, so even a point at cur_c counts as outside and the first one is pushed.
    float cur_sqr_r = -1.0f;
};

} // namespace

void TriMesh::computeBoundingSphere() {
    if (vertices.empty() || bsphere.valid)
        return;
    logMessage("Computing bounding sphere... ");
    // A copy, because the solver reorders its list and vertex order must stay.
    List points(vertices.begin(), vertices.end());
    Miniball mb(points);
    mb.run();
    bsphere.center = mb.center();
    bsphere.r = std::sqrt(mb.sqrRadius());
    bsphere.valid = true;
    logMessage("Done.\n  center = (%g, %g, %g), radius = %g\n", bsphere.center[0],
               bsphere.center[1], bsphere.center[2], bsphere.r);
}

} // namespace trimesh
