// The WebRTC offer/answer exchange with a camera over one HTTP POST.
#include "rtckit/Signalling.hpp"

#include <QDebug>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace Plyvex::rtckit {

namespace {

constexpr std::string_view base64_alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t max_host_length = 255;
constexpr std::size_t max_status_line = 32;

int base64_value(char c) {
    const auto at = base64_alphabet.find(c);
    return at == std::string_view::npos ? 0 : int(at);
}

// The host's IPv4 address in dotted form; the name as written when it does not resolve.
std::string resolve_ipv4(const std::string& host) {
    in_addr numeric{};
    if (inet_pton(AF_INET, host.c_str(), &numeric) == 1)
        return host;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return host;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text,
              sizeof text);
    freeaddrinfo(found);
    return text;
}

class Socket {
public:
    Socket() : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

using Clock = std::chrono::steady_clock;

int ms_left(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Waits up to `wait_ms` for `events` on `fd`; poll's answer. With a cancel flag the wait
// goes in short steps, and a set flag ends it as a time-out.
int poll_for(int fd, short events, int wait_ms, const std::atomic<bool>* cancel) {
    constexpr int cancel_step_ms = 20;
    const auto end = Clock::now() + std::chrono::milliseconds(wait_ms);
    while (true) {
        if (cancel != nullptr && cancel->load())
            return 0;
        const int left = ms_left(end);
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, cancel != nullptr ? std::min(left, cancel_step_ms) : left);
        if (ready != 0 || ms_left(end) <= 0)
            return ready;
    }
}

// Connects within the deadline; an errno-style code, 0 on success. The socket stays
// non-blocking: every later wait goes through poll.
int connect_within(int fd, const sockaddr_in& address, Clock::time_point deadline,
                   const std::atomic<bool>* cancel) {
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return 0;
    if (errno != EINPROGRESS)
        return errno;
    if (poll_for(fd, POLLOUT, ms_left(deadline), cancel) <= 0)
        return ETIMEDOUT;
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        return errno;
    return error;
}

bool send_all(int fd, std::string_view bytes, Clock::time_point deadline,
              const std::atomic<bool>* cancel) {
    while (!bytes.empty()) {
        if (poll_for(fd, POLLOUT, ms_left(deadline), cancel) <= 0)
            return false;
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (sent <= 0)
            return false;
        bytes.remove_prefix(std::size_t(sent));
    }
    return true;
}

struct Reply {
    std::string bytes;
    bool accepted = false;
    bool complete = false; // read to its end (or the peer closed after a valid status line)
};

// Reads the reply until its body is complete, the peer closes, the cap or the deadline.
Reply read_reply(int fd, const SignallingLimits& limits, Clock::time_point deadline) {
    Reply reply;
    std::optional<std::size_t> content_length;
    bool status_checked = false;
    char chunk[12288];
    while (true) {
        const int wait = std::min(limits.receive_timeout_ms, ms_left(deadline));
        if (wait <= 0) {
            qDebug() << "vell_http_post: no complete reply within" << limits.total_wait_ms << "ms";
            return reply;
        }
        if (limits.cancel != nullptr && limits.cancel->load())
            return reply;
        const int ready = poll_for(fd, POLLIN, wait, limits.cancel);
        if (ready == 0 || (ready < 0 && errno == EINTR))
            continue; // a receive time-out: repeated until the whole wait is spent
        if (ready < 0)
            return reply;
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got < 0) {
            const int error = errno;
            qDebug().noquote() << QString(
                                      "vell_http_post, recv returned -1. GetSockError(): %1 (%2)")
                                      .arg(error)
                                      .arg(std::strerror(error));
            return reply;
        }
        if (got == 0) {
            reply.complete = status_checked;
            return reply;
        }
        reply.bytes.append(chunk, std::size_t(got));
        if (reply.bytes.size() > limits.max_reply_bytes) {
            qDebug() << "vell_http_post: the reply exceeds" << limits.max_reply_bytes << "bytes";
            reply.accepted = false;
            return reply;
        }
        if (!status_checked) {
            const auto line_end = reply.bytes.find('\n');
            if (line_end == std::string::npos) {
                if (reply.bytes.size() < max_status_line)
                    continue;
                return reply;
            }
            const std::string_view status(reply.bytes.data(), line_end);
            if (line_end >= max_status_line || status.find("HTTP") == std::string_view::npos)
                return reply;
            reply.accepted = status.find("200") != std::string_view::npos ||
                             status.find("201") != std::string_view::npos;
            status_checked = true;
        }
        if (!content_length) {
            const auto at = reply.bytes.find("Content-Length:");
            if (at != std::string::npos && reply.bytes.find("\r\n", at) != std::string::npos)
                content_length =
                    std::size_t(std::strtoull(reply.bytes.c_str() + at + 15, nullptr, 10));
        }
        const auto header_end = reply.bytes.find("\r\n\r\n");
        if (header_end == std::string::npos)
            continue;
        const std::size_t body_start = header_end + 4;
        if (reply.bytes.find("\r\n\r\n", body_start) != std::string::npos ||
            (content_length && reply.bytes.size() >= body_start + *content_length)) {
            reply.complete = true;
            return reply;
        }
    }
}

