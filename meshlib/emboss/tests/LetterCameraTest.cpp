/*
 * Checks how a camera becomes view and projection matrices, and how a lettering request is
 * recognised as a repeat. A SimpleCamera is turned into a work record, computeFrame sets its
 * directions, and cameraMatrices derives the matrices that carry meshes into the unit cube and
 * back; the frame has to be computed before the matrices. The repeat check compares a request with
 * state kept between calls, so its steps depend on their order and the test resets that state
 * before and after.
 */
#include "facetweave/LetterCamera.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "facetweave/EmbedPolylines.h"

namespace {

// Eye at the origin looking along -z, planes at distances 1 and 3, and a square 90 degree view. At
// distance d the view reaches d to each side, which keeps the expected values easy to work out.
facetweave::SimpleCamera cameraDownZ() {
    facetweave::SimpleCamera c;
    c.f = 3.0f;
    c.n = 1.0f;
    c.fov = 90.0f;
    c.aspect = 1.0f;
    c.pos = trimesh::vec3(0, 0, 0);
    c.center = trimesh::vec3(0, 0, -1);
    c.up = trimesh::vec3(0, 1, 0);
    return c;
}

// Each extra face brings one new vertex and leaves the first three vertices and the first face as
// they were, so the larger mesh can pass for a lettering result grown from the smaller one. A
// shift moves vertex 0 and breaks that match.
trimesh::TriMesh cameraTestMesh(int extraFaces, float shift) {
    trimesh::TriMesh m;
    m.vertices = {trimesh::vec3(shift, 0, -2), trimesh::vec3(1, 0, -2), trimesh::vec3(0, 1, -2)};
    m.faces = {trimesh::TriMesh::Face(0, 1, 2)};
    for (int i = 0; i < extraFaces; ++i) {
        m.vertices.push_back(trimesh::vec3(float(i), 2, -2));
        m.faces.push_back(trimesh::TriMesh::Face(0, 2, int(m.vertices.size()) - 1));
    }
    return m;
}

} // namespace

TEST(LetterCamera, MatricesMapTheNearAndFarPlanesToTheCube) {
    facetweave::CameraWork w = facetweave::workFromCamera(cameraDownZ());
    facetweave::computeFrame(w);
    Eigen::Matrix4f view;
    Eigen::Matrix4f projection;
    facetweave::cameraMatrices(w, view, projection);
    EXPECT_TRUE(view.isIdentity(1e-6f));
    trimesh::TriMesh m;
    m.vertices = {trimesh::vec3(0, 0, -1), trimesh::vec3(0, 0, -3), trimesh::vec3(0.3f, -0.2f, -2)};
    m.bbox += m.vertices[2];
    m.bbox += m.vertices[1];
    const trimesh::TriMesh original = m;
    facetweave::projectMesh(&m, view, projection);
    EXPECT_NEAR(m.vertices[0][2], -1.0f, 1e-6);
    EXPECT_NEAR(m.vertices[1][2], 1.0f, 1e-6);
    // At depth 2 the half-width is 2, so x becomes 0.3 / 2 = 0.15.
    EXPECT_NEAR(m.vertices[2][0], 0.15f, 1e-6);
    facetweave::unprojectMesh(&m, view, projection);
    for (std::size_t i = 0; i < m.vertices.size(); ++i) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(m.vertices[i][k], original.vertices[i][k], 1e-5);
        }
    }
    EXPECT_NEAR(m.bbox.min[2], original.bbox.min[2], 1e-5);

    facetweave::MMeshT editable;
    editable.appendVertex(trimesh::vec3(0.5f, 0.5f, 0.0f));
    editable.appendVertex(trimesh::vec3(0.5f, 0.5f, 0.0f));
    editable.deleteVertex(1);
    facetweave::unprojectEditableMesh(editable, view, projection);
    // Depth is not linear: at distance d the projected z is 2 - 3 / d, which gives -1 at 1 and 1
    // at 3. Zero therefore belongs to 1.5, not to the middle distance 2.
    EXPECT_NEAR(editable.vertices[0].position[2], -1.5f, 1e-5);
    EXPECT_EQ(editable.vertices[1].position, trimesh::vec3(0.5f, 0.5f, 0.0f))
        << "deleted: unchanged";
}

TEST(LetterCamera, FrameOfADegenerateCameraLooksAlongZ) {
    facetweave::SimpleCamera c = cameraDownZ();
    // With the eye on its target there is no direction to normalize, so the frame has to fall back
    // to fixed axes.
    c.center = c.pos;
    facetweave::CameraWork w = facetweave::workFromCamera(c);
    facetweave::computeFrame(w);
    EXPECT_EQ(w.dir, trimesh::vec3(0, 0, 1));
    EXPECT_EQ(w.up, trimesh::vec3(0, 1, 0));
}

TEST(LetterCamera, RepeatTable) {
    struct Step {
        std::string name;
        facetweave::SimpleCamera camera;
        int extraFaces;
        float shift; // of vertex 0
        bool repeats;
        bool clears;
    };
    facetweave::SimpleCamera nearMoved = cameraDownZ();
    // The gap between floats just above 1 is about 1.2e-7, so this moves the value by one
    // representable step. The camera comparison has to tolerate that.
    nearMoved.n += 1e-7f;
    facetweave::SimpleCamera eyeMoved = cameraDownZ();
    eyeMoved.pos[0] += 1e-3f;
    const std::vector<Step> steps = {
        {"first request", cameraDownZ(), 0, 0.0f, false, true},
        {"same mesh and camera again", cameraDownZ(), 0, 0.0f, false, true},
        {"the previous result", cameraDownZ(), 3, 0.0f, true, false},
        {"the result under a near plane moved by 1e-7", nearMoved, 5, 0.0f, true, false},
        {"the result under a moved eye", eyeMoved, 3, 0.0f, false, true},
        {"another mesh under the same camera", eyeMoved, 4, 0.5f, false, false},
        {"its result", eyeMoved, 6, 0.5f, true, false},
    };
    facetweave::resetLetterChangeCache();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // The flags are filled again before each step, so an empty list afterwards shows that this
        // very call cleared it. Not repeating does not imply clearing: the sixth step does
        // neither.
        facetweave::embeddedPointFlags() = {{1, 1}};
        const trimesh::TriMesh mesh = cameraTestMesh(s.extraFaces, s.shift);
        EXPECT_EQ(facetweave::letterRequestRepeats(facetweave::workFromCamera(s.camera), mesh),
                  s.repeats);
        EXPECT_EQ(facetweave::embeddedPointFlags().empty(), s.clears);
    }
    facetweave::embeddedPointFlags().clear();
    facetweave::resetLetterChangeCache();
}
