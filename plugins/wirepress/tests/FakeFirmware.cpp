// Firmware stand-in serving one serial line on a thread of its own.

#include "FakeFirmware.hpp"

#include "serialport/CSerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>

namespace wirepress_testing {

namespace {

// The newline is already gone when a line gets here; "\r" is in the set so that lines ending in
// "\r\n" work too. Blank text gives an empty string.
std::string firmware_trim(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return {};
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

} // namespace

// Takes over the descriptor: the destructor closes it, so the caller must not.
FakeFirmware::FakeFirmware(int fd, FakeFirmwareOptions options)
    : m_fd(fd), m_options(std::move(options)), m_random(m_options.seed) {
    // Reads take what has arrived and return.
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    // Started in the constructor's body, after the members are initialised, because serve() uses
    // them from the new thread straight away.
    m_thread = std::thread([this] { serve(); });
}

// The order matters: the thread has to be joined before the descriptor is closed, or it could poll
// or write to a closed number that has since been given to another file.
FakeFirmware::~FakeFirmware() {
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0)
        ::close(m_fd);
}

// Returns null when the path cannot be opened. Raw mode keeps the terminal from echoing input or
// translating line ends, which would change the bytes of the protocol. A path that is no terminal
// is served as it is.
std::unique_ptr<FakeFirmware> FakeFirmware::openPath(const std::string& path,
                                                     FakeFirmwareOptions options) {
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    termios raw{};
    if (::tcgetattr(fd, &raw) == 0) {
        ::cfmakeraw(&raw);
        ::tcsetattr(fd, TCSANOW, &raw);
    }
    return std::make_unique<FakeFirmware>(fd, std::move(options));
}

std::vector<std::string> FakeFirmware::accepted() const {
    std::lock_guard lock(m_mutex);
    return m_accepted;
}

std::vector<std::string> FakeFirmware::unnumbered() const {
    std::lock_guard lock(m_mutex);
    return m_unnumbered;
}

// False when the time runs out. Waiting releases the mutex, so the serving thread can add lines
// meanwhile. The count covers numbered commands that were taken, M110 included, but no unnumbered
// ones.
bool FakeFirmware::waitForAccepted(size_t n, int timeoutMs) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_accepted.size() >= n; });
}

// Numbered commands are stored without number and checksum, so "N4G28*55" is found as "G28". The
// whole text has to match.
bool FakeFirmware::hasLine(const std::string& text) const {
    std::lock_guard lock(m_mutex);
    return std::find(m_accepted.begin(), m_accepted.end(), text) != m_accepted.end() ||
           std::find(m_unnumbered.begin(), m_unnumbered.end(), text) != m_unnumbered.end();
}

void FakeFirmware::send(const std::string& bytes) {
    writeAll(bytes);
}

// The test's thread, through send(), and the serving thread both write here; the mutex keeps their
// messages from mixing. A partial write goes on from where it stopped. After two seconds, or on an
// error other than a full or interrupted line, the rest is dropped without a report.
void FakeFirmware::writeAll(const std::string& bytes) {
    std::lock_guard lock(m_writeMutex);
    size_t done = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (done < bytes.size() && std::chrono::steady_clock::now() < deadline) {
        ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += size_t(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd pfd{m_fd, POLLOUT, 0};
            ::poll(&pfd, 1, 10);
        } else {
            return;
        }
    }
}

// A rate of 0 in the options turns the check off. Otherwise the line's current rate is asked for
// at each read, so a host may change it while connected.
bool FakeFirmware::rateMatches() const {
    return m_options.rate == 0 || serialport::terminalRate(m_fd) == m_options.rate;
}

bool FakeFirmware::corruptNext() {
    // Returns before drawing, so the random sequence does not advance when corruption is off.
    if (m_options.corruptShare <= 0.0)
        return false;
    return m_random.unit() < m_options.corruptShare;
}

// Reads until nothing is left. True means the line is just empty for now; false means end of input
// or an error. Bytes read before a false result stay in pending.
bool FakeFirmware::readAvailable(std::string& pending) {
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0) {
            if (rateMatches()) // at the wrong rate the bytes are noise
                pending.append(buffer, size_t(n));
            continue;
        }
        return n < 0 && (errno == EAGAIN || errno == EINTR);
    }
}

