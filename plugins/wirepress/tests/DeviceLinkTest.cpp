// The device's link on a scripted line: connecting, replies, send paths.

#include "DeviceRig.hpp"

#include <gtest/gtest.h>

namespace {

using wirepress_testing::DeviceRig;
using Lines = std::vector<std::string>;

TEST(DeviceLink, ConnectsAtAKnownRateWithOnePrinterModel) {
    DeviceRig rig;
    EXPECT_TRUE(rig.device->isConnected());
    // One entry means that the line was opened once, at the selected rate, with no other rate
    // tried.
    EXPECT_EQ(rig.line->rates, std::vector<int>{115200});
    ASSERT_EQ(rig.device->printers().size(), 1);
    EXPECT_EQ(rig.printer()->name(), "Plyvex One");
    EXPECT_EQ(rig.printer()->extruders().size(), 1);
    EXPECT_EQ(rig.device->activePrinter(), rig.printer());
    EXPECT_TRUE(rig.device->acceptsCommands());
    rig.device->applyMachineName("Plyvex Two");
    EXPECT_EQ(rig.printer()->name(), "Plyvex Two");
}

TEST(DeviceLink, FailedOpenLeavesTheDeviceUnconnected) {
    // The flag has to reach the rig's constructor, because the constructor itself opens the
    // connection. rig.printer() is null here, so the test asks the device and not the model.
    DeviceRig rig(115200, /*failOpen=*/true);
    EXPECT_FALSE(rig.device->isConnected());
    EXPECT_EQ(rig.device->activePrinter(), nullptr);
    // No printer model: a print request is refused, nothing goes out.
    testing_support::ScratchDir scratch;
    rig.print(scratch, "G28\n");
    EXPECT_FALSE(rig.device->isPrinting());
    EXPECT_TRUE(rig.sent().empty());
    // A later try opens once the port is there.
    rig.line->failOpen = false;
    rig.device->openConnection();
    EXPECT_TRUE(rig.device->isConnected());
}

TEST(DeviceLink, RatesOutsideTheListAreNotTaken) {
    // A rate of 0 is kept as it is. The unknown 12345 then leaves the earlier value standing
    // instead of replacing it, while 250000 is taken.
    DeviceRig rig(0);
    EXPECT_EQ(rig.device->baudRate(), 0);
    rig.device->selectBaudRate(12345);
    EXPECT_EQ(rig.device->baudRate(), 0);
    rig.device->selectBaudRate(250000);
    EXPECT_EQ(rig.device->baudRate(), 250000);
}

TEST(DeviceLink, ReceivedLinesUpdateTheModels) {
    DeviceRig rig;
    auto* extruder = rig.printer()->extruders()[0];
    struct Case {
        const char* line;
        float hotend, hotendTarget, bed, bedTarget;
    };
    // The rows build on each other, so their order matters: each one lists the full state after
    // its line, including what earlier lines left. "T:200.0" has no target and keeps 0; in the
    // third row T0 wins over the plain T, giving 210; "B:60.5 /60" touches the bed and leaves the
    // hotend at 210.
    const Case cases[] = {
        {"ok T:21.3 /0.0 B:20.1 /0.0\n", 21.3f, 0.0f, 20.1f, 0.0f},
        {"T:200.0\n", 200.0f, 0.0f, 20.1f, 0.0f},
        {"ok T:200.0 /200.0 T0:210.0 /210.0\n", 210.0f, 210.0f, 20.1f, 0.0f},
        {"B:60.5 /60\n", 210.0f, 210.0f, 60.5f, 60.0f},
        // A hotend the printer lacks is not applied (and does not crash).
        {"T1:99.0 /99.0\n", 210.0f, 210.0f, 60.5f, 60.0f},
        {"T99999999999:1.0\n", 210.0f, 210.0f, 60.5f, 60.0f},
    };
    for (const Case& c : cases) {
        rig.reply(c.line);
        EXPECT_FLOAT_EQ(extruder->hotendTemperature(), c.hotend) << c.line;
        EXPECT_FLOAT_EQ(extruder->targetHotendTemperature(), c.hotendTarget) << c.line;
        EXPECT_FLOAT_EQ(rig.printer()->bedTemperature(), c.bed) << c.line;
        EXPECT_FLOAT_EQ(rig.printer()->targetBedTemperature(), c.bedTarget) << c.line;
    }
    // Connected after the loop, so the changes made by the cases are not counted. The line sent
    // next repeats the stored 210 and 210.
    int changes = 0;
    QObject::connect(extruder, &ExtruderOutputModel::hotendTemperatureChanged, [&] { ++changes; });
    rig.reply("T:210.0 /210.0\n");
    EXPECT_EQ(changes, 0) << "an unchanged value fires no signal";
}

// The clock reads 1000, 1004, 1008, 1012 and 1013 at the five replies, and requests go out at 1000
// and 1012 alone. Each received line first decides about a request and then updates the busy flag,
// so the line that sets or clears the flag is still judged by the old value.
TEST(DeviceLink, BusyPrinterGetsNoTemperatureRequests) {
    DeviceRig rig;
    rig.reply("echo:busy: processing\n");
    EXPECT_TRUE(rig.device->isBusy());
    EXPECT_EQ(rig.sent(), Lines{"M105"}) << "the line is checked before it marks busy";
    rig.clock += 4;
    rig.reply("echo:busy: processing\n");
    EXPECT_EQ(rig.sent(), Lines{});
    rig.clock += 4;
    rig.reply("ok\n");
    EXPECT_FALSE(rig.device->isBusy());
    EXPECT_EQ(rig.sent(), Lines{}) << "the ok's line was checked while still busy";
    rig.clock += 4;
    rig.reply("ok\n");
    EXPECT_EQ(rig.sent(), Lines{"M105"});
    rig.clock += 1;
    rig.reply("ok\n");
    EXPECT_EQ(rig.sent(), Lines{}) << "at most one request per interval";
}

TEST(DeviceLink, WithoutAPrintCommandsGoOutAtOnce) {
    DeviceRig rig;
    rig.device->submitCommand("G28");
    // Sent without waiting for an ok to the first command: the window that limits a print does not
    // hold commands back here. They also carry no line number or checksum.
    rig.device->submitCommand("M104 S200");
    EXPECT_EQ(rig.sent(), (Lines{"G28", "M104 S200"}));
    EXPECT_TRUE(rig.device->isReady());
}

} // namespace
