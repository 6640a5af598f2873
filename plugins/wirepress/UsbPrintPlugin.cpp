// Plug-in root of USB printing: the manager reaches QML, the dialog is made.

#include "UsbPrintPlugin.h"

#include "common/ToolFrame.h"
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

// The dialog belongs to the host's QML engine, which made it. QML must not
// reach the manager once it is gone: it is withdrawn first.
UsbPrintPlugin::~UsbPrintPlugin() {
    if (PluginFrame::hostRunning())
        uninitialize();
    delete m_manager;
}

QString UsbPrintPlugin::name() {
    return QStringLiteral("UsbPrintPlugin");
}

QString UsbPrintPlugin::info() {
    return QString();
}

void UsbPrintPlugin::initialize() {
    if (m_published)
        return;
    halverin_kernel::registerContextObject(QStringLiteral("wirepresser"), m_manager);
    m_published = true;
    if (m_dialog == nullptr)
        m_dialog =
            halverin_kernel::createQmlObjectFromQrc(QStringLiteral(":/usbprint/UsbControlDlg.qml"));
}

void UsbPrintPlugin::uninitialize() {
    if (!m_published)
        return;
    halverin_kernel::registerContextObject(QStringLiteral("wirepresser"), nullptr);
    m_published = false;
}
