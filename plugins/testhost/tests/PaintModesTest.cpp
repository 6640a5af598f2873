// The support, seam and colour painting modes in the host: palettes, mouse
// buttons and keys, write-back of changed paint only, and undo and redo.
#include "hubcore/CallLog.h"
#include "hubcore/Kernel.h"
#include "testhost/PluginHost.h"
#include "testhost/tests/HostScene.hpp"

#include <gtest/gtest.h>

#include <QKeyEvent>

namespace {

using halverin_kernel::ModelGroup;
using halverin_kernel::ModelN;
using host_scene::mouseAt;

// These numbers select the mode in host_scene::paintMode and equal the tool types that the
// plug-ins register in PluginFrameTest.cpp.
constexpr int supportType = 16;
constexpr int seamType = 15;
constexpr int colourType = 14;

// Each test gets a fresh host with group 7 holding models 71 and 72, eight facets each. Painting
// needs three steps in this order: load the plug-in, select the group, then make the mode the
// scene's operate mode. Paint made with stroke() stays in the mode at first and reaches the model
// later, for support and seam when the mode is left.
class PaintModes : public ::testing::Test {
protected:
    void SetUp() override {
        PluginHost::ensureApplication();
        halverin_kernel::resetHost();
        group = halverin_kernel::addModelGroup(7);
        first = halverin_kernel::addModelN(group, 71, QStringLiteral("first"),
                                           host_scene::stripMesh(8));
        second = halverin_kernel::addModelN(group, 72, QStringLiteral("second"),
                                            host_scene::stripMesh(8));
        // A mouse event finds a facet only at a point registered here: (1, 1) gives facet 3 of
        // `first`, (2, 1) facet 4. Any other point, such as (50, 50), counts as away from the
        // models.
        halverin_kernel::setPickHit(QPoint(1, 1), first, 3);
        halverin_kernel::setPickHit(QPoint(2, 1), first, 4);
        halverin_kernel::setPickHit(QPoint(3, 1), second, 5);
    }
    void TearDown() override { halverin_kernel::resetHost(); }

    // Loads `plugin`, initialises it and returns its painting mode.
    PaintOperateMode* loadMode(const char* name, int type) {
        // The fixture keeps the plug-in loaded while a test uses the returned mode. Take the mode
        // as gone after plugin.reset().
        plugin = std::make_unique<PluginHost::LoadedPlugin>(name);
        EXPECT_TRUE(plugin->loaded()) << plugin->errorString().toStdString();
        // ASSERT_TRUE can't be used in a function that returns a value, so a failed load is
        // recorded above and reported as null. Callers stop on it with ASSERT_NE.
        if (!plugin->loaded())
            return nullptr;
        plugin->interface()->initialize();
        return host_scene::paintMode(type);
    }

    // Press and release fall on the same point with no move between, so a stroke paints the single
    // facet registered there. Every button other than the left one takes the right-button path.
    void stroke(PaintOperateMode* mode, int x, int y, Qt::MouseButton button) {
        QMouseEvent press = mouseAt(QEvent::MouseButtonPress, x, y, button);
        QMouseEvent release = mouseAt(QEvent::MouseButtonRelease, x, y, button);
        if (button == Qt::LeftButton) {
            mode->onLeftMouseButtonPress(&press);
            mode->onLeftMouseButtonRelease(&release);
        } else {
            mode->onRightMouseButtonPress(&press);
            mode->onRightMouseButtonRelease(&release);
        }
    }

