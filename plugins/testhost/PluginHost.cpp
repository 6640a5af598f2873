// The test host's application and plug-in loading.
#include "testhost/PluginHost.h"

#include "hubcore/Kernel.h"
#include "hubcore/Scene.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>

namespace PluginHost {

void ensureApplication() {
    if (QCoreApplication::instance() != nullptr)
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "halverin_testhost";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
}

QString pluginFile(const QString& name) {
    ensureApplication();
    // Built next to the test host: <build>/plugins/testhost and <build>/plugins/halverin.
    const QDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/../halverin"));
    return folder.absoluteFilePath(QStringLiteral("lib%1.so").arg(name));
}

LoadedPlugin::LoadedPlugin(const QString& name) : m_loader(pluginFile(name)) {
    m_root = m_loader.instance();
}

LoadedPlugin::~LoadedPlugin() {
    // The host's undo stack may hold commands whose code lives in the plug-in.
    halverin_kernel::getKernel()->modelSpaceUndo()->undoStack()->clear();
    halverin_kernel::setVisOperationMode(nullptr);
    if (m_loader.isLoaded())
        m_loader.unload();
}

HalverinInterface* LoadedPlugin::interface() const {
    return qobject_cast<HalverinInterface*>(m_root);
}

} // namespace PluginHost
