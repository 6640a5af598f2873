// Real G-code and a real sender: the firmware takes every line of a file
// that slicecli made from the refined elephant, and, over a socat pseudo-
// terminal pair, the same commands from printrun's printcore and from us.

#include "ChildProcess.hpp"
#include "PrintJobOutputModel.hpp"
#include "PrinterOutputModel.hpp"
#include "PtyPrinter.hpp"
#include "USBPrinterOutputDeviceManager.hpp"
#include "testing/CgalDataMesh.hpp"
#include "testing/FileBytes.hpp"
#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace {

using namespace std::chrono_literals;
using wirepress_testing::ChildProcess;
using wirepress_testing::FakeFirmware;
using wirepress_testing::FakeFirmwareOptions;
using wirepress_testing::processEventsUntil;

// The refined elephant, scaled (×100 is its full size), as binary STL.
bool consumers_write_elephant(const std::string& path, float scale) {
    const auto mesh = testing_support::cgal_data_triangles("refined_elephant");
    if (!mesh)
        return false;
    // Lowest height after scaling, subtracted below so that the model stands on z = 0. With a
    // lowest vertex at -20, one at 30 is written as 50.
    float minZ = 1e30f;
    for (const auto& v : mesh->vertices)
        minZ = std::min(minZ, v[2] * scale);
    std::ofstream out(path, std::ios::binary);
    const char header[80] = {};
    // Binary STL layout: an 80-byte header, a 32-bit triangle count, then 50 bytes per triangle.
    // The numbers go out in the host's byte order, and the format wants little-endian.
    out.write(header, 80);
    const uint32_t count = uint32_t(mesh->faces.size());
    out.write(reinterpret_cast<const char*>(&count), 4);
    for (const auto& f : mesh->faces) {
        // Twelve floats: the normal, left at zero, then three corners of three coordinates. Corner
        // k = 2 on axis 1 lands at 3 + 6 + 1 = 10. The two attribute bytes written after the 48
        // complete the 50.
        float record[12] = {};
        for (int k = 0; k < 3; ++k)
            for (int axis = 0; axis < 3; ++axis)
                record[3 + 3 * k + axis] =
                    mesh->vertices[size_t(f[size_t(k)])][size_t(axis)] * scale -
                    (axis == 2 ? minZ : 0.0f);
        out.write(reinterpret_cast<const char*>(record), sizeof record);
        const uint16_t attributes = 0;
        out.write(reinterpret_cast<const char*>(&attributes), 2);
    }
    // A stream that failed to open or to write stays failed, so this one check covers the writes
    // above.
    return bool(out);
}

// slicecli's G-code of the model arguments (and any further options), or
// empty when it failed.
std::string consumers_slice(const testing_support::ScratchDir& scratch,
                            const std::vector<std::string>& model, const std::string& name,
                            const std::vector<std::string>& options = {}) {
    std::vector<std::string> argv = {WIREPRESS_SLICECLI};
    argv.insert(argv.end(), model.begin(), model.end());
    argv.insert(argv.end(), options.begin(), options.end());
    const std::string out = scratch.path(name);
    // "-o" has to stay last in this list, since the output path pushed next is its value.
    for (const char* a : {"--quiet", "--threads", "2", "-o"})
        argv.push_back(a);
    argv.push_back(out);
    ChildProcess slicer(argv, scratch.path(name + ".log"));
    // Up to ten minutes for the slicer. Its output goes to the log beside the result, which the
    // callers show when they get an empty string.
    if (!slicer.started() || slicer.wait(600000) != 0)
        return {};
    // The path of the file, not its text; a caller that needs the commands reads it.
    return out;
}

TEST(SlicedPrint, FirmwareTakesEveryLineOfTheSlicedElephant) {
    testing_support::ScratchDir scratch;
    if (!consumers_write_elephant(scratch.path("elephant.stl"), 100.0f))
        GTEST_SKIP() << "libcgal-dev (the refined elephant) is not installed";
    // The full-size elephant as a hollow one-wall shell in 0.6 mm layers of a
    // 0.8 mm nozzle: every layer still traces the elephant's outline, and the
    // sanitizer build slices it in a fraction of the default settings' time.
    const std::string path =
        consumers_slice(scratch, {scratch.path("elephant.stl")}, "e.gcode",
                        {"--set", "nozzle_diameter=0.8", "--set", "layer_height=0.6", "--set",
                         "sparse_infill_density=0%", "--set", "wall_loops=1", "--set",
                         "top_shell_layers=0", "--set", "bottom_shell_layers=1"});
    ASSERT_FALSE(path.empty()) << testing_support::file_bytes(scratch.path("e.gcode.log"));
    const std::string gcode = testing_support::file_bytes(path);

    FakeFirmwareOptions options;
    options.rate = 250000;
    wirepress_testing::PtyPrintRig rig;
    ASSERT_TRUE(rig.connect(options));
    // The sliced text is written again as the rig's own file, so that deliveryDifference can later
    // work out the expected commands from the same text.
    rig.print(gcode, 3600);
    const auto& device = *rig.device;
    ASSERT_TRUE(processEventsUntil([&] { return !device.isPrinting(); }, 300000))
        << "stalled at line " << device.currentLineIndex() << " of " << device.lineCount();
    // Guards the comparison below: a nearly empty slice would also arrive without a difference and
    // prove nothing.
    EXPECT_GT(wirepress_testing::expectedCommands(gcode).size(), 1000u);
    EXPECT_EQ(rig.deliveryDifference(), "");
}

