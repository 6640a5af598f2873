#pragma once
// The host's plug-in interface: the root object of every plug-in implements
// it, and the host finds it through Qt's type query.

#include <QObject>
#include <QString>

class HalverinInterface {
public:
    virtual ~HalverinInterface() = default;
    virtual QString name() = 0;
    virtual QString info() = 0;
    // Called once after loading: creates and registers the plug-in's tool.
    virtual void initialize() = 0;
    // Called before unloading: takes the tool away.
    virtual void uninitialize() = 0;
};

#define HalverinInterface_iid "halverin.HalverinInterface"
Q_DECLARE_INTERFACE(HalverinInterface, HalverinInterface_iid)
