// The streamed print on a scripted line: wire lines, progress reports,
// resends, the command queue, hold, continue and abort.

#include "DeviceRig.hpp"
#include "WireLine.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using wirepress_testing::DeviceRig;
using PrintLines = std::vector<std::string>;

const PrintLines kPrefix = {"N0M110*3", "N1M79 S1*126", "N2M72 filename*21", "N3M24*54"};

TEST(DevicePrint, PrefixLeavesBackToBackAndCommentsTakeNoNumber) {
    DeviceRig rig;
    testing_support::ScratchDir scratch;
    rig.print(scratch, "; header\nG28\n\nM0\n  \nG1 X10 ; move\n");
    EXPECT_TRUE(rig.device->isPrinting());
    EXPECT_EQ(rig.sent(), kPrefix);
    // The first ok's temperature request takes that acknowledgement's slot.
    rig.reply("ok\n");
    EXPECT_EQ(rig.sent(), PrintLines{"M105"});
    EXPECT_FALSE(rig.device->isReady());
    PrintLines lines;
    for (int i = 0; i < 5; ++i) {
        rig.reply("ok\n");
        for (auto& l : rig.sent())
            lines.push_back(l);
    }
    // The list ran out: the print stays open for the acknowledgements of the
    // lines still on the way, and ends with the fourth call.
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(rig.device->isPrinting()) << i;
        rig.reply("ok\n");
        EXPECT_TRUE(rig.sent().empty());
    }
    using wirepress::numberedLine;
    const PrintLines expected = {
        "N4G28*55", numberedLine(5, "M105").toStdString(), numberedLine(6, "M105").toStdString(),
        numberedLine(7, "M105").toStdString(), numberedLine(8, "G1 X10").toStdString()};
    EXPECT_EQ(lines, expected);
    EXPECT_FALSE(rig.device->isPrinting()) << "the call after the last line ends the print";
    EXPECT_EQ(rig.printer()->activePrintJob(), nullptr);
    // Once the print is over every command goes out at once.
    rig.device->submitCommand("M107");
    EXPECT_EQ(rig.sent(), PrintLines{"M107"});
}

TEST(DevicePrint, FileOfCommentsSendsThePrefixOnly) {
    DeviceRig rig;
    testing_support::ScratchDir scratch;
    rig.print(scratch, "; a\n; b\n");
    EXPECT_EQ(rig.sent(), kPrefix);
    EXPECT_EQ(rig.device->lineCount(), 4);
    rig.reply("ok\n"); // the temperature request
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(rig.device->isPrinting()) << i;
        rig.reply("ok\n");
    }
    EXPECT_FALSE(rig.device->isPrinting());
    EXPECT_EQ(rig.printer()->activePrintJob(), nullptr);
}

TEST(DevicePrint, ProgressReportsClimbFromOnePercentAndStopAtAHundred) {
    for (int run = 0; run < 2; ++run) {
        DeviceRig rig;
        testing_support::ScratchDir scratch;
        std::string gcode;
        for (int i = 0; i < 300; ++i)
            gcode += "G1 X" + std::to_string(i % 50) + "\n";
        std::vector<int> percents;
        std::vector<int> numbers;
        rig.print(scratch, gcode, 1000);
        for (const auto& l : rig.sent())
            numbers.push_back(std::stoi(l.substr(1)));
        size_t written = numbers.size();
        for (int step = 0; step < 2000 && rig.device->isPrinting(); ++step) {
            if (step % 3 == 0)
                ++rig.clock;
            rig.reply("ok\n");
            const auto sent = rig.sent();
            written += sent.size();
            // Lines ahead of the acknowledgements: four, and a report's two
            // extra lines while they are on the way; never growing.
            ASSERT_LE(written, size_t(step + 1) + 6) << "step " << step;
            for (const auto& l : sent) {
                if (l.rfind("M79 T", 0) == 0)
                    percents.push_back(std::stoi(l.substr(5)));
                else if (l[0] == 'N')
                    numbers.push_back(std::stoi(l.substr(1)));
            }
        }
        ASSERT_FALSE(rig.device->isPrinting());
        ASSERT_FALSE(percents.empty());
        EXPECT_EQ(percents.front(), 1) << "run " << run;
        EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
        EXPECT_EQ(std::adjacent_find(percents.begin(), percents.end()), percents.end());
        EXPECT_LE(percents.back(), 100);
        // Every file line went out once, in order, after the prefix.
        ASSERT_EQ(numbers.size(), 304u);
        for (size_t i = 0; i < numbers.size(); ++i)
            ASSERT_EQ(numbers[i], int(i));
        auto* job =
            qobject_cast<PrintJobOutputModel*>(rig.device->findChild<PrintJobOutputModel*>());
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->state(), "printing");
        EXPECT_EQ(job->name(), "part.gcode");
    }
}

