/*
 * Checks how an object's height is split into layer ranges, and how each range gets the boxes of
 * its volumes and the regions in which equal settings are shared. The fixture holds a model object
 * and one region set; tests add volumes, build the set and look at its entries, whose parent
 * numbers point back into the same list. Later tests change a volume and then either keep the
 * boxes that still hold and build again, or verify the set, which updates regions in place or
 * reports that a new set is needed.
 */
#include "engine/print/ObjectRegionSet.hpp"

#include "engine/model/Model.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/print/RegionConfigIdentity.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace Plyvex {
namespace {

// The largest finite double, not a true infinity. It is the upper end of the topmost range.
constexpr double infinity = std::numeric_limits<double>::max();

TEST(LayerRanges, CoverTheHeightWithoutOverlaps) {
    ModelConfig a, b;
    struct Case {
        const char* name;
        LayerConfigRanges input;
        LayerRanges expected;
    };
    // Gaps are filled with ranges that have no settings. Where two ranges overlap, the earlier one
    // wins: 1.5 to 3 after 1 to 2 is cut to 2 to 3, and 1 to 2 within 0 to 3 vanishes. The rest of
    // a cut range must be thick enough, so 2 to 2.00005 is dropped.
    const std::vector<Case> cases{
        {"none", {}, {{0, infinity, nullptr}}},
        {"overlapping",
         {{{1, 2}, a}, {{1.5, 3}, b}},
         {{0, 1, nullptr}, {1, 2, &a.config}, {2, 3, &b.config}, {3, infinity, nullptr}}},
        {"thinner than 1e-4 dropped",
         {{{1, 2}, a}, {{2, 2.00005}, b}},
         {{0, 1, nullptr}, {1, 2, &a.config}, {2, infinity, nullptr}}},
        {"below the bed", {{{-1, 2}, a}}, {{0, 2, &a.config}, {2, infinity, nullptr}}},
        {"inside an earlier one",
         {{{0, 3}, a}, {{1, 2}, b}},
         {{0, 3, &a.config}, {3, infinity, nullptr}}},
    };
    for (const Case& c : cases) {
        // The map holds copies: point the expected settings at them.
        std::vector<const DynamicPrintConfig*> held;
        for (const auto& [key, settings] : c.input)
            held.push_back(&settings.config);
        // The ranges point at the settings inside the input map, so the map has to outlive them.
        const LayerRanges got = build_layer_ranges(c.input);
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].z_from, c.expected[i].z_from) << c.name << " " << i;
            EXPECT_EQ(got[i].z_to, c.expected[i].z_to) << c.name << " " << i;
            // The addresses of a and b serve only as labels. The map is sorted by range, and in
            // these cases a's range comes first, so held has a at 0 and b at 1.
            const DynamicPrintConfig* want = c.expected[i].config == &a.config   ? held.at(0)
                                             : c.expected[i].config == &b.config ? held.at(1)
                                                                                 : nullptr;
            EXPECT_EQ(got[i].config, want) << c.name << " " << i;
        }
    }
}

Transform3d translation(double x, double y, double z) {
    Transform3d t = Transform3d::Identity();
    t.translation() = Vec3d(x, y, z);
    return t;
}

// An object of the model with one placement; volumes are added by the tests.
struct RegionSetFixture : ::testing::Test {
    Model model;
    // Initialised from model, so it has to be declared after it.
    ModelObject* object = model.add_object();
    PrintRegionConfig defaults;
    ObjectRegionSet set;

    RegionSetFixture() { object->add_instance(); }

    ModelVolume* add_cube(float side, const Vec3f& centre,
                          ModelVolumeType type = ModelVolumeType::MODEL_PART) {
        return object->add_volume(TriangleMesh(test::cube(side, centre)), type);
    }
    static void set_option(ModelVolume* volume, const char* key, const char* value) {
        ASSERT_TRUE(settings_set_option_text(&volume->config, key, value));
    }
    // The set is not cleared first, and boxes already in it survive the build. Tests that want a
    // fresh start have to call set.clear() themselves.
    void build(const LayerRanges& ranges, size_t extruders = 1, float xy_offset = 0,
               const std::vector<uint32_t>& painting = {},
               const Transform3d& transform = Transform3d::Identity()) {
        build_object_region_set(set, object->volumes, ranges, defaults, transform, extruders,
                                xy_offset, painting);
    }
    // Checks the set against the volumes as they are now. Each region updated in place adds its
    // list of changed keys to changes; false means that the set has to be built again.
    bool verify(std::vector<std::vector<std::string>>* changes = nullptr) {
        return verify_object_region_set(object->volumes, defaults, 1, set,
                                        [changes](const PrintRegionConfig&,
                                                  const PrintRegionConfig&,
                                                  const std::vector<std::string>& keys) {
                                            if (changes)
                                                changes->push_back(keys);
                                        });
    }
};

