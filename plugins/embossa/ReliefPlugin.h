#pragma once
// The relief plug-in's root: puts the relief tool on the tool bar. The
// command is its own theme and language tracer.

#include "hubcore/HalverinInterface.h"

#include <QObject>
#include <QPointer>

class ReliefCommand;

class ReliefPlugin : public QObject, public HalverinInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "halverin.ReliefPlugin")
    Q_INTERFACES(HalverinInterface)
public:
    explicit ReliefPlugin(QObject* parent = nullptr);
    ~ReliefPlugin() override;

    QString name() override;
    QString info() override;
    void initialize() override;
    void uninitialize() override;

private:
    QPointer<ReliefCommand> m_command;
};
