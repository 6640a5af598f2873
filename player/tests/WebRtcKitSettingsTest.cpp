// The kit's settings reach the pipeline: the media port (and the next one when it is
// taken), the audio section and the video packet buffer's wait.
// GLib's headers come before Qt's: they use "signals" as a name, a keyword macro in Qt.
// clang-format off
#define GST_USE_UNSTABLE_API
#include <gst/gst.h>
#include <gst/webrtc/webrtc.h>
#undef GST_USE_UNSTABLE_API
#include "GstTestSupport.hpp"
// clang-format on

#include "LensfeedTestSupport.hpp"
#include "TestCameras.hpp"
#include "lensfeed/WebRTCDecoder.hpp"
#include "rtckit/Kit.hpp"
#include "rtckit/ReceiverSetup.hpp"
#include "rtckit/Signalling.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <sstream>

namespace {

using namespace std::chrono_literals;
namespace rtckit = Plyvex::rtckit;

// A UDP socket held on 127.0.0.1:`port` (any free port when 0) for the object's life.
class HeldUdpPort {
public:
    // The kernel picks the port when 0 is passed, so the bound address is read back with
    // getsockname, which also covers a fixed port. m_port keeps its initial 0 unless both calls
    // succeed, and callers test for that 0.
    explicit HeldUdpPort(int port) : m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(uint16_t(port));
        socklen_t length = sizeof address;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    // Closing the socket gives the port back, so the object's scope decides how long the port
    // counts as taken.
    ~HeldUdpPort() { ::close(m_fd); }
    // A copy would close the same descriptor a second time, and by then the number might belong to
    // another socket.
    HeldUdpPort(const HeldUdpPort&) = delete;
    HeldUdpPort& operator=(const HeldUdpPort&) = delete;
    int port() const { return m_port; } // 0 when it could not be bound

private:
    int m_fd;
    int m_port = 0;
};

// A UDP port of loopback that was free a moment ago.
int free_udp_port() {
    // The temporary lives until the end of this statement: its port is read first, then the socket
    // closes. The caller gets a number that nothing reserves any more, or 0 when the bind failed.
    return HeldUdpPort(0).port();
}

TEST(WebRtcKitSettings, MediaPortsComeFromTheRangeAndSkipTakenOnes) {
    // The range 10000 to 24999 holds 15000 ports. The inputs are its first and last offset, the
    // first one past it and the largest 32-bit value, where a slip into signed arithmetic would
    // show.
    for (uint32_t r : {0u, 14999u, 15000u, 4294967295u}) {
        const int port = rtckit::media_port_from(r);
        EXPECT_GE(port, 10000) << r;
        EXPECT_LE(port, 24999) << r;
    }
    // Pins the wrap-around exactly, which the bounds above cannot: 10000 + 15007 % 15000 is 10007.
    EXPECT_EQ(rtckit::media_port_from(15007), 10007);
    // The application's own settings name a port from the same range, never the 0 that leaves the
    // choice to the system.
    const int chosen = Plyvex::WebRTCDecoder::kitSettings().local_media_port;
    EXPECT_GE(chosen, 10000);
    EXPECT_LE(chosen, 24999);

    const std::vector<std::string> loopback = {"127.0.0.1"};
    HeldUdpPort held(0);
    ASSERT_NE(held.port(), 0);
    // The search starts at the held port itself, so a correct answer lies strictly above it.
    const std::optional<int> next = rtckit::first_free_media_port(held.port(), loopback);
    ASSERT_TRUE(next);
    EXPECT_GT(*next, held.port());
    // The bound is strict because the starting port counts as one of the tries: the last candidate
    // is the held port + media_port_tries - 1.
    EXPECT_LT(*next, held.port() + rtckit::media_port_tries);
    // The wildcard probe sees a port held on one address as taken too.
    EXPECT_NE(rtckit::first_free_media_port(held.port(), {}), std::optional<int>(held.port()));
    // Nothing above 65535: the last port taken leaves no choice.
    HeldUdpPort last(65535);
    // The object's port() is not checked here: if its bind failed because another socket has
    // 65535, the port is just as taken.
    EXPECT_EQ(rtckit::first_free_media_port(65535, loopback), std::nullopt);
}

// What webrtcbin itself reports after the kit has configured it, so the test compares the
// element's state and not the settings it passed in.
struct Applied {
    guint latency = 0;
    std::vector<std::string> media; // of each transceiver
    guint min_port = 0, max_port = 0;
};

// Configures a bare webrtcbin through the kit, with no signalling or camera, and reads the
// resulting properties back.
Applied apply(const rtckit::KitSettings& settings) {
    GstElement* webrtc = gst_element_factory_make("webrtcbin", nullptr);
    // A new element carries a floating reference. Sinking it makes this function the owner,
    // matched by the gst_object_unref at the end.
    gst_object_ref_sink(webrtc);
    Applied applied;
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in
    // a function that returns one.
    EXPECT_TRUE(rtckit::set_up_receiver(webrtc, settings));
    g_object_get(webrtc, "latency", &applied.latency, nullptr);
    GArray* transceivers = nullptr;
    // The array is handed over to the caller and released after the loop. It stays null if the
    // signal gives nothing, hence the null checks.
    g_signal_emit_by_name(webrtc, "get-transceivers", &transceivers);
    for (guint i = 0; transceivers && i < transceivers->len; ++i) {
        // Borrowed from the array, so it gets no unref of its own.
        GstWebRTCRTPTransceiver* t = g_array_index(transceivers, GstWebRTCRTPTransceiver*, i);
        GstCaps* caps = nullptr;
        // g_object_get returns a new reference to the caps, which is why the loop drops it after
        // use.
        g_object_get(t, "codec-preferences", &caps, nullptr);
        const char* media =
            caps ? gst_structure_get_string(gst_caps_get_structure(caps, 0), "media") : nullptr;
        // The media string belongs to the caps, so it is copied before they are released. A
        // transceiver without caps or a media field still adds an entry, an empty one, and so
        // makes the comparison with the expected list fail.
        applied.media.push_back(media ? media : "");
        if (caps)
            gst_caps_unref(caps);
    }
    if (transceivers)
        g_array_unref(transceivers);
    GObject* ice = nullptr;
    // Reading an object property also takes a reference, released below once the port limits have
    // been read from the agent.
    g_object_get(webrtc, "ice-agent", &ice, nullptr);
    g_object_get(ice, "min-rtp-port", &applied.min_port, "max-rtp-port", &applied.max_port,
                 nullptr);
    g_object_unref(ice);
    gst_object_unref(webrtc);
    return applied;
}

TEST(WebRtcKitSettings, AudioPacketBufferAndPortReachWebrtcbin) {
    if (!lensfeed_testing::webrtcbin_present())
        GTEST_SKIP() << "GStreamer's webrtcbin is missing (Debian gstreamer1.0-plugins-bad)";
    const int port = free_udp_port();
    // With 0 the first case would slip into the branch where the system chooses, and the fixed
    // port would go untested.
    ASSERT_NE(port, 0);
    struct Case {
        bool audio, packet_buffer;
        std::vector<std::string> media;
        guint latency;
    };
    // Between them the two cases take both values of each flag. The media list is ordered: video
    // comes first, then audio. The latency is webrtcbin's, in milliseconds.
    const Case cases[] = {
        {false, true, {"video"}, 200},
        {true, false, {"video", "audio"}, 0},
    };
    for (const Case& c : cases) {
        rtckit::KitSettings settings;
        settings.local_addresses = {"127.0.0.1"};
        settings.audio = c.audio;
        settings.video_packet_buffer = c.packet_buffer;
        // The audio flag also selects the port mode: the case without audio uses the fixed port,
        // the one with audio passes 0.
        settings.local_media_port = c.audio ? 0 : port;
        const Applied applied = apply(settings);
        EXPECT_EQ(applied.media, c.media) << "audio " << c.audio;
        EXPECT_EQ(applied.latency, c.latency) << "packet buffer " << c.packet_buffer;
        if (settings.local_media_port != 0) {
            // Equal lower and upper limits leave the ICE agent a single port.
            EXPECT_EQ(applied.min_port, guint(settings.local_media_port));
            EXPECT_EQ(applied.max_port, guint(settings.local_media_port));
        } else {
            EXPECT_EQ(applied.min_port, 0u); // the system chooses
        }
    }
}

// Records the kit's reports.
struct Reports : rtckit::SystemMessages {
    // Atomic because the kit reports from its own receive thread while the test thread polls the
    // counts.
    std::atomic<int> successes{0}, failures{0};
    void success(int) override { ++successes; }
    void failure(int) override { ++failures; }
};

// The offer SDP the kit posted to a signalling stub that refuses it.
struct PostedOffer {
    // The ports are listed in the order of the SDP's UDP candidate lines, one entry per line.
    std::string sdp;
    std::vector<int> udp_candidate_ports;
};

// Plays against the stub, lets the exchange be refused, then unpacks the request the stub saw.
// Returns nullopt when the stub did not start, play() was refused, or no complete request arrived.
std::optional<PostedOffer> post_offer(const rtckit::KitSettings& settings) {
    lensfeed_testing::SignallingStub stub("notfound");
    if (stub.port() <= 0)
        return std::nullopt;
    // Declared before the kit, which reports to it, so that it is destroyed after the kit.
    Reports reports;
    auto kit = rtckit::make_kit(reports, settings);
    if (kit->play(QByteArray::fromStdString(stub.url())) != 0)
        return std::nullopt;
    const auto request_line = stub.line(lensfeed_testing::event_wait);
    // The refusal is awaited before stop(), so the exchange has ended by itself. Exactly one
    // failure is expected; a second one arriving before the poll would miss the equality.
    EXPECT_TRUE(lensfeed_testing::wait_until([&] { return reports.failures.load() == 1; },
                                             lensfeed_testing::event_wait));
    kit->stop();
    // rfind with position 0 matches at the start of the line only. The 8 characters of "REQUEST "
    // are cut off below, leaving the base64 of the whole HTTP request.
    if (!request_line || request_line->rfind("REQUEST ", 0) != 0)
        return std::nullopt;
    const std::string request = rtckit::base64_decode(request_line->substr(8));
    // The first blank line ends the HTTP headers, and + 4 steps over its "\r\n\r\n". The body is
    // base64 once more, so the SDP needs a second decoding.
    const auto body = request.find("\r\n\r\n");
    if (body == std::string::npos)
        return std::nullopt;
    PostedOffer offer;
    offer.sdp = rtckit::base64_decode(request.substr(body + 4));
    // "a=candidate:<foundation> <component> UDP <priority> <address> <port> typ ..."
    std::istringstream lines(offer.sdp);
    // getline leaves the "\r" of each SDP line in place. That does no harm here, because the
    // fields read below stop well before the line's end.
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("a=candidate:", 0) != 0)
            continue;
        std::istringstream fields(line);
        std::string foundation, component, transport, priority, address;
        int port = 0;
        // The chain fails on a missing field or a port that is no number, and such a line is
        // skipped. The first field read is "a=candidate:" together with the foundation. TCP
        // candidates are left out by the transport test.
        if (fields >> foundation >> component >> transport >> priority >> address >> port &&
            transport == "UDP")
            offer.udp_candidate_ports.push_back(port);
    }
    return offer;
}