SdpExchange failed(SignallingCode code) {
    return SdpExchange{code, std::nullopt};
}

} // namespace

SignallingUrl parse_signalling_url(std::string_view url) {
    SignallingUrl parts;
    const auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) {
        qDebug() << "Srs Webrt URL: No :// in url!";
        return parts;
    }
    parts.scheme = std::string(url.substr(0, scheme_end));
    std::string_view rest = url.substr(scheme_end + 3);
    if (rest.empty()) {
        qDebug() << "No hostname in URL!";
        return parts;
    }
    const auto host_end = rest.find_first_of(":/");
    parts.host = std::string(rest.substr(0, host_end));
    bool port_ok = true;
    if (host_end != std::string_view::npos && rest[host_end] == ':') {
        const auto port_end = rest.find('/', host_end);
        const std::string digits(rest.substr(host_end + 1, port_end == std::string_view::npos
                                                               ? std::string_view::npos
                                                               : port_end - host_end - 1));
        char* end = nullptr;
        const unsigned long long port = std::strtoull(digits.c_str(), &end, 10);
        if (digits.empty() || *end != '\0' || port >= 65536 || port == 0) {
            qDebug() << "Invalid port number!";
            port_ok = false;
        } else {
            parts.port = int(port);
        }
    }
    const auto slash =
        host_end == std::string_view::npos ? std::string_view::npos : rest.find('/', host_end);
    if (slash == std::string_view::npos)
        qDebug() << "No application or playpath in URL!";
    else
        parts.path = std::string(rest.substr(slash + 1));
    if (parts.host.size() > max_host_length)
        qDebug() << "Hostname exceeds 255 characters!";
    parts.usable = (parts.scheme == "http" || parts.scheme == "webrtc") && !parts.host.empty() &&
                   parts.host.size() <= max_host_length && port_ok;
    return parts;
}

