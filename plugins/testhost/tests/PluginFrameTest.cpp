// Every plug-in loads in the host, answers the type queries, registers its
// one tool and follows theme and language changes.
#include "common/ToolFrame.h"
#include "hubcore/CallLog.h"
#include "hubcore/KernelUI.h"
#include "hubcore/PaintCommand.h"
#include "hubcore/Scene.h"
#include "hubcore/UIVisualTracer.h"
#include "testhost/PluginHost.h"

#include <gtest/gtest.h>

#include <QJsonObject>

namespace {

// A null `info` means that the text isn't compared and only has to be non-empty. `className` also
// forms the interface id, and `iconStem` the start of each icon's path.
struct FrameCase {
    const char* plugin;
    const char* className;
    const char* info;
    const char* toolText;
    const char* source;
    int index;
    int group;
    int type;
    const char* iconStem;
};

// The tools share group 2, so their order indexes 0 to 3 have to differ. A change of type here
// must match the type constants in PaintModesTest.cpp.
const FrameCase frameCases[] = {
    {"propbrush", "SupportPaintingPlugin", "Painting the support of the model.", "Support Painting",
     "qrc:/paint/paint/SupportPaintingPanel.qml", 0, 2, 16, "support"},
    {"tintbrush", "ColorPlugin", "Color the surface of the model.", "Color",
     "qrc:/paint/paint/ColorPanel.qml", 3, 2, 14, "color"},
    {"joinbrush", "SeamPaintingPlugin", "Painting the seam of the model.", "Seam Painting",
     "qrc:/paint/paint/SeamPaintingPanel.qml", 1, 2, 15, "zDraw"},
    {"strataflex", "AdaptiveLayerPlugin", nullptr, "Adaptive",
     "qrc:/adaptive_layer/adaptive_layer/AdaptivePanel.qml", 2, 2, 18, "adaptive"},
};

// This fixture has the same name as the global PluginFrame from ToolFrame.h. Inside this namespace
// the plain name means the fixture, so the icon test further down needs the leading colons.
class PluginFrame : public ::testing::TestWithParam<FrameCase> {
protected:
    void SetUp() override {
        PluginHost::ensureApplication();
        halverin_kernel::resetHost();
    }
};

TEST_P(PluginFrame, LoadsWithMetadataAndTypeQueries) {
    const FrameCase& c = GetParam();
    PluginHost::LoadedPlugin plugin(c.plugin);
    ASSERT_TRUE(plugin.loaded()) << plugin.errorString().toStdString();
    const QJsonObject meta = plugin.loader().metaData();
    // For propbrush the id has to be "halverin.SupportPaintingPlugin".
    EXPECT_EQ(meta.value("IID").toString(), QStringLiteral("halverin.%1").arg(c.className));
    EXPECT_EQ(meta.value("className").toString(), QString::fromLatin1(c.className));
    EXPECT_TRUE(meta.value("MetaData").toObject().isEmpty());
    // toBool() also gives false for a missing key, so this fails only if the metadata says
    // outright that the module is a debug build.
    EXPECT_FALSE(meta.value("debug").toBool());

    QObject* root = plugin.root();
    EXPECT_EQ(root->qt_metacast(c.className), static_cast<void*>(root));
    // The interface may lie at another address than the QObject inside the same root, so this
    // pointer is compared with the interface and never with `root`. Both the plain name and the
    // interface id have to find it, since qobject_cast asks by id.
    void* viaName = root->qt_metacast("HalverinInterface");
    ASSERT_NE(viaName, nullptr);
    EXPECT_EQ(viaName, root->qt_metacast("halverin.HalverinInterface"));
    // qt_metacast returns the pointer already adjusted to the interface, so a static_cast from
    // void* is the right way back.
    EXPECT_EQ(static_cast<HalverinInterface*>(viaName), plugin.interface());
    EXPECT_NE(root->qt_metacast("halverin_kernel::UIVisualTracer"), nullptr);
    EXPECT_EQ(root->qt_metacast("NoSuchInterface"), nullptr);
    EXPECT_EQ(root->qt_metacast("QObject"), static_cast<void*>(root));
    // One instance while it lives.
    EXPECT_EQ(plugin.loader().instance(), root);

    EXPECT_EQ(plugin.interface()->name(), QString::fromLatin1(c.className));
    if (c.info != nullptr)
        EXPECT_EQ(plugin.interface()->info(), QString::fromLatin1(c.info));
    else
        EXPECT_FALSE(plugin.interface()->info().isEmpty());

    // A destroyed root is made again on the next query.
    delete root;
    // `root` dangles from here on, so the remaining checks go through the loader and the new
    // instance.
    QObject* again = plugin.loader().instance();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->qt_metacast("HalverinInterface"), nullptr);
}

