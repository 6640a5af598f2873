// The GStreamer WebRTC kit end to end: an aiortc camera on loopback answers our offer
// and its pictures reach the source with their colours; a refused exchange is reported.
// GLib's headers come before Qt's: they use "signals" as a name, a keyword macro in Qt.
#include <gst/gst.h>

#include "LensfeedTestSupport.hpp"
#include "lensfeed/WebRTCDecoder.hpp"
#include "testing/TestSourceDir.hpp"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cmath>

namespace {

// The source owns its kit, which reports back to the source: this relay closes the loop.
class MessageRelay : public Plyvex::rtckit::SystemMessages {
public:
    Plyvex::rtckit::SystemMessages* target = nullptr;
    void success(int code) override { target->success(code); }
    void failure(int errcode) override { target->failure(errcode); }
};

struct LoopbackSource {
    MessageRelay relay;
    std::unique_ptr<Plyvex::WebRTCDecoder> source;
    LoopbackSource() {
        lensfeed_testing::app();
        Plyvex::rtckit::KitSettings settings;
        settings.local_addresses = {"127.0.0.1"};
        source = std::make_unique<Plyvex::WebRTCDecoder>(
            Plyvex::rtckit::make_kit(relay, std::move(settings)));
        relay.target = source.get();
    }
    ~LoopbackSource() {
        source->stopPlay();
        source.reset();
    }
};

bool webrtcbin_present() {
    gst_init(nullptr, nullptr);
    GstElementFactory* factory = gst_element_factory_find("webrtcbin");
    if (!factory)
        return false;
    gst_object_unref(factory);
    return true;
}

// A TCP port of loopback on which nothing listens.
int closed_port() {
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

// An aiortc camera of one solid colour, serving its own signalling on loopback.
struct AiortcCamera {
    std::unique_ptr<lensfeed_testing::ChildProcess> process;
    std::string url;
    std::string missing; // why it cannot run, when aiortc is absent
    AiortcCamera(int y, int u, int v) {
        using namespace std::chrono_literals;
        const auto script = testing_support::test_source_dir() / "rtc_camera.py";
        process = std::make_unique<lensfeed_testing::ChildProcess>(
            std::vector<std::string>{"/usr/bin/python3", script.string(), std::to_string(y),
                                     std::to_string(u), std::to_string(v)});
        const auto line = process->read_line(20s);
        if (line && line->rfind("MISSING", 0) == 0)
            missing = *line;
        else if (line && line->rfind("PORT ", 0) == 0)
            url = "webrtc://127.0.0.1:" + line->substr(5) + "/live/webrtc_local";
    }
};

// Plays `camera` until ten pictures came; the last one must show (y, u, v).
void expect_colour(LoopbackSource& s, lensfeed_testing::FrameRecorder& frames,
                   const AiortcCamera& camera, int y, int u, int v) {
    using namespace std::chrono_literals;
    const int before = frames.count();
    s.source->startPlay(QString::fromStdString(camera.url));
    ASSERT_TRUE(lensfeed_testing::wait_until([&] { return frames.count() >= before + 10; }, 30s))
        << "no pictures came; link state " << s.source->linkState();
    EXPECT_EQ(s.source->linkState(), Plyvex::WebRTCDecoder::Connected);
    const auto last = frames.last();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->width, 320);
    EXPECT_EQ(last->height, 240);
    const auto mean = lensfeed_testing::yuv_mean(*last);
    EXPECT_LT(std::abs(mean.y - y), 10) << mean.y;
    EXPECT_LT(std::abs(mean.u - u), 10) << mean.u;
    EXPECT_LT(std::abs(mean.v - v), 10) << mean.v;
}

TEST(WebRtcKit, AiortcCamerasShowTheirColoursAndTheirEndIsADrop) {
    using namespace std::chrono_literals;
    if (!webrtcbin_present())
        GTEST_SKIP() << "GStreamer's webrtcbin is missing (Debian gstreamer1.0-plugins-bad)";
    // Red, then green, in limited-range BT.601.
    AiortcCamera red(81, 90, 240);
    if (!red.missing.empty())
        GTEST_SKIP() << "aiortc is missing (Debian python3-aiortc): " << red.missing;
    ASSERT_FALSE(red.url.empty()) << "the camera did not start";

    LoopbackSource s;
    lensfeed_testing::FrameRecorder frames(s.source.get());
    expect_colour(s, frames, red, 81, 90, 240);

    // The camera goes away: pictures stop, and stopping does not hang.
    red.process->kill();
    int seen = frames.count();
    auto quiet_since = std::chrono::steady_clock::now();
    EXPECT_TRUE(lensfeed_testing::wait_until(
        [&] {
            const int now = frames.count();
            if (now != seen) {
                seen = now;
                quiet_since = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - quiet_since > 1500ms;
        },
        15s))
        << "pictures went on after the camera ended";
    const auto stop_started = std::chrono::steady_clock::now();
    s.source->stopPlay();
    EXPECT_LT(std::chrono::steady_clock::now() - stop_started, 5s);

    // The kit plays again after a stop, and shows only the new camera.
    AiortcCamera green(145, 54, 34);
    ASSERT_FALSE(green.url.empty()) << "the second camera did not start";
    expect_colour(s, frames, green, 145, 54, 34);
}

TEST(WebRtcKit, UnreachableSignallingIsReportedAsFailure) {
    using namespace std::chrono_literals;
    if (!webrtcbin_present())
        GTEST_SKIP() << "GStreamer's webrtcbin is missing (Debian gstreamer1.0-plugins-bad)";
    LoopbackSource s;
    int failed_with = 0;
    QObject::connect(s.source.get(), &Plyvex::WebRTCDecoder::RtcConnectFailure,
                     [&](int code) { failed_with = code; });
    s.source->startPlay(QString::fromStdString(
        "webrtc://127.0.0.1:" + std::to_string(closed_port()) + "/live/webrtc_local"));
    EXPECT_TRUE(lensfeed_testing::wait_until([&] { return failed_with == 1; }, 15s));
    EXPECT_EQ(s.source->linkState(), Plyvex::WebRTCDecoder::NotConnected);
}

} // namespace
