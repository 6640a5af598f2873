/*
 * Checks how the slices of single volumes are handed out to print regions, height by height.
 * Layout turns short volume specs into the linked ranges, boxes and slices that
 * distribute_volume_slices takes, and the tests compare the net area per region and layer with
 * hand-computed values. The call moves slices out of its input, so a Layout serves for one run.
 * The tests cover clipping between volumes, the choice of range by height, and cancelling.
 */
#include "engine/print/VolumeSliceDistribution.hpp"

#include "engine/model/Model.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/slicing/tests/AreaSums.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Plyvex {
namespace {

using testing_support::mm;
using testing_support::mm2;

// Takes corners in millimetres and scales them to integer coordinates. With x0 < x1 and y0 < y1
// the points run counter-clockwise, the direction of an outer contour.
ExPolygons rectangle_mm(double x0, double y0, double x1, double y1) {
    Polygon p;
    p.points = {
        Point(int32_t(x0 * mm), int32_t(y0 * mm)), Point(int32_t(x1 * mm), int32_t(y0 * mm)),
        Point(int32_t(x1 * mm), int32_t(y1 * mm)), Point(int32_t(x0 * mm), int32_t(y1 * mm))};
    return {ExPolygon(p)};
}

// One volume of a test object with the slices it has at every height.
struct VolumeSpec {
    ModelVolumeType type;
    // Index of the parent within the same range's list, or -1 for a volume without one.
    int32_t parent;
    // Index into the layout's regions. A negative value becomes a null region, as the negative
    // volumes here use it.
    int32_t region;
    // XY box; the z extent does not matter here.
    double box[4];
    // Per height; an empty list leaves that height empty.
    std::vector<ExPolygons> slices;
    // Index of an earlier spec whose volume and slices this entry shares
    // (a modifier listed under several parents); -1 for its own.
    int32_t same_volume_as = -1;
};

// Builds a single-range layout (or several ranges, each from its own specs).
class Layout {
public:
    // bounds and specs run in parallel, one entry per height range. The regions are made first
    // because the volume entries point at them.
    Layout(const std::vector<std::pair<double, double>>& bounds,
           const std::vector<std::vector<VolumeSpec>>& specs, size_t region_count) {
        object = model.add_object();
        for (size_t i = 0; i < region_count; ++i) {
            regions.push_back(std::make_unique<PrintRegion>(PrintRegionConfig{}, i));
            regions.back()->set_object_region_id(int32_t(i));
        }
        // The entries below keep pointers to the boxes, so the outer list gets its full size here
        // and each inner list is reserved before it is filled. A reallocation while filling would
        // leave those pointers dangling.
        boxes.resize(specs.size());
        for (size_t r = 0; r < specs.size(); ++r) {
            RangeRegions range;
            range.z_from = bounds[r].first;
            range.z_to = bounds[r].second;
            boxes[r].reserve(specs[r].size());
            slices.emplace_back();
            for (const VolumeSpec& s : specs[r]) {
                const ModelVolume* volume;
                VolumeSlices* own;
                // The index refers to a spec earlier in the same range, since it is looked up in
                // lists that are still being filled. Volume and slices are both shared, so the two
                // entries point at one VolumeSlices object.
                if (s.same_volume_as >= 0) {
                    volume = range.volume_regions[size_t(s.same_volume_as)].volume;
                    own = slices[r][size_t(s.same_volume_as)];
                } else {
                    volume = object->add_volume(TriangleMesh(test::cube(1.f)), s.type);
                    // Held through unique_ptr so that the address stays the same while store
                    // grows; slices keeps raw pointers to these objects.
                    store.push_back(
                        std::make_unique<VolumeSlices>(VolumeSlices{volume->id(), s.slices}));
                    own = store.back().get();
                }
                boxes[r].emplace_back(Vec3f(float(s.box[0] * mm), float(s.box[1] * mm), 0.f),
                                      Vec3f(float(s.box[2] * mm), float(s.box[3] * mm), 1.f));
                range.volume_regions.push_back(
                    {volume, s.parent, s.region < 0 ? nullptr : regions[size_t(s.region)].get(),
                     &boxes[r].back()});
                slices[r].push_back(own);
            }
            ranges.push_back(std::move(range));
        }
    }

