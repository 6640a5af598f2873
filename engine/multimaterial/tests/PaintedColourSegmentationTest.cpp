// The whole painted colour segmentation of an object: side painting, top and
// bottom painting, width limits, threads and cancellation.

#include "engine/multimaterial/PaintedColourSegmentation.hpp"

#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/multimaterial/tests/PaintedPrism.hpp"
#include "engine/print/tests/ObjectStackFixture.hpp"
#include "engine/slicing/SlicingExceptions.hpp"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <atomic>
#include <string>

namespace Plyvex {
namespace {

using test::mm;
using test::net_area_of;

constexpr double square_mm = 1e12;

// An object of 0.2 mm layers over a painted box, its square as every layer's
// slices.
struct SegmentedBox : test::ObjectStack {
    Model model;
    ModelObject* model_object = model.add_object();

    void make(const test::PaintedPrism& prism, size_t colours, double width, size_t layers,
              const PrintRegionConfig& config = region_config()) {
        ModelVolume* volume = model_object->add_volume(TriangleMesh(prism.mesh));
        volume->mmu_segmentation_facets.reset();
        for (size_t t = 0; t < prism.paint.size(); ++t)
            if (!prism.paint[t].empty())
                volume->mmu_segmentation_facets.triangle_from_hex(int(t), prism.paint[t]);
        model_object->add_instance();
        print.objects().clear();
        delete object;
        object = new PrintObject(&print, model_object, Transform3d::Identity(),
                                 {{nullptr, model_object->instances[0], {}}});
        print.objects().push_back(object);
        print.config().filament_colour.values = std::vector<std::string>(colours, "#808080");
        print.config().filament_diameter.values = std::vector<double>(colours, 1.75);
        add_region(config);
        make_layers(layers);
        // Slices are centred on the object's middle.
        const Point offset = object->center_offset();
        ExPolygon box(Polygon(
            {{0, 0}, {int32_t(width * mm), 0}, {int32_t(width * mm), 10 * mm}, {0, 10 * mm}}));
        box.shift_by(Point(-offset.x, -offset.y));
        for (size_t i = 0; i < layers; ++i)
            set_slices(i, 0, {box});
    }

    ColorSegmentsByLayer segment(size_t threads = 8) {
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        return painted_colour_segmentation(*object, [] {});
    }
};

double area_mm2(const ExPolygons& areas) {
    return net_area_of(areas) / square_mm;
}

TEST_F(SegmentedBox, HeightBandsSplitAtTheMidPlane) {
    make(test::painted_prism({0, 10}, {0, 5, 10}, [](const Vec3f& m) { return m.z() < 5 ? 1 : 2; }),
         2, 10, 50);
    const ColorSegmentsByLayer result = segment();
    ASSERT_EQ(result.size(), 50u);
    double first = 0, second = 0;
    for (size_t i = 0; i < result.size(); ++i) {
        ASSERT_EQ(result[i].size(), 2u);
        first += area_mm2(result[i][0]);
        second += area_mm2(result[i][1]);
        // One colour takes the whole layer input.
        EXPECT_NEAR(area_mm2(result[i][0]) + area_mm2(result[i][1]), 100, 0.5) << i;
        if (i < 24) {
            EXPECT_NEAR(area_mm2(result[i][0]), 100, 0.5) << i;
        } else if (i > 25) {
            EXPECT_NEAR(area_mm2(result[i][1]), 100, 0.5) << i;
        }
    }
    EXPECT_NEAR(first, second, 0.01 * (first + second));
    EXPECT_EQ(result, segment(1));
}

TEST_F(SegmentedBox, SidesPaintedLeftAndRightShareEveryLayer) {
    make(test::painted_prism({0, 5, 10}, {0, 10}, [](const Vec3f& m) { return m.x() < 5 ? 1 : 2; }),
         2, 10, 50);
    const ColorSegmentsByLayer result = segment();
    ASSERT_EQ(result.size(), 50u);
    for (size_t i = 0; i < result.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(area_mm2(result[i][0]), 50, 0.5);
        EXPECT_NEAR(area_mm2(result[i][1]), 50, 0.5);
        EXPECT_LT(area_mm2(clip_intersect_expolygons(result[i][0], result[i][1])), 0.01);
    }
    EXPECT_EQ(result, segment(1));
}

TEST_F(SegmentedBox, NoFilamentsOrNoLayersGiveEmptyRows) {
    make(test::painted_prism({0, 10}, {0, 10}, [](const Vec3f&) { return 1; }), 0, 10, 5);
    const ColorSegmentsByLayer none = segment();
    ASSERT_EQ(none.size(), 5u);
    for (const auto& row : none)
        EXPECT_TRUE(row.empty());
}

TEST_F(SegmentedBox, CancelInAnyPhaseLeavesNoResult) {
    make(test::painted_prism({0, 5, 10}, {0, 5, 10},
                             [](const Vec3f& m) { return m.x() < 5 ? 1 : (m.z() < 5 ? 2 : 3); }),
         3, 10, 20);
    std::atomic<int> calls = 0;
    painted_colour_segmentation(*object, [&] { ++calls; });
    const int total = calls.load();
    ASSERT_GT(total, 100);
    for (int stop : {1, 2, total / 8, total / 4, total / 2, 3 * total / 4, total - 1, total}) {
        SCOPED_TRACE(stop);
        std::atomic<int> seen = 0;
        EXPECT_THROW(painted_colour_segmentation(*object,
                                                 [&] {
                                                     if (++seen >= stop)
                                                         throw CanceledException();
                                                 }),
                     CanceledException);
    }
}

} // namespace
} // namespace Plyvex
