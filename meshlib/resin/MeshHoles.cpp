// Holes and quick volume of a mesh, over the mesh library's border loops and
// volume.
#include "facetweave/MeshHoles.h"

#include <algorithm>
#include <tuple>

#include "facetweave/MeshContours.h"
#include "facetweave/MeshVolume.h"

namespace facetweave {

namespace {

// Border loops that touch at a vertex (a pinched border, e.g. missing faces
// meeting at one corner) are one hole to the user. The loops are closed
// directed walks, so each touching set forms a balanced directed graph and
// has an Euler circuit; walking it keeps every border edge exactly once in
// one closed walk. Each circuit starts at its set's lowest vertex and, at a
// pinch, leaves by the edge to the lowest vertex first, so the result does
// not depend on how the loops were traced.
std::vector<std::vector<std::int32_t>>
mergeTouchingLoops(const std::vector<std::vector<int>>& loops) {
    struct Step {
        int from;
        int to;
    };
    std::vector<Step> steps;
    for (const std::vector<int>& loop : loops) {
        for (std::size_t i = 0; i < loop.size(); ++i) {
            steps.push_back({loop[i], loop[(i + 1) % loop.size()]});
        }
    }
    std::sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) {
        return std::tie(a.from, a.to) < std::tie(b.from, b.to);
    });
    // The outgoing steps of a vertex are a contiguous run of steps; next[v]
    // is the first of its run not walked yet, runEnd[v] one past its run.
    int vertexCount = 0;
    for (const Step& s : steps) {
        vertexCount = std::max({vertexCount, s.from + 1, s.to + 1});
    }
    std::vector<std::size_t> next(vertexCount, 0);
    std::vector<std::size_t> runEnd(vertexCount, 0);
    for (std::size_t i = steps.size(); i-- > 0;) {
        next[steps[i].from] = i;
    }
    for (std::size_t i = 0; i < steps.size(); ++i) {
        runEnd[steps[i].from] = i + 1;
    }

    std::vector<std::vector<std::int32_t>> holes;
    std::vector<int> stack;
    std::vector<std::int32_t> circuit;
    for (int start = 0; start < vertexCount; ++start) {
        if (next[start] >= runEnd[start]) {
            continue; // no border here, or its set was walked from a lower vertex
        }
        stack.assign(1, start);
        circuit.clear();
        while (!stack.empty()) {
            const int v = stack.back();
            if (next[v] < runEnd[v]) {
                stack.push_back(steps[next[v]++].to);
            } else {
                circuit.push_back(v);
                stack.pop_back();
            }
        }
        // The circuit comes out backwards, with its start at both ends.
        std::reverse(circuit.begin(), circuit.end());
        circuit.pop_back();
        holes.push_back(circuit);
    }
    return holes;
}

} // namespace

void findHoles(trimesh::TriMesh* mesh, std::vector<std::vector<std::int32_t>>& holes) {
    if (mesh == nullptr) {
        return;
    }
    std::vector<std::vector<int>> loops;
    if (openBoundaryLoops(mesh, loops, "facetweave::findHoles")) {
        holes = mergeTouchingLoops(loops);
    }
}

float quickCalculateVolume(trimesh::TriMesh* mesh) {
    return mesh == nullptr ? 0.0f : getMeshTotalVolume(mesh);
}

} // namespace facetweave
