#pragma once
// The colour painting plug-in's root: registers the colour painting tool.

#include "hubcore/HalverinInterface.h"
#include "hubcore/UIVisualTracer.h"

#include <QObject>

class PaintCommand;

class ColorPlugin : public QObject,
                    public HalverinInterface,
                    public halverin_kernel::UIVisualTracer {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "halverin.ColorPlugin")
    Q_INTERFACES(HalverinInterface halverin_kernel::UIVisualTracer)
public:
    explicit ColorPlugin(QObject* parent = nullptr);
    ~ColorPlugin() override;

    QString name() override;
    QString info() override;
    void initialize() override;
    void uninitialize() override;
    void onThemeChanged(halverin_kernel::ThemeCategory category) override;
    void onLanguageChanged(halverin_kernel::MultiLanguage language) override;

private:
    PaintCommand* m_command = nullptr;
    // On the tool bar, between initialize and uninitialize.
    bool m_registered = false;
};