// The tolerance is well below the 1e-4 by which boxes are widened in z, so a missing widening
// still fails.
void expect_box(const BoundingBox3f& box, const Vec3f& min, const Vec3f& max,
                const std::string& what) {
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(box.min[k], min[k], 2e-5) << what << " min " << k;
        EXPECT_NEAR(box.max[k], max[k], 2e-5) << what << " max " << k;
    }
}

TEST_F(RegionSetFixture, ExtentsDropTheXYPlacementAndKeepZ) {
    ModelVolume* cube = add_cube(10, {0, 0, 5});
    // Keeps its place beside the first: only the object's XY placement goes.
    ModelVolume* beside = add_cube(2, {20, 0, 5});
    // A volume without triangles reaches nowhere (and its box is never read).
    ModelVolume* empty = object->add_volume(TriangleMesh(), ModelVolumeType::MODEL_PART);
    build(build_layer_ranges({}), 1, 0.5f, {}, translation(100, 50, 2));
    ASSERT_EQ(set.ranges.size(), 1u);
    // The cube reaches 5 from its centre, plus 0.5 of xy offset. The placement's 100 and 50 are
    // gone, but its z of 2 lifts 0 to 10 up to 2 to 12, widened by 1e-4 at both ends.
    expect_box(*find_volume_extent(set.ranges[0], *cube), {-5.5f, -5.5f, 2 - 1e-4f},
               {5.5f, 5.5f, 12 + 1e-4f}, "cube");
    expect_box(*find_volume_extent(set.ranges[0], *beside), {18.5f, -1.5f, 6 - 1e-4f},
               {21.5f, 1.5f, 8 + 1e-4f}, "beside");
    EXPECT_EQ(find_volume_extent(set.ranges[0], *empty), nullptr);
    ASSERT_EQ(set.ranges[0].volume_regions.size(), 2u);
    EXPECT_EQ(set.ranges[0].volume_regions[0].volume, cube);
    // The volume without triangles is listed as seen although it has neither an extent nor an
    // entry.
    EXPECT_EQ(set.extent_volume_ids.size(), 3u);
}

TEST_F(RegionSetFixture, ExtentsPerRangeCutEdgesAtTheWidenedBounds) {
    ModelVolume* apex =
        object->add_volume(TriangleMesh(test::pyramid(10, 10)), ModelVolumeType::MODEL_PART);
    ModelConfig low;
    const LayerConfigRanges ranges{{{0, 5}, low}};
    build(build_layer_ranges(ranges));
    // One range up to 5 and one from 5 upwards. Each is widened by 1e-4 before the mesh is cut,
    // and the box again afterwards, so the lower box ends at 5.0002 and the upper one starts at
    // 4.9998.
    ASSERT_EQ(set.ranges.size(), 2u);
    // Half-widths of the pyramid at the cut heights 5 + 1e-4 and 5 - 1e-4.
    const float upper_cut = 5.f * (1 - 5.0001f / 10), lower_cut = 5.f * (1 - 4.9999f / 10);
    expect_box(*find_volume_extent(set.ranges[0], *apex), {-5, -5, -1e-4f}, {5, 5, 5.0002f},
               "below 5");
    expect_box(*find_volume_extent(set.ranges[1], *apex), {-lower_cut, -lower_cut, 4.9998f},
               {lower_cut, lower_cut, 10.0001f}, "above 5");
    // The pyramid narrows upwards, so the cut at 4.9999 is the wider one. It sets the upper box's
    // width, while the lower box has the full base.
    EXPECT_LT(upper_cut, lower_cut);

    // A volume wholly inside one range has no extent in the other.
    set.clear();
    // Spans z from 7 to 9, wholly above the border at 5.
    ModelVolume* small = add_cube(2, {0, 0, 8});
    build(build_layer_ranges(ranges));
    EXPECT_EQ(find_volume_extent(set.ranges[0], *small), nullptr);
    EXPECT_NE(find_volume_extent(set.ranges[1], *small), nullptr);
}

