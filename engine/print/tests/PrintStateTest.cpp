#include "engine/config/options/ConfigOptionScalars.hpp"
#include "engine/config/options/ConfigOptionVectors.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/print/Print.hpp"
#include "engine/slicing/SlicingExceptions.hpp"
#include "engine/utils/Exception.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <mutex>
#include <string>
#include <vector>

namespace Plyvex {
namespace {

// A print whose status reports are collected.
struct ObservedPrint {
    Print print;
    std::vector<PrintBase::SlicingStatus> reports;
    int cancels = 0;

    ObservedPrint() {
        print.set_status_callback(
            [this](const PrintBase::SlicingStatus& s) { reports.push_back(s); });
        print.set_cancel_callback([this] { ++cancels; });
    }

    PrintStepState state(PrintStep step) {
        std::scoped_lock lock(print.state_mutex());
        return print.step_table().entry(step).state;
    }
    std::vector<std::string> warnings(PrintStep step) {
        std::scoped_lock lock(print.state_mutex());
        std::vector<std::string> out;
        for (const PrintStepWarning& w : print.step_table().entry(step).warnings)
            out.push_back(w.message);
        return out;
    }
};

TEST(PrintState, StartOnADoneStepIsRefusedUntilReset) {
    ObservedPrint p;
    Print& print = p.print;
    EXPECT_EQ(print.step_table().active_step(), -1);
    ASSERT_TRUE(print.mark_step_started(PrintStep::WipeTower));
    EXPECT_EQ(print.step_table().active_step(), 0);
    const uint64_t started = print.step_table().entry(PrintStep::WipeTower).timestamp;
    EXPECT_GT(started, 0u);
    // Starting a started step again is a new run.
    ASSERT_TRUE(print.mark_step_started(PrintStep::WipeTower));
    EXPECT_GT(print.step_table().entry(PrintStep::WipeTower).timestamp, started);
    print.record_warning(0, "kept", 0);

    const uint64_t done = print.mark_step_done(PrintStep::WipeTower);
    EXPECT_EQ(print.step_table().entry(PrintStep::WipeTower).timestamp, done);
    EXPECT_EQ(print.step_table().active_step(), -1);
    EXPECT_TRUE(print.is_step_done(PrintStep::WipeTower));

    EXPECT_FALSE(print.mark_step_started(PrintStep::WipeTower));
    EXPECT_EQ(print.step_table().entry(PrintStep::WipeTower).timestamp, done);
    EXPECT_EQ(p.warnings(PrintStep::WipeTower), std::vector<std::string>{"kept"});
    EXPECT_EQ(print.step_table().active_step(), -1);

    {
        std::scoped_lock lock(print.state_mutex());
        EXPECT_TRUE(print.invalidate_step(PrintStep::WipeTower));
    }
    EXPECT_EQ(p.cancels, 1);
    EXPECT_TRUE(print.mark_step_started(PrintStep::WipeTower));
    EXPECT_GT(print.step_table().entry(PrintStep::WipeTower).timestamp, done);
}

TEST(PrintState, DoneKeepsOnlyTheWarningsRaisedAgainAndReportsTheDropOnce) {
    ObservedPrint p;
    Print& print = p.print;
    ASSERT_TRUE(print.mark_step_started(PrintStep::SkirtBrim));
    print.record_warning(0, "a", 0);
    print.record_warning(1, "b", 0);
    print.record_warning(0, "c", 7);
    print.mark_step_done(PrintStep::SkirtBrim);
    EXPECT_TRUE(p.reports.empty()); // nothing was dropped

    {
        std::scoped_lock lock(print.state_mutex());
        print.invalidate_step(PrintStep::SkirtBrim);
    }
    ASSERT_TRUE(print.mark_step_started(PrintStep::SkirtBrim));
    print.record_warning(0, "c", 7);
    print.record_warning(0, "a", 0);
    print.mark_step_done(PrintStep::SkirtBrim);
    // "b" went; the others keep their previous order.
    EXPECT_EQ(p.warnings(PrintStep::SkirtBrim), (std::vector<std::string>{"a", "c"}));
    ASSERT_EQ(p.reports.size(), 1u);
    const PrintBase::SlicingStatus& r = p.reports[0];
    EXPECT_EQ(r.percent, -1);
    EXPECT_EQ(r.text, "");
    EXPECT_EQ(r.flags, PrintBase::UPDATE_PRINT_STEP_WARNINGS);
    EXPECT_EQ(r.warning_object_id, print.id());
    EXPECT_EQ(r.warning_step, int32_t(PrintStep::SkirtBrim));
}

TEST(PrintState, RecordWarningCases) {
    ObservedPrint p;
    Print& print = p.print;
    ASSERT_TRUE(print.mark_step_started(PrintStep::WipeTower));
    using Result = std::pair<int32_t, bool>;
    // New: appended.
    EXPECT_EQ(print.record_warning(0, "first", 3), Result(0, true));
    // Same text and level while current: nothing to report.
    EXPECT_EQ(print.record_warning(0, "first", 3), Result(0, false));
    // Same id, new text: replaced in place.
    EXPECT_EQ(print.record_warning(0, "second", 3), Result(0, true));
    // Same id and text, new level: replaced.
    EXPECT_EQ(print.record_warning(1, "second", 3), Result(0, true));
    // Id 0 matches by text among id-0 warnings only.
    EXPECT_EQ(print.record_warning(0, "second", 0), Result(0, true));
    EXPECT_EQ(p.warnings(PrintStep::WipeTower), (std::vector<std::string>{"second", "second"}));
    EXPECT_EQ(print.step_table().entry(PrintStep::WipeTower).warnings[0].level, 1);

    // A warning kept from an earlier run is not current: raising it again reports.
    print.mark_step_done(PrintStep::WipeTower);
    {
        std::scoped_lock lock(print.state_mutex());
        print.invalidate_step(PrintStep::WipeTower);
    }
    ASSERT_TRUE(print.mark_step_started(PrintStep::WipeTower));
    EXPECT_EQ(print.record_warning(0, "second", 0), Result(0, true));
    EXPECT_EQ(print.record_warning(0, "second", 0), Result(0, false));

    print.mark_step_done(PrintStep::WipeTower);
    EXPECT_THROW(print.record_warning(0, "late", 0), LogicError);
}

TEST(PrintState, ResetsAndTheExportThatFollows) {
    struct Case {
        const char* name;
        std::vector<PrintStep> reset;
        std::vector<PrintStepState> after; // states of steps 0 to 3
        int cancels;
    };
    using enum PrintStepState;
    const Case cases[] = {
        {"wipe tower", {PrintStep::WipeTower}, {Fresh, Done, Fresh, Fresh}, 2},
        {"skirt", {PrintStep::SkirtBrim}, {Done, Fresh, Fresh, Fresh}, 2},
        {"export alone", {PrintStep::GCodeExport}, {Done, Done, Fresh, Fresh}, 1},
        {"spare: fresh, but the export goes", {PrintStep::Spare}, {Done, Done, Fresh, Fresh}, 1},
    };
    for (const Case& c : cases) {
        ObservedPrint p;
        Print& print = p.print;
        for (PrintStep step :
             {PrintStep::WipeTower, PrintStep::SkirtBrim, PrintStep::GCodeExport}) {
            print.mark_step_started(step);
            print.mark_step_done(step);
        }
        EXPECT_TRUE(print.export_done()) << c.name;
        {
            std::scoped_lock lock(print.state_mutex());
            for (PrintStep step : c.reset)
                print.invalidate_step(step);
        }
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(p.state(PrintStep(i)), c.after[i]) << c.name << " step " << i;
        EXPECT_EQ(print.export_done(), c.after[2] == Done) << c.name;
        EXPECT_EQ(p.cancels, c.cancels) << c.name;
    }

    // The list form resets exactly the listed steps and runs the callback once.
    ObservedPrint p;
    for (PrintStep step : {PrintStep::WipeTower, PrintStep::SkirtBrim, PrintStep::GCodeExport}) {
        p.print.mark_step_started(step);
        p.print.mark_step_done(step);
    }
    const std::vector<PrintStep> two{PrintStep::WipeTower, PrintStep::SkirtBrim};
    std::scoped_lock lock(p.print.state_mutex());
    EXPECT_TRUE(p.print.reset_steps(two));
    EXPECT_EQ(p.cancels, 1);
    EXPECT_TRUE(p.print.step_table().is_done(PrintStep::GCodeExport));
    EXPECT_FALSE(p.print.reset_steps(two));
    EXPECT_EQ(p.cancels, 1);
}

TEST(PrintState, CanceledPrintRaisesAtStepBoundaries) {
    ObservedPrint p;
    Print& print = p.print;
    ASSERT_TRUE(print.mark_step_started(PrintStep::WipeTower));
    EXPECT_NO_THROW(print.raise_if_canceled());
    print.cancel();
    try {
        print.raise_if_canceled();
        FAIL() << "no exception";
    } catch (const CanceledException& e) {
        EXPECT_STREQ(e.what(), "Background processing has been canceled");
    }
    EXPECT_THROW(print.mark_step_done(PrintStep::WipeTower), CanceledException);
    EXPECT_THROW(print.mark_step_started(PrintStep::SkirtBrim), CanceledException);
    // Nothing changed, and the mutex was released on the way out.
    EXPECT_EQ(p.state(PrintStep::WipeTower), PrintStepState::Started);
    EXPECT_EQ(p.state(PrintStep::SkirtBrim), PrintStepState::Fresh);
}

TEST(PrintState, ObjectStepsUseTheirPrintsMutexAndReportAsTheObject) {
    ObservedPrint p;
    auto* object = new PrintObject(&p.print);
    p.print.objects().push_back(object);
    ASSERT_TRUE(object->mark_step_started(PrintObjectStep::Support));
    EXPECT_EQ(object->step_table().active_step(), 6);
    EXPECT_EQ(object->record_warning(0, "overhang", 0), (std::pair<int32_t, bool>(6, true)));
    object->mark_step_done(PrintObjectStep::Support);
    EXPECT_TRUE(object->is_step_done(PrintObjectStep::Support));
    EXPECT_FALSE(object->mark_step_started(PrintObjectStep::Support));
    EXPECT_TRUE(p.reports.empty());

    // A restarted run that does not raise the warning again drops it: one
    // report, naming the object.
    ASSERT_TRUE(object->mark_step_started(PrintObjectStep::Walls));
    object->record_warning(0, "thin", 0);
    ASSERT_TRUE(object->mark_step_started(PrintObjectStep::Walls));
    object->mark_step_done(PrintObjectStep::Walls);
    ASSERT_EQ(p.reports.size(), 1u);
    EXPECT_EQ(p.reports[0].flags, PrintBase::UPDATE_PRINT_OBJECT_STEP_WARNINGS);
    EXPECT_EQ(p.reports[0].warning_object_id, object->id());
    EXPECT_EQ(p.reports[0].warning_step, int32_t(PrintObjectStep::Walls));
    EXPECT_TRUE(object->step_table().entry(PrintObjectStep::Walls).warnings.empty());

    PrintObject orphan(nullptr);
    EXPECT_THROW(orphan.mark_step_started(PrintObjectStep::Slice), RuntimeError);
}

// A print with two objects and every print and object step done.
struct DonePrint : ObservedPrint {
    PrintObject* objects[2];

