// Top contact layers: merging close contacts, and the contacts of the
// refined elephant checked against the object they support.

#include "engine/support/layered/TopContacts.hpp"
#include "engine/geometry/ExPolygonOutlines.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/support/layered/IntermediateLayers.hpp"
#include "engine/support/layered/SupportGenParams.hpp"
#include "engine/support/layered/TrimmingIslands.hpp"
#include "engine/support/layered/tests/ElephantObject.hpp"
#include "engine/support/layered/tests/SupportFixtures.hpp"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <optional>

namespace Plyvex::support_test {
namespace {

// Checks top contact layers in two ways: hand-built contacts go through merge_close_contact_layers
// and the surviving heights are compared, and a refined elephant goes through contact generation
// and trimming. elephant_top_contacts does the second under a thread limit and copies the outcome
// into ContactRecord values. The elephant test calls it with one thread and with eight, compares
// the records, then measures the second run's layers against the object's slices. Those layers
// belong to storages held by the test, which must outlive the pointers.
TEST(MergeCloseContacts, WithinTheSmallestHeightTheLowerAbsorbs) {
    ObjectSlicingParams slicing;
    slicing.first_layer_height = 0.2;
    struct Case {
        const char* name;
        std::vector<double> zs;
        std::vector<double> kept;
    };
    const Case cases[] = {
        {"0.05 mm apart merge", {1.05, 1.0}, {1.0}},
        {"0.08 mm apart stay", {1.0, 1.08}, {1.0, 1.08}},
        {"a chain merges into its first", {1.0, 1.03, 1.06, 1.2}, {1.0, 1.2}},
        {"low contacts fold onto the first layer", {0.22, 0.25, 0.6}, {0.2, 0.6}},
    };
    for (const Case& c : cases) {
        SupportGenLayerStorage storage;
        SupportGenLayerPtrs contacts;
        for (double z : c.zs) {
            SupportGenLayer& l = storage.allocate_unguarded(SupportGenLayerType::TopContact);
            l.print_z = z;
            l.height = 0.2;
            l.lower_z = z - 0.2;
            // The x position follows z, so the contacts of a case carry different, partly
            // overlapping squares. Only the heights are compared below.
            l.polygons = rect_polygons(z, 0, z + 1, 1);
            contacts.push_back(&l);
        }
        // With 0.07 mm as the limit, 1.0 and 1.05 become one contact while 1.0 and 1.08 remain
        // two. The first case is passed in descending order on purpose of the expectation: the
        // lower height must win whatever the input order.
        merge_close_contact_layers(slicing, 0.07, contacts);
        std::vector<double> kept;
        for (const SupportGenLayer* l : contacts)
            kept.push_back(l->print_z);
        EXPECT_EQ(kept, c.kept) << c.name;
    }
}

// Plain copies of a contact's fields, so two runs can be compared without their pointers. The
// defaulted comparison is exact, for heights as well as for polygon points and their order.
struct ContactRecord {
    double print_z;
    double lower_z;
    double height;
    size_t supported;
    Polygons polygons;
    friend bool operator==(const ContactRecord&, const ContactRecord&) = default;
};

std::vector<ContactRecord> elephant_top_contacts(PrintObject& object, size_t threads,
                                                 SupportGenLayerPtrs* out,
                                                 SupportGenLayerStorage& storage) {
    // The limit holds for the lifetime of this object, so it has to be a named local that lives
    // until the function returns.
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
    // Both runs use the same object, so support layers left on it are dropped before generating.
    object.delete_support_layers();
    const SupportGenParams params(object, SupportGenVariant::Classic);
    const std::vector<Polygons> covered;
    SupportGenLayerPtrs contacts = top_contact_layers(object, params, covered, storage);
    const ObjectSlicingParams& slicing = object.slicing_parameters();
    TrimmingIslands islands(object, params.xy_gap);
    trim_support_layers_by_object(object, params, contacts, slicing.support_to_object_gap,
                                  slicing.object_to_support_gap, islands);
    std::vector<ContactRecord> records;
    for (const SupportGenLayer* c : contacts)
        records.push_back(
            {c->print_z, c->lower_z, c->height, c->supported_layer_index, c->polygons});
    // These pointers lead into the caller's storage, so they are usable only while that storage
    // lives.
    if (out != nullptr)
        *out = contacts;
    return records;
}

TEST(ElephantTopContacts, UnderOverhangsClearOfTheObjectAndEqualOnOneAndEightThreads) {
    const ElephantContacts* scene = elephant_contacts();
    if (scene == nullptr)
        GTEST_SKIP() << "libcgal-demo is not installed: no refined elephant";
    PrintObject& object = *scene->object;
    SupportGenLayerStorage storage_one;
    SupportGenLayerStorage storage_eight;
    SupportGenLayerPtrs contacts;
    const std::vector<ContactRecord> one = elephant_top_contacts(object, 1, nullptr, storage_one);
    const std::vector<ContactRecord> eight =
        elephant_top_contacts(object, 8, &contacts, storage_eight);
    // Without a minimum count, two empty lists would pass the equality check.
    ASSERT_GT(one.size(), 20u);
    EXPECT_TRUE(one == eight);

    const LayerPtrs& layers = object.layers();
    const double xy_gap = object.config().support_object_xy_distance.value;
    size_t with_area = 0;
    for (const SupportGenLayer* contact : contacts) {
        if (contact->polygons.empty())
            continue;
        ++with_area;
        // The index is used for two lookups below, at above and above - 1, so it must be under the
        // layer count and at least 1.
        const size_t above = contact->supported_layer_index;
        ASSERT_LT(above, layers.size());
        ASSERT_GT(above, 0u);
        // Under an overhang of the layer it supports: the part of that layer
        // not resting on the layer below.
        const Polygons overhang =
            clip_diff(layers[above]->sliced_polygons, layers[above - 1]->sliced_polygons);
        EXPECT_GT(area_mm2(clip_intersect(contact->polygons, overhang)), 0.)
            << "contact at z " << contact->print_z;
        // Clear of the islands of its own layer by the xy gap.
        const Layer* own = object.find_layer_at_print_z(contact->print_z, 1e-4);
        // A contact may lie at a height where the object has no layer; then there are no islands
        // to compare with.
        if (own != nullptr) {
            // Islands meeting a sharp tail keep 0.2 mm only.
            Polygons keep_out;
            for (const ExPolygon& island : own->sliced_polygons) {
                const bool tail = expolygon_sets_overlap({island}, own->sharp_tails);
                // Millimetres become scaled units, less 1000 units (0.001 mm) of tolerance: a
                // tail's 0.2 mm gives 200000 - 1000 = 199000.
                const Polygons grown = offset_polygons(
                    island, float((tail ? 0.2 : xy_gap) / 1e-6) - 1000.f, JoinType::Square, 0.);
                keep_out.insert(keep_out.end(), grown.begin(), grown.end());
            }
            EXPECT_LT(area_mm2(clip_intersect(contact->polygons, keep_out)), 1e-6)
                << "contact at z " << contact->print_z;
        }
    }
    // Contacts without polygons were skipped, so this makes sure that the loop really checked
    // some.
    EXPECT_GT(with_area, 10u);
}

} // namespace
} // namespace Plyvex::support_test
