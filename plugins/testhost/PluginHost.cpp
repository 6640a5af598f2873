// The test host's application and plug-in loading.
#include "testhost/PluginHost.h"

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
    if (m_root != nullptr)
        m_loader.unload();
}

HalverinInterface* LoadedPlugin::interface() const {
    return qobject_cast<HalverinInterface*>(m_root);
}

} // namespace PluginHost
