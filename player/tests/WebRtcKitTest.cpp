// The GStreamer WebRTC kit end to end: an aiortc camera on loopback answers our offer
// and its pictures reach the source with their colours; a refused exchange and a camera
// that goes away are reported.
// GLib's headers come before Qt's: they use "signals" as a name, a keyword macro in Qt.
#include "GstTestSupport.hpp"

#include "LensfeedTestSupport.hpp"
#include "TestCameras.hpp"
#include "lensfeed/WebRTCDecoder.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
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
    std::atomic<int> failed_with{0};
    std::atomic<int> link_at_failure{0}; // a dropped camera is soon played again
    // With the source's own settings, but ICE on loopback and audio as asked.
    explicit LoopbackSource(bool audio = false) {
        lensfeed_testing::app();
        Plyvex::rtckit::KitSettings settings = Plyvex::WebRTCDecoder::kitSettings();
        settings.local_addresses = {"127.0.0.1"};
        settings.audio = audio;
        source = std::make_unique<Plyvex::WebRTCDecoder>(
            Plyvex::rtckit::make_kit(relay, std::move(settings)));
        relay.target = source.get();
        // Reported on the kit's receive thread.
        QObject::connect(source.get(), &Plyvex::WebRTCDecoder::RtcConnectFailure, [this](int code) {
            link_at_failure.store(source->linkState());
            failed_with.store(code);
        });
    }
    ~LoopbackSource() {
        source->stopPlay();
        source.reset();
    }
};

// Plays `camera` until ten pictures came; the last one must show (y, u, v).
void expect_colour(LoopbackSource& s, lensfeed_testing::FrameRecorder& frames,
                   const lensfeed_testing::AiortcCamera& camera, int y, int u, int v) {
    const int before = frames.count();
    s.source->startPlay(QString::fromStdString(camera.url));
    // The link is reported up on the kit's receive thread, which a loaded machine may hold
    // back while the first pictures come.
    ASSERT_TRUE(lensfeed_testing::wait_until(
        [&] {
            return frames.count() >= before + 10 &&
                   s.source->linkState() == Plyvex::WebRTCDecoder::Connected;
        },
        lensfeed_testing::event_wait))
        << frames.count() - before << " pictures came; link state " << s.source->linkState();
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
    if (!lensfeed_testing::webrtcbin_present())
        GTEST_SKIP() << "GStreamer's webrtcbin is missing (Debian gstreamer1.0-plugins-bad)";
    // Red, then green, in limited-range BT.601.
    lensfeed_testing::AiortcCamera red(81, 90, 240);
    if (!red.missing.empty())
        GTEST_SKIP() << "aiortc is missing (Debian python3-aiortc): " << red.missing;
    ASSERT_FALSE(red.url.empty()) << "the camera did not start";

    LoopbackSource s;
    lensfeed_testing::FrameRecorder frames(s.source.get());
    expect_colour(s, frames, red, 81, 90, 240);

    // The camera stops (its RTCP BYE, its DTLS close): the drop is reported for that,
    // not once the pictures have stayed away, and stopping does not hang.
    {
        lensfeed_testing::QtMessageLog log;
        red.process->signal(SIGTERM);
        EXPECT_TRUE(lensfeed_testing::wait_until(
            [&] { return s.failed_with.load() == Plyvex::rtckit::connection_dropped; },
            lensfeed_testing::event_wait))
            << "the camera's end was not reported; failure code " << s.failed_with.load();
        const auto lost = log.holding("the connection to the camera was lost");
        ASSERT_EQ(lost.size(), 1u);
        EXPECT_EQ(lost[0].find("no picture came"), std::string::npos) << lost[0];
    }
    EXPECT_EQ(s.link_at_failure.load(), Plyvex::WebRTCDecoder::NotConnected);
    const auto stop_started = std::chrono::steady_clock::now();
    s.source->stopPlay();
    EXPECT_LT(std::chrono::steady_clock::now() - stop_started, 5s);

    // The kit plays again after a stop, and shows only the new camera.
    s.failed_with.store(0);
    lensfeed_testing::AiortcCamera green(145, 54, 34);
    ASSERT_FALSE(green.url.empty()) << "the second camera did not start";
    expect_colour(s, frames, green, 145, 54, 34);
    EXPECT_EQ(s.failed_with.load(), 0) << "a drop was reported while pictures came";

    // A camera gone without a word (killed, as by a power cut) is a drop too, once its
    // pictures have stayed away.
    green.process->kill();
    EXPECT_TRUE(lensfeed_testing::wait_until(
        [&] { return s.failed_with.load() == Plyvex::rtckit::connection_dropped; },
        Plyvex::rtckit::drop_silence + lensfeed_testing::event_wait));
    EXPECT_EQ(s.link_at_failure.load(), Plyvex::WebRTCDecoder::NotConnected);
}

TEST(WebRtcKit, ACameraWithSoundStillShowsItsPicturesWhenAudioIsReceived) {
    if (!lensfeed_testing::webrtcbin_present())
        GTEST_SKIP() << "GStreamer's webrtcbin is missing (Debian gstreamer1.0-plugins-bad)";
    lensfeed_testing::AiortcCamera blue(41, 240, 110, true);
    if (!blue.missing.empty())
        GTEST_SKIP() << "aiortc is missing (Debian python3-aiortc): " << blue.missing;
    ASSERT_FALSE(blue.url.empty()) << "the camera did not start";
    LoopbackSource s(true);
    lensfeed_testing::FrameRecorder frames(s.source.get());
    expect_colour(s, frames, blue, 41, 240, 110);
    EXPECT_EQ(s.failed_with.load(), 0);
}

// A camera slow to start its stream (any camera on a busy machine) is waited for: the
// silence before its first picture is no drop.
TEST(WebRtcKit, ACameraSlowToShowItsFirstPictureIsWaitedFor) {
    if (!lensfeed_testing::webrtcbin_present())
        GTEST_SKIP() << "GStreamer's webrtcbin is missing (Debian gstreamer1.0-plugins-bad)";
    const int late = int(Plyvex::rtckit::drop_silence.count()) + 2;
    lensfeed_testing::AiortcCamera slow(81, 90, 240, false, 0, false, late);
    if (!slow.missing.empty())
        GTEST_SKIP() << "aiortc is missing (Debian python3-aiortc): " << slow.missing;
    ASSERT_FALSE(slow.url.empty()) << "the camera did not start";
    LoopbackSource s;
    lensfeed_testing::FrameRecorder frames(s.source.get());
    expect_colour(s, frames, slow, 81, 90, 240);
    EXPECT_EQ(s.failed_with.load(), 0) << "dropped before its first picture";
}

TEST(WebRtcKit, UnreachableSignallingIsReportedAsFailure) {
    if (!lensfeed_testing::webrtcbin_present())
        GTEST_SKIP() << "GStreamer's webrtcbin is missing (Debian gstreamer1.0-plugins-bad)";
    LoopbackSource s;
    s.source->startPlay(QString::fromStdString(
        "webrtc://127.0.0.1:" + std::to_string(lensfeed_testing::closed_tcp_port()) +
        "/live/webrtc_local"));
    EXPECT_TRUE(lensfeed_testing::wait_until([&] { return s.failed_with.load() == 1; },
                                             lensfeed_testing::event_wait));
    EXPECT_EQ(s.source->linkState(), Plyvex::WebRTCDecoder::NotConnected);
}

} // namespace
