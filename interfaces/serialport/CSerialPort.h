#pragma once

// A serial port as the host's serial-port kit offers it: named, 8N1 by
// default, opened non-blocking, read one byte at a time without waiting.
// Rates the classic termios speed table lacks (250000, 500000, 76800 ...)
// are set as exact custom rates.
//
// Threads: one thread may read while another writes whole lines; open,
// close and the setters belong to one thread at a time.

#include <string>

namespace serialport {

enum class Parity : int {
    None = 0, // no parity bit
    Odd = 1,  // odd parity
    Even = 2, // even parity
};

enum class StopBits : int {
    One = 1, // one stop bit
    Two = 2, // two stop bits
};

class CSerialPort {
public:
    CSerialPort() = default;
    explicit CSerialPort(std::string portName) : m_name(std::move(portName)) {}
    ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    void setPortName(const std::string& portName) { m_name = portName; }
    const std::string& portName() const { return m_name; }

    // Rate in bits per second; applied at once when the port is open.
    // Returns false when the open port refused it.
    bool setBaudRate(int baud);
    int baudRate() const { return m_baud; }
    // 5 to 8; other values are refused (false) and leave the setting.
    bool setDataBits(int bits);
    bool setParity(Parity parity);
    bool setStopBits(StopBits stopBits);

    // Opens the named device for exclusive use, raw, with the settings
    // above. False when it cannot be opened or configured (the port then
    // stays closed). Opening an open port reopens it.
    bool open();
    bool isOpen() const { return m_fd >= 0; }
    void close();

    // Reads at most size bytes without waiting: the count read, 0 when
    // nothing is waiting, -1 on an error or a closed port (a hung-up line
    // reads as an error).
    int readData(void* buffer, int size);
    // Writes all bytes unless the line fails: the count written, -1 on an
    // error or a closed port. Waits at most 2 s for room in the output.
    int writeData(const void* data, int size);
    int writeData(const std::string& bytes) { return writeData(bytes.data(), int(bytes.size())); }

    // Waits at most timeoutMs for a byte to read (or a hang-up): true when a
    // read would not return 0.
    bool waitReadable(int timeoutMs) const;

    // The descriptor, for tests and pollers; -1 when closed.
    int nativeHandle() const { return m_fd; }

private:
    bool applySettings();

    std::string m_name;
    int m_baud = 9600;
    int m_dataBits = 8;
    Parity m_parity = Parity::None;
    StopBits m_stopBits = StopBits::One;
    int m_fd = -1;
};

// The exact rate of an open terminal descriptor (its output speed), or -1
// when it cannot be read. On a pseudo-terminal master it reads the slave's
// rate, which is how a simulated device sees what its host set.
int terminalRate(int fd);

} // namespace serialport
