#pragma once

// The serial printers the user interface knows: one device per port name,
// the port added last being the current one, on which prints start. A port
// announced again after its printer was lost gets a new device.

#include "USBPrinterOutputDevice.hpp"

#include <QList>
#include <QObject>
#include <QString>

#include <map>

class USBPrinterOutputDeviceManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        QList<QObject*> printerOutputDevices READ printerOutputDevices NOTIFY outputDevicesChanged)
public:
    // environment: given to every device created (tests script the ports).
    explicit USBPrinterOutputDeviceManager(wirepress::DeviceEnvironment environment = {});

    // The devices in ascending order of port name.
    QList<QObject*> printerOutputDevices() const;
    QByteArray currentPort() const { return m_currentPort; }
    USBPrinterOutputDevice* device(const QByteArray& portName) const;

    Q_INVOKABLE void startUSBPrint(const QString& fileName, int printTime);

public slots:
    void addOutputDevice(const QString& comName);
    void onMachineChanged(const QString& printerName);

signals:
    void outputDevicesChanged();
    void addUSBOutputDeviceSignal(QString comName);

private:
    wirepress::DeviceEnvironment m_env;
    std::map<QByteArray, USBPrinterOutputDevice*> m_devices;
    QByteArray m_currentPort;
};
