// The video item picks the road for a URL, points "frameProvider" at the playing stream,
// tells QML why a stream does not play and stops its camera when it goes.
// GLib's headers come before Qt's: they use "signals" as a name, a keyword macro in Qt.
#include "GstTestSupport.hpp"

#include "LensfeedTestSupport.hpp"
#include "TestCameras.hpp"
#include "lensfeed/FrameProvider.hpp"
#include "lensfeed/QMLPlayer.hpp"
#include "lensfeed/VideoDecoder.hpp"
#include "lensfeed/WebRTCDecoder.hpp"
#include "testing/ScratchDir.hpp"

#include <QAbstractVideoSurface>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QVideoSurfaceFormat>

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

namespace {

TEST(VideoItemRoad, UrlTable) {
    const struct {
        const char* url;
        bool webrtc;
    } cases[] = {
        {"http://192.168.1.5:8000/call/webrtc_local", true},
        {"webrtc://192.168.1.5/webrtc_local", true},
        {"webrtc_local://192.168.1.5/x", false}, // the marker at the start does not count
        {"rtsp://192.168.1.5/live", false},
        {"http://192.168.1.5/call/WEBRTC_LOCAL", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Plyvex::QMLPlayer::isWebRtcUrl(c.url), c.webrtc) << c.url;
}

// A QML engine with the item type registered and one item made from QML.
struct VideoItemScene {
    // The application exists before the engine.
    QGuiApplication& application = lensfeed_testing::app();
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    Plyvex::QMLPlayer* player = nullptr;

    VideoItemScene() {
        static const int registered =
            qmlRegisterType<Plyvex::QMLPlayer>("Lensfeed", 1, 0, "QMLPlayer");
        (void)registered;
        QQmlComponent component(&engine);
        // What QML sees of the item's failures: the property bound, the signal counted.
        component.setData("import QtQuick 2.15\nimport Lensfeed 1.0\nItem { QMLPlayer { "
                          "objectName: \"player\"; property string shownError: error; "
                          "property int failures: 0; property string lastFailure: \"\"; "
                          "onStreamError: { failures += 1; lastFailure = error } } }",
                          QUrl());
        root.reset(component.create());
        EXPECT_TRUE(root) << component.errorString().toStdString();
        if (root)
            player = root->findChild<Plyvex::QMLPlayer*>("player");
    }
    ~VideoItemScene() {
        root.reset();
        lensfeed_testing::wait_until([] { return Plyvex::VideoDecoder::runningThreads() == 0; },
                                     lensfeed_testing::event_wait);
    }
    QObject* provider() {
        return engine.rootContext()->contextProperty("frameProvider").value<QObject*>();
    }
    int failures() const { return player->property("failures").toInt(); }
    std::string lastFailure() const {
        return player->property("lastFailure").toString().toStdString();
    }
    std::string shownError() const {
        return player->property("shownError").toString().toStdString();
    }
    // The item goes, as QML destroys it.
    void destroyItem() {
        delete player;
        player = nullptr;
    }
};

// QML under the offscreen platform: the item plays a clip, publishes the provider on the
// first picture, and a VideoOutput bound to frameProvider gets its surface started.
TEST(VideoItemQml, VideoOutputBindsToTheProvider) {
    testing_support::ScratchDir scratch("qml");
    const std::string clip = lensfeed_testing::make_test_clip(scratch.dir(), "64x48", 10);
    if (clip.empty())
        GTEST_SKIP() << "the ffmpeg program (Debian ffmpeg) is not installed";
    VideoItemScene scene;
    ASSERT_NE(scene.player, nullptr);
    scene.player->stop(); // before any start: only the log line
    QMetaObject::invokeMethod(scene.player, "setQmlEngine", Q_ARG(QObject*, nullptr));
    QMetaObject::invokeMethod(scene.player, "start", Q_ARG(QString, QString::fromStdString(clip)));
    ASSERT_TRUE(lensfeed_testing::wait_until([&] { return scene.provider() != nullptr; },
                                             lensfeed_testing::event_wait))
        << "no first picture";

    QQmlComponent output(&scene.engine);
    output.setData(
        "import QtQuick 2.15\nimport QtMultimedia 5.15\nVideoOutput { source: frameProvider }",
        QUrl());
    std::unique_ptr<QObject> video(output.create());
    ASSERT_TRUE(video) << output.errorString().toStdString();
    auto* provider = qobject_cast<Plyvex::FrameProvider*>(scene.provider());
    ASSERT_NE(provider, nullptr);
    ASSERT_NE(provider->videoSurface(), nullptr) << "the VideoOutput set no surface";
    EXPECT_TRUE(lensfeed_testing::wait_until([&] { return provider->videoSurface()->isActive(); },
                                             lensfeed_testing::event_wait));
    EXPECT_EQ(provider->format().frameSize(), QSize(64, 48));
    EXPECT_EQ(provider->format().pixelFormat(), QVideoFrame::Format_YUV420P);
    scene.player->stop();
    video.reset();
}

// After setUrl to another playing URL, picture information switches to that URL's
// decoder, not to the one that reported.
TEST(VideoItemQml, PictureInformationFollowsTheCurrentUrl) {
    testing_support::ScratchDir scratch("two");
    const std::string first = lensfeed_testing::make_test_clip(scratch.dir(), "64x48", 5);
    const std::string second = lensfeed_testing::make_test_clip(scratch.dir(), "32x16", 5);
    if (first.empty() || second.empty())
        GTEST_SKIP() << "the ffmpeg program (Debian ffmpeg) is not installed";
    VideoItemScene scene;
    ASSERT_NE(scene.player, nullptr);
    // Without a video player yet, picture information is skipped.
    QMetaObject::invokeMethod(scene.player, "onVideoFrameInfo", Q_ARG(int, 1), Q_ARG(int, 1),
                              Q_ARG(int, 18));
    QMetaObject::invokeMethod(scene.player, "setQmlEngine", Q_ARG(QObject*, nullptr));
    scene.player->start(QString::fromStdString(first));
    scene.player->start(QString::fromStdString(second));
    ASSERT_TRUE(lensfeed_testing::wait_until([&] { return scene.provider() != nullptr; },
                                             lensfeed_testing::event_wait));
    auto* provider = qobject_cast<Plyvex::FrameProvider*>(scene.provider());
    ASSERT_NE(provider, nullptr);
    // The url started last is shown (its size, or the default before its first picture).
    EXPECT_NE(provider->format().frameSize(), QSize(64, 48));
    scene.player->setUrl(QString::fromStdString(first));
    // Reported as if by the second stream; the first one's decoder is shown once it has
    // its size.
    EXPECT_TRUE(lensfeed_testing::wait_until(
        [&] {
            QMetaObject::invokeMethod(scene.player, "onVideoFrameInfo", Q_ARG(int, 32),
                                      Q_ARG(int, 16), Q_ARG(int, 18));
            return provider->format().frameSize() == QSize(64, 48);
        },
        lensfeed_testing::event_wait));
    // A URL that is not playing: no source, the switch is skipped.
    scene.player->setUrl("rtsp://127.0.0.1:1/none");
    QMetaObject::invokeMethod(scene.player, "onVideoFrameInfo", Q_ARG(int, 1), Q_ARG(int, 1),
                              Q_ARG(int, 18));
    EXPECT_EQ(provider->format().frameSize(), QSize(64, 48));
    scene.player->stop();
}

// Each way a stream fails to play reaches QML as the item's error and one streamError;
// a password in the URL is not shown.
TEST(VideoItemQml, FailuresReachQml) {
    lensfeed_testing::RtspCamera camera;
    if (!camera.available())
        GTEST_SKIP() << lensfeed_testing::rtsp_server_missing;
    if (!lensfeed_testing::webrtcbin_present())
        GTEST_SKIP() << "GStreamer's webrtcbin is missing (Debian gstreamer1.0-plugins-bad)";
    lensfeed_testing::SignallingStub refusing("notfound"), answerless("nov0");
    ASSERT_GT(refusing.port(), 0);
    ASSERT_GT(answerless.port(), 0);
    const struct {
        std::string url;
        const char* says;
    } cases[] = {
        {"rtsp://viewer:secret@127.0.0.1:" + std::to_string(lensfeed_testing::closed_tcp_port()) +
             "/live",
         "Cannot open rtsp://127.0.0.1:"},
        {camera.url("audio").toStdString(), "carries no video"},
        {refusing.url(), "did not answer (code 1)"},
        {answerless.url(), "gave no usable answer (code 4103)"},
    };
    VideoItemScene scene;
    ASSERT_NE(scene.player, nullptr);
    for (const auto& c : cases) {
        const int before = scene.failures();
        scene.player->start(QString::fromStdString(c.url));
        EXPECT_EQ(scene.shownError(), "") << "a start clears the error";
        ASSERT_TRUE(lensfeed_testing::wait_until([&] { return scene.failures() > before; },
                                                 lensfeed_testing::event_wait))
            << c.url << ": no error reached QML";
        EXPECT_NE(scene.lastFailure().find(c.says), std::string::npos)
            << c.url << ": " << scene.lastFailure();
        EXPECT_EQ(scene.shownError(), scene.lastFailure());
        EXPECT_EQ(scene.lastFailure().find("secret"), std::string::npos);
        scene.player->stop();
    }
    EXPECT_EQ(scene.failures(), 4);
}

// WebRTC through the process's own source, as an item plays it: with stock settings, so
// the camera is on this machine's own address.
#define LENSFEED_NEED_WEBRTC(camera)                                                               \
    if (!lensfeed_testing::webrtcbin_present())                                                    \
        GTEST_SKIP() << "GStreamer's webrtcbin is missing (Debian gstreamer1.0-plugins-bad)";      \
    if (!(camera).missing.empty())                                                                 \
        GTEST_SKIP() << "the aiortc camera cannot run (Debian python3-aiortc): "                   \
                     << (camera).missing;                                                          \
    ASSERT_FALSE((camera).url.empty()) << "the camera did not start"

// An item that goes without stop() ends its camera's pictures and connection.
TEST(VideoItemWebRtc, ItemThatGoesStopsItsCamera) {
    using namespace std::chrono_literals;
    lensfeed_testing::AiortcCamera camera(81, 90, 240, false, 0, true);
    LENSFEED_NEED_WEBRTC(camera);
    VideoItemScene scene;
    ASSERT_NE(scene.player, nullptr);
    auto& source = Plyvex::WebRTCDecoder::instance();
    lensfeed_testing::FrameRecorder frames(&source);
    QMetaObject::invokeMethod(scene.player, "setQmlEngine", Q_ARG(QObject*, nullptr));
    scene.player->start(QString::fromStdString(camera.url));
    // The link is reported up on the kit's receive thread, which a loaded machine may hold
    // back while the first pictures come.
    ASSERT_TRUE(lensfeed_testing::wait_until(
        [&] {
            return frames.count() >= 10 && scene.provider() != nullptr &&
                   scene.player->getLinkState();
        },
        lensfeed_testing::event_wait))
        << frames.count() << " pictures came; link state " << source.linkState();

    scene.destroyItem();
    const int at_destruction = frames.count();
    EXPECT_TRUE(lensfeed_testing::wait_until(
        [&] { return source.linkState() == Plyvex::WebRTCDecoder::NotConnected; },
        lensfeed_testing::event_wait));
    std::this_thread::sleep_for(300ms);
    EXPECT_LE(frames.count(), at_destruction + 1) << "pictures went on after the item went";
}

// A camera that accepts the offer and never answers holds up neither start nor stop:
// the waiting happens on the source's own thread, and a stop ends it there, before the
// exchange's own time-out.
TEST(VideoItemWebRtc, SilentCameraHoldsUpNeitherStartNorStop) {
    using namespace std::chrono_literals;
    if (!lensfeed_testing::webrtcbin_present())
        GTEST_SKIP() << "GStreamer's webrtcbin is missing (Debian gstreamer1.0-plugins-bad)";
    lensfeed_testing::SignallingStub silent("silent");
    ASSERT_GT(silent.port(), 0);
    VideoItemScene scene;
    ASSERT_NE(scene.player, nullptr);
    lensfeed_testing::QtMessageLog log;
    constexpr auto wait = lensfeed_testing::event_wait;
    const auto took = [](const std::function<void()>& call) {
        const auto start = std::chrono::steady_clock::now();
        call();
        return std::chrono::steady_clock::now() - start;
    };
    const QString url = QString::fromStdString(silent.url());
    EXPECT_LT(took([&] { scene.player->start(url); }), 300ms);
    ASSERT_TRUE(silent.request(wait).has_value()) << "the offer never reached the camera";
    EXPECT_LT(took([&] { scene.player->stop(); }), 300ms);
    EXPECT_EQ(silent.line(wait), "CLOSED");
    EXPECT_LT(took([&] { scene.player->start(url); }), 300ms);
    ASSERT_TRUE(silent.request(wait).has_value());
    EXPECT_LT(took([&] { scene.player->start(url); }), 300ms); // a restart while it waits
    EXPECT_EQ(silent.line(wait), "CLOSED");
    ASSERT_TRUE(silent.request(wait).has_value());
    scene.player->stop();
    EXPECT_EQ(silent.line(wait), "CLOSED");
    EXPECT_TRUE(log.holding("no complete reply within").empty())
        << "an exchange ran into its time-out instead of ending at the stop";
    EXPECT_EQ(scene.failures(), 0) << "a stopped attempt was reported: " << scene.lastFailure();
}

// A camera that drops is reported to QML and played again until it is back on its
// address; its pictures then clear the error.
TEST(VideoItemWebRtc, DroppedCameraIsReportedAndFoundAgain) {
    using namespace std::chrono_literals;
    auto camera = std::make_unique<lensfeed_testing::AiortcCamera>(81, 90, 240, false, 0, true);
    LENSFEED_NEED_WEBRTC(*camera);
    const int port = camera->port;
    VideoItemScene scene;
    ASSERT_NE(scene.player, nullptr);
    auto& source = Plyvex::WebRTCDecoder::instance();
    lensfeed_testing::FrameRecorder frames(&source);
    scene.player->start(QString::fromStdString(camera->url));
    ASSERT_TRUE(lensfeed_testing::wait_until([&] { return frames.count() >= 5; },
                                             lensfeed_testing::event_wait));

    camera->process->signal(SIGTERM);
    ASSERT_TRUE(lensfeed_testing::wait_until([&] { return scene.failures() == 1; },
                                             lensfeed_testing::event_wait))
        << "the drop did not reach QML";
    EXPECT_NE(scene.shownError().find("dropped"), std::string::npos) << scene.shownError();
    camera->process->wait();
    std::this_thread::sleep_for(Plyvex::WebRTCDecoder::retry_pause * 2);

    camera = std::make_unique<lensfeed_testing::AiortcCamera>(145, 54, 34, false, port, true);
    ASSERT_EQ(camera->port, port) << "the camera could not come back on its port";
    const int before = frames.count();
    ASSERT_TRUE(lensfeed_testing::wait_until([&] { return frames.count() >= before + 5; },
                                             lensfeed_testing::event_wait))
        << "the camera back was not found again";
    const auto mean = lensfeed_testing::yuv_mean(*frames.last());
    EXPECT_NEAR(mean.y, 145, 10) << "not the camera that came back";
    EXPECT_TRUE(lensfeed_testing::wait_until([&] { return scene.shownError().empty(); },
                                             lensfeed_testing::event_wait));
    EXPECT_EQ(scene.failures(), 1) << "the attempts while it was away were reported";
    scene.player->stop();
}

// A host that quits while its camera plays (the item still there) ends: nothing of the
// camera's keeps the process alive.
TEST(VideoItemWebRtc, HostThatQuitsWhileACameraPlaysEnds) {
    lensfeed_testing::AiortcCamera camera(81, 90, 240, false, 0, true);
    LENSFEED_NEED_WEBRTC(camera);
    const auto host =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "lensfeed_test_host";
    ASSERT_TRUE(std::filesystem::exists(host)) << host;
    // It ends as an application does, its leak check ignoring what Qt's offscreen platform keeps.
    lensfeed_testing::ChildProcess process(
        {host.string(), camera.url},
        {"LSAN_OPTIONS=suppressions=" +
         (testing_support::test_source_dir() / "host" / "lsan.supp").string()});
    ASSERT_TRUE(process.started());
    ASSERT_EQ(process.read_line(lensfeed_testing::event_wait), "PLAYING")
        << "the host showed no pictures";
    EXPECT_EQ(process.read_line(lensfeed_testing::event_wait), "QUIT");
    const auto status = process.wait_for(lensfeed_testing::event_wait);
    ASSERT_TRUE(status.has_value()) << "the host did not end after quitting";
    EXPECT_EQ(*status, 0) << "the host ended with an error (a crash, its leak check)";
}

#undef LENSFEED_NEED_WEBRTC

} // namespace