    // The first object is made from `model_object` when one is given.
    explicit DonePrint(ModelObject* model_object = nullptr) {
        for (PrintObject*& object : objects) {
            object = model_object == nullptr || object != objects[0]
                         ? new PrintObject(&print)
                         : new PrintObject(&print, model_object, Transform3d::Identity(),
                                           {{nullptr, model_object->instances[0], {}}});
            print.objects().push_back(object);
            for (size_t i = 0; i < print_object_step_count; ++i) {
                object->mark_step_started(PrintObjectStep(i));
                object->mark_step_done(PrintObjectStep(i));
            }
        }
        for (size_t i = 0; i < print_step_count; ++i) {
            print.mark_step_started(PrintStep(i));
            print.mark_step_done(PrintStep(i));
        }
    }
    // The print steps that are no longer done.
    std::vector<int> fresh_print_steps() {
        std::vector<int> out;
        for (size_t i = 0; i < print_step_count; ++i)
            if (!print.step_table().is_done(PrintStep(i)))
                out.push_back(int(i));
        return out;
    }
    std::vector<int> fresh_object_steps(const PrintObject& object) {
        std::vector<int> out;
        for (size_t i = 0; i < print_object_step_count; ++i)
            if (!object.step_table().is_done(PrintObjectStep(i)))
                out.push_back(int(i));
        return out;
    }
};

TEST(PrintState, ObjectResetsTakeTheirDependantsAndThePrintSteps) {
    struct Case {
        PrintObjectStep step;
        std::vector<int> object_steps;
        std::vector<int> print_steps;
        bool slicing_parameters_kept;
        // One cancel callback per batch that changed: the step, its
        // dependants, the skirt and brim, the export, the wipe tower.
        int cancels;
    };
    using enum PrintObjectStep;
    // Re-slicing also drops the curled extrusions, the support paths and the
    // lift overhangs, and new walls the curled extrusions.
    const Case cases[] = {
        {Slice, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11}, {0, 1, 2}, false, 5},
        {Walls, {1, 2, 3, 4, 5, 7, 11}, {0, 1, 2}, true, 5},
        {PrepareInfill, {3, 4, 5, 7, 11}, {0, 2}, true, 4},
        {Infill, {4, 5, 11}, {0, 1, 2}, true, 5},
        {Support, {6, 8}, {0, 1, 2}, false, 5},
        {Ironing, {5}, {0, 2}, true, 3},
        {CurledExtrusions, {2}, {0, 2}, true, 3},
        {DetectOverhangsForLift, {9}, {0, 2}, true, 3},
    };
    for (const Case& c : cases) {
        DonePrint p;
        p.objects[0]->slicing_parameters().valid = true;
        p.objects[0]->set_typed_slices(true);
        std::scoped_lock lock(p.print.state_mutex());
        EXPECT_TRUE(p.objects[0]->reset_step(c.step)) << int(c.step);
        EXPECT_EQ(p.fresh_object_steps(*p.objects[0]), c.object_steps) << int(c.step);
        EXPECT_TRUE(p.fresh_object_steps(*p.objects[1]).empty()) << int(c.step);
        EXPECT_EQ(p.fresh_print_steps(), c.print_steps) << int(c.step);
        EXPECT_EQ(p.objects[0]->slicing_parameters().valid, c.slicing_parameters_kept)
            << int(c.step);
        // The slices keep their kinds until infill preparation restores them.
        EXPECT_TRUE(p.objects[0]->typed_slices()) << int(c.step);
        EXPECT_EQ(p.cancels, c.cancels) << int(c.step);
        // A second reset finds nothing left to reset.
        EXPECT_FALSE(p.objects[0]->reset_step(c.step)) << int(c.step);
        EXPECT_EQ(p.cancels, c.cancels) << int(c.step);
    }