TEST_F(RegionSetFixture, PartsAndModifiersGetRegions) {
    ModelVolume* a = add_cube(10, {0, 0, 5});
    ModelVolume* b = add_cube(10, {20, 0, 5});
    ModelVolume* c = add_cube(10, {40, 0, 5});
    set_option(c, "wall_loops", "5");
    // Touches a's box only at x = 5, and changes what it covers.
    ModelVolume* toucher = add_cube(2, {6, 0, 5}, ModelVolumeType::PARAMETER_MODIFIER);
    set_option(toucher, "sparse_infill_density", "40%");
    // Overlaps b without changing anything.
    ModelVolume* idle = add_cube(2, {20, 0, 5}, ModelVolumeType::PARAMETER_MODIFIER);
    // Overlaps nothing.
    ModelVolume* alone = add_cube(2, {80, 0, 5}, ModelVolumeType::PARAMETER_MODIFIER);
    set_option(alone, "wall_loops", "7");
    ModelVolume* hole = add_cube(2, {40, 0, 5}, ModelVolumeType::NEGATIVE_VOLUME);
    build(build_layer_ranges({}));

    const RangeRegions& range = set.ranges.at(0);
    // Three parts, the two modifiers that meet a part, and the negative volume. The lone modifier
    // gets no entry.
    ASSERT_EQ(range.volume_regions.size(), 6u);
    const auto& e = range.volume_regions;
    EXPECT_EQ(e[0].volume, a);
    EXPECT_EQ(e[1].volume, b);
    EXPECT_EQ(e[2].volume, c);
    // Equal settings share a region; different ones do not.
    EXPECT_EQ(e[0].region, e[1].region);
    EXPECT_NE(e[0].region, e[2].region);
    EXPECT_EQ(e[2].region->config().wall_loops.value, 5);
    EXPECT_EQ(e[3].volume, toucher);
    // The parent is a position in this same list, so 0 is a's entry. Boxes that only touch count
    // as overlapping.
    EXPECT_EQ(e[3].parent, 0);
    EXPECT_EQ(e[3].region->config().sparse_infill_density.value, 40);
    EXPECT_EQ(e[4].volume, idle);
    EXPECT_EQ(e[4].parent, 1);
    // A modifier that changes nothing still has its entry here, but shares the part's region and
    // adds none.
    EXPECT_EQ(e[4].region, e[1].region);
    EXPECT_EQ(e[5].volume, hole);
    // A negative volume is recorded without a region, so code that walks the entries has to expect
    // null.
    EXPECT_EQ(e[5].region, nullptr);
    EXPECT_NE(find_volume_extent(range, *alone), nullptr);
    ASSERT_EQ(set.regions.size(), 3u);
    for (size_t i = 0; i < set.regions.size(); ++i) {
        EXPECT_EQ(set.regions[i]->object_region_id(), int32_t(i));
        // Building numbers the regions within the object only; their number in the print stays
        // unset at -1.
        EXPECT_EQ(set.regions[i]->print_region_id(), -1);
        EXPECT_EQ(set.regions[i]->config_hash(), region_config_hash(set.regions[i]->config()));
    }
    EXPECT_TRUE(range.painted_regions.empty());

    // A modifier's extent grows along its parent chain to the part.
    expect_box(modifier_extent(range, 3), {-5, -5, -1e-4f}, {7, 5, 10 + 1e-4f}, "chain");
    expect_box(modifier_extent(range, 0), {-5, -5, -1e-4f}, {5, 5, 10 + 1e-4f}, "part");
}