std::string base64_encode(std::string_view bytes) {
    std::string text;
    text.reserve(4 * ((bytes.size() + 2) / 3));
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 |
                           uint32_t(uint8_t(bytes[i + 1])) << 8 | uint32_t(uint8_t(bytes[i + 2]));
        for (int shift = 18; shift >= 0; shift -= 6)
            text += base64_alphabet[(v >> shift) & 63];
    }
    const std::size_t left = bytes.size() - i;
    if (left > 0) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (left == 2)
            v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        text += base64_alphabet[(v >> 18) & 63];
        text += base64_alphabet[(v >> 12) & 63];
        text += left == 2 ? base64_alphabet[(v >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

std::string base64_decode(std::string_view text) {
    std::string bytes;
    const std::size_t groups = text.size() / 4;
    bytes.reserve(groups * 3);
    for (std::size_t g = 0; g < groups; ++g) {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k)
            v = v << 6 | uint32_t(base64_value(text[4 * g + std::size_t(k)]));
        bytes += char((v >> 16) & 0xFF);
        bytes += char((v >> 8) & 0xFF);
        bytes += char(v & 0xFF);
    }
    std::size_t drop = 0;
    if (text.find("==") != std::string_view::npos)
        drop = 2;
    else if (text.find('=') != std::string_view::npos)
        drop = 1;
    bytes.resize(bytes.size() >= drop ? bytes.size() - drop : 0);
    return bytes;
}

std::optional<std::string> answer_sdp_of(std::string_view decoded_body) {
    const auto start = decoded_body.find("v=0");
    if (start == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = decoded_body.substr(start);
    rest.remove_suffix(std::min<std::size_t>(2, rest.size())); // the closing quote and brace
    std::string sdp;
    sdp.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size();) {
        if (rest.compare(i, 4, "\\r\\n") == 0) {
            sdp += '\n';
            i += 4;
        } else {
            sdp += rest[i++];
        }
    }
    const auto empty_line = sdp.find("\n\n");
    if (empty_line != std::string::npos)
        sdp.resize(empty_line + 1);
    return sdp;
}

SdpExchange exchangeSdp(const std::string& url, const std::string& offer_sdp,
                        const SignallingLimits& limits) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(limits.total_wait_ms);
    const SignallingUrl parts = parse_signalling_url(url);
    if (!parts.usable) {
        if (parts.scheme == "https")
            qDebug() << "Vell Error(1): https signalling is not supported; the offer is not sent "
                        "in clear";
        else
            qDebug() << "Vell Error(1): unusable signalling URL" << QString::fromStdString(url);
        return failed(SignallingCode::PostFailed);
    }
    const std::string host = resolve_ipv4(parts.host);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(parts.port));
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
        qDebug() << "http connect socket error(" << EHOSTUNREACH << ")";
        return failed(SignallingCode::PostFailed);
    }

    const std::string wrapping = "{\"type\":\"offer\", \"sdp\":\"" + offer_sdp + "\" }";
    const std::string body = base64_encode(wrapping);
    const std::string request = "POST /" + parts.path + " HTTP/1.1\r\nHost: " + host + ":" +
                                std::to_string(parts.port) +
                                "\r\nAccept: */*\r\nContent-Type: text/plain\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;

    Socket socket;
    if (socket.fd() < 0)
        return failed(SignallingCode::PostFailed);
    if (const int error = connect_within(socket.fd(), address, deadline, limits.cancel);
        error != 0) {
        qDebug().noquote() << QString("http connect socket error(%1)").arg(error);
        return failed(SignallingCode::PostFailed);
    }
    if (!send_all(socket.fd(), request, deadline, limits.cancel)) {
        qDebug() << "http send server fail!";
        return failed(SignallingCode::PostFailed);
    }
    const Reply reply = read_reply(socket.fd(), limits, deadline);
    if (limits.cancel != nullptr && limits.cancel->load())
        return failed(SignallingCode::PostFailed);
    const auto header_end = reply.bytes.find("\r\n\r\n");
    const std::string_view body_text = header_end == std::string::npos
                                           ? std::string_view()
                                           : std::string_view(reply.bytes).substr(header_end + 4);
    if (!reply.accepted || !reply.complete) {
        qWarning().noquote() << QString::fromStdString(std::string(body_text));
        qDebug() << "Vell Error(1): query whip sdp failure!";
        return failed(SignallingCode::PostFailed);
    }
    if (reply.bytes.find("200") == std::string::npos || header_end == std::string::npos)
        return failed(SignallingCode::BadReply);
    auto answer = answer_sdp_of(base64_decode(body_text));
    if (!answer) {
        // A success without an answer would leave the connection without a remote side.
        qDebug() << "Vell Error(4103): the camera's reply holds no SDP";
        return failed(SignallingCode::BadReply);
    }
    return SdpExchange{SignallingCode::Success, std::move(answer)};
}

} // namespace Plyvex::rtckit
