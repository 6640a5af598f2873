// The streamed print on a scripted line: wire lines, progress reports,
// resends, the command queue, hold, continue and abort.

#include "DeviceRig.hpp"
#include "WireLine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <numeric>

namespace {

using wirepress_testing::DeviceRig;
using PrintLines = std::vector<std::string>;

// The number after the star is the XOR of all characters before it: for N0M110 that gives 3. M110
// comes first because it sets the printer's line count. The file's own lines therefore start at
// number 4.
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
    // Four lines are on the way throughout, so each ok makes room for one more: five
    // acknowledgements bring out the five file lines, one at a time.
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
    // The line count covers the prefix as well, so a file without any printable line gives 4 and
    // not 0.
    EXPECT_EQ(rig.device->lineCount(), 4);
    // The acknowledgement of the last prefix line ends the print.
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(rig.device->isPrinting()) << i;
        rig.reply("ok\n");
    }
    EXPECT_FALSE(rig.device->isPrinting());
    EXPECT_EQ(rig.printer()->activePrintJob(), nullptr);
}

TEST(DevicePrint, ProgressReportsClimbFromOnePercentAndStopAtAHundred) {
    // Each run has a new rig and must give the same result, including a first report of 1 percent.
    for (int run = 0; run < 2; ++run) {
        DeviceRig rig;
        testing_support::ScratchDir scratch;
        std::string gcode;
        // Long lines too: the bytes bound the window before the line count.
        for (int i = 0; i < 300; ++i)
            gcode += i % 7 == 0 ? "G1 X" + std::to_string(i % 50) + " Y12.345 Z0.2 E1.23456 F1800\n"
                                : "G1 X" + std::to_string(i % 50) + "\n";
        std::vector<int> percents;
        std::vector<int> numbers;
        rig.print(scratch, gcode, 1000);
        // The prefix has already gone out when print() returns, so its numbers are collected here.
        // substr(1) skips the N, and stoi stops at the first letter of the command.
        for (const auto& l : rig.sent())
            numbers.push_back(std::stoi(l.substr(1)));
        // What the printer holds unanswered: each ok answers the oldest line.
        std::deque<size_t> waiting;
        // The added 1 is the newline, which takes room in the printer's buffer too but is not part
        // of the recorded text.
        for (int i = 0; i < 4; ++i)
            waiting.push_back(kPrefix[size_t(i)].size() + 1);
        // The step limit keeps a print that no longer advances from looping forever; the check
        // after the loop then reports it.
        for (int step = 0; step < 2000 && rig.device->isPrinting(); ++step) {
            // Time moves one unit for every three acknowledgements, against a print time of 1000,
            // so the percentage climbs slowly and the run does not depend on real time.
            if (step % 3 == 0)
                ++rig.clock;
            rig.reply("ok\n");
            if (!waiting.empty())
                waiting.pop_front();
            // The oldest line is taken off before the new ones are added, since the ok is what
            // frees the room; the other order would show five waiting lines for a window of four.
            // sent() empties the record, so it is read once per step.
            const auto sent = rig.sent();
            for (const auto& l : sent)
                waiting.push_back(l.size() + 1);
            // Reports and temperature requests included: four lines and
            // what a 128-byte receive buffer holds, at most.
            ASSERT_LE(waiting.size(), 4u) << "step " << step;
            ASSERT_LE(std::accumulate(waiting.begin(), waiting.end(), size_t(0)), 127u)
                << "step " << step;
            for (const auto& l : sent) {
                // The number of a report starts after the five characters "M79 T". Temperature
                // requests start with M and fall into neither list, though they did count toward
                // the window above.
                if (l.rfind("M79 T", 0) == 0)
                    percents.push_back(std::stoi(l.substr(5)));
                else if (l[0] == 'N')
                    numbers.push_back(std::stoi(l.substr(1)));
            }
        }
        ASSERT_FALSE(rig.device->isPrinting());
        ASSERT_FALSE(percents.empty());
        EXPECT_EQ(percents.front(), 1) << "run " << run;
        // Sorted and without equal neighbours together mean strictly climbing: no percentage is
        // reported twice.
        EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
        EXPECT_EQ(std::adjacent_find(percents.begin(), percents.end()), percents.end());
        EXPECT_LE(percents.back(), 100);
        // Every file line went out once, in order, after the prefix.
        ASSERT_EQ(numbers.size(), 304u);
        for (size_t i = 0; i < numbers.size(); ++i)
            ASSERT_EQ(numbers[i], int(i));
        // The printer model no longer hands out the job after the end of the print, so it is
        // looked up among the device's child objects. It still holds the state and name from the
        // print.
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
    // Numbers 0 to 8 are within reach, and a request for 8 leaves the index where it is. Anything
    // beyond that, a number too large for an int, a negative one or none at all is ignored. 0 goes
    // back as far as the prefix.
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
        // Four lines were on the way; once they are answered the window
        // fills again from the line asked for.
        PrintLines after;
        for (int i = 0; i < 4; ++i) {
            rig.reply("ok\n");
            for (auto& l : rig.sent())
                after.push_back(l);
        }
        ASSERT_FALSE(after.empty()) << c.reply;
        // rfind with position 0 is a starts-with test. The prefix "N5" would also match N50, but
        // the numbers in this test have one digit.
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
    for (int i = 0; i < 4; ++i)
        rig.reply("ok\n"); // the prefix; a temperature request and both lines go out
    rig.reply("ok\n");     // the temperature request
    rig.reply("ok\n");     // line 4
    rig.sent();
    ASSERT_TRUE(rig.device->isPrinting()) << "line 5 is not answered yet";
    rig.reply("Error:checksum mismatch, Last Line: 4\n");
    rig.reply("Resend: 5\n");
    rig.reply("ok\n");
    EXPECT_EQ(rig.sent(), PrintLines{wirepress::numberedLine(5, "G1 X2").toStdString()});
    EXPECT_TRUE(rig.device->isPrinting());
    rig.reply("ok\n");
    EXPECT_FALSE(rig.device->isPrinting()) << "its acknowledgement ends the print";
}

TEST(DevicePrint, AfterAResendTheWholeWindowIsRefilled) {
    DeviceRig rig;
    testing_support::ScratchDir scratch;
    std::string gcode;
    for (int i = 0; i < 20; ++i)
        gcode += "G1 X" + std::to_string(i) + "\n";
    rig.print(scratch, gcode);
    for (int i = 0; i < 6; ++i)
        rig.reply("ok\n");
    rig.sent();
    ASSERT_EQ(rig.device->linesInFlight(), 4);
    rig.reply("Error:checksum mismatch, Last Line: 5\n");
    rig.reply("Resend: 6\n");
    rig.reply("ok\n");
    EXPECT_TRUE(rig.sent().empty()) << "three lines may still be answered";
    for (int i = 0; i < 3; ++i)
        rig.reply("ok\n");
    const PrintLines refill = rig.sent();
    ASSERT_EQ(refill.size(), 4u) << "the whole window, not one line";
    EXPECT_EQ(refill[0].rfind("N6", 0), 0u);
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
    std::string gcode;
    for (int i = 1; i <= 12; ++i)
        gcode += "G1 X" + std::to_string(i) + "\n";
    rig.print(scratch, gcode);
    rig.reply("ok\n");
    rig.reply("ok\n");
    rig.sent();
    // Four lines are on the way at this moment. Holding does not recall them, so their four
    // acknowledgements still have to come in before the count reaches 0.
    rig.device->holdPrint();
    for (int i = 0; i < 4; ++i)
        rig.reply("ok\n");
    EXPECT_TRUE(rig.sent().empty()) << "held: acknowledgements release no file line";
    EXPECT_EQ(rig.device->linesInFlight(), 0);
    rig.device->submitCommand("M106");
    EXPECT_EQ(rig.sent(), PrintLines{"M106"}) << "held: commands still go out";
    rig.reply("ok\n");
    rig.device->continuePrint();
    using wirepress::numberedLine;
    // The numbering goes on at 5 as if there had been no hold, and M106 took no number. All four
    // lines leave from within continuePrint(), without waiting for an ok.
    EXPECT_EQ(rig.sent(), (PrintLines{numberedLine(5, "G1 X2").toStdString(),
                                      numberedLine(6, "G1 X3").toStdString(),
                                      numberedLine(7, "G1 X4").toStdString(),
                                      numberedLine(8, "G1 X5").toStdString()}))
        << "continuing fills the whole window again";
    // The print is over for the caller at once, with no job and index -1, although four of its
    // lines are still unanswered and the stop commands have yet to go out.
    rig.device->abortPrint();
    EXPECT_FALSE(rig.device->isPrinting());
    EXPECT_EQ(rig.device->currentLineIndex(), -1);
    EXPECT_EQ(rig.printer()->activePrintJob(), nullptr);
    EXPECT_TRUE(rig.sent().empty()) << "the stop waits for room behind the lines on the way";
    PrintLines stop;
    for (int i = 0; i < 4; ++i) {
        rig.reply("ok\n");
        for (auto& l : rig.sent())
            stop.push_back(l);
    }
    // The six stop commands are all out by the time the four old lines are answered. They carry no
    // line numbers, since the numbered stream ended with the abort.
    EXPECT_EQ(stop, (PrintLines{"M140 S0", "M104 S0", "M107", "G28 X Y", "M84", "M79 S5"}));
    // An aborted print cannot be taken up again: continuing it sends nothing and does not bring
    // the printing state back.
    rig.device->continuePrint();
    EXPECT_TRUE(rig.sent().empty());
    EXPECT_FALSE(rig.device->isPrinting());
}

TEST(DevicePrint, AResumedPrintEndsOnItsLastAcknowledgement) {
    DeviceRig rig;
    testing_support::ScratchDir scratch;
    rig.print(scratch, "G1 X1\nG1 X2\nG1 X3\n");
    // Held with just the prefix on the way. A hold does not stop temperature requests, so one goes
    // out during the next four acknowledgements and is still open when the print continues.
    rig.device->holdPrint();
    for (int i = 0; i < 4; ++i)
        rig.reply("ok\n");
    rig.device->continuePrint();
    rig.sent();
    // In flight now: the temperature request and the three lines.
    ASSERT_EQ(rig.device->linesInFlight(), 4);
    // The last file line left from within continuePrint() and not in answer to an ok, so the end
    // has to be noticed by the acknowledgements that follow it.
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(rig.device->isPrinting()) << i;
        rig.reply("ok\n");
    }
    EXPECT_FALSE(rig.device->isPrinting());
    EXPECT_EQ(rig.printer()->activePrintJob(), nullptr);
}

TEST(DevicePrint, PrinterEmergencyAbortsAndASecondStartIsIgnored) {
    DeviceRig rig;
    testing_support::ScratchDir scratch;
    rig.print(scratch, "G1 X1\nG1 X2\n", 100);
    rig.device->startPrintFromFile("/nonexistent.gcode", 5);
    // 4 prefix lines and 2 file lines. Had the second request been taken, its unreadable file
    // would have left a count of 4.
    EXPECT_EQ(rig.device->lineCount(), 6) << "a print request while printing is ignored";
    rig.reply("!!\n");
    EXPECT_FALSE(rig.device->isPrinting());
    EXPECT_EQ(rig.device->currentLineIndex(), -1);
    // Lines of the aborted print and the stop commands are answered first; otherwise they would
    // still take up the window that the next prefix needs.
    while (rig.device->linesInFlight() > 0)
        rig.reply("ok\n");
    // A file that cannot be opened prints the prefix alone.
    rig.sent();
    rig.device->startPrintFromFile("/nonexistent.gcode", 5);
    EXPECT_EQ(rig.device->lineCount(), 4);
    EXPECT_EQ(rig.sent(), kPrefix);
}

} // namespace