TEST_F(RegionSetFixture, PaintingGivesEveryPartAndModifierEntryEachExtruder) {
    add_cube(10, {0, 0, 5})->mmu_segmentation_facets.triangle_from_hex(0, "8");
    ModelVolume* modifier = add_cube(4, {0, 0, 5}, ModelVolumeType::PARAMETER_MODIFIER);
    set_option(modifier, "wall_loops", "4");
    const LayerConfigRanges low{{{0, 5}, ModelConfig()}};
    // Without the dropped offset the box would reach 5.7 instead of 5.
    build(build_layer_ranges(low), 3, 0.7f, {1, 2, 3});
    // Painting by several extruders drops the xy offset from the boxes.
    expect_box(set.ranges[0].extents[0].box, {-5, -5, -1e-4f}, {5, 5, 5.0002f}, "painted");
    for (const RangeRegions& range : set.ranges) {
        ASSERT_EQ(range.volume_regions.size(), 2u);
        // Two entries, the part and the modifier, times three extruders. The first three belong to
        // parent 0 and the last three to parent 1, each with extruders 1, 2 and 3.
        ASSERT_EQ(range.painted_regions.size(), 6u);
        for (size_t k = 0; k < 6; ++k) {
            const PaintedRegionEntry& p = range.painted_regions[k];
            // Sorted by the parent's region, then extruder.
            EXPECT_EQ(p.parent, int32_t(k / 3));
            EXPECT_EQ(p.extruder_id, uint32_t(k % 3 + 1));
            EXPECT_EQ(p.region->config().wall_filament.value, int32_t(p.extruder_id));
            EXPECT_EQ(p.region->config().solid_infill_filament.value, int32_t(p.extruder_id));
            // Painting replaces the filaments only: the regions from the modifier keep its 4 wall
            // loops.
            EXPECT_EQ(p.region->config().wall_loops.value, k < 3 ? defaults.wall_loops.value : 4);
        }
    }
}

TEST_F(RegionSetFixture, BoxOffsetIsNeverNegative) {
    add_cube(10, {0, 0, 5});
    build(build_layer_ranges({}), 1, -1.f);
    // An offset of -1 counts as 0; taken as it is, it would shrink the box to 4 on each side.
    expect_box(set.ranges[0].extents[0].box, {-5, -5, -1e-4f}, {5, 5, 10 + 1e-4f}, "negative");
}

TEST_F(RegionSetFixture, MovingOneVolumeRecomputesOnlyItsExtents) {
    ModelVolume* a = add_cube(10, {0, 0, 5});
    ModelVolume* b = add_cube(4, {0, 0, 5}, ModelVolumeType::PARAMETER_MODIFIER);
    ModelVolume* c = add_cube(2, {0, 0, 12});
    const LayerConfigRanges top{{{6, 20}, ModelConfig()}};
    const LayerRanges ranges = build_layer_ranges(top);
    // Once with a single range, then with three: 0 to 6, 6 to 20 and the rest above.
    for (const LayerRanges& r : {build_layer_ranges({}), ranges}) {
        set.clear();
        build(r);
        // The print's copy of the model after the modifier moved.
        ModelObject moved_object(*object);
        ModelObject* moved = &moved_object;
        moved->volumes[1]->translate(3, 0, 0);
        // Marks left in the kept boxes show that they were not mapped again.
        for (RangeRegions& range : set.ranges)
            for (VolumeExtent& extent : range.extents)
                extent.box.max.y() += 100;
        // Drops the moved volume's boxes and all regions but keeps the boxes of the other two
        // volumes. It has to run before the build, which then maps only what is absent.
        keep_unchanged_volume_extents(set, object->volumes, moved->volumes);
        EXPECT_TRUE(set.regions.empty());
        EXPECT_EQ(set.extent_volume_ids, (std::vector<uint64_t>{a->id(), c->id()}));
        build_object_region_set(set, moved->volumes, r, defaults, Transform3d::Identity(), 1, 0,
                                {});
        for (const RangeRegions& range : set.ranges) {
            // Box tops in y are at most 5 here, so a value above 50 can only be a mark that was
            // kept. The moved modifier must have lost its mark, the others must not.
            for (const VolumeExtent& extent : range.extents)
                EXPECT_EQ(extent.box.max.y() > 50, extent.volume_id != b->id())
                    << r.size() << " ranges, volume " << extent.volume_id;
            // The modifier spans z from 3 to 7, so it has no box in the range above 20. Where it
            // has one, its right side moved from 2 to 5.
            if (const BoundingBox3f* box = find_volume_extent(range, *moved->volumes[1])) {
                EXPECT_NEAR(box->max.x(), 5.f, 1e-5);
            }
        }
        EXPECT_EQ(set.extent_volume_ids, (std::vector<uint64_t>{a->id(), b->id(), c->id()}));
        EXPECT_FALSE(set.ranges[0].volume_regions.empty());
    }
}

