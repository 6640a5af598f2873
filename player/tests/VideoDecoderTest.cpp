// FFmpeg decoding of files and RTSP cameras: looping, stopping, reconnecting, colours.
#include "lensfeed/VideoDecoder.hpp"
#include "LensfeedTestSupport.hpp"
#include "lensfeed/VideoDecoderController.hpp"
#include "testing/ScratchDir.hpp"
#include "testing/TestSourceDir.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace {

using lensfeed_testing::FrameRecorder;
using lensfeed_testing::wait_until;

// Waits (bounded) until every decoding thread of the process has ended.
bool decoders_ended() {
    using namespace std::chrono_literals;
    return wait_until([] { return Plyvex::VideoDecoder::runningThreads() == 0; }, 10s);
}

struct InfoLog {
    int count = 0;
    int width = 0, height = 0, format = 0;
};

void log_info(Plyvex::VideoDecoderController& controller, InfoLog& log) {
    QObject::connect(&controller, &Plyvex::VideoDecoderController::videoFrameInfo,
                     [&log](int w, int h, int f) {
                         ++log.count;
                         log.width = w;
                         log.height = h;
                         log.format = f;
                     });
}

TEST(VideoDecoding, ClipLoopsAtItsEndUntilStopped) {
    using namespace std::chrono_literals;
    testing_support::ScratchDir scratch("clip");
    const std::string clip = lensfeed_testing::make_test_clip(scratch.dir(), "96x64", 8);
    if (clip.empty())
        GTEST_SKIP() << "the ffmpeg program (Debian ffmpeg) is not installed";
    lensfeed_testing::app();
    Plyvex::VideoDecoderController controller;
    InfoLog info;
    log_info(controller, info);
    const QString url = QString::fromStdString(clip);
    controller.startDecoding(url);
    controller.startDecoding(url); // already playing: nothing new
    EXPECT_EQ(controller.playingCount(), 1);
    Plyvex::VideoDecoder* decoder = controller.decoder(url);
    ASSERT_NE(decoder, nullptr);
    FrameRecorder frames(decoder);

    EXPECT_TRUE(wait_until([&] { return frames.count() >= 30; }, 30s))
        << frames.count() << " frames of an 8-frame clip";
    EXPECT_EQ(info.count, 1) << "picture information once per thread, even after reopening";
    EXPECT_EQ(info.width, 96);
    EXPECT_EQ(info.height, 64);
    EXPECT_EQ(info.format, 18);
    EXPECT_EQ(decoder->width(), 96);
    const auto last = frames.last();
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->format, int(QVideoFrame::Format_YUV420P));
    EXPECT_EQ(last->bytes.size(), std::size_t(96 * 64 * 3 / 2));

    controller.stopAll();
    EXPECT_TRUE(wait_until([&] { return controller.playingCount() == 0; }, 5s));
    EXPECT_TRUE(decoders_ended());
    // Forgotten after its end: the same URL starts a new decoder.
    controller.startDecoding(url);
    EXPECT_NE(controller.decoder(url), nullptr);
    controller.stopAll();
    EXPECT_TRUE(wait_until([&] { return controller.playingCount() == 0; }, 5s));
    EXPECT_TRUE(decoders_ended());
}

TEST(VideoDecoding, UnreadableInputEndsAndReportsTheEnd) {
    using namespace std::chrono_literals;
    testing_support::ScratchDir scratch("bad");
    const std::string text = scratch.path("not_a_video.mp4");
    { std::ofstream(text) << "no video here"; }
    lensfeed_testing::app();
    Plyvex::VideoDecoderController controller;
    for (const std::string& url : {text, scratch.path("missing.mp4")}) {
        controller.startDecoding(QString::fromStdString(url));
        EXPECT_TRUE(wait_until([&] { return controller.playingCount() == 0; }, 10s)) << url;
    }
    EXPECT_TRUE(decoders_ended());
}

// GStreamer's RTSP server on loopback, run by the tests' Python script.
class RtspCamera {
public:
    explicit RtspCamera(int port = 0) { start(port); }
    bool available() const { return m_port > 0; }
    int port() const { return m_port; }
    QString url(const char* path) const {
        return QString("rtsp://127.0.0.1:%1/%2").arg(m_port).arg(path);
    }
    lensfeed_testing::ChildProcess& process() { return *m_server; }
    // Kills the server and starts a new one on the same port.
    bool restart() {
        const int port = m_port;
        m_server.reset();
        return start(port) && m_port == port;
    }

private:
    bool start(int port) {
        using namespace std::chrono_literals;
        m_port = 0;
        const auto script = testing_support::test_source_dir() / "rtsp_server.py";
        m_server = std::make_unique<lensfeed_testing::ChildProcess>(
            std::vector<std::string>{"/usr/bin/python3", script.string(), std::to_string(port)});
        const auto line = m_server->read_line(15s);
        if (line && line->rfind("PORT ", 0) == 0)
            m_port = std::stoi(line->substr(5));
        return m_port > 0;
    }
    std::unique_ptr<lensfeed_testing::ChildProcess> m_server;
    int m_port = 0;
};