TEST(DevicePrint, ResendRequestsWithinTheSentLines) {
    struct Case {
        const char* reply;
        int index; // current line index after it (it was 8)
    };
    const Case cases[] = {
        {"Resend: 5\n", 5}, {"rs N:6\n", 6},     {"RS N6\n", 6},
        {"resend: 8\n", 8}, {"Resend: 9\n", 8},  {"Resend: 99999999999\n", 8},
        {"Resend:\n", 8},   {"Resend: -1\n", 8}, {"Resend\n", 8},
        {"Resend: 0\n", 0},
    };
    for (const Case& c : cases) {
        DeviceRig rig;
        testing_support::ScratchDir scratch;
        rig.print(scratch, "G1 X1\nG1 X2\nG1 X3\nG1 X4\nG1 X5\nG1 X6\n");
        for (int i = 0; i < 5; ++i)
            rig.reply("ok\n");
        ASSERT_EQ(rig.device->currentLineIndex(), 8);
        rig.sent();
        rig.reply(c.reply);
        EXPECT_EQ(rig.device->currentLineIndex(), c.index) << c.reply;
        EXPECT_TRUE(rig.sent().empty()) << "nothing goes out before the next ok: " << c.reply;
        rig.reply("ok\n");
        const auto after = rig.sent();
        ASSERT_EQ(after.size(), 1u) << c.reply;
        EXPECT_EQ(after[0].rfind("N" + std::to_string(c.index), 0), 0u) << c.reply;
    }
    // Without a print a resend request changes nothing.
    DeviceRig idle;
    idle.reply("Resend: 0\n");
    EXPECT_EQ(idle.device->currentLineIndex(), 0);
    EXPECT_EQ(idle.sent(), PrintLines{"M105"}) << "only the first temperature request";
}

TEST(DevicePrint, ResendOfALastLineAfterTheListRanOutIsHonoured) {
    DeviceRig rig;
    testing_support::ScratchDir scratch;
    rig.print(scratch, "G1 X1\nG1 X2\n");
    rig.reply("ok\n"); // temperature request
    rig.reply("ok\n"); // line 4
    rig.reply("ok\n"); // line 5, the last
    rig.reply("ok\n"); // the list ran out
    rig.sent();
    ASSERT_TRUE(rig.device->isPrinting());
    rig.reply("Error:checksum mismatch, Last Line: 4\n");
    rig.reply("Resend: 5\n");
    rig.reply("ok\n");
    EXPECT_EQ(rig.sent(), PrintLines{wirepress::numberedLine(5, "G1 X2").toStdString()});
    for (int i = 0; i < 4; ++i)
        rig.reply("ok\n");
    EXPECT_FALSE(rig.device->isPrinting());
}

TEST(DevicePrint, QueuedCommandGoesAheadOfTheNextLine) {
    DeviceRig rig;
    testing_support::ScratchDir scratch;
    rig.print(scratch, "G1 X1\nG1 X2\n");
    rig.reply("ok\n"); // the first temperature request
    rig.reply("ok\n"); // line 4
    rig.sent();
    rig.device->submitCommand("M106 S255");
    EXPECT_TRUE(rig.sent().empty());
    EXPECT_EQ(rig.device->queuedCommands().size(), 1);
    rig.reply("ok\n");
    EXPECT_EQ(rig.sent(), PrintLines{"M106 S255"});
    rig.reply("ok\n");
    EXPECT_EQ(rig.sent(), PrintLines{wirepress::numberedLine(5, "G1 X2").toStdString()});
}

TEST(DevicePrint, HoldContinueAndAbort) {
    DeviceRig rig;
    testing_support::ScratchDir scratch;
    rig.print(scratch, "G1 X1\nG1 X2\nG1 X3\n");
    rig.reply("ok\n");
    rig.reply("ok\n");
    rig.sent();
    rig.device->holdPrint();
    rig.reply("ok\n");
    rig.reply("ok\n");
    EXPECT_TRUE(rig.sent().empty()) << "held: acknowledgements release no file line";
    rig.device->submitCommand("M105");
    EXPECT_EQ(rig.sent(), PrintLines{"M105"}) << "held: commands still go out";
    rig.device->continuePrint();
    EXPECT_EQ(rig.sent(), PrintLines{wirepress::numberedLine(5, "G1 X2").toStdString()});
    rig.device->abortPrint();
    EXPECT_EQ(rig.sent(), (PrintLines{"M140 S0", "M104 S0", "M107", "M84", "M79 S5"}))
        << "homing waits for the next acknowledgement";
    EXPECT_FALSE(rig.device->isPrinting());
    EXPECT_EQ(rig.device->currentLineIndex(), -1);
    EXPECT_EQ(rig.printer()->activePrintJob(), nullptr);
    rig.reply("ok\n");
    EXPECT_EQ(rig.sent(), PrintLines{"G28 X Y"});
    rig.device->continuePrint();
    EXPECT_TRUE(rig.sent().empty());
    EXPECT_FALSE(rig.device->isPrinting());
}

TEST(DevicePrint, PrinterEmergencyAbortsAndASecondStartIsIgnored) {
    DeviceRig rig;
    testing_support::ScratchDir scratch;
    rig.print(scratch, "G1 X1\nG1 X2\n", 100);
    rig.device->startPrintFromFile("/nonexistent.gcode", 5);
    EXPECT_EQ(rig.device->lineCount(), 6) << "a print request while printing is ignored";
    rig.reply("!!\n");
    EXPECT_FALSE(rig.device->isPrinting());
    EXPECT_EQ(rig.device->currentLineIndex(), -1);
    // A file that cannot be opened prints the prefix alone.
    rig.sent();
    rig.device->startPrintFromFile("/nonexistent.gcode", 5);
    EXPECT_EQ(rig.device->lineCount(), 4);
    EXPECT_EQ(rig.sent(), kPrefix);
}

} // namespace
