// The USB printing plug-in in the test host: loaded through QPluginLoader,
// it answers the type queries and publishes its manager to QML.

#include "USBPrinterOutputDeviceManager.hpp"
#include "hubcore/Kernel.h"
#include "hubcore/Scene.h"
#include "testhost/PluginHost.h"

#include <gtest/gtest.h>

#include <QJsonObject>

namespace {

TEST(UsbPrintPlugin, LoadsAndPublishesItsManager) {
    PluginHost::ensureApplication();
    halverin_kernel::resetHost();
    halverin_kernel::setCurrentMachineName("Plyvex One");
    PluginHost::LoadedPlugin plugin("wirepress");
    ASSERT_TRUE(plugin.loaded()) << plugin.errorString().toStdString();
    const QJsonObject meta = plugin.loader().metaData();
    EXPECT_EQ(meta.value("IID").toString(), "halverin.UsbPrintPlugin");
    EXPECT_EQ(meta.value("className").toString(), "UsbPrintPlugin");
    EXPECT_TRUE(meta.value("MetaData").toObject().isEmpty());

    QObject* root = plugin.root();
    EXPECT_EQ(root->qt_metacast("UsbPrintPlugin"), static_cast<void*>(root));
    void* viaName = root->qt_metacast("HalverinInterface");
    ASSERT_NE(viaName, nullptr);
    EXPECT_EQ(viaName, root->qt_metacast("halverin.HalverinInterface"));
    EXPECT_EQ(root->qt_metacast("NoSuchType"), nullptr);

    HalverinInterface* iface = plugin.interface();
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->name(), "UsbPrintPlugin");
    EXPECT_TRUE(iface->info().isEmpty());
    EXPECT_EQ(halverin_kernel::contextObject("wirepresser"), nullptr);
    iface->initialize();
    QObject* manager = halverin_kernel::contextObject("wirepresser");
    ASSERT_NE(manager, nullptr);
    EXPECT_NE(manager->metaObject()->indexOfMethod("startUSBPrint(QString,int)"), -1);
    EXPECT_NE(manager->metaObject()->indexOfProperty("printerOutputDevices"), -1);
    // No port yet: a print request does nothing.
    EXPECT_TRUE(QMetaObject::invokeMethod(manager, "startUSBPrint", Q_ARG(QString, "/x.gcode"),
                                          Q_ARG(int, 1)));
    iface->uninitialize();
    EXPECT_EQ(halverin_kernel::contextObject("wirepresser"), nullptr) << "withdrawn from QML";
    iface->initialize();
    EXPECT_EQ(halverin_kernel::contextObject("wirepresser"), manager);
}

// Unloaded without uninitialize, the plug-in still withdraws its manager
// before freeing it: QML must not reach a deleted object.
TEST(UsbPrintPlugin, UnloadWithdrawsTheManager) {
    PluginHost::ensureApplication();
    halverin_kernel::resetHost();
    {
        PluginHost::LoadedPlugin plugin("wirepress");
        ASSERT_TRUE(plugin.loaded()) << plugin.errorString().toStdString();
        plugin.interface()->initialize();
        ASSERT_NE(halverin_kernel::contextObject("wirepresser"), nullptr);
    }
    EXPECT_EQ(halverin_kernel::contextObject("wirepresser"), nullptr);
}

} // namespace
