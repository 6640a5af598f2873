// FFmpeg decoding of files and RTSP cameras: looping, stopping, reconnecting, colours.
#include "lensfeed/VideoDecoder.hpp"
#include "LensfeedTestSupport.hpp"
#include "TestCameras.hpp"
#include "lensfeed/FrameProvider.hpp"
#include "lensfeed/VideoDecoderController.hpp"
#include "lensfeed/VideoPlayer.hpp"
#include "testing/ScratchDir.hpp"

#include <QQmlEngine>

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace {

using lensfeed_testing::event_wait;
using lensfeed_testing::FrameRecorder;
using lensfeed_testing::wait_until;

// Waits (bounded) until every decoding thread of the process has ended.
bool decoders_ended() {
    return wait_until([] { return Plyvex::VideoDecoder::runningThreads() == 0; }, event_wait);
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

    // The information is queued to this thread: a loaded machine may decode 30 pictures first.
    EXPECT_TRUE(wait_until([&] { return frames.count() >= 30 && info.count >= 1; }, event_wait))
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
    EXPECT_TRUE(wait_until([&] { return controller.playingCount() == 0; }, event_wait));
    EXPECT_TRUE(decoders_ended());
    // Forgotten after its end: the same URL starts a new decoder.
    controller.startDecoding(url);
    EXPECT_NE(controller.decoder(url), nullptr);
    controller.stopAll();
    EXPECT_TRUE(wait_until([&] { return controller.playingCount() == 0; }, event_wait));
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
        EXPECT_TRUE(wait_until([&] { return controller.playingCount() == 0; }, event_wait)) << url;
    }
    EXPECT_TRUE(decoders_ended());
}

// Items go away while their decoding threads still report to them (here at once: the
// files are missing). No report in flight may be lost with its connection; LeakSanitizer
// checks that at the end of the process.
TEST(VideoDecoding, ControllerGoneWhileItsThreadsReport) {
    testing_support::ScratchDir scratch("gone");
    lensfeed_testing::app();
    for (int round = 0; round < 600; ++round) {
        auto controller = std::make_unique<Plyvex::VideoDecoderController>();
        for (int i = 0; i < 4; ++i)
            controller->startDecoding(
                QString::fromStdString(scratch.path("missing" + std::to_string(i) + ".mp4")));
        // Gone at varying moments of the threads' reports.
        std::this_thread::sleep_for(std::chrono::microseconds(round % 40 * 25));
        controller.reset();
    }
    EXPECT_TRUE(decoders_ended());
}

#define LENSFEED_NEED_CAMERA(camera)                                                               \
    if (!(camera).available())                                                                     \
    GTEST_SKIP() << lensfeed_testing::rtsp_server_missing

TEST(RtspDecoding, H264AndJpeg422CamerasShowTheirColours) {
    using namespace std::chrono_literals;
    lensfeed_testing::RtspCamera camera;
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
        ASSERT_TRUE(wait_until([&] { return frames.count() >= 5 && info.count == 1; }, event_wait))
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
        EXPECT_TRUE(wait_until([&] { return controller.playingCount() == 0; }, event_wait))
            << c.path;
    }
    EXPECT_TRUE(decoders_ended());
}

TEST(RtspDecoding, ServerKilledAndRestartedFramesResume) {
    using namespace std::chrono_literals;
    lensfeed_testing::RtspCamera camera;
    LENSFEED_NEED_CAMERA(camera);
    lensfeed_testing::app();
    Plyvex::VideoDecoderController controller;
    controller.startDecoding(camera.url("h264"));
    FrameRecorder frames(controller.decoder(camera.url("h264")));
    ASSERT_TRUE(wait_until([&] { return frames.count() >= 3; }, event_wait));

    ASSERT_TRUE(camera.restart()) << "the server could not listen on port " << camera.port()
                                  << " again";
    const int before = frames.count();
    EXPECT_TRUE(wait_until([&] { return frames.count() >= before + 10; }, event_wait))
        << "no frames after the restart";
    EXPECT_EQ(controller.playingCount(), 1);
    controller.stopAll();
    EXPECT_TRUE(wait_until([&] { return controller.playingCount() == 0; }, event_wait));
    EXPECT_TRUE(decoders_ended());
}

