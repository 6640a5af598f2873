#pragma once

// The tests' cameras on loopback: GStreamer's RTSP server, an aiortc WebRTC camera and the
// HTTP signalling stub, each a child process.

#include "LensfeedTestSupport.hpp"
#include "testing/TestSourceDir.hpp"

#include <QByteArray>
#include <QString>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lensfeed_testing {

// A TCP port of loopback on which nothing listens.
inline int closed_tcp_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Why an RTSP camera is not available.
inline constexpr const char* rtsp_server_missing =
    "GStreamer's RTSP server did not start (Debian gir1.2-gst-rtsp-server-1.0, python3-gst-1.0, "
    "gstreamer1.0-plugins-ugly)";

// GStreamer's RTSP server on loopback, run by the tests' Python script.
class RtspCamera {
public:
    explicit RtspCamera(int port = 0, std::string size = "") : m_size(std::move(size)) {
        start(port);
    }
    bool available() const { return m_port > 0; }
    int port() const { return m_port; }
    QString url(const char* path) const {
        return QString("rtsp://127.0.0.1:%1/%2").arg(m_port).arg(path);
    }
    ChildProcess& process() { return *m_server; }
    // Kills the server and starts a new one on the same port, with pictures of `size`
    // ("WIDTHxHEIGHT") when given.
    bool restart(const std::string& size = "") {
        const int port = m_port;
        m_server.reset();
        if (!size.empty())
            m_size = size;
        return start(port) && m_port == port;
    }

private:
    bool start(int port) {
        m_port = 0;
        const auto script = testing_support::test_source_dir() / "rtsp_server.py";
        std::vector<std::string> argv{"/usr/bin/python3", script.string(), std::to_string(port)};
        if (!m_size.empty())
            argv.push_back(m_size);
        m_server = std::make_unique<ChildProcess>(argv);
        const auto line = m_server->read_line(event_wait);
        if (line && line->rfind("PORT ", 0) == 0)
            m_port = std::stoi(line->substr(5));
        return m_port > 0;
    }
    std::string m_size;
    std::unique_ptr<ChildProcess> m_server;
    int m_port = 0;
};

// An aiortc camera of one solid colour (with a silent sound track when asked), serving
// its own signalling on loopback, on `port` when given (a camera that comes back). Its
// media goes over loopback, or with `own_addresses` over this machine's own addresses,
// where a kit of stock settings (that leaves loopback out) reaches it.
struct AiortcCamera {
    std::unique_ptr<ChildProcess> process;
    std::string url;
    int port = 0;
    std::string missing; // why it cannot run (aiortc is absent, the machine has no address)
    // `late`: seconds from the connection to the first picture.
    AiortcCamera(int y, int u, int v, bool audio = false, int wanted_port = 0,
                 bool own_addresses = false, int late = 0) {
        const auto script = testing_support::test_source_dir() / "rtc_camera.py";
        std::vector<std::string> argv{
            "/usr/bin/python3",          script.string(),
            std::to_string(y),           std::to_string(u),
            std::to_string(v),           audio ? "audio" : "video",
            std::to_string(wanted_port), own_addresses ? "host" : "loopback",
            std::to_string(late)};
        process = std::make_unique<ChildProcess>(argv);
        const auto line = process->read_line(event_wait);
        if (line && line->rfind("MISSING", 0) == 0) {
            missing = *line;
        } else if (line && line->rfind("PORT ", 0) == 0) {
            port = std::stoi(line->substr(5));
            url = "webrtc://127.0.0.1:" + std::to_string(port) + "/live/webrtc_local";
        }
    }
};

// The signalling stub (signalling_stub.py) answering every POST by `mode`.
class SignallingStub {
public:
    explicit SignallingStub(const std::string& mode)
        : m_process({"/usr/bin/python3",
                     (testing_support::test_source_dir() / "signalling_stub.py").string(), mode}) {
        const auto line = m_process.read_line(event_wait);
        if (line && line->rfind("PORT ", 0) == 0)
            m_port = std::stoi(line->substr(5));
    }
    int port() const { return m_port; }
    // A WebRTC URL of the stub.
    std::string url() const {
        return "webrtc://127.0.0.1:" + std::to_string(m_port) + "/live/webrtc_local";
    }
    // The raw bytes of the next request the stub received, or nothing.
    std::optional<std::string> request(std::chrono::milliseconds wait) {
        const auto line = m_process.read_line(wait);
        if (!line || line->rfind("REQUEST ", 0) != 0)
            return std::nullopt;
        return QByteArray::fromBase64(QByteArray::fromStdString(line->substr(8))).toStdString();
    }
    // The next line the stub printed (a request, or "CLOSED" when a held connection ended).
    std::optional<std::string> line(std::chrono::milliseconds wait) {
        return m_process.read_line(wait);
    }

private:
    ChildProcess m_process;
    int m_port = 0;
};

} // namespace lensfeed_testing
