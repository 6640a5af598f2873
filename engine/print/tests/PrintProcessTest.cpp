#include "engine/model/Model.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/ObjectStepStages.hpp"
#include "engine/print/PathConflictCheck.hpp"
#include "engine/print/PerimeterGeneratorInput.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/tests/OutlineWallGenerator.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"
#include "engine/slicing/SlicingExceptions.hpp"
#include "engine/utils/Exception.hpp"
#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace Plyvex {
namespace {

// Small boxes applied to a print with one filament and no brim; the walls are
// outlines, the support check and the conflict check are recording stand-ins.
struct PrintDrvScene : ::testing::Test {
    Model model;
    DynamicPrintConfig full;
    Print print;
    std::vector<PrintBase::SlicingStatus> reports;
    int conflict_checks = 0;
    // Initialised before the constructor body runs, so it holds the stages that were installed
    // before the fakes; the destructor puts them back.
    ObjectStepStages saved = object_step_stages();

    PrintDrvScene() {
        // Whole option groups go in first and single options after them, so that the values given
        // to set() are the ones that stay.
        full.apply_all(PrintConfig(), true);
        full.apply_all(PrintObjectConfig(), true);
        full.apply_all(PrintRegionConfig(), true);
        set("filament_diameter", "1.75");
        set("nozzle_diameter", "0.4");
        set("enable_prime_tower", "0");
        set("brim_type", "no_brim");
        set("layer_height", "0.2");
        set("initial_layer_print_height", "0.2");
        // Narrow solid areas take the variable-width road, which is not built.
        set("detect_narrow_internal_solid_infill", "0");
        print.set_status_callback(
            [this](const PrintBase::SlicingStatus& s) { reports.push_back(s); });
        ObjectStepStages fakes;
        fakes.support_necessity = [](PrintObject&) { return SupportNecessityFindings(); };
        // The infill lives above the print: these boxes go without.
        fakes.layer_fills = [](Layer&, const PrintObject&) {};
        fakes.layer_ironing = [](Layer&) {};
        fakes.sparse_fill_lines = [](const Layer&, const PrintObject&) { return Polylines(); };
        set_object_step_stages(fakes);
        set_wall_generator(test::outline_wall_generator);
        // The plan's construction lives above the print: every height prints
        // with the extruders the regions' settings use.
        set_tool_plan_construction([](const Print& p, PrintObject*, uint32_t, bool) {
            ToolChangePlan plan;
            const std::vector<unsigned int> used = p.collect_extruders(false);
            // A height is added only when it lies above the last one by more than 1e-4. Five
            // layers of the first box give 0.2 to 1.0; a second box of the same height starts
            // again at 0.2, which is not above 1.0, and adds nothing. This works because the boxes
            // share their heights: an object with layers in between would not get them into the
            // plan.
            for (const PrintObject* object : p.objects())
                for (const Layer* layer : object->layers())
                    if (plan.layers.empty() || layer->print_z > plan.layers.back().print_z + 1e-4)
                        plan.layers.emplace_back(layer->print_z)
                            .extruders.assign(used.begin(), used.end());
            // front() and back() need at least one entry, so with no extruder in use the plan
            // keeps its default extruder fields.
            if (!used.empty()) {
                plan.all_extruders.assign(used.begin(), used.end());
                plan.first_extruder = plan.all_extruders.front();
                plan.last_extruder = plan.all_extruders.back();
            }
            return plan;
        });
        // The empty optional means no conflict was found; the counter shows how often process()
        // asked.
        install_path_conflict_check([this](const PrintObjectPtrs&, const auto&) {
            ++conflict_checks;
            return std::optional<PathConflictReport>();
        });
    }
    // The conflict check captures this fixture, so it must be gone from the global hook before the
    // fixture is, or a later process() would call into a destroyed object.
    ~PrintDrvScene() override {
        set_object_step_stages(saved);
        set_wall_generator(nullptr);
        set_tool_plan_construction(nullptr);
        install_path_conflict_check(nullptr);
    }
    // ASSERT_TRUE returns from the function it stands in and needs a void one, which is why the
    // constructor goes through this helper. An unknown key or bad value fails the test but ends
    // only set(); the caller goes on.
    void set(const std::string& key, const std::string& value) {
        ASSERT_TRUE(full.set_from_text(key, value)) << key;
    }
    // On the default 200 mm bed, with room for the skirt.
    ModelObject* add_box(double x) {
        ModelObject* object = model.add_object();
        object->add_volume(TriangleMesh(test::box({0, 0, 0}, {4, 4, 1})));
        object->add_instance()->transformation.set_offset({x + 50, 50, 0});
        return object;
    }
    // A copy of `original` (same mesh) placed at x.
    ModelObject* add_twin(ModelObject& original, double x) {
        ModelObject* twin = model.add_object_copy(original);
        // The copy brings its instance along, so that one is moved; adding another would give the
        // twin two placements. `original` must therefore have an instance already.
        twin->instances.front()->transformation.set_offset({x + 50, 50, 0});
        return twin;
    }
    // Leaves out messages with a negative percent and folds only neighbouring repeats: 5, 5, -1,
    // 15 gives 5, 15. A value that comes back later is listed again, so steps backwards stay
    // visible.
    std::vector<int> percents() const {
        std::vector<int> out;
        for (const auto& r : reports)
            if (r.percent >= 0 && (out.empty() || out.back() != r.percent))
                out.push_back(r.percent);
        return out;
    }
    size_t count(const std::string& text) const {
        return size_t(std::count_if(reports.begin(), reports.end(),
                                    [&](const auto& r) { return r.text == text; }));
    }
};

TEST_F(PrintDrvScene, TwinsShareTheFirstObjectsLayersAndARepeatReportsNothing) {
    ModelObject* first = add_box(0);
    add_twin(*first, 20);
    add_twin(*first, 40);
    print.apply(model, full);
    ASSERT_EQ(print.objects().size(), 3u);
    print.process();

    PrintObject* owner = print.objects()[0];
    ASSERT_FALSE(owner->layers().empty());
    EXPECT_EQ(owner->shared_object(), nullptr);
    for (size_t i = 1; i < 3; ++i) {
        const PrintObject& twin = *print.objects()[i];
        EXPECT_EQ(twin.shared_object(), owner) << i;
        // The lists hold pointers, so equality means the very same Layer objects and not layers
        // that merely look alike.
        EXPECT_EQ(twin.layers(), owner->layers()) << i;
        // On a twin each object step must count as done except step 10, so the loop checks both
        // sides of that rule.
        for (size_t step = 0; step < print_object_step_count; ++step)
            EXPECT_EQ(twin.is_step_done(PrintObjectStep(step)), step != 10) << i << " " << step;
    }
    // Only the owner sliced and walled.
    EXPECT_EQ(count("Slicing mesh"), 1u);
    EXPECT_EQ(count("Generating walls"), 1u);
    EXPECT_TRUE(print.is_step_done(PrintStep::WipeTower));
    EXPECT_TRUE(print.is_step_done(PrintStep::SkirtBrim));
    EXPECT_EQ(print.tool_plan().last_extruder, 0u);
    EXPECT_EQ(conflict_checks, 1);

    // Nothing changed: no step runs and nothing is reported, but the sharing
    // is found again and the conflict check repeated.
    reports.clear();
    // Starts at -1 so that the 0 expected below proves process() wrote to it.
    int64_t seconds = -1;
    print.process(&seconds);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(seconds, 0);
    EXPECT_EQ(print.objects()[2]->shared_object(), owner);
    EXPECT_EQ(print.objects()[2]->layers(), owner->layers());
    EXPECT_EQ(conflict_checks, 2);

    // A library without the conflict checker still processes; it finds nothing.
    install_path_conflict_check(nullptr);
    EXPECT_NO_THROW(print.process());
    EXPECT_FALSE(print.conflict_report());
}

TEST_F(PrintDrvScene, ProgressRunsThroughTheStepsInOrder) {
    add_box(0);
    print.apply(model, full);
    print.process();
    // The dip from 71 to 70 belongs to the expected order, so this list must not be sorted or
    // tested for rising values.
    EXPECT_EQ(percents(), (std::vector<int>{5, 15, 25, 35, 50, 71, 70, 75}));
    EXPECT_EQ(count("Generating skirt & brim"), 1u);
    EXPECT_EQ(count("Checking support necessity"), 1u);
}

// No walls, no infill and no shells leave a region with nothing to extrude. process() has to end
// in a SlicingError here, and must do so again on a second call.
TEST_F(PrintDrvScene, APrintThatExtrudesNothingIsEmpty) {
    add_box(0);
    set("wall_loops", "0");
    set("sparse_infill_density", "0%");
    set("top_shell_layers", "0");
    set("bottom_shell_layers", "0");
    print.apply(model, full);
    try {
        print.process();
        FAIL() << "no error";
    } catch (const SlicingError& e) {
        // The whole text is compared, with the suffix after the sentence.
        EXPECT_STREQ(e.what(), "The print is empty. The model is not printable with current "
                               "print settings.##2");
    }
    // The step stays started, so the next run tries again.
    EXPECT_FALSE(print.is_step_done(PrintStep::WipeTower));
    EXPECT_THROW(print.process(), SlicingError);
}

TEST_F(PrintDrvScene, CachedLayersAreNotComputedAgain) {
    ModelObject* first = add_box(0);
    add_twin(*first, 20);
    // This box has a mesh of its own and so does not share the first one's layers. That makes two
    // sets of layers among three objects, the number expected after loading.
    add_box(40)->name = "other";
    print.apply(model, full);
    print.process();
    const testing_support::ScratchDir scratch;
    const std::filesystem::path dir = scratch.dir() / "printdrv_process_cache";
    // Clears what an earlier run may have left, so that the load below sees only files of this
    // export.
    std::filesystem::remove_all(dir);
    ASSERT_EQ(print.export_cached_data(dir.string(), false), 0);

    // The twin has no file of its own: it shares the cached owner.
    Print cached;
    // Reports of the second print go into the same vector; it is cleared before process() below,
    // otherwise the slicing message of the first print would be counted too.
    cached.set_status_callback([this](const PrintBase::SlicingStatus& s) { reports.push_back(s); });
    cached.apply(model, full);
    ASSERT_EQ(cached.load_cached_data(dir.string()), 0);
    size_t with_layers = 0;
    for (const PrintObject* object : cached.objects())
        with_layers += object->layers().empty() ? 0 : 1;
    EXPECT_EQ(with_layers, 2u);
    // With the files deleted before process() runs, the steps can only work from what the load has
    // put in memory.
    std::filesystem::remove_all(dir);

    reports.clear();
    // Loading gave the twin no layers; this call finds the sharing again, and with the flag set it
    // takes the loaded layers instead of slicing.
    cached.process(nullptr, true);
    EXPECT_EQ(cached.objects()[1]->shared_object(), cached.objects()[0]);
    EXPECT_EQ(cached.objects()[1]->layers(), cached.objects()[0]->layers());
    for (const PrintObject* object : cached.objects())
        EXPECT_TRUE(object->is_step_done(PrintObjectStep::DetectOverhangsForLift));
    EXPECT_EQ(count("Slicing mesh"), 0u);
}

// The loop printed around an object on its own (by object, after a tool change) stays on
// the bed at every placement, as the skirt does, and is made anew, not added to, when the
// skirt is made again.
TEST_F(PrintDrvScene, ObjectLoopsStayOnTheBedAtEveryPlacement) {
    // Tells whether the whole width of the bead stays on the 200 mm bed at every placement. The
    // points are centre lines, so they must keep half the widest bead away from each edge, with
    // 0.001 mm of tolerance: a bead of 0.5 mm has to lie between 0.249 and 199.751.
    const auto bead_on_bed = [](const PrintObject& object) {
        Points points;
        double width = 0;
        for (const ExtrusionEntity* entity : object.object_extrusions().entities) {
            entity->collect_points(points);
            const auto* loop = dynamic_cast<const ExtrusionLoop*>(entity);
            // A loop is measured by its first path. An entity that is neither loop nor path adds
            // its points but no width.
            const auto* path =
                loop ? &loop->paths.front() : dynamic_cast<const ExtrusionPath*>(entity);
            width = std::max(width, path ? double(path->width) : 0.);
        }
        for (const PrintInstance& instance : object.instances())
            for (const Point& p : points) {
                // The points are relative to the object, one set for all placements, and the shift
                // moves them to their place on the bed.
                const Point at = p + instance.shift;
                if (std::min(at.x, at.y) * 1e-6 < width / 2 - 1e-3 ||
                    std::max(at.x, at.y) * 1e-6 > 200 - width / 2 + 1e-3)
                    return false;
            }
        // Without points there is nothing to test, and a missing loop must not pass as one that
        // fits.
        return !points.empty();
    };
    // Only the start of the warning, since it is matched with starts_with.
    const std::string cut = "The skirt would leave the printable area of the bed and is printed "
                            "only where it fits";
    // The edge cases mirror each other: a left side at 0.3 leaves 0.3 mm on the left, and 195.7 +
    // 4 = 199.7 leaves 0.3 mm on the right. In the last case one loop serves both placements, so
    // the one at the edge cuts it for the one in the middle as well.
    const struct {
        const char* name;
        std::vector<double> x; // placements of the box's left side
        bool cut;
    } cases[] = {
        {"in the middle", {50}, false},
        {"at the left edge", {0.3}, true},
        {"one of two placements at the right edge", {50, 195.7}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Model scene;
        ModelObject* object = scene.add_object();
        object->add_volume(TriangleMesh(test::box({0, 0, 0}, {4, 4, 1})));
        for (const double x : c.x)
            object->add_instance()->transformation.set_offset({x, 100, 0});
        Print sliced;
        sliced.apply(scene, full);
        sliced.process();
        // Several placements are instances of one print object, not objects of their own.
        ASSERT_EQ(sliced.objects().size(), 1u);
        const PrintObject& printed = *sliced.objects()[0];
        const ExtrusionEntitiesPtr& own = printed.object_extrusions().entities;
        // Kept as a number because the second process() makes the list anew.
        const size_t loops = own.size();
        ASSERT_GE(loops, 1u);
        // Cut, the loop is left as the pieces of it that stay on the bed.
        EXPECT_EQ(loops == 1 && dynamic_cast<const ExtrusionLoop*>(own[0]), !c.cut);
        EXPECT_TRUE(bead_on_bed(printed));
        const auto& warnings = sliced.step_table().entry(PrintStep::SkirtBrim).warnings;
        EXPECT_EQ(std::any_of(warnings.begin(), warnings.end(),
                              [&](const auto& w) { return w.message.starts_with(cut); }),
                  c.cut);

        // Changing the skirt setting must reset the skirt step, or the second run would skip it
        // and the comparison would prove nothing. If loops were added to the old ones, the uncut
        // case would go from 1 to 2.
        DynamicPrintConfig more = full;
        ASSERT_TRUE(more.set_from_text("skirt_loops", "2"));
        sliced.apply(scene, more);
        ASSERT_FALSE(sliced.is_step_done(PrintStep::SkirtBrim));
        sliced.process();
        EXPECT_EQ(sliced.objects()[0]->object_extrusions().entities.size(), loops);
        EXPECT_TRUE(bead_on_bed(*sliced.objects()[0]));
    }
}

} // namespace
} // namespace Plyvex
