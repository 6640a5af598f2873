#pragma once
// The adaptive layer height plug-in's root: registers the adaptive layer tool.

#include "hubcore/HalverinInterface.h"
#include "hubcore/UIVisualTracer.h"

#include <QObject>

class AdaptiveLayerCommand;

class AdaptiveLayerPlugin : public QObject,
                            public HalverinInterface,
                            public halverin_kernel::UIVisualTracer {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "halverin.AdaptiveLayerPlugin")
    Q_INTERFACES(HalverinInterface halverin_kernel::UIVisualTracer)
public:
    explicit AdaptiveLayerPlugin(QObject* parent = nullptr);
    ~AdaptiveLayerPlugin() override;

    QString name() override;
    QString info() override;
    void initialize() override;
    void uninitialize() override;
    void onThemeChanged(halverin_kernel::ThemeCategory category) override;
    void onLanguageChanged(halverin_kernel::MultiLanguage language) override;

private:
    AdaptiveLayerCommand* m_command = nullptr;
    // On the tool bar, between initialize and uninitialize.
    bool m_registered = false;
};
