// Serial devices by port name, and prints started on the current port.

#include "USBPrinterOutputDeviceManager.hpp"

USBPrinterOutputDeviceManager::USBPrinterOutputDeviceManager(
    wirepress::DeviceEnvironment environment)
    : QObject(nullptr), m_env(std::move(environment)) {
    // Any thread (or QML) may announce a port: the device is made here.
    connect(this, &USBPrinterOutputDeviceManager::addUSBOutputDeviceSignal, this,
            &USBPrinterOutputDeviceManager::addOutputDevice, Qt::AutoConnection);
}

QList<QObject*> USBPrinterOutputDeviceManager::printerOutputDevices() const {
    QList<QObject*> list;
    for (const auto& entry : m_devices)
        list.append(entry.second);
    return list;
}

USBPrinterOutputDevice* USBPrinterOutputDeviceManager::device(const QByteArray& portName) const {
    auto it = m_devices.find(portName);
    return it == m_devices.end() ? nullptr : it->second;
}

void USBPrinterOutputDeviceManager::addOutputDevice(const QString& comName) {
    const QByteArray name = comName.toUtf8();
    auto existing = m_devices.find(name);
    if (existing != m_devices.end()) {
        USBPrinterOutputDevice* old = existing->second;
        // A port whose printer went away (or never answered) comes back as a
        // new device; one that is connected or still searching its rate stays.
        if (old->isConnected() || old->isDetecting())
            return;
        m_devices.erase(existing);
        old->deleteLater();
    }
    m_currentPort = name;
    auto* device = new USBPrinterOutputDevice(m_env);
    device->setParent(this);
    device->selectBaudRate(0);
    device->assignPortName(name);
    device->setName(comName);
    device->setAddress(name);
    m_devices.emplace(name, device);
    emit outputDevicesChanged();
    device->openConnection();
}

void USBPrinterOutputDeviceManager::onMachineChanged(const QString& printerName) {
    if (USBPrinterOutputDevice* current = device(m_currentPort))
        current->applyMachineName(printerName.toUtf8());
}

void USBPrinterOutputDeviceManager::startUSBPrint(const QString& fileName, int printTime) {
    if (USBPrinterOutputDevice* current = device(m_currentPort))
        current->startPrintFromFile(fileName.toUtf8(), printTime);
}