    Model model;
    ModelObject* object = nullptr;
    std::vector<std::unique_ptr<PrintRegion>> regions;
    std::vector<std::vector<BoundingBox3f>> boxes;
    // Owns the slices, one object per spec that does not share. The tests look here afterwards to
    // see what was moved out.
    std::vector<std::unique_ptr<VolumeSlices>> store;
    std::vector<RangeRegions> ranges;
    // Per range, the slices in the same order as that range's volume_regions.
    RangeVolumeSlices slices;
};

const auto part = ModelVolumeType::MODEL_PART;
const auto negative = ModelVolumeType::NEGATIVE_VOLUME;
const auto modifier = ModelVolumeType::PARAMETER_MODIFIER;

TEST(VolumeSliceDistribution, ClipsAndMergesTheVolumesOfOneHeight) {
    struct Expect {
        int32_t region;
        double area; // mm²; 0 for an empty entry
        size_t pieces;
    };
    struct Case {
        const char* name;
        std::vector<VolumeSpec> specs;
        size_t region_count;
        std::vector<Expect> expected;
    };
    // The order of the specs matters: a 4 by 4 negative volume after the part leaves 100 - 16 =
    // 84, but listed before it cuts nothing. Two overlapping parts of one region give 100 + 100 -
    // 50 = 150 in one piece, while with two regions the later part keeps 100 and the earlier is
    // left with 50. In the last case the slices overlap but the boxes do not, and both keep 100,
    // so the boxes decide whether clipping is done at all.
    const std::vector<Case> cases{
        {"negative part cuts the part before it",
         {{part, -1, 0, {0, 0, 10, 10}, {rectangle_mm(0, 0, 10, 10)}},
          {negative, -1, -1, {3, 3, 7, 7}, {rectangle_mm(3, 3, 7, 7)}}},
         1,
         {{0, 84, 1}}},
        {"negative part before the part cuts nothing",
         {{negative, -1, -1, {3, 3, 7, 7}, {rectangle_mm(3, 3, 7, 7)}},
          {part, -1, 0, {0, 0, 10, 10}, {rectangle_mm(0, 0, 10, 10)}}},
         1,
         {{0, 100, 1}}},
        {"modifier on two parents",
         {{part, -1, 0, {0, 0, 10, 10}, {rectangle_mm(0, 0, 10, 10)}},
          {part, -1, 1, {10, 0, 20, 10}, {rectangle_mm(10, 0, 20, 10)}},
          {modifier, 0, 2, {5, 0, 15, 10}, {rectangle_mm(5, 0, 15, 10)}},
          {modifier, 1, 3, {5, 0, 15, 10}, {}, 2}},
         4,
         {{0, 50, 1}, {1, 50, 1}, {2, 50, 1}, {3, 50, 1}}},
        {"modifier over an empty parent",
         {{part, -1, 0, {0, 0, 10, 10}, {{}}},
          {modifier, 0, 1, {5, 0, 15, 10}, {rectangle_mm(5, 0, 15, 10)}}},
         2,
         {{0, 0, 0}, {1, 0, 0}}},
        {"same-region parts merge without a seam",
         {{part, -1, 0, {0, 0, 10, 10}, {rectangle_mm(0, 0, 10, 10)}},
          {part, -1, 0, {5, 0, 15, 10}, {rectangle_mm(5, 0, 15, 10)}}},
         1,
         {{0, 150, 1}}},
        {"later part takes its area from the earlier",
         {{part, -1, 0, {0, 0, 10, 10}, {rectangle_mm(0, 0, 10, 10)}},
          {part, -1, 1, {5, 0, 15, 10}, {rectangle_mm(5, 0, 15, 10)}}},
         2,
         {{0, 50, 1}, {1, 100, 1}}},
        {"parts whose boxes are apart are not clipped",
         {{part, -1, 0, {0, 0, 10, 10}, {rectangle_mm(0, 0, 10, 10)}},
          {part, -1, 1, {11, 0, 15, 10}, {rectangle_mm(5, 0, 15, 10)}}},
         2,
         {{0, 100, 1}, {1, 100, 1}}},
    };
    for (const Case& c : cases) {
        Layout layout({{0, 10}}, {c.specs}, c.region_count);
        // Indexed by region, then by layer. The caller sizes both levels beforehand; here there is
        // a single layer.
        std::vector<std::vector<ExPolygons>> region_slices(c.region_count,
                                                           std::vector<ExPolygons>(1));
        distribute_volume_slices(0, 1, {{0, 0.5f}}, layout.ranges, layout.slices, region_slices,
                                 [] {});
        for (const Expect& e : c.expected) {
            const ExPolygons& got = region_slices[size_t(e.region)][0];
            EXPECT_NEAR(test::net_area_sum(got) / mm2, e.area, 1e-6)
                << c.name << " region " << e.region;
            EXPECT_EQ(got.size(), e.pieces) << c.name << " region " << e.region;
        }
        // This holds for negative volumes and for the modifier shared by two parents as well,
        // whose slices are needed twice before they may go.
        for (const auto& held : layout.store)
            for (const ExPolygons& s : held->slices)
                EXPECT_TRUE(s.empty()) << c.name << ": the used slices are moved out";
    }
}

TEST(VolumeSliceDistribution, EachHeightUsesItsOwnRangeAndLayer) {
    // One part, region 0 below z 1 and region 1 from there; layer 2 is not
    // among the heights and stays untouched.
    const std::vector<ExPolygons> four(4, rectangle_mm(0, 0, 10, 10));
    const std::vector<std::vector<VolumeSpec>> specs{{{part, -1, 0, {0, 0, 10, 10}, four}},
                                                     {{part, -1, 1, {0, 0, 10, 10}, four}}};
    // Pairs of layer index and z. The second z lies exactly on the border at 1 and belongs to the
    // upper range, so a range includes its lower end and excludes its upper one.
    const SliceHeights heights{{0, 0.5f}, {1, 1.f}, {3, 1.5f}};
    for (size_t begin : {0, 1}) {
        // Built anew for each start because the previous run has emptied the slices it used.
        Layout layout({{0, 1}, {1, 1e300}}, specs, 2);
        std::vector<std::vector<ExPolygons>> region_slices(2, std::vector<ExPolygons>(4));
        int cancels = 0;
        distribute_volume_slices(begin, 3, heights, layout.ranges, layout.slices, region_slices,
                                 [&] { ++cancels; });
        // The callback runs once per height handled: 3 times from 0, 2 times from 1.
        EXPECT_EQ(cancels, int(3 - begin));
        // The first index is the region, the second the layer. Starting at 1 skips the height at z
        // 0.5, the one that fills region 0, so that region stays empty.
        const double expected[2][4] = {{begin == 0 ? 100. : 0., 0, 0, 0}, {0, 100, 0, 100}};
        for (size_t region = 0; region < 2; ++region)
            for (size_t layer = 0; layer < 4; ++layer)
                EXPECT_NEAR(test::net_area_sum(region_slices[region][layer]) / mm2,
                            expected[region][layer], 1e-6)
                    << "begin " << begin << " region " << region << " layer " << layer;
        EXPECT_FALSE(layout.store[0]->slices[2].empty());
    }
}

TEST(VolumeSliceDistribution, CancelStopsAfterTheCurrentHeight) {
    Layout layout(
        {{0, 10}},
        {{{part, -1, 0, {0, 0, 10, 10}, {rectangle_mm(0, 0, 10, 10), rectangle_mm(0, 0, 10, 10)}}}},
        1);
    std::vector<std::vector<ExPolygons>> region_slices(1, std::vector<ExPolygons>(2));
    // The callback throws on its first call. Layer 0 is filled by then and layer 1 is not, so the
    // check comes after the work of a height.
    EXPECT_THROW(distribute_volume_slices(0, 2, {{0, 0.5f}, {1, 1.f}}, layout.ranges, layout.slices,
                                          region_slices,
                                          [] { throw std::runtime_error("cancelled"); }),
                 std::runtime_error);
    EXPECT_FALSE(region_slices[0][0].empty());
    EXPECT_TRUE(region_slices[0][1].empty());
}

} // namespace
} // namespace Plyvex
