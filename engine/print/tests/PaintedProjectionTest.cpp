/*
 * These tests compare the painted areas a print object projects onto its layers with a slower
 * reference that cuts each facet by itself. A scene builds a model from meshes, paints their
 * facets, wraps the model in a print object and gives it evenly spaced layers. Both results are
 * lists of polygons per layer, and since their outlines may be split differently, they are
 * compared by united area, layer by layer and in total. The scenes are a tilted cube, two parts
 * beside a modifier, and a half-painted elephant.
 */
#include "engine/geometry/BoundingBox3.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/print/FacetProjection.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace Plyvex {
namespace {

// A print object made of the given model parts, each painted where `paint`
// says (enforcer or blocker), with layers of `layer_height` up to `top`.
struct PaintedProjectionScene {
    // The order of these members matters: model_object is initialised from model, and the print
    // object, which points to both print and model_object, comes last so that it is destroyed
    // first.
    Model model;
    Print print;
    ModelObject* model_object = model.add_object();
    std::unique_ptr<PrintObject> object;

    // The paint callback returns the hex digits for a facet, "4" for enforcer or "8" for blocker
    // in these tests, or null to leave it unpainted.
    PaintedProjectionScene(const std::vector<IndexedMesh>& parts,
                           const std::function<const char*(const IndexedMesh&, size_t)>& paint,
                           double layer_height, double top) {
        for (const IndexedMesh& mesh : parts) {
            ModelVolume* volume = model_object->add_volume(TriangleMesh(mesh));
            for (size_t f = 0; f < mesh.indices.size(); ++f)
                if (const char* digits = paint(mesh, f))
                    volume->supported_facets.triangle_from_hex(int(f), digits);
        }
        // The instance must exist before the print object is built, because instances[0] is read
        // for it.
        model_object->add_instance();
        object = std::make_unique<PrintObject>(
            &print, model_object, Transform3d::Identity(),
            PrintInstances{{nullptr, model_object->instances[0], {}}});
        // Layer i ends at layer_height * (i + 1) and has its middle half a layer lower. The 1e-9
        // keeps a last layer that ends exactly at top despite rounding: 13.6 at 0.2 gives 68
        // layers.
        for (int i = 0; layer_height * (i + 1) <= top + 1e-9; ++i)
            object->create_layer(i, layer_height, layer_height * (i + 1), layer_height * (i + 0.5));
    }
    // The destructor body runs before any member is destroyed, so the layers go while the print
    // and the model still exist.
    ~PaintedProjectionScene() { object->delete_layers(); }

