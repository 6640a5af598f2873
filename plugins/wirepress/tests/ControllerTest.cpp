// The models' slots and the controller's G-code, on a scripted line.

#include "DeviceRig.hpp"
#include "GenericOutputController.hpp"

#include <gtest/gtest.h>

#include <QMetaObject>
#include <QVariant>

#include <clocale>

namespace {

using wirepress_testing::DeviceRig;
using CommandLines = std::vector<std::string>;

// The cast is unchecked, so the rig's printer model has to carry a GenericOutputController. A rig
// whose open failed has no printer model, and printer() is then null; call this on connected rigs.
GenericOutputController* controller_of(DeviceRig& rig) {
    return static_cast<GenericOutputController*>(rig.printer()->controller());
}

TEST(OutputController, GCodeOfTheUsersRequests) {
    DeviceRig rig;
    PrinterOutputModel* printer = rig.printer();
    // QML calls with fewer arguments: the rest are 0 and speed 3000.
    ASSERT_TRUE(
        QMetaObject::invokeMethod(printer, "moveHead", Q_ARG(float, 10.7f), Q_ARG(float, -5.2f)));
    // Distances lose their fraction toward zero: 10.7 goes out as X10 and -5.2 as Y-5. The move is
    // relative, so G91 has to come before it and G90 after it to put the printer back into
    // absolute mode.
    EXPECT_EQ(rig.sent(), (CommandLines{"G91", "G0 X10 Y-5 Z0 F3000", "G90"}));
    printer->sendRawCommand("g28 x");
    printer->homeBed();
    printer->homeHead();
    EXPECT_EQ(rig.sent(), (CommandLines{"G28 X", "G28 Z", "G28 X Y"}));
    // Bed targets are rounded to a whole number with halves going away from zero: 59.5 becomes S60
    // and -0.5 becomes S-1. Hotend targets keep six decimals instead.
    controller_of(rig)->setBedTarget(printer, 59.5f);
    controller_of(rig)->setBedTarget(printer, -0.5f);
    controller_of(rig)->setHotendTarget(printer, 0, 215.0f);
    EXPECT_EQ(rig.sent(), (CommandLines{"M140 S60", "M140 S-1", "M104 S215.000000 T0"}));
}

TEST(OutputController, TemperaturesUseAPointUnderACommaLocale) {
    // Copied into a string because a later setlocale call may overwrite the buffer it returned.
    // The locale belongs to the whole process, so it is put back before the check; a failed
    // setlocale changes nothing, and the skip needs no restore.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "the de_DE.UTF-8 locale (package locales) is not generated";
    DeviceRig rig;
    controller_of(rig)->setHotendTarget(rig.printer(), 0, 215.5f);
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(rig.sent(), CommandLines{"M104 S215.500000 T0"});
}

TEST(OutputController, PreheatsSwitchOffOnTheirTimers) {
    DeviceRig rig;
    auto* controller = controller_of(rig);
    ExtruderOutputModel* extruder = rig.printer()->extruders()[0];
    EXPECT_TRUE(extruder->canPreHeatHotends());
    EXPECT_TRUE(extruder->hotendID().isEmpty());
    extruder->preheatHotend(215.0f, 60.9f);
    EXPECT_EQ(rig.sent(), CommandLines{"M104 S215.000000 T0"});
    EXPECT_TRUE(controller->hotendTimerActive());
    extruder->cancelPreheatHotend();
    EXPECT_EQ(rig.sent(), CommandLines{"M104 S0.000000 T0"});
    EXPECT_FALSE(controller->hotendTimerActive()) << "the last preheating hotend stops the timer";

    // Zero-second preheats: the timers fire on the next pass of the loop.
    extruder->preheatHotend(200.0f, 0.0f);
    rig.printer()->preheatBed(59.5f, 0.0f);
    EXPECT_EQ(rig.sent(), (CommandLines{"M104 S200.000000 T0", "M140 S60"}));
    // Qt timers fire from the event loop, so the test has to run it, here for at most 2000 ms.
    ASSERT_TRUE(wirepress_testing::processEventsUntil(
        [&] { return !controller->hotendTimerActive() && !controller->bedTimerActive(); }, 2000));
    // Nothing fixes which of the two timers fires first, so the lines are sorted before they are
    // compared; M104 sorts ahead of M140.
    auto off = rig.sent();
    std::sort(off.begin(), off.end());
    EXPECT_EQ(off, (CommandLines{"M104 S0.000000 T0", "M140 S0"}));
    // With no bed preheat running any more, a cancel still sends the switch-off.
    rig.printer()->cancelPreheatBed();
    EXPECT_EQ(rig.sent(), CommandLines{"M140 S0"});
}

TEST(OutputController, JobStatesDriveThePrint) {
    DeviceRig rig;
    testing_support::ScratchDir scratch;
    rig.print(scratch, "G1 X1\nG1 X2\nG1 X3\n");
    PrintJobOutputModel* job = rig.printer()->activePrintJob();
    ASSERT_NE(job, nullptr);
    // The three accepted requests (pause, print, abort) each fire the signal once; the unknown
    // word "bogus" leaves the state alone and fires nothing. The job is still read after the
    // abort, so it must outlive the end of the print.
    int stateChanges = 0;
    QObject::connect(job, &PrintJobOutputModel::stateChanged, [&] { ++stateChanges; });
    job->setState("pause");
    EXPECT_EQ(job->state(), "paused");
    EXPECT_TRUE(rig.device->isPaused());
    job->setState("bogus");
    EXPECT_EQ(job->state(), "paused");
    job->setState("print");
    EXPECT_EQ(job->state(), "printing");
    EXPECT_FALSE(rig.device->isPaused());
    job->setState("abort");
    EXPECT_EQ(job->state(), "abort");
    EXPECT_FALSE(rig.device->isPrinting());
    EXPECT_EQ(stateChanges, 3);
}

TEST(OutputController, JobProgress) {
    DeviceRig rig;
    PrintJobOutputModel job(rig.printer()->controller(), "a.gcode");
    // No total has been set at this point, and 2 elapsed already reads as 100 percent. Once the
    // total is 600, an elapsed time of 300 gives 50.
    job.updateTimeElapsed(2);
    EXPECT_EQ(job.progress(), 100);
    job.updateTimeTotal(600);
    job.updateTimeElapsed(300);
    EXPECT_EQ(job.progress(), 50);
    // Read by name through Qt's property system, the way QML reaches it, to show that the property
    // and the getter agree.
    EXPECT_EQ(job.property("progress").toInt(), 50);
    EXPECT_TRUE(job.key().isEmpty());
}

} // namespace