    ModelGroup* group = nullptr;
    ModelN* first = nullptr;
    ModelN* second = nullptr;
    std::unique_ptr<PluginHost::LoadedPlugin> plugin;
};

// A firstRed of zero or less means that the palette must be empty; otherwise it is the red part of
// the first of three colours. The two states are the strings expected on the facets painted with
// the left and the right button.
struct PaletteCase {
    const char* plugin;
    int type;
    int engine;
    const char* leftState;
    const char* rightState;
    float firstRed;
    QList<int> defaultFlags;
};

TEST_F(PaintModes, TwoButtonPaletteFollowsTheEngineType) {
    const PaletteCase cases[] = {
        {"propbrush", supportType, 0, "2", "3", 0.87f, {1}},
        {"propbrush", supportType, 1, "1", "2", 0.32f, {3}},
        {"joinbrush", seamType, 0, "2", "3", 0.87f, {1}},
        {"joinbrush", seamType, 1, "1", "2", 0.32f, {3}},
        // Another engine leaves the palette, the indexes and the flags alone.
        {"propbrush", supportType, 2, "1", "2", -1.0f, {}},
    };
    for (const PaletteCase& c : cases) {
        SCOPED_TRACE(std::string(c.plugin) + " engine " + std::to_string(c.engine));
        // GoogleTest runs SetUp once per test, not per case, so each case rebuilds the host by
        // hand. That also renews `group`, `first` and `second`, whose old values must not be used
        // after a reset.
        SetUp();
        // The engine type is set before the plug-in is loaded and the mode entered, so both see it
        // from the start.
        halverin_kernel::getKernel()->globalConst()->setEngineType(
            halverin_kernel::EngineType(c.engine));
        PaintOperateMode* mode = loadMode(c.plugin, c.type);
        ASSERT_NE(mode, nullptr);
        halverin_kernel::selectGroup(group, false);
        halverin_kernel::setVisOperationMode(mode);
        ASSERT_TRUE(mode->isRunning());
        EXPECT_EQ(mode->defaultFlags(), c.defaultFlags);
        if (c.firstRed > 0.0f) {
            ASSERT_EQ(mode->colorsList().size(), 3u);
            EXPECT_EQ(mode->colorsList()[0][0], c.firstRed);
        } else {
            EXPECT_TRUE(mode->colorsList().empty());
        }
        // Left paints facet 3 and right paints facet 4. For engine 0 the model must then hold "2"
        // at index 3 and "3" at index 4; for engine 1 it must hold "1" and "2".
        stroke(mode, 1, 1, Qt::LeftButton);
        stroke(mode, 2, 1, Qt::RightButton);
        // The facets are read from the model, not from the mode, so the mode has to be left first
        // for the paint to be written back.
        halverin_kernel::setVisOperationMode(nullptr);
        const std::vector<std::string> stored =
            c.type == supportType ? first->getSupport2Facets() : first->getSeam2Facets();
        ASSERT_EQ(stored.size(), 8u);
        EXPECT_EQ(stored[3], c.leftState);
        EXPECT_EQ(stored[4], c.rightState);
        // Facet 0 was never touched and keeps the empty string, which is how an unpainted facet is
        // stored.
        EXPECT_EQ(stored[0], "");
        plugin.reset();
        TearDown();
    }
}

TEST_F(PaintModes, DetachWritesBackOnlyChangedModels) {
    for (const auto& [name, type] :
         {std::pair{"propbrush", supportType}, std::pair{"joinbrush", seamType}}) {
        SCOPED_TRACE(name);
        SetUp();
        PaintOperateMode* mode = loadMode(name, type);
        ASSERT_NE(mode, nullptr);
        halverin_kernel::selectGroup(group, false);
        halverin_kernel::setVisOperationMode(mode);
        // Clearing the log after the mode is entered keeps the calls made on entry out of the
        // comparison below.
        halverin_kernel::clearCallLog();
        stroke(mode, 1, 1, Qt::LeftButton);
        halverin_kernel::setVisOperationMode(nullptr);
        const QString setter = type == supportType ? "setSupport2Facets" : "setSeam2Facets";
        // The prefix matches setters on either model, so the exact list shows both that `first`
        // was written once and that the unpainted `second` was not written at all.
        EXPECT_EQ(halverin_kernel::callsStartingWith("ModelN::set"),
                  QStringList{"ModelN::" + setter + " first"});
        EXPECT_EQ(first->dirtyCount(), 1);
        EXPECT_EQ(second->dirtyCount(), 0);
        EXPECT_TRUE(mode->validModels().isEmpty());
        plugin.reset();
        TearDown();
    }
}

TEST_F(PaintModes, DetachWhenNotRunning) {
    PaintOperateMode* seam = loadMode("joinbrush", seamType);
    ASSERT_NE(seam, nullptr);
    halverin_kernel::selectGroup(group, false);
    // This fills the valid models from the selected group without entering the mode, so the detach
    // below meets a mode that has models but isn't running.
    seam->initValidModels();
    halverin_kernel::clearCallLog();
    seam->onDettach();
    // The seam mode ignores such a detach completely: nothing is logged and both models stay in
    // its list.
    EXPECT_TRUE(halverin_kernel::callLog().isEmpty());
    EXPECT_EQ(seam->validModels().size(), 2);
    plugin.reset();

    PaintOperateMode* colour = loadMode("tintbrush", colourType);
    ASSERT_NE(colour, nullptr);
    // The group is still selected from the seam half, since only the plug-in was replaced and the
    // host was not reset.
    colour->initValidModels();
    halverin_kernel::clearCallLog();
    colour->onDettach();
    // The colour mode differs from the seam mode here: it empties its list and updates the wipe
    // towers once even when not running, yet makes no logged call on a model.
    EXPECT_TRUE(colour->validModels().isEmpty());
    EXPECT_EQ(halverin_kernel::callsStartingWith("updateWipeTowers").size(), 1);
    EXPECT_TRUE(halverin_kernel::callsStartingWith("ModelN::").isEmpty());
}

TEST_F(PaintModes, RightPressAwayFromModelsGoesToTheScene) {
    PaintOperateMode* mode = loadMode("propbrush", supportType);
    ASSERT_NE(mode, nullptr);
    halverin_kernel::selectGroup(group, false);
    halverin_kernel::setVisOperationMode(mode);
    QMouseEvent press = mouseAt(QEvent::MouseButtonPress, 50, 50, Qt::RightButton);
    mode->onRightMouseButtonPress(&press);
    EXPECT_FALSE(mode->rightButtonStroke());
    EXPECT_EQ(mode->sceneEvents(), QStringList{"rightPress 50,50"});
    EXPECT_TRUE(mode->m_rightPressPass);
    QMouseEvent release = mouseAt(QEvent::MouseButtonRelease, 50, 50, Qt::RightButton);
    mode->onRightMouseButtonRelease(&release);
    // A press and release away from the models must not leave an empty step on the undo stack.
    EXPECT_EQ(halverin_kernel::getKernel()->modelSpaceUndo()->undoStack()->count(), 0);

    // A right stroke over a model keeps the event from the scene.
    QMouseEvent onModel = mouseAt(QEvent::MouseButtonPress, 1, 1, Qt::RightButton);
    // m_rightPressPass is still true from the press at (50, 50), so finding it false below shows
    // that this press cleared it.
    mode->onRightMouseButtonPress(&onModel);
    EXPECT_TRUE(mode->rightButtonStroke());
    EXPECT_FALSE(mode->m_rightPressPass);
    EXPECT_FALSE(mode->m_rightClickPass);
    // The release is the earlier event at (50, 50), off the model. The stroke ends all the same
    // and puts exactly one command on the undo stack.
    mode->onRightMouseButtonRelease(&release);
    EXPECT_FALSE(mode->rightButtonStroke());
    EXPECT_EQ(halverin_kernel::getKernel()->modelSpaceUndo()->undoStack()->count(), 1);
}

TEST_F(PaintModes, ColourDigitKeysChoosePaletteEntries) {
    PaintOperateMode* mode = loadMode("tintbrush", colourType);
    ASSERT_NE(mode, nullptr);
    QKeyEvent nine(QEvent::KeyPress, Qt::Key_9, Qt::NoModifier);
    mode->onKeyPress(&nine);
    // Digits count from one and palette indexes from zero: key 9 gives index 8 and key 1, further
    // down, gives index 0.
    EXPECT_EQ(mode->colorIndex(), 8);
    EXPECT_FALSE(mode->m_keyPass);
    // Key 9 left the flag false. It is set back by hand so that the next two keys can be seen to
    // leave it alone.
    mode->m_keyPass = true;
    QKeyEvent zero(QEvent::KeyPress, Qt::Key_0, Qt::NoModifier);
    mode->onKeyPress(&zero);
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    mode->onKeyPress(&letter);
    // Neither 0 nor a letter chooses an entry. Key 0 in particular must not turn into index -1.
    EXPECT_EQ(mode->colorIndex(), 8);
    EXPECT_TRUE(mode->m_keyPass);
    QKeyEvent one(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier);
    mode->onKeyPress(&one);
    EXPECT_EQ(mode->colorIndex(), 0);
}

TEST_F(PaintModes, ColourPaletteDefaultsAndApply) {
    halverin_kernel::setCurrentColors({trimesh::vec(1.0f, 0.0f, 0.0f)});
    PaintOperateMode* mode = loadMode("tintbrush", colourType);
    ASSERT_NE(mode, nullptr);
    second->setDefaultColorIndex(2);
    halverin_kernel::selectGroup(group, false);
    halverin_kernel::setVisOperationMode(mode);
    // One filament colour: the tool deselects itself.
    EXPECT_EQ(halverin_kernel::callsStartingWith("setCommandIndex"),
              QStringList{"setCommandIndex -1"});
    EXPECT_EQ(mode->colorsList().size(), 1u);
    EXPECT_EQ(mode->stateList(), QList<int>{2});
    // A model's flag is its default colour index plus one: `first` at 0 gives 1 and `second` at 2
    // gives 3. Setting `first` to 4 below gives 5.
    EXPECT_EQ(mode->defaultFlags(), (QList<int>{1, 3}));

    // The count so far is kept because entering the mode may have refreshed already; only the one
    // refresh caused by the new default colour is checked.
    const int refreshes = mode->renderRefreshes();
    first->setDefaultColorIndex(4);
    EXPECT_EQ(mode->defaultFlags(), (QList<int>{5, 3}));
    EXPECT_EQ(mode->renderRefreshes(), refreshes + 1);

    // Painted colours reach the model when the host checks materials.
    stroke(mode, 1, 1, Qt::LeftButton);
    // Colour paint is still held by the mode at this point. The signal below makes it write to
    // `first` without the mode being left.
    EXPECT_TRUE(first->getColors2Facets().empty());
    emit first->prepareCheckMaterial();
    ASSERT_EQ(first->getColors2Facets().size(), 8u);
    EXPECT_EQ(first->dirtyCount(), 1);
    EXPECT_EQ(second->dirtyCount(), 0);

    // Leaving the mode disconnects the models.
    halverin_kernel::setVisOperationMode(nullptr);
    first->setDefaultColorIndex(0);
    // Were `first` still connected, its new index 0 would have turned the first flag back into 1.
    EXPECT_EQ(mode->defaultFlags(), (QList<int>{5, 3}));
}

TEST_F(PaintModes, ColourUndoOutsideTheModeWritesTheModelsDirectly) {
    PaintOperateMode* mode = loadMode("tintbrush", colourType);
    ASSERT_NE(mode, nullptr);
    ModelN* support =
        halverin_kernel::addModelN(group, 73, QStringLiteral("support"), host_scene::stripMesh(2));
    // Type 2 marks a model that colour restore has to skip, placed third in the group so that
    // there is a model after it.
    support->setModelNType(2);
    ModelN* third =
        halverin_kernel::addModelN(group, 74, QStringLiteral("third"), host_scene::stripMesh(2));
    // Id 7 names the group, and entry i belongs to its model i, skipped ones included: "c" falls
    // on the support model and is dropped, while "d" still reaches `third`. Counting only the
    // paintable models would give `third` the wrong entry.
    mode->restore(7, {{"a"}, {"b"}, {"c"}, {"d"}});
    EXPECT_EQ(first->getColors2Facets(), std::vector<std::string>{"a"});
    EXPECT_EQ(second->getColors2Facets(), std::vector<std::string>{"b"});
    EXPECT_TRUE(support->getColors2Facets().empty());
    EXPECT_EQ(third->getColors2Facets(), std::vector<std::string>{"d"});
    // Restoring writes the facets without marking a model dirty, unlike paint applied from a
    // stroke.
    EXPECT_EQ(first->dirtyCount() + second->dirtyCount() + third->dirtyCount(), 0);
    EXPECT_EQ(halverin_kernel::selectedGroups(), QList<ModelGroup*>{group});

    // Id 72 names a single model, so the data holds one entry, for that model alone.
    mode->restore(72, {{"single"}});
    EXPECT_EQ(second->getColors2Facets(), std::vector<std::string>{"single"});
    // An id that names nothing changes nothing.
    mode->restore(999, {{"x"}});
    EXPECT_FALSE(mode->isRunning());
}

TEST_F(PaintModes, SeamUndoOutsideTheModeEntersItFirst) {
    PaintOperateMode* mode = loadMode("joinbrush", seamType);
    ASSERT_NE(mode, nullptr);
    halverin_kernel::clearCallLog();
    const std::vector<std::string> painted{"", "2", "", "", "", "", "", ""};
    // The entries follow the order of the group's models: `painted` is for `first` and the empty
    // entry for `second`.
    mode->restore(7, {painted, {}});
    EXPECT_TRUE(mode->isRunning());
    const QStringList& log = halverin_kernel::callLog();
    const auto at = [&log](const QString& call) { return log.indexOf(call); };
    // indexOf gives -1 for a call that isn't in the log. This check rules that out for the
    // selection, and each strict comparison after it then proves both that the next call was made
    // and that it came later.
    EXPECT_GE(at("selectGroup 7 0"), 0);
    EXPECT_GT(at("switchMode 31"), at("selectGroup 7 0"));
    EXPECT_GT(at("setVisOperationMode SeamPaintingOperateMode"), at("switchMode 31"));
    EXPECT_GT(at("PaintOperateMode::restore 7"), at("setVisOperationMode SeamPaintingOperateMode"));
    EXPECT_EQ(mode->getPaintData(0), painted);
    // The restored paint is in the mode only; leaving it writes `first`, while `second` has
    // nothing to write and stays empty.
    halverin_kernel::setVisOperationMode(nullptr);
    EXPECT_EQ(first->getSeam2Facets(), painted);
    EXPECT_TRUE(second->getSeam2Facets().empty());
}

TEST_F(PaintModes, SupportSelectionChangeReloadsOrLeaves) {
    PaintOperateMode* mode = loadMode("propbrush", supportType);
    ASSERT_NE(mode, nullptr);
    halverin_kernel::selectGroup(group, false);
    halverin_kernel::setVisOperationMode(mode);
    stroke(mode, 1, 1, Qt::LeftButton);
    // A new selection writes the paint back and reloads the valid models.
    halverin_kernel::selectModelN(second, false, false);
    EXPECT_TRUE(mode->isRunning());
    // Selecting the group had made both models valid; after the change only the newly selected one
    // may remain.
    EXPECT_EQ(mode->validModels(), QList<ModelN*>{second});
    // An empty selection leaves the scene without an operate mode.
    halverin_kernel::clearSelection();
    EXPECT_FALSE(mode->isRunning());
    EXPECT_EQ(halverin_kernel::visOperationMode(), nullptr);
}

// A stroke over the refined elephant survives undo and redo byte for byte.
TEST_F(PaintModes, ElephantStrokeUndoRedo) {
    std::shared_ptr<trimesh::TriMesh> elephant = host_scene::elephantMesh();
    if (!elephant)
        GTEST_SKIP() << "CGAL's data set (libcgal-dev) is not installed";
    // The pick hits below take their facet numbers modulo this count, so another mesh has to stop
    // the test here.
    ASSERT_EQ(elephant->faces.size(), 88928u);
    ModelGroup* herd = halverin_kernel::addModelGroup(9);
    ModelN* model = halverin_kernel::addModelN(herd, 91, QStringLiteral("elephant"), elephant);
    // Every tenth facet starts out painted, so undo has to bring back earlier paint and can't pass
    // by merely clearing the stroke.
    std::vector<std::string> original(elephant->faces.size());
    for (size_t i = 0; i < original.size(); i += 10)
        original[i] = "4";
    model->setSupport2Facets(original);

    PaintOperateMode* mode = loadMode("propbrush", supportType);
    ASSERT_NE(mode, nullptr);
    halverin_kernel::selectGroup(herd, false);
    halverin_kernel::setVisOperationMode(mode);
    constexpr int strokeLength = 3000;
    // Point i hits facet 29 * i. The last one is 2999 * 29 = 86971, still below 88928, so nothing
    // wraps and the stroke covers 3000 different facets. Every tenth of them, such as 290, already
    // held a "4".
    for (int i = 0; i < strokeLength; ++i)
        halverin_kernel::setPickHit(QPoint(1000 + i, 500), model, (i * 29) % 88928);
    QMouseEvent press = mouseAt(QEvent::MouseButtonPress, 1000, 500);
    mode->onLeftMouseButtonPress(&press);
    for (int i = 1; i < strokeLength; ++i) {
        QMouseEvent move = mouseAt(QEvent::MouseMove, 1000 + i, 500);
        mode->onLeftMouseButtonMove(&move);
    }
    QMouseEvent release = mouseAt(QEvent::MouseButtonRelease, 1000 + strokeLength - 1, 500);
    mode->onLeftMouseButtonRelease(&release);
    halverin_kernel::setVisOperationMode(nullptr);
    const std::vector<std::string> painted = model->getSupport2Facets();
    ASSERT_NE(painted, original);
    // Facet 29 belongs to i = 1, the first point reached by a move and not by the press, and it
    // was unpainted before.
    EXPECT_EQ(painted[29], "2");

    halverin_kernel::ModelSpaceUndo* undo = halverin_kernel::getKernel()->modelSpaceUndo();
    // The press, 2999 moves and the release together make one undo step.
    ASSERT_EQ(undo->undoStack()->count(), 1);
    undo->undo();
    EXPECT_TRUE(mode->isRunning());
    // Undo ran outside the mode and so entered it again, with the restored paint held there.
    // Leaving writes it to the model, which is why the mode is left before each comparison, after
    // redo as well.
    halverin_kernel::setVisOperationMode(nullptr);
    EXPECT_TRUE(model->getSupport2Facets() == original);
    undo->redo();
    halverin_kernel::setVisOperationMode(nullptr);
    EXPECT_TRUE(model->getSupport2Facets() == painted);
}

} // namespace
