// Every plug-in's initialize and uninitialize pair exactly, whatever the
// order and timing the host calls them in; a root the host never unloads
// leaves the host alone at process exit; and each module exports only the
// two plug-in entry points.
#include "hubcore/KernelUI.h"
#include "hubcore/Scene.h"
#include "hubcore/UIVisualTracer.h"
#include "testhost/PluginHost.h"
#include "wirepress/tests/ChildProcess.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

namespace {

struct ToolPlugin {
    const char* plugin;
    int group;
};

const ToolPlugin toolPlugins[] = {{"propbrush", 2},  {"tintbrush", 2}, {"joinbrush", 2},
                                  {"strataflex", 2}, {"carvell", 1},   {"embossa", 2}};

class PluginLifecycle : public ::testing::TestWithParam<ToolPlugin> {
protected:
    void SetUp() override {
        PluginHost::ensureApplication();
        halverin_kernel::resetHost();
    }
    QList<ToolCommand*> tools() const {
        return getKernelUI()->toolCommands(orbiquick::ToolCommandGroupType(GetParam().group));
    }
    static void runDeferredDeletes() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_P(PluginLifecycle, InitializeAndUninitializePairExactly) {
    PluginHost::LoadedPlugin plugin(GetParam().plugin);
    ASSERT_TRUE(plugin.loaded()) << plugin.errorString().toStdString();
    HalverinInterface* root = plugin.interface();

    root->uninitialize(); // before any initialize: harmless
    EXPECT_TRUE(tools().isEmpty());
    root->initialize();
    root->initialize();
    ASSERT_EQ(tools().size(), 1) << "a second initialize adds nothing";
    EXPECT_EQ(halverin_kernel::uiVisualTracerCount(), 1);
    root->uninitialize();
    EXPECT_TRUE(tools().isEmpty());
    EXPECT_EQ(halverin_kernel::uiVisualTracerCount(), 0) << "no tracer left behind";
    root->uninitialize();
    runDeferredDeletes();

    root->initialize();
    ASSERT_EQ(tools().size(), 1);
    EXPECT_EQ(halverin_kernel::uiVisualTracerCount(), 1);
    halverin_kernel::setCurrentTheme(halverin_kernel::light);
    EXPECT_FALSE(tools().front()->enabledIcon().isEmpty());
    halverin_kernel::setCurrentTheme(halverin_kernel::dark);
    root->uninitialize();
    EXPECT_TRUE(tools().isEmpty());
    EXPECT_EQ(halverin_kernel::uiVisualTracerCount(), 0);
}

// The deferred deletion of an uninitialized tool runs after the following
// initialize: the tool on the tool bar must not be the one on its way out.
TEST_P(PluginLifecycle, ReinitializedInOneEventLoopTurnTheToolStays) {
    PluginHost::LoadedPlugin plugin(GetParam().plugin);
    ASSERT_TRUE(plugin.loaded()) << plugin.errorString().toStdString();
    HalverinInterface* root = plugin.interface();
    root->initialize();
    root->uninitialize();
    root->initialize();
    runDeferredDeletes();
    ASSERT_EQ(tools().size(), 1) << "the tool vanished";
    QPointer<ToolCommand> tool = tools().front();
    EXPECT_EQ(halverin_kernel::uiVisualTracerCount(), 1);
    // Every registered tracer is alive: a theme change reaches the tool.
    halverin_kernel::setCurrentTheme(halverin_kernel::light);
    halverin_kernel::setCurrentTheme(halverin_kernel::dark);
    EXPECT_FALSE(tool->enabledIcon().isEmpty());
    root->uninitialize();
    runDeferredDeletes();
}

INSTANTIATE_TEST_SUITE_P(EveryTool, PluginLifecycle, ::testing::ValuesIn(toolPlugins),
                         [](const ::testing::TestParamInfo<ToolPlugin>& info) {
                             return std::string(info.param.plugin);
                         });

const char* const everyPlugin[] = {"propbrush", "tintbrush", "joinbrush", "strataflex",
                                   "carvell",   "embossa",   "wirepress"};

// Loaded, initialized and never unloaded (the loader is gone, the library
// stays): Qt destroys the root while the process exits, after the host's
// application and kernel are gone.
TEST(PluginLifecycleDeathTest, ARootAliveAtExitLeavesTheHostAlone) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* name : everyPlugin) {
        EXPECT_EXIT(
            {
                PluginHost::ensureApplication();
                halverin_kernel::resetHost();
                {
                    QPluginLoader loader(PluginHost::pluginFile(name));
                    if (auto* root = qobject_cast<HalverinInterface*>(loader.instance()))
                        root->initialize();
                }
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "")
            << name;
    }
}

// The global names `nm -D --defined-only` lists for a module (a local
// symbol in the dynamic table is not exported).
std::set<std::string> exported_symbols(const std::string& module, const std::string& scratch) {
    wirepress_testing::ChildProcess nm({"nm", "-D", "--defined-only", module}, scratch);
    std::set<std::string> names;
    if (!nm.started() || nm.wait(60000) != 0)
        return names;
    std::ifstream in(scratch);
    std::string line;
    while (std::getline(in, line)) {
        // "<address> <type> <name>": an upper-case type, or u, is global.
        std::istringstream fields(line);
        std::string address, type, symbol;
        if (!(fields >> address >> type >> symbol) || type.size() != 1)
            continue;
        if (std::isupper(static_cast<unsigned char>(type[0])) || type[0] == 'u')
            names.insert(symbol);
    }
    return names;
}

TEST(PluginSymbols, OnlyTheEntryPointsAreExported) {
    PluginHost::ensureApplication();
    const std::set<std::string> entryPoints = {"qt_plugin_instance", "qt_plugin_query_metadata"};
    for (const char* name : everyPlugin) {
        const std::string module = PluginHost::pluginFile(name).toStdString();
        const std::string listing = ::testing::TempDir() + "nm_" + name + ".txt";
        EXPECT_EQ(exported_symbols(module, listing), entryPoints) << module;
    }
}

} // namespace
