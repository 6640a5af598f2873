// Plug-in root of USB printing: the manager reaches QML, the dialog is made.

#include "UsbPrintPlugin.h"

#include "hubcore/Kernel.h"

namespace {

wirepress::DeviceEnvironment host_environment() {
    wirepress::DeviceEnvironment env;
    env.machineName = [] { return halverin_kernel::currentMachineName().toUtf8(); };
    return env;
}

} // namespace

UsbPrintPlugin::UsbPrintPlugin(QObject* parent)
    : QObject(parent), m_manager(new USBPrinterOutputDeviceManager(host_environment())) {}

// The dialog belongs to the host's QML engine, which made it.
UsbPrintPlugin::~UsbPrintPlugin() {
    delete m_manager;
}

QString UsbPrintPlugin::name() {
    return QStringLiteral("UsbPrintPlugin");
}

QString UsbPrintPlugin::info() {
    return QString();
}

void UsbPrintPlugin::initialize() {
    halverin_kernel::registerContextObject(QStringLiteral("wirepresser"), m_manager);
    m_dialog =
        halverin_kernel::createQmlObjectFromQrc(QStringLiteral(":/usbprint/UsbControlDlg.qml"));
}

void UsbPrintPlugin::uninitialize() {}
