// Setting up webrtcbin as the receiving end of one play, from the kit's settings.
// GLib's headers come before Qt's: they use "signals" as a name, a keyword macro in Qt.
// clang-format off
#define GST_USE_UNSTABLE_API
#include <gst/gst.h>
#include <gst/webrtc/webrtc.h>
#undef GST_USE_UNSTABLE_API
#include <nice/agent.h>
// clang-format on

#include "rtckit/ReceiverSetup.hpp"

#include <QDebug>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Plyvex::rtckit {

namespace {

constexpr const char* video_caps =
    "application/x-rtp,media=video,encoding-name=H264,payload=96,clock-rate=90000,"
    "packetization-mode=(string)1,profile-level-id=(string)42e01f";
constexpr const char* audio_caps = "application/x-rtp,media=audio,encoding-name=OPUS,payload=111,"
                                   "clock-rate=48000,encoding-params=(string)2";

// Whether a UDP socket can be bound to `address`:`port`. An address that is not numeric
// or a family this machine lacks says nothing against the port.
bool udp_port_free(const std::string& address, int port) {
    sockaddr_in v4{};
    sockaddr_in6 v6{};
    const sockaddr* target = nullptr;
    socklen_t length = 0;
    if (::inet_pton(AF_INET, address.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(uint16_t(port));
        target = reinterpret_cast<const sockaddr*>(&v4);
        length = sizeof v4;
    } else if (::inet_pton(AF_INET6, address.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(uint16_t(port));
        target = reinterpret_cast<const sockaddr*>(&v6);
        length = sizeof v6;
    } else {
        return true;
    }
    const int fd = ::socket(target->sa_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true;
    if (target->sa_family == AF_INET6) {
        const int only = 1;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
    }
    const bool bound = ::bind(fd, target, length) == 0;
    ::close(fd);
    return bound;
}

bool add_recvonly_transceiver(GstElement* webrtcbin, const char* caps_text) {
    GstCaps* caps = gst_caps_from_string(caps_text);
    GstWebRTCRTPTransceiver* transceiver = nullptr;
    g_signal_emit_by_name(webrtcbin, "add-transceiver",
                          GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY, caps, &transceiver);
    gst_caps_unref(caps);
    if (!transceiver) {
        qWarning() << "WebRTC: webrtcbin refused a receiving transceiver for" << caps_text;
        return false;
    }
    gst_object_unref(transceiver);
    return true;
}

// Host candidates only from the configured addresses (all interfaces when none), over
// UDP: a camera is reached on the interfaces the user means.
void restrict_ice_addresses(GObject* ice, const std::vector<std::string>& addresses) {
    g_object_set(ice, "ice-tcp", FALSE, nullptr);
    NiceAgent* agent = nullptr;
    g_object_get(ice, "agent", &agent, nullptr);
    if (!agent)
        return;
    for (const std::string& text : addresses) {
        NiceAddress address;
        nice_address_init(&address);
        if (nice_address_set_from_string(&address, text.c_str()))
            nice_agent_add_local_address(agent, &address);
        else
            qWarning() << "WebRTC: ignoring the local address" << text.c_str();
    }
    g_object_unref(agent);
}

} // namespace

std::optional<int> first_free_media_port(int wanted, const std::vector<std::string>& addresses) {
    static const std::vector<std::string> wildcards = {"0.0.0.0", "::"};
    const std::vector<std::string>& probed = addresses.empty() ? wildcards : addresses;
    for (int port = wanted; port < wanted + media_port_tries && port <= 65535; ++port) {
        bool free = port > 0;
        for (const std::string& address : probed)
            free = free && udp_port_free(address, port);
        if (free)
            return port;
    }
    return std::nullopt;
}

bool set_up_receiver(GstElement* webrtcbin, const KitSettings& settings) {
    gst_util_set_object_arg(G_OBJECT(webrtcbin), "bundle-policy", "max-bundle");
    g_object_set(webrtcbin, "latency",
                 guint(settings.video_packet_buffer ? packet_buffer_wait.count() : 0), nullptr);

    GObject* ice = nullptr;
    g_object_get(webrtcbin, "ice-agent", &ice, nullptr);
    if (!ice) {
        qWarning() << "WebRTC: webrtcbin has no ICE agent";
        return false;
    }
    if (!settings.local_addresses.empty())
        restrict_ice_addresses(ice, settings.local_addresses);
    if (settings.local_media_port > 0) {
        // Every stream is bundled on one component, so one port carries all the media.
        const std::optional<int> port =
            first_free_media_port(settings.local_media_port, settings.local_addresses);
        if (!port) {
            qWarning() << "WebRTC: the media ports from" << settings.local_media_port
                       << "on are all taken";
            g_object_unref(ice);
            return false;
        }
        if (*port != settings.local_media_port)
            qDebug() << "WebRTC: media port" << settings.local_media_port << "is taken; using"
                     << *port;
        g_object_set(ice, "min-rtp-port", guint(*port), "max-rtp-port", guint(*port), nullptr);
    }
    g_object_unref(ice);

    if (!add_recvonly_transceiver(webrtcbin, video_caps))
        return false;
    return !settings.audio || add_recvonly_transceiver(webrtcbin, audio_caps);
}

} // namespace Plyvex::rtckit
