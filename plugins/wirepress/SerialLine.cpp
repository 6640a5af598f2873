// Serial lines of the system: the serial-port kit behind the line interface.

#include "SerialLine.hpp"

#include "serialport/CSerialPort.h"

namespace wirepress {

namespace {

// Local to this file, so other code gets it through the factory as a SerialLine.
class SystemSerialLine final : public SerialLine {
public:
    explicit SystemSerialLine(const std::string& name) : m_port(name) {}
    // Sets the full line format each time, so a line does not depend on the port's earlier
    // settings.
    void configure(int baud) override {
        m_port.setDataBits(8);
        m_port.setParity(serialport::Parity::None);
        m_port.setStopBits(serialport::StopBits::One);
        m_port.setBaudRate(baud);
    }
    bool open() override { return m_port.open(); }
    bool isOpen() const override { return m_port.isOpen(); }
    void close() override { m_port.close(); }
    // Asks for a single byte, so the port's result serves directly as the 1, 0 or -1 of the
    // interface.
    int readByte(char& byte) override { return m_port.readData(&byte, 1); }
    int write(const QByteArray& bytes) override {
        // The length is passed along, so a zero byte does not end the text early.
        return m_port.writeData(bytes.constData(), bytes.size());
    }
    bool waitReadable(int timeoutMs) override { return m_port.waitReadable(timeoutMs); }

private:
    serialport::CSerialPort m_port;
};

} // namespace

SerialLineFactory systemSerialLines() {
    // Each call makes a new line owned by the caller, who still has to configure and open it.
    return [](const std::string& name) { return std::make_unique<SystemSerialLine>(name); };
}

} // namespace wirepress