    // The per-facet road: every painted facet facing down cut into slabs.
    std::vector<Polygons> oracle(PaintState state) const {
        // Stays empty when no model part is painted with this state; otherwise it holds one entry
        // per layer.
        std::vector<Polygons> out;
        for (const ModelVolume* volume : model_object->volumes) {
            if (!volume->is_model_part())
                continue;
            const IndexedMesh painted =
                volume->supported_facets.facets_of_state_exact(*volume, state);
            if (painted.indices.empty())
                continue;
            // The volume's own matrix applies first, then the object's centred transformation.
            const Transform3d t = object->centred_transformation() * volume->get_matrix();
            // A mirroring transform has a negative determinant and reverses the winding of the
            // facets, so its sign is passed along as 1 or -1.
            const FacetProjectionInput input{painted, t.cast<float>(),
                                             t.linear().determinant() > 0 ? 1.f : -1.f, false,
                                             object->layers()};
            // One record per facet, sized up front because the projection covers the whole index
            // range from 0.
            std::vector<FacetProjection> records(painted.indices.size());
            project_facets_onto_layers(input, 0, records.size(), records);
            std::vector<Polygons> layers =
                facet_projections_by_layer(records, object->layers().size());
            // The first painted part hands over its lists; later parts are appended layer by
            // layer, which works because each result has one entry per layer.
            if (out.empty())
                out = std::move(layers);
            else
                for (size_t i = 0; i < out.size(); ++i)
                    out[i].insert(out[i].end(), layers[i].begin(), layers[i].end());
        }
        return out;
    }
};

// The union comes first so that overlapping pieces count once. Coordinates are in millionths of a
// millimetre, hence 1e-12 for square millimetres.
double painted_area_mm2(const Polygons& polygons) {
    double area = 0.;
    for (const ExPolygon& e : clip_union_expolygons(polygons, ops::FillRule::NonZero))
        area += e.net_area();
    return area * 1e-12;
}

// Turned about X, then lifted to stand on z = 0.
IndexedMesh turned_about_x(IndexedMesh mesh, double degrees) {
    indexed_mesh_transform(
        mesh, Transform3d(Eigen::AngleAxisd(degrees * M_PI / 180., Vec3d::UnitX())), false);
    // The bottom is measured after the turn, since turning moves the lowest vertex.
    const float bottom = BoundingBox3Base<Vec3f>(mesh.vertices).min.z();
    for (Vec3f& v : mesh.vertices)
        v.z() -= bottom;
    return mesh;
}

void expect_like_the_oracle(const std::vector<Polygons>& projected,
                            const std::vector<Polygons>& oracle, double min_layer_area) {
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_EQ(projected.size(), oracle.size());
    double total = 0., expected_total = 0.;
    for (size_t i = 0; i < oracle.size(); ++i) {
        const double area = painted_area_mm2(projected[i]);
        const double expected = painted_area_mm2(oracle[i]);
        total += area;
        expected_total += expected;
        // On a layer with little paint a tolerance of 0.5 % would be too tight, so such layers
        // count only towards the total.
        if (expected > min_layer_area) {
            EXPECT_NEAR(area, expected, 0.005 * expected) << "layer " << i;
        }
    }
    // Without this, two results that are both without area would pass as equal.
    EXPECT_GT(expected_total, 0.);
    EXPECT_NEAR(total, expected_total, 0.005 * expected_total);
}

TEST(PaintedProjection, PaintedCubeMatchesThePerFacetProjection) {
    // A cube turned by 30 degrees: its down-facing sides spread over many layers.
    const IndexedMesh cube = turned_about_x(test::box({-5, -5, -5}, {5, 5, 5}), 30.);
    // Tilted by 30 degrees, the 10 mm cube stands 10 * (cos 30 + sin 30), about 13.66 mm, high, so
    // the layers up to 13.6 reach almost to its top edge.
    const PaintedProjectionScene scene(
        {cube}, [](const IndexedMesh&, size_t) { return "4"; }, 0.2, 13.6);
    std::vector<Polygons> enforcers;
    scene.object->project_painted_facets(PaintState::Enforcer, enforcers);
    expect_like_the_oracle(enforcers, scene.oracle(PaintState::Enforcer), 1.);

    // Nothing painted as blocker leaves the list as it was.
    std::vector<Polygons> blockers;
    // An empty list isn't even resized to the number of layers, and a filled one keeps its
    // polygons.
    scene.object->project_painted_facets(PaintState::Blocker, blockers);
    EXPECT_TRUE(blockers.empty());
    std::vector<Polygons> filled(scene.object->layers().size(),
                                 Polygons{Polygon({{0, 0}, {1, 0}, {0, 1}})});
    const std::vector<Polygons> before = filled;
    scene.object->project_painted_facets(PaintState::Blocker, filled);
    EXPECT_EQ(filled, before);
}

TEST(PaintedProjection, PartsAppendBehindWhatIsThereAndModifiersDoNotCount) {
    // Two painted parts side by side, then a painted modifier.
    const PaintedProjectionScene scene(
        {test::box({0, 0, 0}, {4, 4, 4}), turned_about_x(test::box({6, -2, -2}, {10, 2, 2}), 45.)},
        [](const IndexedMesh&, size_t) { return "8"; }, 0.5, 5.);
    // The modifier is added after the print object was built and overlaps both parts. If its paint
    // counted, the areas would exceed the reference, which skips anything that isn't a model part.
    ModelVolume* modifier =
        scene.model_object->add_volume(TriangleMesh(test::box({0, 0, 0}, {9, 9, 9})));
    modifier->set_type(ModelVolumeType::PARAMETER_MODIFIER);
    // A box has 12 facets, two for each of its six sides.
    for (int f = 0; f < 12; ++f)
        modifier->supported_facets.triangle_from_hex(f, "8");

    // A small marker triangle starts off every layer's list. It must still be in front after the
    // projection, and is then removed so that only projected areas are compared.
    const Polygon volume_area({{0, 0}, {1000, 0}, {0, 1000}});
    std::vector<Polygons> blockers(scene.object->layers().size(), Polygons{volume_area});
    scene.object->project_painted_facets(PaintState::Blocker, blockers);
    const std::vector<Polygons> oracle = scene.oracle(PaintState::Blocker);
    for (size_t i = 0; i < blockers.size(); ++i) {
        ASSERT_FALSE(blockers[i].empty());
        EXPECT_EQ(blockers[i].front(), volume_area) << i;
        blockers[i].erase(blockers[i].begin());
    }
    expect_like_the_oracle(blockers, oracle, 0.5);
}

TEST(PaintedProjection, PaintedElephantMatchesThePerFacetProjection) {
    const std::optional<IndexedMesh> elephant = test::refined_elephant_on_bed();
    if (!elephant)
        GTEST_SKIP() << "libcgal-demo is not installed: no refined elephant";
    const BoundingBox3Base<Vec3f> box(elephant->vertices);
    // A facet is painted when the mean x of its three corners lies below this middle, so the edge
    // of the paint follows whole facets and runs in steps across the body.
    const float middle = box.midpoint().x();
    // Paint the facets of one half: the patch's open border must close too.
    const PaintedProjectionScene scene(
        {*elephant},
        [middle](const IndexedMesh& mesh, size_t f) -> const char* {
            const float x =
                (mesh.corner(f, 0).x() + mesh.corner(f, 1).x() + mesh.corner(f, 2).x()) / 3.f;
            return x < middle ? "4" : nullptr;
        },
        1., double(box.max.z()));
    std::vector<Polygons> enforcers;
    scene.object->project_painted_facets(PaintState::Enforcer, enforcers);
    expect_like_the_oracle(enforcers, scene.oracle(PaintState::Enforcer), 20.);
}

} // namespace
} // namespace Plyvex