TEST(WebRtcKitSettings, OfferCarriesTheMediaPortAndAudioOnlyWhenAsked) {
    if (!lensfeed_testing::webrtcbin_present())
        GTEST_SKIP() << "GStreamer's webrtcbin is missing (Debian gstreamer1.0-plugins-bad)";
    lensfeed_testing::app();
    rtckit::KitSettings settings = Plyvex::WebRTCDecoder::kitSettings();
    // With a single local address the offer should hold exactly one UDP candidate, which the size
    // checks below rely on.
    settings.local_addresses = {"127.0.0.1"};
    const int wanted = free_udp_port();
    ASSERT_NE(wanted, 0);
    settings.local_media_port = wanted;
    {
        // While something else holds the port, the kit takes the next free one.
        HeldUdpPort taken(wanted);
        // `taken` holds the port until the end of this block, through the whole exchange. The
        // second offer, made after the block, finds the port free again.
        const auto offer = post_offer(settings);
        ASSERT_TRUE(offer) << "no offer reached the signalling stub";
        // Fatal, because the next line indexes the first element.
        ASSERT_EQ(offer->udp_candidate_ports.size(), 1u) << offer->sdp;
        EXPECT_GT(offer->udp_candidate_ports[0], wanted);
        EXPECT_EQ(offer->sdp.find("m=audio"), std::string::npos) << offer->sdp;
        EXPECT_NE(offer->sdp.find("m=video"), std::string::npos) << offer->sdp;
    }
    settings.audio = true;
    const auto offer = post_offer(settings);
    ASSERT_TRUE(offer) << "no offer reached the signalling stub";
    ASSERT_EQ(offer->udp_candidate_ports.size(), 1u) << offer->sdp;
    // The same settings now yield the wanted port itself, so the step to another port above came
    // from the port being held. One candidate is still expected with audio added: both sections
    // share the one port.
    EXPECT_EQ(offer->udp_candidate_ports[0], wanted);
    EXPECT_NE(offer->sdp.find("m=audio"), std::string::npos) << offer->sdp;
}

} // namespace
