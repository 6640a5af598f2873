// The device manager: one device per port, the current port, prints and
// machine names passed to it, as QML reaches it.

#include "AutoDetectBaudJob.hpp"
#include "PrinterOutputModel.hpp"
#include "USBPrinterOutputDeviceManager.hpp"
#include "WirePressTestSupport.hpp"

#include <gtest/gtest.h>

#include <QMetaObject>
#include <QVariant>

#include <thread>

namespace {

using namespace std::chrono_literals;
using wirepress_testing::ScriptedLineState;

// Ports whose printers answer at 115200 once asked for temperatures.
wirepress::DeviceEnvironment manager_env(std::shared_ptr<ScriptedLineState> state) {
    // The length check comes first because size() - 5 would wrap around for a shorter string. Only
    // the end of the written text counts: "M105\n" at 115200 gets the temperature line, while the
    // same text at 250000 gets an empty string.
    state->answer = [](int rate, const std::string& written) {
        const bool asked =
            written.size() >= 5 && written.compare(written.size() - 5, 5, "M105\n") == 0;
        return rate == 115200 && asked ? std::string("ok T:20.0 /0.0\n") : std::string();
    };
    wirepress::DeviceEnvironment env;
    env.lines = wirepress_testing::scriptedLines(state);
    // Holds state by value, so the shared pointer keeps the script alive for as long as a copy of
    // this function can still start a search.
    env.makeDetectJob = [state](const QString& port) {
        return new AutoDetectBaudJob(port, wirepress_testing::scriptedLines(state), {20ms, 40ms});
    };
    env.machineName = [] { return QByteArray("Plyvex One"); };
    env.startReader = false;
    return env;
}

TEST(DeviceManager, OneDevicePerPortAndTheLastAddedIsCurrent) {
    wirepress_testing::coreApp();
    auto state = std::make_shared<ScriptedLineState>();
    USBPrinterOutputDeviceManager manager(manager_env(state));
    int changes = 0;
    QObject::connect(&manager, &USBPrinterOutputDeviceManager::outputDevicesChanged,
                     [&] { ++changes; });
    // The repeated port must add no device and emit no signal, so the count stays at 1. The later
    // repeat must also leave COM4 current.
    manager.addOutputDevice("COM3");
    manager.addOutputDevice("COM3");
    EXPECT_EQ(changes, 1);
    manager.addOutputDevice("COM4");
    manager.addOutputDevice("COM3");
    EXPECT_EQ(manager.currentPort(), "COM4");
    const auto devices = manager.property("printerOutputDevices").value<QList<QObject*>>();
    ASSERT_EQ(devices.size(), 2);
    EXPECT_EQ(devices[0], manager.device("COM3"));
    EXPECT_EQ(devices[0]->property("address").toString(), "COM3");
    EXPECT_EQ(devices[1]->property("address").toString(), "COM4");
    // Each device searches its rate, then connects with a printer model.
    auto* com4 = manager.device("COM4");
    EXPECT_EQ(com4->property("activePrinter").value<QObject*>(), nullptr);
    EXPECT_TRUE(com4->property("acceptsCommands").toBool());
    manager.onMachineChanged("Plyvex Two"); // not connected yet: nothing to rename
    // Both searches have to finish before the names are read, because a device has no printer
    // model until it connects.
    ASSERT_TRUE(wirepress_testing::processEventsUntil(
        [&] { return com4->isConnected() && manager.device("COM3")->isConnected(); }, 10000));
    EXPECT_EQ(com4->baudRate(), 115200);
    EXPECT_EQ(com4->printers().first()->name(), "Plyvex One");
    manager.onMachineChanged("Plyvex Two");
    EXPECT_EQ(com4->printers().first()->name(), "Plyvex Two");
    // The rename went only to the current port's device, COM4; COM3 keeps the name it got from the
    // environment.
    EXPECT_EQ(manager.device("COM3")->printers().first()->name(), "Plyvex One");
}

TEST(DeviceManager, QmlAndOtherThreadsReachIt) {
    wirepress_testing::coreApp();
    auto state = std::make_shared<ScriptedLineState>();
    USBPrinterOutputDeviceManager manager(manager_env(state));
    // Before any port a print request does nothing.
    ASSERT_TRUE(QMetaObject::invokeMethod(&manager, "startUSBPrint", Q_ARG(QString, "/x.gcode"),
                                          Q_ARG(int, 60)));
    // Emitted off the manager's thread, the signal is queued. The join makes sure it was posted,
    // and no event loop runs before the next check, so the device cannot exist yet.
    std::thread other([&] { emit manager.addUSBOutputDeviceSignal("/dev/ttyUSB7"); });
    other.join();
    EXPECT_EQ(manager.device("/dev/ttyUSB7"), nullptr) << "queued to the manager's thread";
    ASSERT_TRUE(wirepress_testing::processEventsUntil(
        [&] { return manager.device("/dev/ttyUSB7") != nullptr; }, 5000));
    EXPECT_EQ(manager.currentPort(), "/dev/ttyUSB7");
}

} // namespace
