#pragma once
// The relief plug-in's root: puts the relief tool on the tool bar. The
// command is its own theme and language tracer.

#include "hubcore/HalverinInterface.h"

#include <QList>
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
    // The command on the tool bar, made without parent; none between
    // uninitialize and initialize.
    QPointer<ReliefCommand> m_command;
    bool m_registered = false;
    // Commands uninitialize handed to deferred deletion.
    QList<QPointer<ReliefCommand>> m_retired;
};
