/*
 * Runs the serial port against a pseudo-terminal, so no hardware is needed: the port opens the
 * slave by its path while the test writes and reads the master as the device would. Each test that
 * needs a line builds its own pair and checks that it has a name before opening the port. Between
 * them the tests cover transfer, rate changes, refused opens and a hang-up.
 */
#include "serialport/CSerialPort.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace {

// A pseudo-terminal pair: the port opens the slave by name, the test plays
// the device on the master.
struct SerialPtyPair {
    int master = -1;
    int slave = -1;
    std::string name;
    // A failed openpty leaves the name empty, which the tests assert on before they go further.
    SerialPtyPair() {
        char path[256] = {};
        if (::openpty(&master, &slave, path, nullptr, nullptr) == 0) {
            name = path;
            // Raw mode stops the terminal layer from echoing input or rewriting output, such as
            // turning "\n" into "\r\n", which would upset the byte counts.
            termios raw{};
            ::tcgetattr(slave, &raw);
            ::cfmakeraw(&raw);
            ::tcsetattr(slave, TCSANOW, &raw);
        }
    }
    ~SerialPtyPair() {
        if (master >= 0)
            ::close(master);
        if (slave >= 0)
            ::close(slave);
    }
    // Collects bytes until at least `want` have arrived or five seconds pass, so a silent port
    // gives a short string instead of a hang. Polling in 100 ms slices lets the loop recheck its
    // deadline.
    std::string readMaster(size_t want) const {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (got.size() < want && std::chrono::steady_clock::now() < end) {
            pollfd pfd{master, POLLIN, 0};
            if (::poll(&pfd, 1, 100) <= 0)
                continue;
            char buf[256];
            ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0)
                got.append(buf, size_t(n));
        }
        return got;
    }
};

TEST(SerialPort, WritesLinesAndReadsOneByteWithoutWaiting) {
    SerialPtyPair pty;
    ASSERT_FALSE(pty.name.empty());
    serialport::CSerialPort port(pty.name);
    ASSERT_TRUE(port.open());
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(port.writeData(std::string("N0M110*3\n")), 9);
    EXPECT_EQ(pty.readMaster(9), "N0M110*3\n");

    char byte = 0;
    EXPECT_EQ(port.readData(&byte, 1), 0) << "nothing waiting reads 0 at once";
    EXPECT_FALSE(port.waitReadable(20));
    ASSERT_EQ(::write(pty.master, "ok\n", 3), 3);
    ASSERT_TRUE(port.waitReadable(2000));
    std::string got;
    // Three reads return 1, then the fourth returns 0 and ends the loop.
    while (port.readData(&byte, 1) == 1)
        got += byte;
    EXPECT_EQ(got, "ok\n");
    port.close();
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.readData(&byte, 1), -1);
    EXPECT_EQ(port.writeData(std::string("M105\n")), -1);
}

TEST(SerialPort, SetsExactRatesTheSpeedTableLacks) {
    SerialPtyPair pty;
    ASSERT_FALSE(pty.name.empty());
    serialport::CSerialPort port(pty.name);
    port.setBaudRate(115200);
    ASSERT_TRUE(port.open());
    EXPECT_EQ(serialport::terminalRate(pty.master), 115200);
    // The open port is reconfigured in place, as a rate search needs.
    for (int rate : {250000, 500000, 76800, 230400, 9600}) {
        EXPECT_TRUE(port.setBaudRate(rate)) << rate;
        EXPECT_EQ(serialport::terminalRate(pty.master), rate) << rate;
        EXPECT_EQ(port.baudRate(), rate);
    }
    EXPECT_FALSE(port.setBaudRate(0));
    EXPECT_FALSE(port.setDataBits(9));
    // Both refused calls leave the last accepted rate, 9600 from the end of the loop, in place.
    EXPECT_EQ(port.baudRate(), 9600);
}

TEST(SerialPort, FailedOpenLeavesThePortClosed) {
    serialport::CSerialPort missing("/dev/plyvex-no-such-port");
    EXPECT_FALSE(missing.open());
    EXPECT_FALSE(missing.isOpen());
    char byte = 0;
    EXPECT_EQ(missing.readData(&byte, 1), -1);
    serialport::CSerialPort unnamed;
    EXPECT_FALSE(unnamed.open());
    // A file is no terminal: refused, and the descriptor is not kept.
    serialport::CSerialPort notTty("/dev/null");
    EXPECT_FALSE(notTty.open());
    EXPECT_EQ(notTty.nativeHandle(), -1);
}

TEST(SerialPort, HungUpLineReadsAsError) {
    SerialPtyPair pty;
    ASSERT_FALSE(pty.name.empty());
    serialport::CSerialPort port(pty.name);
    ASSERT_TRUE(port.open());
    ::close(pty.master);
    // Marked closed so that the destructor does not close the number again, which might by then
    // belong to another descriptor.
    pty.master = -1;
    ::close(pty.slave);
    pty.slave = -1;
    // The hang-up alone ends this wait, as no byte was ever sent; the read after it then reports
    // the error.
    EXPECT_TRUE(port.waitReadable(2000));
    char byte = 0;
    EXPECT_EQ(port.readData(&byte, 1), -1);
}

} // namespace