#define LENSFEED_NEED_CAMERA(camera)                                                               \
    if (!(camera).available())                                                                     \
    GTEST_SKIP() << "GStreamer's RTSP server did not start (Debian gir1.2-gst-rtsp-server-1.0, "   \
                    "python3-gst-1.0, "                                                            \
                    "gstreamer1.0-plugins-ugly)"

TEST(RtspDecoding, H264AndJpeg422CamerasShowTheirColours) {
    using namespace std::chrono_literals;
    RtspCamera camera;
    LENSFEED_NEED_CAMERA(camera);
    struct Case {
        const char* path;
        int info_format; // the stream's own format as reported once
        double y, u, v;  // the test picture's colour in video-range 4:2:0
    };
    // videotestsrc's red and blue.
    const Case cases[] = {{"h264", 18, 81, 90, 240}, {"jpeg422", 34, 41, 240, 110}};
    lensfeed_testing::app();
    for (const auto& c : cases) {
        Plyvex::VideoDecoderController controller;
        InfoLog info;
        log_info(controller, info);
        controller.startDecoding(camera.url(c.path));
        auto* decoder = controller.decoder(camera.url(c.path));
        ASSERT_NE(decoder, nullptr);
        FrameRecorder frames(decoder);
        ASSERT_TRUE(wait_until([&] { return frames.count() >= 5 && info.count == 1; }, 20s))
            << c.path;
        EXPECT_EQ(info.format, c.info_format) << c.path;
        EXPECT_EQ(info.width, 160);
        const auto frame = frames.last();
        ASSERT_TRUE(frame.has_value());
        EXPECT_EQ(frame->width, 160);
        EXPECT_EQ(frame->height, 120);
        const auto mean = lensfeed_testing::yuv_mean(*frame);
        EXPECT_NEAR(mean.y, c.y, 6) << c.path;
        EXPECT_NEAR(mean.u, c.u, 6) << c.path;
        EXPECT_NEAR(mean.v, c.v, 6) << c.path;
        controller.stopAll();
        EXPECT_TRUE(wait_until([&] { return controller.playingCount() == 0; }, 5s)) << c.path;
    }
    EXPECT_TRUE(decoders_ended());
}

TEST(RtspDecoding, ServerKilledAndRestartedFramesResume) {
    using namespace std::chrono_literals;
    RtspCamera camera;
    LENSFEED_NEED_CAMERA(camera);
    lensfeed_testing::app();
    Plyvex::VideoDecoderController controller;
    controller.startDecoding(camera.url("h264"));
    FrameRecorder frames(controller.decoder(camera.url("h264")));
    ASSERT_TRUE(wait_until([&] { return frames.count() >= 3; }, 20s));

    ASSERT_TRUE(camera.restart()) << "the server could not listen on port " << camera.port()
                                  << " again";
    const int before = frames.count();
    EXPECT_TRUE(wait_until([&] { return frames.count() >= before + 10; }, 30s))
        << "no frames after the restart";
    EXPECT_EQ(controller.playingCount(), 1);
    controller.stopAll();
    EXPECT_TRUE(wait_until([&] { return controller.playingCount() == 0; }, 5s));
    EXPECT_TRUE(decoders_ended());
}

TEST(RtspDecoding, StalledServerIsSurvivedAndStopEndsAtOnce) {
    using namespace std::chrono_literals;
    RtspCamera camera;
    LENSFEED_NEED_CAMERA(camera);
    lensfeed_testing::app();
    Plyvex::VideoDecoderController controller;
    controller.startDecoding(camera.url("h264"));
    FrameRecorder frames(controller.decoder(camera.url("h264")));
    ASSERT_TRUE(wait_until([&] { return frames.count() >= 3; }, 20s));

    // Stalled past the socket time-out: the decoder reopens until the server answers.
    camera.process().signal(SIGSTOP);
    std::this_thread::sleep_for(3s);
    camera.process().signal(SIGCONT);
    int before = frames.count();
    EXPECT_TRUE(wait_until([&] { return frames.count() >= before + 10; }, 30s))
        << "no frames after the stall";

    // A stop while the read blocks on a stalled server ends the thread without waiting
    // out the 2 s time-out.
    camera.process().signal(SIGSTOP);
    before = frames.count();
    std::this_thread::sleep_for(500ms);
    const auto asked = std::chrono::steady_clock::now();
    controller.stopAll();
    EXPECT_TRUE(wait_until([&] { return controller.playingCount() == 0; }, 5s));
    const auto took = std::chrono::steady_clock::now() - asked;
    EXPECT_LT(took, 1s) << "stop waited for the socket time-out";
    camera.process().signal(SIGCONT);
    EXPECT_TRUE(decoders_ended());
}

#undef LENSFEED_NEED_CAMERA

} // namespace
