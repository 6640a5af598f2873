// The organic tree support's model-volume caches on the refined elephant of
// CGAL's data (x100): the collision keeps every branch its clearance from
// the islands, and a wider branch has to avoid at least what a thinner one
// does.

#include "engine/geometry/ExPolygonOutlines.hpp"
#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/Layer.hpp"
#include "engine/support/layered/tests/ElephantObject.hpp"
#include "engine/support/organic/TreeCollisionCache.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <gtest/gtest.h>

namespace Plyvex::support_test {
namespace {

constexpr double elephant_cache_mm2 = testing_support::mm2;

TEST(OrganicElephantCaches, CollisionKeepsClearanceAndAvoidanceGrowsWithRadius) {
    ElephantContacts* scene = elephant_contacts();
    if (scene == nullptr)
        GTEST_SKIP() << "libcgal-demo is not installed";
    const PrintObject& object = *scene->object;
    const TreeCollisionCache cache(object, 300000, 150000, false);
    const int32_t xy = cache.current_min_xy_dist();
    // Outlines are simplified at the resolution before they grow and the
    // collision after: a few resolutions of slack.
    const int32_t slack = 5 * cache.min_resolution();
    const int32_t top = std::min<int32_t>(36, int32_t(object.layers().size()) - 1);
    const std::vector<int32_t> radii = {cache.round_up_radius(200000),
                                        cache.round_up_radius(1000000),
                                        cache.round_up_radius(3000000)};
    for (int32_t l = 0; l <= top; l += 4) {
        const Polygons islands =
            expolygons_to_polygons(object.layers()[size_t(l)]->sliced_polygons);
        for (int32_t r : radii) {
            const Polygons near = offset_polygons(islands, float(r + xy - slack));
            const double uncovered =
                polygons_signed_area(clip_diff(near, cache.collision(r, l, true)));
            EXPECT_LT(uncovered / elephant_cache_mm2, 1e-4) << "radius " << r << " layer " << l;
        }
    }
    for (int32_t l = 1; l <= top; l += 3)
        for (size_t i = 1; i < radii.size(); ++i) {
            const Polygons& thin =
                cache.avoidance(radii[i - 1], l, AvoidanceType::fast, false, true);
            const Polygons& wide = cache.avoidance(radii[i], l, AvoidanceType::fast, false, true);
            EXPECT_LT(polygons_signed_area(clip_diff(thin, wide)) / elephant_cache_mm2, 1e-3)
                << "radii " << radii[i - 1] << " < " << radii[i] << " layer " << l;
        }
}

} // namespace
} // namespace Plyvex::support_test
