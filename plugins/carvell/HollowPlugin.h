#pragma once
// The hollowing plug-in's root: registers the hollowing tool when the host
// offers hollowing.

#include "hubcore/HalverinInterface.h"
#include "hubcore/UIVisualTracer.h"

#include <QObject>
#include <QPointer>

class HollowCommand;

class HollowPlugin : public QObject,
                     public HalverinInterface,
                     public halverin_kernel::UIVisualTracer {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "halverin.HollowPlugin")
    Q_INTERFACES(HalverinInterface halverin_kernel::UIVisualTracer)
public:
    explicit HollowPlugin(QObject* parent = nullptr);
    ~HollowPlugin() override;

    QString name() override;
    QString info() override;
    void initialize() override;
    void uninitialize() override;
    void onThemeChanged(halverin_kernel::ThemeCategory category) override;
    void onLanguageChanged(halverin_kernel::MultiLanguage language) override;

private:
    // Made without parent; the root deletes it.
    QPointer<HollowCommand> m_command;
    // On the tool bar, between initialize and uninitialize.
    bool m_registered = false;
};
