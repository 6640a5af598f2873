#include "engine/multimaterial/PaintedProjection.hpp"

#include "engine/model/Model.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/print/tests/LayerStack.hpp"
#include "engine/slicing/SlicingExceptions.hpp"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>

namespace Plyvex {
namespace {

// The hex string of a whole facet painted with the state.
std::string projection_paint_hex(int state) {
    const char* digits = "0123456789ABCDEF";
    if (state < 3)
        return std::string(1, digits[state << 2]);
    return std::string{digits[state - 3], 'C'};
}

// A 10 x 10 mm box from the origin, `top` mm high, cut into 10 layers of 1 mm
// (slicing planes at 0.5, 1.5, ... mm) whose layer input is the box's square;
// all its facets painted with extruder 2.
struct PaintedCube {
    Model model;
    ModelVolume* volume = nullptr;
    test::LayerStack stack;
    std::vector<ExPolygons> inputs;
    std::vector<SegmentGrid> grids;

    explicit PaintedCube(float top = 10) {
        ModelObject* object = model.add_object();
        volume = object->add_volume(TriangleMesh(test::box(Vec3f(0, 0, 0), Vec3f(10, 10, top))));
        volume->mmu_segmentation_facets.reset();
        for (int t = 0; t < int(volume->mesh().its.indices.size()); ++t)
            volume->mmu_segmentation_facets.triangle_from_hex(t, projection_paint_hex(2));
        stack.add_region();
        std::vector<std::vector<ExPolygons>> layers(10, {{test::rect(0, 0, 10, 10)}});
        stack.build(layers, 1.0);
        for (size_t i = 0; i < layers.size(); ++i)
            inputs.push_back(layers[i][0]);
        grids.resize(inputs.size());
        for (size_t i = 0; i < inputs.size(); ++i)
            grids[i].build_from_expolygons(inputs[i], int32_t(10 * test::mm));
    }

    // The pieces of every layer painted with extruders 1 to `extruders`, as
    // projected.
    std::vector<std::vector<PaintedPiece>> project_unsorted(size_t extruders) {
        PaintedPieceTable table(inputs.size());
        project_painted_triangles(*stack.object, *volume, extruders, grids, inputs, table, {});
        return std::move(table.layers);
    }

    // The same, sorted.
    std::vector<std::vector<PaintedPiece>> project(size_t extruders) {
        std::vector<std::vector<PaintedPiece>> layers = project_unsorted(extruders);
        for (auto& layer : layers)
            std::sort(layer.begin(), layer.end(), [](const PaintedPiece& l, const PaintedPiece& r) {
                return std::tie(l.contour_idx, l.line_idx, l.projected_line.a.x,
                                l.projected_line.a.y, l.projected_line.b.x, l.projected_line.b.y) <
                       std::tie(r.contour_idx, r.line_idx, r.projected_line.a.x,
                                r.projected_line.a.y, r.projected_line.b.x, r.projected_line.b.y);
            });
        return layers;
    }
};

// The flat top of the 9.5 mm box lies in the last slicing plane: it has no
// height to cut and adds nothing, while the sides still reach that plane.
TEST(PaintedTriangleProjection, PaintedSidesCoverEveryContourSegment) {
    for (const float top : {10.f, 9.5f}) {
        SCOPED_TRACE(top);
        PaintedCube cube(top);
        const std::vector<std::vector<PaintedPiece>> layers = cube.project(2);
        ASSERT_EQ(layers.size(), 10u);
        for (size_t j = 0; j < layers.size(); ++j) {
            double covered[4] = {0, 0, 0, 0};
            for (const PaintedPiece& piece : layers[j]) {
                EXPECT_EQ(piece.color, 2);
                EXPECT_EQ(piece.contour_idx, 0u);
                ASSERT_LT(piece.line_idx, 4u);
                covered[piece.line_idx] += piece.projected_line.euclidean_length();
            }
            for (int side = 0; side < 4; ++side)
                EXPECT_NEAR(covered[side], 10 * test::mm, 0.01 * test::mm)
                    << "layer " << j << " side " << side;
        }
        // Nothing was painted with the first extruder alone.
        for (const auto& layer : cube.project(1))
            EXPECT_TRUE(layer.empty());
    }
}

TEST(PaintedTriangleProjection, ModifiersProjectNothingAndCancelStops) {
    PaintedCube cube;
    cube.volume->set_type(ModelVolumeType::PARAMETER_MODIFIER);
    for (const auto& layer : cube.project(2))
        EXPECT_TRUE(layer.empty());
    PaintedPieceTable table(cube.inputs.size());
    EXPECT_THROW(project_painted_triangles(*cube.stack.object, *cube.volume, 4, cube.grids,
                                           cube.inputs, table, [] { throw CanceledException(); }),
                 CanceledException);
}

// Each layer's list comes out in the same order too, not only the same
// records.
TEST(PaintedTriangleProjection, SameListsOnOneAndEightThreads) {
    PaintedCube cube;
    std::vector<std::vector<PaintedPiece>> serial;
    {
        tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
        serial = cube.project_unsorted(4);
    }
    tbb::global_control eight(tbb::global_control::max_allowed_parallelism, 8);
    EXPECT_EQ(serial, cube.project_unsorted(4));
}

} // namespace
} // namespace Plyvex