TEST(RtspDecoding, StalledServerIsSurvivedAndStopEndsAtOnce) {
    using namespace std::chrono_literals;
    lensfeed_testing::RtspCamera camera;
    LENSFEED_NEED_CAMERA(camera);
    lensfeed_testing::app();
    Plyvex::VideoDecoderController controller;
    controller.startDecoding(camera.url("h264"));
    FrameRecorder frames(controller.decoder(camera.url("h264")));
    ASSERT_TRUE(wait_until([&] { return frames.count() >= 3; }, event_wait));

    // Stalled past the socket time-out: the decoder reopens until the server answers.
    camera.process().signal(SIGSTOP);
    std::this_thread::sleep_for(3s);
    camera.process().signal(SIGCONT);
    int before = frames.count();
    EXPECT_TRUE(wait_until([&] { return frames.count() >= before + 10; }, event_wait))
        << "no frames after the stall";

    // A stop while the read blocks on a stalled server ends the thread without waiting
    // out the 2 s time-out.
    camera.process().signal(SIGSTOP);
    before = frames.count();
    std::this_thread::sleep_for(500ms);
    const auto asked = std::chrono::steady_clock::now();
    controller.stopAll();
    EXPECT_TRUE(wait_until([&] { return controller.playingCount() == 0; }, event_wait));
    const auto took = std::chrono::steady_clock::now() - asked;
    EXPECT_LT(took, 1s) << "stop waited for the socket time-out";
    camera.process().signal(SIGCONT);
    EXPECT_TRUE(decoders_ended());
}

// Opening a stream reads about a second of it to learn its codec; those pictures are
// old by the time they are decoded and are not shown. The camera numbers its pictures
// (by their brightness), so what is shown first is known whatever the machine's load.
TEST(RtspDecoding, StartShowsNoReplayOfTheProbedPictures) {
    lensfeed_testing::RtspCamera camera;
    LENSFEED_NEED_CAMERA(camera);
    lensfeed_testing::app();
    Plyvex::VideoDecoderController controller;
    controller.startDecoding(camera.url("counting"));
    FrameRecorder frames(controller.decoder(camera.url("counting")));
    ASSERT_TRUE(wait_until([&] { return frames.count() >= 1; }, event_wait));
    const auto first = frames.first();
    ASSERT_TRUE(first.has_value());
    // Luma 16 + 2 n for picture n. The probe reads more than a second (15 pictures); a
    // replay shows the stream's first pictures.
    const double number = (lensfeed_testing::yuv_mean(*first).y - 16) / 2;
    EXPECT_GE(number, 15) << "the first picture shown was one the probe had read";
    controller.stopAll();
    EXPECT_TRUE(wait_until([&] { return controller.playingCount() == 0; }, event_wait));
    EXPECT_TRUE(decoders_ended());
}

// A camera that comes back at another size: the surface is started again with the new
// size before the first picture of it is shown.
TEST(RtspDecoding, CameraBackAtAnotherSizeRestartsTheSurface) {
    using namespace std::chrono_literals;
    lensfeed_testing::RtspCamera camera(0, "160x120");
    LENSFEED_NEED_CAMERA(camera);
    lensfeed_testing::app();
    QQmlEngine engine;
    Plyvex::VideoPlayer player(&engine);
    lensfeed_testing::CheckingSurface surface;
    Plyvex::VideoDecoderController controller;
    QObject::connect(&controller, &Plyvex::VideoDecoderController::videoFrameInfo, [&] {
        player.switchSource(controller.decoder(camera.url("h264")));
        player.provider()->setVideoSurface(&surface);
    });
    controller.startDecoding(camera.url("h264"));
    ASSERT_TRUE(wait_until([&] { return surface.shown >= 5; }, event_wait));
    EXPECT_EQ(surface.surfaceFormat().frameSize(), QSize(160, 120));

    ASSERT_TRUE(camera.restart("320x240"))
        << "the server could not listen on port " << camera.port() << " again";
    surface.wanted_size = QSize(320, 240);
    EXPECT_TRUE(wait_until([&] { return surface.of_wanted_size >= 10; }, event_wait))
        << surface.of_wanted_size << " pictures of the new size";
    EXPECT_EQ(surface.mismatched, 0) << "of " << surface.shown << " pictures shown";
    EXPECT_EQ(surface.surfaceFormat().frameSize(), QSize(320, 240));
    controller.stopAll();
    EXPECT_TRUE(wait_until([&] { return controller.playingCount() == 0; }, event_wait));
    EXPECT_TRUE(decoders_ended());
}

#undef LENSFEED_NEED_CAMERA

} // namespace
