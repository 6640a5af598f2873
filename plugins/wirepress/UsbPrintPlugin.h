#pragma once

// The plug-in the host loads to print over USB: it publishes the device
// manager to the host's QML as "wirepresser" and creates the print dialog.

#include "USBPrinterOutputDeviceManager.hpp"
#include "hubcore/HalverinInterface.h"

#include <QObject>

class UsbPrintPlugin : public QObject, public HalverinInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "halverin.UsbPrintPlugin")
    Q_INTERFACES(HalverinInterface)
public:
    explicit UsbPrintPlugin(QObject* parent = nullptr);
    // Withdraws the manager from QML, then frees it and with it the devices
    // (their threads stop).
    ~UsbPrintPlugin() override;

    QString name() override;
    QString info() override;
    // Publishes the manager as "wirepresser" (once) and makes the dialog.
    void initialize() override;
    // Withdraws the manager from QML.
    void uninitialize() override;

    USBPrinterOutputDeviceManager* manager() const { return m_manager; }
    QObject* dialog() const { return m_dialog; }

private:
    USBPrinterOutputDeviceManager* m_manager;
    QObject* m_dialog = nullptr;
    bool m_published = false;
};
