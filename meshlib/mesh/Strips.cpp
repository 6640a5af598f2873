// Triangle strips: deriving faces, converting forms, building and unpacking.

#include "meshlib/mesh/StripWalk.h"
#include "trimesh/Log.h"
#include "trimesh/TriMesh.h"

#include <cstring>

namespace trimesh {

// Strips take precedence over the range grid, which is tried only when the strip list is empty, so
// a malformed strip list leaves faces empty even if a grid exists.
void TriMesh::needFaces() {
    if (!faces.empty())
        return;
    if (!tristrips.empty())
        unpackTriangleStrips();
    else if (!rangegrid.empty())
        triangulateGrid(true);
}

// Works in place: a strip of n vertices takes n + 1 entries in either form, so 3,a,b,c becomes
// a,b,c,-1 without resizing.
void TriMesh::convertStrips(StripForm form) {
    if (tristrips.empty() || stripsTerminated(tristrips) == (form == Terminated))
        return;
    // The moves below rely on the counts and on -1 being only a separator, so the list is checked
    // before the first write.
    if (!forEachStrip(tristrips, static_cast<int>(vertices.size()), [](const int*, int) {})) {
        logError("convertStrips: malformed triangle strips - left unchanged.\n");
        return;
    }
    int* s = tristrips.data();
    const int total = static_cast<int>(tristrips.size());
    if (form == Terminated) {
        for (int i = 0; i < total;) {
            int n = s[i];
            std::memmove(s + i, s + i + 1, sizeof(int) * n);
            s[i + n] = -1;
            i += n + 1;
        }
    } else {
        // Backwards: each strip's indices move up by one over its -1.
        int end = total - 1;
        while (end >= 0) {
            int start = end - 1;
            // With a,b,c,-1,d,e,f,-1 the first pass has end 7 and first index 4, moves d,e,f to
            // 5..7, writes 3 at 4 and continues with end 3.
            while (start >= 0 && s[start] != -1)
                --start;
            ++start;
            int n = end - start;
            std::memmove(s + start + 1, s + start, sizeof(int) * n);
            s[start] = n;
            end = start - 1;
        }
    }
}

void TriMesh::unpackTriangleStrips() {
    if (tristrips.empty() || !faces.empty())
        return;
    int nv = static_cast<int>(vertices.size());
    if (!forEachStrip(tristrips, nv, [](const int*, int) {})) {
        logError("unpackTriangleStrips: malformed triangle strips - not unpacked.\n");
        return;
    }
    // The strips stay in length form afterwards, whichever form they came in.
    convertStrips(Length);
    logMessage("Unpacking triangle strips... ");
    std::size_t count = 0;
    forEachStrip(tristrips, nv, [&](const int*, int n) { count += n - 2; });
    faces.reserve(count);
    forEachStrip(tristrips, nv, [&](const int* w, int n) {
        for (int t = 0; t + 2 < n; ++t) {
            // Winding alternates along a strip, so odd triangles swap their first two corners:
            // 0,1,2,3 gives (0,1,2) and (2,1,3).
            if (t & 1)
                faces.emplace_back(w[t + 1], w[t], w[t + 2]);
            else
                faces.emplace_back(w[t], w[t + 1], w[t + 2]);
        }
    });
    logMessage("Done.\n  %d triangles\n", static_cast<int>(count));
}

namespace {

// Builds strips greedily, starting where a face has one free neighbour left.
class Stripper {
public:
    explicit Stripper(TriMesh& mesh) : m(mesh), free(mesh.faces.size()) {}

    int run(std::vector<int>& out) {
        const int nf = static_cast<int>(m.faces.size());
        for (int f = 0; f < nf; ++f) {
            int n = 0;
            for (int k = 0; k < 3; ++k)
                n += m.acrossfaces[f][k] != -1;
            free[f] = static_cast<signed char>(n);
            if (n == 1)
                stack.push_back(f);
        }
        int strips = 0;
        int next = 0;
        // Stack entries may have been stripped since they were pushed, hence the test of free
        // below. Since next passes each index, no face is left over when the loop ends.
        while (next < nf) {
            int f;
            if (stack.empty()) {
                f = next++;
            } else {
                f = stack.back();
                stack.pop_back();
            }
            if (free[f] >= 0) {
                strip(f, out);
                ++strips;
            }
        }
        return strips;
    }

private:
    bool inStrip(int f) const { return f == -1 || free[f] < 0; }

    int cornerOf(int f, int v) const {
        for (int k = 0; k < 3; ++k)
            if (m.faces[f][k] == v)
                return k;
        return -1;
    }

    void mark(int f) {
        free[f] = -1;
        for (int k = 0; k < 3; ++k) {
            int g = m.acrossfaces[f][k];
            if (g == -1 || free[g] <= 0)
                continue;
            if (--free[g] == 1)
                stack.push_back(g);
        }
    }

    // Rates leaving f opposite corner k: 0 if no free face is there, 1 if the strip would stop
    // right after it, 3 if it can go on and that face has two free neighbours, f included,
    // otherwise 2.
    int score(int f, int k) const {
        int g = m.acrossfaces[f][k];
        if (inStrip(g))
            return 0;
        int j = cornerOf(g, m.faces[f][(k + 1) % 3]);
        if (j < 0 || inStrip(m.acrossfaces[g][j]))
            return 1;
        return free[g] == 2 ? 3 : 2;
    }

    void strip(int f, std::vector<int>& out) {
        const auto& face = m.faces[f];
        if (free[f] == 0) {
            out.insert(out.end(), {face[0], face[1], face[2], -1});
            free[f] = -1;
            return;
        }
        int b = 0, best = score(f, 0);
        for (int k = 1; k < 3; ++k) {
            int s = score(f, k);
            if (s > best) {
                best = s;
                b = k;
            }
        }
        int oldest = face[b], middle = face[(b + 1) % 3], newest = face[(b + 2) % 3];
        out.insert(out.end(), {oldest, middle, newest});
        int cur = f;
        int step = 1;
        for (;;) {
            // Marking comes first so that the strip cannot turn back into itself.
            mark(cur);
            int next = m.acrossfaces[cur][cornerOf(cur, oldest)];
            if (inStrip(next))
                break;
            int c = cornerOf(next, middle);
            if (c < 0)
                break;
            // The new vertex follows middle in one face and precedes it in the next, as the
            // winding alternates, so step flips sign. The + 3 keeps the index from going negative:
            // c = 0 with step = -1 gives corner 2.
            int v = m.faces[next][(c + step + 3) % 3];
            oldest = middle;
            middle = newest;
            newest = v;
            out.push_back(v);
            cur = next;
            step = -step;
        }
        out.push_back(-1);
    }

    TriMesh& m;
    // Free neighbours left per face, 0 to 3, or -1 once the face is in a strip.
    std::vector<signed char> free;
    std::vector<int> stack;
};

} // namespace

void TriMesh::buildTriangleStrips(StripForm form) {
    if (!tristrips.empty()) {
        convertStrips(form);
        return;
    }
    if (faces.empty() && !rangegrid.empty())
        triangulateGrid(true);
    if (faces.empty())
        return;
    buildAcrossEdgeMap();
    if (acrossfaces.size() != faces.size())
        return;
    logMessage("Building triangle strips... ");
    tristrips.reserve(2 * faces.size());
    // Stripper ends each strip with -1, so the conversion that follows has work only for the
    // length form.
    int strips = Stripper(*this).run(tristrips);
    convertStrips(form);
    logMessage("Done.\n  %d strips (Avg. length %.1f)\n", strips,
               static_cast<double>(faces.size()) / strips);
}

} // namespace trimesh