    DonePrint p;
    p.objects[1]->slicing_parameters().valid = true;
    std::scoped_lock lock(p.print.state_mutex());
    EXPECT_TRUE(p.objects[1]->reset_all_steps());
    // The object's steps and the print's, one batch each.
    EXPECT_EQ(p.cancels, 2);
    EXPECT_EQ(p.fresh_object_steps(*p.objects[1]).size(), print_object_step_count);
    EXPECT_EQ(p.fresh_print_steps(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_FALSE(p.objects[1]->slicing_parameters().valid);
    EXPECT_FALSE(p.objects[1]->invalidate_all_steps([] { FAIL() << "nothing was reset"; }));
}

TEST(PrintState, ChangedObjectOptionsResetTheirSteps) {
    struct Case {
        std::vector<std::string> keys;
        std::vector<int> object_steps;
        std::vector<int> print_steps;
        // Settings of the object and values before and after, as key=value.
        std::vector<std::pair<std::string, std::string>> before = {};
        std::vector<std::pair<std::string, std::string>> after = {};
        int extruders = 1;
        bool spiral = false;
    };
    const std::vector<int> all{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const std::vector<int> from_slice{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11};
    const std::vector<int> from_walls{1, 2, 3, 4, 5, 6, 7, 8, 11};
    const Case cases[] = {
        {{}, {}, {}},
        {{"nozzle_diameter"}, all, {0, 1, 2, 3}},
        {{"brim_type"},
         {6, 8},
         {0, 1, 2},
         {{"brim_type", "auto_brim"}},
         {{"brim_type", "brim_ears"}}},
        {{"brim_type"},
         from_walls,
         {0, 1, 2},
         {{"brim_type", "auto_brim"}},
         {{"brim_type", "outer_only"}}},
        {{"sparse_infill_density"},
         {3, 4, 5, 7, 11},
         {0, 2},
         {{"sparse_infill_density", "15%"}},
         {{"sparse_infill_density", "20%"}}},
        {{"sparse_infill_density"},
         {1, 2, 3, 4, 5, 7, 11},
         {0, 1, 2},
         {{"sparse_infill_density", "0%"}},
         {{"sparse_infill_density", "20%"}}},
        {{"sparse_infill_density"},
         {1, 2, 3, 4, 5, 7, 11},
         {0, 1, 2},
         {{"sparse_infill_density", "50%"}},
         {{"sparse_infill_density", "100%"}}},
        {{"top_shell_layers"},
         from_slice,
         {0, 1, 2},
         {{"top_shell_layers", "0"}},
         {{"top_shell_layers", "3"}},
         2},
        {{"top_shell_layers"},
         {3, 4, 5, 7, 11},
         {0, 2},
         {{"top_shell_layers", "0"}},
         {{"top_shell_layers", "3"}},
         1},
        {{"top_shell_layers"},
         {3, 4, 5, 7, 11},
         {0, 2},
         {{"top_shell_layers", "2"}},
         {{"top_shell_layers", "3"}},
         2},
        {{"bottom_shell_layers"},
         from_slice,
         {0, 1, 2},
         {{"bottom_shell_layers", "2"}},
         {{"bottom_shell_layers", "3"}},
         1,
         true},
        {{"enable_support"}, {6, 8}, {0, 1, 2}, {{"support_top_z_distance", "0.2"}}, {}},
        {{"enable_support"}, from_slice, {0, 1, 2}, {{"support_top_z_distance", "0"}}, {}},
        {{"bridge_flow"}, {}, {}, {{"support_top_z_distance", "0"}}, {}},
        {{"bridge_flow"}, from_walls, {0, 1, 2}, {{"support_top_z_distance", "0.2"}}, {}},
        {{"internal_solid_infill_line_width"}, {1, 2, 3, 4, 5, 7, 11}, {0, 1, 2}},
        {{"top_surface_pattern"}, {4, 5, 11}, {0, 1, 2}},
        {{"seam_position", "bridge_speed"}, {}, {2}},
        {{"flush_into_objects"}, {}, {0, 2}},
        {{"support_style", "layer_height"}, from_slice, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        const std::string name = c.keys.empty() ? "(none)" : c.keys.front();
        // Colour painting of the part decides the extruders the object uses.
        Model model;
        ModelObject* model_object = model.add_object();
        ModelVolume* part = model_object->add_volume(TriangleMesh(test::box({0, 0, 0}, {1, 1, 1})));
        model_object->add_instance();
        for (int e = 1; e <= c.extruders; ++e)
            part->mmu_segmentation_facets.triangle_from_hex(e - 1, e == 1 ? "4" : "8");
        DonePrint p(model_object);
        PrintObject& object = *p.objects[0];
        ASSERT_EQ(object.used_extruders().size(), size_t(c.extruders)) << name;
        p.print.config().spiral_mode.value = c.spiral;
        PrintObjectConfig before = object.config();
        PrintObjectConfig after = object.config();
        PrintRegionConfig region_before, region_after;
        for (const auto& [key, value] : c.before) {
            if (object.config().has(key))
                object.config().set_from_text(key, value);
            if (before.has(key))
                before.set_from_text(key, value);
            if (region_before.has(key))
                region_before.set_from_text(key, value);
        }
        for (const auto& [key, value] : c.after) {
            if (after.has(key))
                after.set_from_text(key, value);
            if (region_after.has(key))
                region_after.set_from_text(key, value);
        }
        const bool region_keys = !c.keys.empty() && region_before.has(c.keys.front());
        std::scoped_lock lock(p.print.state_mutex());
        const bool changed =
            region_keys
                ? object.reset_steps_for_changed_options(region_before, region_after, c.keys)
                : object.reset_steps_for_changed_options(before, after, c.keys);
        EXPECT_EQ(changed, !c.object_steps.empty() || !c.print_steps.empty()) << name;
        EXPECT_EQ(p.fresh_object_steps(object), c.object_steps) << name;
        EXPECT_EQ(p.fresh_print_steps(), c.print_steps) << name;
        EXPECT_TRUE(p.fresh_object_steps(*p.objects[1]).empty()) << name;
    }
}

TEST(PrintState, ChangedOptionKeysResetTheirSteps) {
    struct Case {
        std::vector<std::string> keys;
        std::vector<int> print_steps;
        std::vector<int> object_steps; // of every object
        bool changed;
    };
    const Case cases[] = {
        {{"skirt_loops"}, {1, 2}, {}, true},
        {{"wipe_tower_x"}, {1, 2}, {}, true},
        {{"chamber_temperature"}, {2}, {}, true},
        {{"nozzle_diameter"}, {0, 1, 2}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11}, true},
        {{"enable_prime_tower"}, {0, 1, 2}, {}, true},
        {{"filament_soluble"}, {0, 1, 2}, {6, 8}, true},
        {{"wall_sequence"}, {0, 1, 2}, {1, 2, 3, 4, 5, 6, 7, 8, 11}, true},
        {{"z_hop_types"}, {0, 2}, {9}, true},
        {{"no_such_key"}, {0, 1, 2, 3}, {}, true},
        // Duplicates collapse, and the unknown key still resets all.
        {{"z_hop", "wipe", "unknown", "z_hop"}, {0, 1, 2, 3}, {}, true},
        {{}, {}, {}, false},
    };
    for (const Case& c : cases) {
        const std::string name = c.keys.empty() ? "(none)" : c.keys.front();
        DonePrint p;
        std::scoped_lock lock(p.print.state_mutex());
        EXPECT_EQ(p.print.reset_steps_for_changed_options(c.keys), c.changed) << name;
        EXPECT_EQ(p.fresh_print_steps(), c.print_steps) << name;
        for (const PrintObject* object : p.objects)
            EXPECT_EQ(p.fresh_object_steps(*object), c.object_steps) << name;
        EXPECT_FALSE(p.print.reset_steps_for_changed_options(c.keys)) << name;
    }
}

TEST(Print, ConstructionIdsAndClear) {
    ObservedPrint p;
    Print& print = p.print;
    EXPECT_EQ(print.printer_technology(), ptFFF);
    EXPECT_TRUE(print.empty());
    EXPECT_TRUE(print.object_ids().empty());
    EXPECT_FALSE(print.is_vendor_printer());
    EXPECT_FALSE(print.is_multi_colour());
    EXPECT_FALSE(print.is_model_family());
    EXPECT_FALSE(print.export_done());
    EXPECT_EQ(print.modified_count(), 0);
    EXPECT_FALSE(print.conflict_report().has_value());
    EXPECT_EQ(print.wipe_tower_footprint().height, -FLT_MAX);
    EXPECT_EQ(print.plate_index(), 0);
    EXPECT_NE(Print().id(), print.id());

    // Clearing an empty print still resets its steps and empties its model.
    print.model().add_object();
    print.mark_step_started(PrintStep::SkirtBrim);
    print.clear();
    EXPECT_EQ(p.state(PrintStep::SkirtBrim), PrintStepState::Fresh);
    EXPECT_EQ(p.cancels, 1);
    EXPECT_TRUE(print.model().objects.empty());

    auto* a = new PrintObject(&print);
    auto* b = new PrintObject(&print);
    print.objects() = {a, b};
    EXPECT_EQ(print.object_ids(), (std::vector<uint64_t>{a->id(), b->id()}));
    EXPECT_FALSE(print.empty());
    print.clear(); // deletes both (the leak checker watches)
    EXPECT_TRUE(print.empty());
    EXPECT_EQ(p.cancels, 1); // every step was fresh already
}

// The print's template parser reads line-width options as millimetres of the nozzle of
// the active extruder.
TEST(Print, TemplatesReadLineWidthsInMillimetres) {
    Print print;
    DynamicConfig& own = print.placeholder_parser().own_variables();
    own.put_owned_option("nozzle_diameter",
                         std::make_unique<ConfigOptionFloats>(std::vector<double>{0.4, 0.6}));
    own.put_owned_option("outer_wall_line_width",
                         std::make_unique<ConfigOptionFloatOrPercent>(150, true));
    EXPECT_EQ(print.placeholder_parser().evaluate_template("{outer_wall_line_width}", 1), "0.9");
}

} // namespace
} // namespace Plyvex
