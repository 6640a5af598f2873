#pragma once
// The test host: a Qt application on the offscreen platform that loads the
// modelling plug-ins through QPluginLoader from the build's plug-in folder,
// as the host application does.

#include "hubcore/HalverinInterface.h"

#include <QPluginLoader>
#include <QString>

#include <memory>

namespace PluginHost {

// The process's application object, created on first use.
void ensureApplication();

// The file of plug-in `name` (propbrush, tintbrush, ...).
QString pluginFile(const QString& name);

// One loaded plug-in: its root object and interface; unloading at the end
// destroys the root and everything it owns.
class LoadedPlugin {
public:
    explicit LoadedPlugin(const QString& name);
    ~LoadedPlugin();
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    bool loaded() const { return m_root != nullptr; }
    QString errorString() const { return m_loader.errorString(); }
    QObject* root() const { return m_root; }
    HalverinInterface* interface() const;
    QPluginLoader& loader() { return m_loader; }

private:
    QPluginLoader m_loader;
    QObject* m_root = nullptr;
};

} // namespace PluginHost
