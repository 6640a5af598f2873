#pragma once

// A printer firmware stand-in on a serial line, for the sender's tests and
// benchmarks: it takes numbered, checksummed lines ("N12G1*cs" and
// "N12 G1*cs") in order, asks for a resend of a corrupted or out-of-order
// line and answers temperature requests. It keeps count of what waits
// unanswered in its input (what a firmware's 128-byte receive buffer would
// have to hold). It answers only while the line runs at its own rate (read
// from the terminal, so a rate search can be tested), and can be told to
// corrupt a share of the lines as a noisy cable would, to empty its input
// when it asks for a resend, and to take time over each line as a printer
// does over its moves.

#include "testing/SplitMix.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace wirepress_testing {

struct FakeFirmwareOptions {
    // Rate the firmware answers at; 0 answers at any rate (a socat pair,
    // whose two ends do not share their settings).
    int rate = 0;
    // Share of the numbered lines taken as corrupted on the way in (the
    // checksum then fails), drawn from a generator seeded with seed.
    double corruptShare = 0.0;
    uint64_t seed = 1;
    // Sent once when serving starts, as a firmware's boot banner.
    std::string banner;
    // On a resend request the input waiting is thrown away unanswered, and
    // every later line out of order asks for the resend again.
    bool flushOnResend = false;
    // Time taken over each numbered line before it is answered.
    std::chrono::microseconds lineTime{0};
};

class FakeFirmware {
public:
    // Serves the descriptor (a pseudo-terminal master, or a terminal opened
    // by name) on a thread of its own; owns and closes it.
    FakeFirmware(int fd, FakeFirmwareOptions options);
    ~FakeFirmware();
    FakeFirmware(const FakeFirmware&) = delete;
    FakeFirmware& operator=(const FakeFirmware&) = delete;

    // Opens a terminal by name (raw) and serves it; nullptr when it cannot.
    static std::unique_ptr<FakeFirmware> openPath(const std::string& path,
                                                  FakeFirmwareOptions options);

    // Commands of the numbered lines taken, in order (without "N..", the
    // space after the number and the checksum).
    std::vector<std::string> accepted() const;
    // Lines taken without a number (temperature polls, progress lines).
    std::vector<std::string> unnumbered() const;
    int resendRequests() const { return m_resends.load(); }
    int corruptedLines() const { return m_corrupted.load(); }
    // The most bytes and lines that waited unanswered in the input at once.
    size_t maxWaitingBytes() const;
    size_t maxWaitingLines() const;
    // For each accepted line (in the order of accepted()), the lines that
    // waited unanswered, itself included, when it was taken.
    std::vector<size_t> waitingAtAccepted() const;
    // Writes a reply of its own (a temperature report, "!!").
    void send(const std::string& bytes);
    // Waits at most timeoutMs until the count of accepted lines reaches n.
    bool waitForAccepted(size_t n, int timeoutMs) const;
    // Whether an accepted or unnumbered line equals text.
    bool hasLine(const std::string& text) const;

private:
    void serve();
    // Appends what the line has brought to pending; false on a hang-up.
    bool readAvailable(std::string& pending);
    void handleLine(const std::string& line, std::string& pending, size_t waitingLines);
    void writeAll(const std::string& bytes);
    bool rateMatches() const;
    bool corruptNext();

    int m_fd;
    FakeFirmwareOptions m_options;
    testing_support::SplitMix m_random;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_resends{0};
    std::atomic<int> m_corrupted{0};
    long m_lastLine = 0;
    bool m_resendPending = false;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_accepted;
    std::vector<size_t> m_waitingAtAccepted;
    std::vector<std::string> m_unnumbered;
    size_t m_maxWaitingBytes = 0;
    size_t m_maxWaitingLines = 0;
    std::mutex m_writeMutex;
    std::thread m_thread;
};

} // namespace wirepress_testing
