#pragma once

// The serial line as the device and the rate search use it: a small
// interface over the serial-port kit, so that tests can script a printer.
// The system's lines are serial ports opened by name.

#include <QByteArray>

#include <functional>
#include <memory>
#include <string>

namespace wirepress {

class SerialLine {
public:
    virtual ~SerialLine() = default;
    // Rate in bits per second, 8 data bits, no parity, one stop bit; applied
    // at once to an open line.
    virtual void configure(int baud) = 0;
    virtual bool open() = 0;
    virtual bool isOpen() const = 0;
    virtual void close() = 0;
    // One byte without waiting: 1 read, 0 none waiting, -1 error or closed.
    virtual int readByte(char& byte) = 0;
    // The whole text, or -1.
    virtual int write(const QByteArray& bytes) = 0;
    // Waits at most timeoutMs for input; true when a read would not give 0.
    virtual bool waitReadable(int timeoutMs) = 0;
};

using SerialLineFactory = std::function<std::unique_ptr<SerialLine>(const std::string& portName)>;

// Serial ports of the system, by device name.
SerialLineFactory systemSerialLines();

} // namespace wirepress