TEST_P(PluginFrame, RegistersOneToolAndRenamesItOnLanguageChange) {
    const FrameCase& c = GetParam();
    PluginHost::LoadedPlugin plugin(c.plugin);
    ASSERT_TRUE(plugin.loaded()) << plugin.errorString().toStdString();
    plugin.interface()->initialize();

    const QList<ToolCommand*> tools =
        getKernelUI()->toolCommands(orbiquick::ToolCommandGroupType(c.group));
    ASSERT_EQ(tools.size(), 1);
    ToolCommand* tool = tools.front();
    // The root is the tool's QObject parent, so deleting the root deletes a tool that is still
    // registered.
    EXPECT_EQ(tool->parent(), plugin.root());
    // After initialize the name carries a suffix, as in "Support Painting: N". The language change
    // below sets it to "Support Painting", which makes the renaming visible.
    EXPECT_EQ(tool->name(), QStringLiteral("%1: N").arg(c.toolText));
    EXPECT_EQ(tool->source(), QString::fromLatin1(c.source));
    EXPECT_EQ(tool->orderindex, c.index);
    EXPECT_EQ(getKernelUI()->toolType(tool), c.type);
    // For propbrush the one entry reads "addToolCommand Support Painting: N 2 16", that is name,
    // group and type. A second registration would make the list longer and fail.
    EXPECT_EQ(
        halverin_kernel::callsStartingWith("addToolCommand"),
        QStringList{
            QStringLiteral("addToolCommand %1: N %2 %3").arg(c.toolText).arg(c.group).arg(c.type)});
    EXPECT_EQ(halverin_kernel::uiVisualTracerCount(), 1);

    halverin_kernel::setCurrentLanguage(halverin_kernel::eLanguage_ZHCN_TS);
    EXPECT_EQ(tool->name(), QString::fromLatin1(c.toolText));

    // Don't use `tool` after this call: the plug-in takes it off the tool bar and may delete it.
    plugin.interface()->uninitialize();
    EXPECT_TRUE(getKernelUI()->toolCommands(orbiquick::ToolCommandGroupType(c.group)).isEmpty());
}

TEST_P(PluginFrame, IconsFollowTheTheme) {
    const FrameCase& c = GetParam();
    PluginHost::LoadedPlugin plugin(c.plugin);
    ASSERT_TRUE(plugin.loaded()) << plugin.errorString().toStdString();
    plugin.interface()->initialize();
    ToolCommand* tool =
        getKernelUI()->toolCommands(orbiquick::ToolCommandGroupType(c.group)).front();
    const QString stem = QStringLiteral("qrc:/UI/photo/cToolBar/%1_").arg(c.iconStem);

    struct ThemeIcons {
        int theme;
        const char* shown;
    };
    // Theme 2 gets the same pictures as theme 1. The closing return to 0 shows that the dark
    // pictures come back after a light theme.
    for (const ThemeIcons& t : {ThemeIcons{0, "dark_default"}, ThemeIcons{1, "light_default"},
                                ThemeIcons{2, "light_default"}, ThemeIcons{0, "dark_default"}}) {
        halverin_kernel::setCurrentTheme(halverin_kernel::ThemeCategory(t.theme));
        SCOPED_TRACE(t.theme);
        // Only the enabled and hovered pictures follow the theme. The disabled and pressed ones
        // stay with the dark files throughout, for example "support_dark_disable.svg".
        EXPECT_EQ(tool->disabledIcon(), stem + "dark_disable.svg");
        EXPECT_EQ(tool->enabledIcon(), stem + t.shown + ".svg");
        EXPECT_EQ(tool->hoveredIcon(), stem + t.shown + ".svg");
        EXPECT_EQ(tool->pressedIcon(), stem + "dark_press.svg");
    }
}

// The hollowing and relief tools change all four pictures for themes 0 and 1
// only; any other theme leaves them.
TEST(PluginFrameIconSets, OtherThemesLeaveTheIcons) {
    struct SetCase {
        const ::PluginFrame::IconSet& dark;
        const ::PluginFrame::IconSet& light;
    };
    for (const SetCase& c :
         {SetCase{::PluginFrame::hollowDarkIcons, ::PluginFrame::hollowLightIcons},
          SetCase{::PluginFrame::reliefDarkIcons, ::PluginFrame::reliefLightIcons}}) {
        // Each pair starts with a new tool, so no icon can be left over from the pair before.
        ToolCommand tool;
        ::PluginFrame::applyThemeIconSet(&tool, c.dark, c.light, halverin_kernel::light);
        EXPECT_EQ(tool.enabledIcon(), QString::fromLatin1(c.light.enabled));
        EXPECT_EQ(tool.disabledIcon(), QString::fromLatin1(c.light.disabled));
        ::PluginFrame::applyThemeIconSet(&tool, c.dark, c.light, halverin_kernel::ThemeCategory(2));
        // Theme 2 is applied while the light set is in place, so an icon that is still light shows
        // that the call changed nothing.
        EXPECT_EQ(tool.hoveredIcon(), QString::fromLatin1(c.light.hovered));
        ::PluginFrame::applyThemeIconSet(&tool, c.dark, c.light, halverin_kernel::dark);
        EXPECT_EQ(tool.pressedIcon(), QString::fromLatin1(c.dark.pressed));
        EXPECT_EQ(tool.enabledIcon(), QString::fromLatin1(c.dark.enabled));
    }
    ::PluginFrame::applyThemeIconSet(nullptr, ::PluginFrame::hollowDarkIcons,
                                     ::PluginFrame::hollowLightIcons, halverin_kernel::dark);
}

// The lambda names each run after its plug-in, as in
// EveryPlugin/PluginFrame.IconsFollowTheTheme/propbrush. GoogleTest accepts only letters, digits
// and underscores there and wants each name once, so a new case needs a plug-in name that fits.
INSTANTIATE_TEST_SUITE_P(EveryPlugin, PluginFrame, ::testing::ValuesIn(frameCases),
                         [](const ::testing::TestParamInfo<FrameCase>& info) {
                             return std::string(info.param.plugin);
                         });

} // namespace
