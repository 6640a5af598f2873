// The adaptive layer tool: its command's values and requests, the mode's
// group tracking and texture, profile changes with undo and redo, and the
// left-button handling.
#include "hubcore/CallLog.h"
#include "hubcore/Kernel.h"
#include "orbiscene/Pickable.h"
#include "strataflex/AdaptiveLayerCommand.h"
#include "strataflex/AdaptiveLayerMode.h"
#include "strataflex/AdaptiveUndoCommand.h"
#include "testhost/PluginHost.h"
#include "testhost/tests/HostScene.hpp"
#include "testing/CapturedLog.hpp"

#include <gtest/gtest.h>

namespace {

using halverin_kernel::ModelGroup;
using halverin_kernel::ModelN;
using host_scene::mouseAt;

// Exercises the adaptive layer tool against the host's scene, without loading the plug-in. The
// fixture builds two groups: the left one has two normal models and a modifier, the right one a
// single model, and a1 starts with a profile of its own so that undo has something distinct to
// restore. Tests select through the host, drive the command or its mode, and then read the models,
// the undo stack and the call log. The tear-down leaves the mode first, while the command and
// models still exist, and clears the undo stack before resetting the host.
class AdaptiveLayer : public ::testing::Test {
protected:
    void SetUp() override {
        PluginHost::ensureApplication();
        halverin_kernel::resetHost();
        left = halverin_kernel::addModelGroup(1);
        a1 = halverin_kernel::addModelN(left, 11, QStringLiteral("a1"),
                                        host_scene::stripMesh(4, 10.0f));
        a2 = halverin_kernel::addModelN(left, 12, QStringLiteral("a2"),
                                        host_scene::stripMesh(4, 8.0f));
        modifier =
            halverin_kernel::addModelN(left, 13, QStringLiteral("m"), host_scene::stripMesh(2));
        modifier->setModelNType(1);
        right = halverin_kernel::addModelGroup(2);
        b1 = halverin_kernel::addModelN(right, 21, QStringLiteral("b1"),
                                        host_scene::stripMesh(4, 5.0f));
        a1->setLayerHeightProfile({0.0, 0.1});
        command = std::make_unique<AdaptiveLayerCommand>();
    }
    void TearDown() override {
        halverin_kernel::setVisOperationMode(nullptr);
        halverin_kernel::getKernel()->modelSpaceUndo()->undoStack()->clear();
        command.reset();
        halverin_kernel::resetHost();
    }

    QUndoStack* undoStack() { return halverin_kernel::getKernel()->modelSpaceUndo()->undoStack(); }