void FakeFirmware::serve() {
    if (!m_options.banner.empty())
        writeAll(m_options.banner);
    std::string pending;
    while (!m_stop) {
        pollfd pfd{m_fd, POLLIN, 0};
        // The short timeout lets the loop look at m_stop again even when no bytes arrive.
        int rc = ::poll(&pfd, 1, 5);
        if (rc <= 0)
            continue;
        if ((pfd.revents & POLLIN) == 0 || !readAvailable(pending)) {
            // No host on the line yet (or any more): wait for one.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            // What has arrived by now waits with this line.
            readAvailable(pending);
            // Counted before the current line is removed, so both maxima include it: with "A\nB\n"
            // pending, the count is 2 lines and 4 bytes. The position in end stays valid because
            // reading only appends.
            const size_t waitingLines = size_t(std::count(pending.begin(), pending.end(), '\n'));
            {
                std::lock_guard lock(m_mutex);
                m_maxWaitingBytes = std::max(m_maxWaitingBytes, pending.size());
                m_maxWaitingLines = std::max(m_maxWaitingLines, waitingLines);
            }
            std::string line = pending.substr(0, end);
            // Removed before the line is handled, since handleLine may clear pending when it asks
            // for a resend.
            pending.erase(0, end + 1);
            handleLine(line, pending, waitingLines);
        }
    }
}

void FakeFirmware::handleLine(const std::string& raw, std::string& pending, size_t waitingLines) {
    std::string line = firmware_trim(raw);
    if (line.empty())
        return;
    auto reply_for = [](const std::string& command) {
        if (command.rfind("M105", 0) == 0)
            return std::string("ok T:21.3 /0.0 B:20.1 /0.0\n");
        return std::string("ok\n");
    };
    // A line without a number has no checksum to verify: it is recorded and answered at once,
    // without corruption, line time or any effect on the numbering.
    if (line[0] != 'N') {
        {
            std::lock_guard lock(m_mutex);
            m_unnumbered.push_back(line);
        }
        m_changed.notify_all();
        writeAll(reply_for(line));
        return;
    }
    char* after = nullptr;
    // strtol leaves after at the first character that is no digit. "N4G28*55" gives number 4,
    // commandStart 2 and star 5, hence the command G28 and the checksum 55.
    long number = std::strtol(line.c_str() + 1, &after, 10);
    size_t star = line.rfind('*');
    size_t commandStart = size_t(after - line.c_str());
    bool intact = star != std::string::npos && star > commandStart;
    std::string command;
    if (intact) {
        int sum = 0;
        for (size_t i = 0; i < star; ++i)
            sum ^= static_cast<unsigned char>(line[i]);
        char* checkEnd = nullptr;
        long given = std::strtol(line.c_str() + star + 1, &checkEnd, 10);
        // At least one digit must follow the star; otherwise a missing checksum would read as 0.
        intact = checkEnd != line.c_str() + star + 1 && given == sum;
        command = firmware_trim(line.substr(commandStart, star - commandStart));
    }
    // Lines that arrived damaged are not drawn for, so m_corrupted counts just the damage made
    // here.
    if (intact && corruptNext()) {
        intact = false;
        ++m_corrupted;
    }
    const long expected = m_lastLine + 1;
    auto request_resend = [&](const char* why) {
        ++m_resends;
        m_resendPending = true;
        if (m_options.flushOnResend) {
            // What waited behind the bad line is lost without an answer.
            readAvailable(pending);
            pending.clear();
        }
        writeAll(std::string("Error:") + why + ", Last Line: " + std::to_string(m_lastLine) +
                 "\nResend: " + std::to_string(expected) + "\nok\n");
    };
    // Tested before the number, because M110 may set any count: after N0M110 the next line
    // expected is 1. It then goes on to be recorded and answered like other commands.
    if (intact && command.rfind("M110", 0) == 0) {
        m_lastLine = number;
        m_resendPending = false;
    } else if (intact && number < expected) {
        writeAll("ok\n"); // a line already taken, sent again: skipped
        return;
    } else if (number != expected) {
        // Lines already on the way when a resend was asked for are dropped.
        if (m_resendPending && !m_options.flushOnResend)
            writeAll("ok\n");
        else
            request_resend("Line Number is not Last Line Number+1");
        return;
    } else if (!intact) {
        request_resend("checksum mismatch");
        return;
    } else {
        m_lastLine = number;
        m_resendPending = false;
    }
    // The thread does not read while it sleeps, so whatever the host sends meanwhile piles up and
    // is counted with the next line.
    if (m_options.lineTime.count() > 0)
        std::this_thread::sleep_for(m_options.lineTime);
    {
        // Both lists grow under one lock, so entry i of waitingAtAccepted() belongs to entry i of
        // accepted(). A waiting test is woken before the ok goes out.
        std::lock_guard lock(m_mutex);
        m_accepted.push_back(command);
        m_waitingAtAccepted.push_back(waitingLines);
    }
    m_changed.notify_all();
    writeAll(reply_for(command));
}

size_t FakeFirmware::maxWaitingBytes() const {
    std::lock_guard lock(m_mutex);
    return m_maxWaitingBytes;
}

size_t FakeFirmware::maxWaitingLines() const {
    std::lock_guard lock(m_mutex);
    return m_maxWaitingLines;
}

std::vector<size_t> FakeFirmware::waitingAtAccepted() const {
    std::lock_guard lock(m_mutex);
    return m_waitingAtAccepted;
}

} // namespace wirepress_testing