Transform3d rotation_z(double degrees) {
    return Transform3d(Eigen::AngleAxisd(degrees * std::numbers::pi / 180, Vec3d::UnitZ()));
}

TEST(RegionSetTransform, ExtentsSurviveOnlyRotationsAboutZ) {
    const Transform3d base = translation(10, 20, 1) * rotation_z(15);
    const auto scaled = [](double x, double y, double z) {
        return Transform3d(Eigen::Scaling(x, y, z));
    };
    struct Case {
        const char* name;
        Transform3d b;
        bool same;
    };
    // Turning about Z, moving in XY and mirroring in X leave lengths and heights as they are, and
    // so pass. A change of height, scale, tilt or shear fails, even a lift of 0.001. The flattened
    // case has no inverse and must come out as different too.
    const std::vector<Case> cases{
        {"itself", base, true},
        {"turned about Z", translation(-4, 7, 1) * rotation_z(120), true},
        {"mirrored in X", translation(10, 20, 1) * scaled(-1, 1, 1) * rotation_z(15), true},
        {"lifted by 0.001", translation(10, 20, 1.001) * rotation_z(15), false},
        {"scaled in X", base * scaled(1.01, 1, 1), false},
        {"scaled down in Z", base * scaled(1, 1, 0.99), false},
        {"scaled all over", base * scaled(2, 2, 2), false},
        {"tilted about X", base * Transform3d(Eigen::AngleAxisd(0.01, Vec3d::UnitX())), false},
        {"sheared", base * Transform3d(Eigen::Matrix3d{{1, 0.1, 0}, {0, 1, 0}, {0, 0, 1}}), false},
        {"flattened", base * scaled(1, 0, 1), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(same_up_to_z_rotation(base, c.b), c.same) << c.name;
    // A new set's transform never passes.
    EXPECT_FALSE(same_up_to_z_rotation(ObjectRegionSet().extents_transform, base));
}

TEST_F(RegionSetFixture, VerificationKeepsUpdatesOrAsksForANewSet) {
    ModelVolume* a = add_cube(10, {0, 0, 5});
    ModelVolume* b = add_cube(10, {20, 0, 5});
    set_option(b, "wall_loops", "3");
    ModelVolume* modifier = add_cube(2, {0, 0, 5}, ModelVolumeType::PARAMETER_MODIFIER);
    set_option(modifier, "wall_loops", "6");
    add_cube(2, {20, 0, 5}, ModelVolumeType::NEGATIVE_VOLUME);
    build(build_layer_ranges({}));
    // One region for a, one for b and one for the modifier over a. The negative volume has none
    // and adds to no use count.
    ASSERT_EQ(set.regions.size(), 3u);
    std::vector<uint64_t> hashes;
    for (const auto& region : set.regions)
        hashes.push_back(region->config_hash());

    // Nothing changed: nothing touched, use counts are the entries per region.
    std::vector<std::vector<std::string>> changes;
    EXPECT_TRUE(verify(&changes));
    EXPECT_TRUE(changes.empty());
    for (size_t i = 0; i < set.regions.size(); ++i) {
        EXPECT_EQ(set.regions[i]->ref_cnt(), 1) << i;
        EXPECT_EQ(set.regions[i]->config_hash(), hashes[i]);
    }

    // A region of its own is updated in place, its modifier's region too.
    set_option(a, "top_shell_layers", "9");
    EXPECT_TRUE(verify(&changes));
    // One change for a's region and one for the modifier's, which takes a's settings as its base
    // and puts its own 6 wall loops on top.
    EXPECT_EQ(changes,
              (std::vector<std::vector<std::string>>{{"top_shell_layers"}, {"top_shell_layers"}}));
    EXPECT_EQ(set.regions[0]->config().top_shell_layers.value, 9);
    EXPECT_EQ(set.regions[2]->config().top_shell_layers.value, 9);
    EXPECT_EQ(set.regions[2]->config().wall_loops.value, 6);
    // The stored hash has to follow an update in place, or it would no longer match the settings.
    EXPECT_EQ(set.regions[0]->config_hash(), region_config_hash(set.regions[0]->config()));
    EXPECT_NE(set.regions[0]->config_hash(), hashes[0]);

    // Two regions that become equal make one: generate again.
    set_option(b, "wall_loops", "2");
    // Now b equals a, which never set wall_loops: this relies on the default being 2.
    set_option(b, "top_shell_layers", "9");
    EXPECT_FALSE(verify());
}

TEST_F(RegionSetFixture, VerificationFailsForASharedRegionThatSplits) {
    add_cube(10, {0, 0, 5});
    ModelVolume* b = add_cube(10, {20, 0, 5});
    build(build_layer_ranges({}));
    ASSERT_EQ(set.regions.size(), 1u);
    set_option(b, "wall_loops", "4");
    // Both parts use the one region, so updating it in place would change the first part as well.
    EXPECT_FALSE(verify());
}

TEST_F(RegionSetFixture, VerificationFailsForANewOverlapThatChangesSettings) {
    // The modifier leaves a unchanged (so it is recorded under b only), until
    // a's walls change.
    ModelVolume* a = add_cube(10, {0, 0, 5});
    set_option(a, "wall_loops", "6");
    // Keeps a's region apart from the modifier's region under b. With 6 wall loops and otherwise
    // default settings the two would be one shared region, and the last check could fail for that
    // reason instead of the new overlap.
    set_option(a, "top_shell_layers", "7");
    ModelVolume* b = add_cube(10, {9, 0, 5});
    set_option(b, "wall_loops", "3");
    // Covers x from 2.5 to 6.5 and so meets both a, which ends at 5, and b, which starts at 4.
    ModelVolume* modifier = add_cube(4, {4.5f, 0, 5}, ModelVolumeType::PARAMETER_MODIFIER);
    set_option(modifier, "wall_loops", "6");
    build(build_layer_ranges({}));
    const auto& e = set.ranges[0].volume_regions;
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[2].parent, 1);
    EXPECT_TRUE(verify());
    set_option(a, "wall_loops", "2");
    // With a at 2 wall loops, the modifier's 6 make a difference there, which needs an entry that
    // the set does not have.
    EXPECT_FALSE(verify());
}

TEST_F(RegionSetFixture, AModifierOfTwoPartsKeepsItsSet) {
    add_cube(10, {0, 0, 5});
    ModelVolume* b = add_cube(10, {9, 0, 5});
    set_option(b, "wall_loops", "3");
    ModelVolume* modifier = add_cube(4, {4.5f, 0, 5}, ModelVolumeType::PARAMETER_MODIFIER);
    set_option(modifier, "sparse_infill_density", "60%");
    build(build_layer_ranges({}));
    const auto& e = set.ranges[0].volume_regions;
    ASSERT_EQ(e.size(), 4u);
    // One entry per part it changes, the later part first.
    EXPECT_EQ(e[2].volume, modifier);
    EXPECT_EQ(e[2].parent, 1);
    EXPECT_EQ(e[3].volume, modifier);
    EXPECT_EQ(e[3].parent, 0);
    // The second entry's parent is an overlap the first entry recorded, not a new one.
    ASSERT_EQ(set.regions.size(), 4u);
    // Four entries with a region each: a, b, and the modifier over either of them. Every use count
    // is therefore 1 after verifying.
    EXPECT_TRUE(verify());
    for (size_t i = 0; i < set.regions.size(); ++i)
        EXPECT_EQ(set.regions[i]->ref_cnt(), 1) << i;

    // A changed setting of the modifier updates both of its regions in place.
    set_option(modifier, "sparse_infill_density", "70%");
    std::vector<std::vector<std::string>> changes;
    EXPECT_TRUE(verify(&changes));
    EXPECT_EQ(changes.size(), 2u);
    // The entries are read through the same reference as before, since verifying changes the
    // regions' settings and does not replace the entries.
    EXPECT_EQ(e[2].region->config().sparse_infill_density.value, 70);
    EXPECT_EQ(e[3].region->config().sparse_infill_density.value, 70);
    // The modifier's region over the first part keeps that part's wall loops, not the 3 of b.
    EXPECT_EQ(e[3].region->config().wall_loops.value, e[0].region->config().wall_loops.value);
}

} // namespace
} // namespace Plyvex