// A socat pair of pseudo-terminals: the sender opens one end, the firmware
// serves the other.
struct SocatPair {
    std::string hostEnd, printerEnd;
    std::unique_ptr<ChildProcess> socat;
    // Only starts socat; the two links appear some time later. Wait for ready() before opening
    // either end. The tag keeps the names of several pairs in one scratch directory apart.
    explicit SocatPair(const testing_support::ScratchDir& scratch, const std::string& tag) {
        hostEnd = scratch.path(tag + "_host");
        printerEnd = scratch.path(tag + "_printer");
        socat = std::make_unique<ChildProcess>(
            std::vector<std::string>{"socat", "pty,raw,echo=0,link=" + hostEnd,
                                     "pty,raw,echo=0,link=" + printerEnd},
            scratch.path(tag + "_socat.log"));
    }
    bool ready() const {
        struct stat st {};
        // stat follows the link, so an end counts as ready only when both the link and the
        // terminal it points to exist. A link left dangling by an earlier socat does not pass.
        return socat->started() && ::stat(hostEnd.c_str(), &st) == 0 &&
               ::stat(printerEnd.c_str(), &st) == 0;
    }
};

bool consumers_have(const char* program) {
    // The shell's own lookup decides: status 0 means the program was found, and any other result,
    // a failed system() call included, counts as absent.
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The commands that move the printer: without the line-number reset, our
// print's prefix and progress lines, and the temperature requests either
// sender adds in its own way.
std::vector<std::string> consumers_motion(const std::vector<std::string>& accepted) {
    std::vector<std::string> out;
    for (const auto& c : accepted) {
        // rfind at position 0 is a prefix test, so "M79 S1" and "M79 S5" both go. "M24" is
        // compared whole, so that a longer code such as "M240" would be kept.
        if (c.rfind("M110", 0) == 0 || c.rfind("M105", 0) == 0 || c.rfind("M79", 0) == 0 ||
            c == "M72 filename" || c == "M24")
            continue;
        out.push_back(c);
    }
    return out;
}

TEST(SocatPrint, PrintcoreAndWeSendTheSameCommands) {
    if (!consumers_have("socat"))
        GTEST_SKIP() << "socat (package socat) is not installed";
    if (!consumers_have("printcore"))
        GTEST_SKIP() << "printcore (package printcore) is not installed";
    testing_support::ScratchDir scratch;
    const std::string path = consumers_slice(scratch, {"--cube", "8"}, "cube.gcode");
    ASSERT_FALSE(path.empty()) << testing_support::file_bytes(scratch.path("cube.gcode.log"));

    std::vector<std::string> byPrintcore;
    {
        // The block ends the first sender, its firmware and its terminals, in that order, before
        // the second run starts; only the copied command list outlives it.
        SocatPair pair(scratch, "pc");
        ASSERT_TRUE(processEventsUntil([&] { return pair.ready(); }, 10000));
        auto firmware = FakeFirmware::openPath(pair.printerEnd, {});
        ASSERT_TRUE(firmware);
        ChildProcess printcore({"printcore", "-s", pair.hostEnd, path}, scratch.path("pc.log"));
        ASSERT_TRUE(printcore.started());
        // Waiting for printcore to exit comes before reading accepted(), which would otherwise
        // hold only part of the file.
        EXPECT_EQ(printcore.wait(300000), 0) << testing_support::file_bytes(scratch.path("pc.log"));
        byPrintcore = consumers_motion(firmware->accepted());
    }
    std::vector<std::string> byUs;
    {
        SocatPair pair(scratch, "us");
        ASSERT_TRUE(processEventsUntil([&] { return pair.ready(); }, 10000));
        auto firmware = FakeFirmware::openPath(pair.printerEnd, {});
        ASSERT_TRUE(firmware);
        // Declared after the firmware and the pair, so it is destroyed first and closes its port
        // while the other end still exists.
        auto device = wirepress_testing::systemDevice(pair.hostEnd, 115200);
        ASSERT_TRUE(device->isConnected());
        device->startPrintFromFile(QByteArray::fromStdString(path), 600);
        ASSERT_TRUE(processEventsUntil([&] { return !device->isPrinting(); }, 300000));
        // The condition never holds, so this simply runs the event loop for 200 ms and gives the
        // last lines time to reach the firmware.
        processEventsUntil([] { return false; }, 200);
        byUs = consumers_motion(firmware->accepted());
    }
    // Two empty lists would compare equal, so a minimum size is asked for first.
    EXPECT_GT(byUs.size(), 100u);
    EXPECT_EQ(wirepress_testing::firstDifference(byUs, byPrintcore), "");
}

// The cable pulled mid-print and plugged in again under the same name: the
// print fails with a message, and the port comes back as a new device that
// prints.
TEST(SocatPrint, APortThatComesBackIsANewDevice) {
    if (!consumers_have("socat"))
        GTEST_SKIP() << "socat (package socat) is not installed";
    testing_support::ScratchDir scratch;
    wirepress::DeviceEnvironment env;
    env.makeDetectJob = [](const QString& name) {
        return new AutoDetectBaudJob(name, wirepress::systemSerialLines(), {100ms, 200ms});
    };
    USBPrinterOutputDeviceManager manager(env);
    std::string gcode;
    // Long enough that the print is still running when the cable goes, just after the first
    // hundred commands.
    for (int i = 0; i < 50000; ++i)
        gcode += "G1 X" + std::to_string(i % 100) + " E" + std::to_string(i) + "\n";
    wirepress_testing::writeFile(scratch.path("long.gcode"), gcode);

    auto pair = std::make_unique<SocatPair>(scratch, "plug");
    ASSERT_TRUE(processEventsUntil([&] { return pair->ready(); }, 10000));
    auto firmware = FakeFirmware::openPath(pair->printerEnd, {});
    ASSERT_TRUE(firmware);
    const QString port = QString::fromStdString(pair->hostEnd);
    manager.addOutputDevice(port);
    // A QPointer turns null when its object is destroyed, which lets the end of the test check the
    // old device's release without touching freed memory.
    QPointer<USBPrinterOutputDevice> first = manager.device(port.toUtf8());
    ASSERT_TRUE(processEventsUntil([&] { return first->isConnected(); }, 10000));
    manager.startUSBPrint(QString::fromStdString(scratch.path("long.gcode")), 600);
    ASSERT_TRUE(processEventsUntil([&] { return firmware->accepted().size() > 100; }, 10000));

    firmware.reset();
    pair.reset(); // socat ends: both terminals go
    auto* job = first->printers().first()->activePrintJob();
    ASSERT_NE(job, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return job->state() == "failed"; }, 5000));
    EXPECT_FALSE(first->isConnected());
    EXPECT_FALSE(first->isPrinting());
    EXPECT_FALSE(first->errorText().isEmpty());

    // Clears links that socat may have left, so that ready() cannot succeed on an old one.
    // remove() takes the link itself, not its target, and merely returns false when nothing is
    // there.
    for (const char* end : {"plug_host", "plug_printer"})
        std::filesystem::remove(scratch.path(end));
    pair = std::make_unique<SocatPair>(scratch, "plug");
    ASSERT_TRUE(processEventsUntil([&] { return pair->ready(); }, 10000));
    firmware = FakeFirmware::openPath(pair->printerEnd, {});
    ASSERT_TRUE(firmware);
    // Adding a port again normally changes nothing; here its device has lost the connection, so a
    // new one must take its place and the count must stay at one.
    manager.addOutputDevice(port);
    USBPrinterOutputDevice* second = manager.device(port.toUtf8());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first.data());
    EXPECT_EQ(manager.printerOutputDevices().size(), 1);
    ASSERT_TRUE(processEventsUntil([&] { return second->isConnected(); }, 10000));
    const std::string small = "G28\nG1 X5 Y5\nG1 X10 Y10 E1\n";
    wirepress_testing::writeFile(scratch.path("small.gcode"), small);
    manager.startUSBPrint(QString::fromStdString(scratch.path("small.gcode")), 10);
    ASSERT_TRUE(processEventsUntil([&] { return !second->isPrinting(); }, 10000));
    // This firmware object was created after the replug, so its list holds just the second print:
    // four prefix commands and the three lines of the file.
    EXPECT_EQ(wirepress_testing::firstDifference(firmware->accepted(),
                                                 wirepress_testing::expectedCommands(small)),
              "");
    // The old device is released when the event loop next runs its deferred deletions.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
}

} // namespace
