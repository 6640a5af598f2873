// Linux implementation of the serial port: termios for the line settings and
// the kernel's second termios request for exact custom rates.

#include "serialport/CSerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace serialport {

namespace {

// The kernel's termios2 record and requests, declared here because its own
// header clashes with the C library's termios.
struct KernelTermios2 {
    // Field order and sizes must match the kernel's record, because the request numbers below
    // encode the size of this struct.
    tcflag_t c_iflag;
    tcflag_t c_oflag;
    tcflag_t c_cflag;
    tcflag_t c_lflag;
    cc_t c_line;
    cc_t c_cc[19];
    speed_t c_ispeed;
    speed_t c_ospeed;
};

constexpr unsigned long kGetTermios2 = _IOR('T', 0x2A, KernelTermios2);
constexpr unsigned long kSetTermios2 = _IOW('T', 0x2B, KernelTermios2);
constexpr tcflag_t kBaudMask = 0010017;   // CBAUD | CBAUDEX
constexpr tcflag_t kCustomBaud = 0010000; // BOTHER
constexpr int kInputBaudShift = 16;       // IBSHIFT

int retry_ioctl(int fd, unsigned long request, void* arg) {
    int rc;
    do {
        rc = ::ioctl(fd, request, arg);
    } while (rc < 0 && errno == EINTR);
    return rc;
}

bool set_exact_rate(int fd, int baud) {
    KernelTermios2 tio{};
    if (retry_ioctl(fd, kGetTermios2, &tio) != 0)
        return false;
    // Both rate fields are cleared, output in the low bits and input 16 bits higher, since
    // leftover bits would mix with the custom-rate mark. The numeric rate then goes into the two
    // speed fields.
    tio.c_cflag &= ~(kBaudMask | (kBaudMask << kInputBaudShift));
    tio.c_cflag |= kCustomBaud | (kCustomBaud << kInputBaudShift);
    tio.c_ispeed = speed_t(baud);
    tio.c_ospeed = speed_t(baud);
    return retry_ioctl(fd, kSetTermios2, &tio) == 0;
}

} // namespace

int terminalRate(int fd) {
    KernelTermios2 tio{};
    if (retry_ioctl(fd, kGetTermios2, &tio) != 0)
        return -1;
    // Reports the output rate as the driver holds it, which may differ from the one requested.
    return int(tio.c_ospeed);
}

CSerialPort::~CSerialPort() {
    close();
}

bool CSerialPort::setBaudRate(int baud) {
    if (baud <= 0)
        return false;
    // Stored first because applySettings() reads the fields. On a closed port that is all that
    // happens, and open() applies the value later.
    m_baud = baud;
    return !isOpen() || applySettings();
}

bool CSerialPort::setDataBits(int bits) {
    // This range keeps the index into the size table in applySettings() between 0 and 3.
    if (bits < 5 || bits > 8)
        return false;
    m_dataBits = bits;
    return !isOpen() || applySettings();
}

bool CSerialPort::setParity(Parity parity) {
    m_parity = parity;
    return !isOpen() || applySettings();
}

bool CSerialPort::setStopBits(StopBits stopBits) {
    m_stopBits = stopBits;
    return !isOpen() || applySettings();
}

bool CSerialPort::applySettings() {
    termios tio{};
    if (::tcgetattr(m_fd, &tio) != 0)
        return false;
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    // cfmakeraw() has just set CS8, so the size bits must be cleared before another size is added;
    // otherwise 7 data bits would still come out as 8.
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    static constexpr tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    // For 7 data bits the index is 2, which picks CS7.
    tio.c_cflag |= sizes[m_dataBits - 5];
    if (m_parity != Parity::None)
        tio.c_cflag |= PARENB | (m_parity == Parity::Odd ? PARODD : 0);
    if (m_stopBits == StopBits::Two)
        tio.c_cflag |= CSTOPB;
    // One byte minimum: with the descriptor non-blocking an empty line then
    // reads as EAGAIN, and 0 keeps its meaning of a hung-up line.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(m_fd, TCSANOW, &tio) != 0)
        return false;
    // Comes last: it reads the record back and changes only the rate, so the settings just written
    // are kept.
    return set_exact_rate(m_fd, m_baud);
}

bool CSerialPort::open() {
    close();
    if (m_name.empty())
        return false;
    int fd;
    do {
        // O_NOCTTY keeps the port from becoming the controlling terminal of the process, and
        // O_NONBLOCK lets open, read and write return without waiting for the line.
        fd = ::open(m_name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    // Set before the checks because applySettings() and the close() on failure both work on m_fd.
    m_fd = fd;
    if (::isatty(fd) == 0 || retry_ioctl(fd, TIOCEXCL, nullptr) != 0 || !applySettings()) {
        close();
        return false;
    }
    return true;
}

void CSerialPort::close() {
    if (m_fd < 0)
        return;
    ::ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);
    m_fd = -1;
}

// Returns the number of bytes read, 0 when nothing is waiting, and -1 for a closed port, a
// negative size, an error or a hang-up.
int CSerialPort::readData(void* buffer, int size) {
    if (m_fd < 0 || size < 0)
        return -1;
    for (;;) {
        ssize_t n = ::read(m_fd, buffer, size_t(size));
        if (n > 0)
            return int(n);
        if (n == 0)
            return size == 0 ? 0 : -1; // end of file on a tty: the line hung up
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        return -1;
    }
}

int CSerialPort::writeData(const void* data, int size) {
    if (m_fd < 0 || size < 0)
        return -1;
    const char* bytes = static_cast<const char*>(data);
    int written = 0;
    // One limit of two seconds covers all the waiting in the call and does not start again after a
    // partial write.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (written < size) {
        ssize_t n = ::write(m_fd, bytes + written, size_t(size - written));
        if (n > 0) {
            written += int(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // Time running out is not an error: the count so far is returned, which may be short
            // or even 0.
            if (left.count() <= 0)
                break;
            pollfd pfd{m_fd, POLLOUT, 0};
            ::poll(&pfd, 1, int(left.count()));
            // The result of poll() is not needed: the next write either makes progress or comes
            // back here, where the deadline decides.
            continue;
        }
        // Bytes already sent take precedence over the error, so -1 means that nothing was written.
        return written > 0 ? written : -1;
    }
    return written;
}

bool CSerialPort::waitReadable(int timeoutMs) const {
    if (m_fd < 0)
        return true; // a read answers at once (-1)
    pollfd pfd{m_fd, POLLIN, 0};
    int rc;
    do {
        // A negative timeout becomes 0, so the call never waits without limit.
        rc = ::poll(&pfd, 1, timeoutMs < 0 ? 0 : timeoutMs);
    } while (rc < 0 && errno == EINTR);
    // poll() also counts a hang-up or line error as an event, so true can mean that the next read
    // will fail rather than deliver data.
    return rc > 0;
}

} // namespace serialport