    ModelGroup* left = nullptr;
    ModelGroup* right = nullptr;
    ModelN* a1 = nullptr;
    ModelN* a2 = nullptr;
    ModelN* modifier = nullptr;
    ModelN* b1 = nullptr;
    std::unique_ptr<AdaptiveLayerCommand> command;
};

// Covers the time before the first execute, when the command has no mode yet.
TEST_F(AdaptiveLayer, CommandValuesAndRequestsWithoutAMode) {
    EXPECT_EQ(command->speedVal(), 0.5f);
    EXPECT_EQ(command->radiusVal(), 5);
    EXPECT_FALSE(command->keepMin());
    EXPECT_EQ(command->orderindex, 4);
    // Nothing is selected yet; the same check turns true below once a1 is.
    EXPECT_FALSE(command->checkSelect());
    int notified = 0;
    QObject::connect(command.get(), &AdaptiveLayerCommand::valChanged, [&notified] { ++notified; });
    EXPECT_TRUE(command->setProperty("speedVal", 0.8f));
    EXPECT_TRUE(command->setProperty("keepMin", true));
    EXPECT_EQ(command->property("speedVal").toFloat(), 0.8f);
    EXPECT_TRUE(command->keepMin());
    // Writing a property through Qt does not emit its NOTIFY signal, and the setters do not
    // either, so two writes give no notification.
    EXPECT_EQ(notified, 0);

    halverin_kernel::selectModelN(a1, false, false);
    EXPECT_TRUE(command->checkSelect());
    halverin_kernel::clearCallLog();
    command->adapted();
    command->smooth();
    command->reset();
    // An empty log shows that the requests stopped in the command, without reaching the profile
    // functions.
    EXPECT_TRUE(halverin_kernel::callLog().isEmpty());
    EXPECT_EQ(undoStack()->count(), 0);
}

TEST_F(AdaptiveLayer, ExecuteTogglesTheModeAndItsEffect) {
    halverin_kernel::selectGroup(left, false);
    command->execute();
    AdaptiveLayerMode* mode = command->operateMode();
    // The lines below dereference the mode, so a null one has to end the test here.
    ASSERT_NE(mode, nullptr);
    EXPECT_TRUE(mode->attached());
    EXPECT_EQ(halverin_kernel::visOperationMode(), mode);
    EXPECT_EQ(mode->trackedGroup(), left);
    // The mode prepends itself, so it comes before other handlers of the left button.
    EXPECT_EQ(halverin_kernel::leftMouseEventHandlers().front(), mode);
    EXPECT_EQ(a1->effect(), ModelN::Effect::variableLayerHeight);
    // The modifier belongs to the same group but is not among its normal models, so its effect
    // stays as it was.
    EXPECT_EQ(modifier->effect(), ModelN::Effect::defaultModel);
    EXPECT_EQ(left->layersTexture().size(), QSize(1, 4096));

    command->execute();
    EXPECT_FALSE(mode->attached());
    EXPECT_EQ(halverin_kernel::visOperationMode(), nullptr);
    EXPECT_EQ(a1->effect(), ModelN::Effect::defaultModel);
    EXPECT_TRUE(halverin_kernel::leftMouseEventHandlers().isEmpty());

    command->execute();
    // Leaving the mode does not delete it; the third execute attaches the same object again.
    EXPECT_EQ(command->operateMode(), mode);
    EXPECT_TRUE(mode->attached());
}

TEST_F(AdaptiveLayer, TracksOneGroupFromTheSelection) {
    // Selects a part rather than its group, so the group has to be found through the selected
    // parts.
    halverin_kernel::selectModelN(a2, false, false);
    command->execute();
    AdaptiveLayerMode* mode = command->operateMode();
    EXPECT_EQ(mode->trackedGroup(), left);
    const int textures = left->textureUpdates();
    // Reselecting the same group builds no new texture.
    halverin_kernel::selectGroup(left, false);
    // The count would rise if refresh rebuilt the display for a group it already tracks.
    EXPECT_EQ(left->textureUpdates(), textures);

    // Parts of two groups: no current group, the old one back to its default
    // effect, and every request does nothing but say so.
    halverin_kernel::selectModelN(a1, false, false);
    // The second argument adds b1 to the selection instead of replacing a1, which leaves parts of
    // two groups selected.
    halverin_kernel::selectModelN(b1, true, false);
    EXPECT_EQ(mode->trackedGroup(), nullptr);
    EXPECT_EQ(a1->effect(), ModelN::Effect::defaultModel);
    testing_support::start_log_capture();
    command->adapted();
    command->smooth();
    command->reset();
    const std::string log = testing_support::take_log_capture();
    // The requests gave up before apply, so nothing was pushed.
    EXPECT_EQ(undoStack()->count(), 0);
    EXPECT_NE(log.find("error: group mesh empty!"), std::string::npos) << log;
    // smooth logs its values before it checks the meshes, so this line appears even though the
    // request is refused. The radius is the command's default.
    EXPECT_NE(log.find(" smooth radiusVal = 5   keepMin = 0"), std::string::npos) << log;
    EXPECT_NE(log.find("AdaptiveLayerMode::reset()"), std::string::npos) << log;
}

TEST_F(AdaptiveLayer, AdaptedProfileWithUndoAndRedo) {
    halverin_kernel::selectGroup(left, false);
    command->execute();
    command->adapted();
    const std::vector<double> adaptive = left->layerHeightProfile();
    // An empty profile would make the later comparisons with it meaningless.
    ASSERT_FALSE(adaptive.empty());
    // One command per normal model; the first redo at push time changed nothing.
    EXPECT_EQ(undoStack()->count(), 2);
    // apply has stored the new profile on the group; the models keep their own until a later redo
    // writes it.
    EXPECT_EQ(a1->layerHeightProfile(), (std::vector<double>{0.0, 0.1}));
    EXPECT_TRUE(a2->layerHeightProfile().empty());

    halverin_kernel::clearCallLog();
    // Two steps, because the one request pushed a command for a1 and another for a2.
    undoStack()->undo();
    undoStack()->undo();
    // One entry for each undone command, as each switches the mode by itself.
    EXPECT_EQ(halverin_kernel::callsStartingWith("switchMode"),
              (QStringList{"switchMode 32", "switchMode 32"}));
    EXPECT_EQ(a1->layerHeightProfile(), (std::vector<double>{0.0, 0.1}));
    EXPECT_TRUE(a2->layerHeightProfile().empty());
    // Undo writes to the models, so the group still holds the adaptive profile.
    EXPECT_EQ(left->layerHeightProfile(), adaptive);

    undoStack()->redo();
    undoStack()->redo();
    // This is the second redo the commands see, the first one after the push, so it takes effect
    // and both models receive the profile.
    EXPECT_EQ(a1->layerHeightProfile(), adaptive);
    EXPECT_EQ(a2->layerHeightProfile(), adaptive);
    EXPECT_EQ(a1->effect(), ModelN::Effect::variableLayerHeight);

    // Detaching keeps the group's profile as last applied.
    command->execute();
    EXPECT_EQ(left->layerHeightProfile(), adaptive);
    // Detaching resets the effect but not the profile.
    EXPECT_EQ(a1->effect(), ModelN::Effect::defaultModel);
}

TEST_F(AdaptiveLayer, ResetAndSmoothApplyProfiles) {
    halverin_kernel::selectGroup(left, false);
    command->execute();
    command->reset();
    EXPECT_TRUE(left->layerHeightProfile().empty());
    // Both undo calls below rely on there being two commands.
    ASSERT_EQ(undoStack()->count(), 2);
    undoStack()->undo();
    undoStack()->undo();
    // The value comes back from the command's copy of a1's own profile.
    EXPECT_EQ(a1->layerHeightProfile(), (std::vector<double>{0.0, 0.1}));

    // A negative radius reaches the smoothing as an unsigned value.
    command->setRadiusVal(-1);
    halverin_kernel::clearCallLog();
    command->smooth();
    // The cast to a 32-bit unsigned int adds 2^32 to -1, giving 4294967295; the 0 is keepMin.
    EXPECT_EQ(halverin_kernel::callsStartingWith("smoothHeightProfile"),
              QStringList{"smoothHeightProfile 4294967295 0"});
}

TEST_F(AdaptiveLayer, LeftButtonSelectsTheGroupBeforeMoving) {
    halverin_kernel::selectGroup(left, false);
    command->execute();
    AdaptiveLayerMode* mode = command->operateMode();
    // The press will hit b1, whose group is not the selected one, so the mode has to change the
    // selection first.
    halverin_kernel::setPickHit(QPoint(5, 5), b1, 0);
    halverin_kernel::clearCallLog();
    QMouseEvent press = mouseAt(QEvent::MouseButtonPress, 5, 5);
    mode->onLeftMouseButtonPress(&press);
    const QStringList& log = halverin_kernel::callLog();
    // indexOf gives -1 for a missing entry, so this check is needed: without it, the order check
    // below would pass even if no group had been selected.
    EXPECT_GE(log.indexOf("selectGroup 2 0"), 0);
    EXPECT_GT(log.indexOf("MoveOperateMode::press 5,5"), log.indexOf("selectGroup 2 0"));
    EXPECT_FALSE(mode->m_leftPressPass);
    // The mode is also a selection tracer, so selecting the group during the press has already
    // moved the tracking to it.
    EXPECT_EQ(mode->trackedGroup(), right);

    // Two objects at different points, one of the indicator class and one of the plain base class,
    // tell the two outcomes of a click apart.
    orbiscene::IndicatorPickable handle;
    orbiscene::Pickable plain;
    halverin_kernel::setPickableHit(QPoint(7, 7), &handle);
    halverin_kernel::setPickableHit(QPoint(8, 8), &plain);
    QMouseEvent onHandle = mouseAt(QEvent::MouseButtonRelease, 7, 7);
    mode->onLeftMouseButtonClick(&onHandle);
    EXPECT_TRUE(mode->m_leftClickPass);
    QMouseEvent onPlain = mouseAt(QEvent::MouseButtonRelease, 8, 8);
    mode->onLeftMouseButtonClick(&onPlain);
    // The flag was true after the previous click, so this also shows that each click sets it
    // afresh.
    EXPECT_FALSE(mode->m_leftClickPass);
    // The mode handles clicks alone and does not call the base class.
    EXPECT_TRUE(halverin_kernel::callsStartingWith("MoveOperateMode::click").isEmpty());
}

// Checks that a command can still be undone and redone after the mode it was given is deleted, and
// that it skips a deleted model.
TEST_F(AdaptiveLayer, UndoCommandOutlivesItsModeAndModel) {
    AdaptiveUndoCommand empty;
    empty.setData(nullptr, nullptr);
    EXPECT_TRUE(empty.serialName().isEmpty());
    // The first redo returns early; the second one and the undo go as far as the model lookup and
    // must cope with finding none.
    empty.redo();
    empty.redo();
    empty.undo();

    // Has no parent, so the test can delete it while the command is still on the stack.
    auto* mode = new AdaptiveLayerMode();
    // Allocated on the heap because the undo stack takes ownership when it is pushed.
    auto* change = new AdaptiveUndoCommand();
    change->setData(mode, a2);
    change->setProfiles({}, {0.0, 0.3});
    halverin_kernel::getKernel()->modelSpaceUndo()->executeCommand(change);
    // Pushing used up the redo that does nothing, so a2 has no profile yet.
    EXPECT_TRUE(a2->layerHeightProfile().empty());
    delete mode;
    // The guarded pointer has become null by itself; undo and redo work from the serial name and
    // do not need the mode.
    EXPECT_EQ(change->mode(), nullptr);
    undoStack()->undo();
    undoStack()->redo();
    EXPECT_EQ(a2->layerHeightProfile(), (std::vector<double>{0.0, 0.3}));
    // A model that is gone is skipped.
    delete a2;
    // Cleared so the fixture does not keep a pointer to the deleted model.
    a2 = nullptr;
    // The lookup fails and the command returns before switching the mode or writing a profile.
    undoStack()->undo();
    EXPECT_EQ(halverin_kernel::findModelBySerialName("a2"), nullptr);
}

} // namespace
