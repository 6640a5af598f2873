// The video item picks the road for a URL and points "frameProvider" at the playing stream.
#include "LensfeedTestSupport.hpp"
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

#include <chrono>
#include <memory>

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
        component.setData("import QtQuick 2.15\nimport Lensfeed 1.0\nItem { QMLPlayer { "
                          "objectName: \"player\" } }",
                          QUrl());
        root.reset(component.create());
        EXPECT_TRUE(root) << component.errorString().toStdString();
        if (root)
            player = root->findChild<Plyvex::QMLPlayer*>("player");
    }
    ~VideoItemScene() {
        root.reset();
        lensfeed_testing::wait_until([] { return Plyvex::VideoDecoder::runningThreads() == 0; },
                                     std::chrono::seconds(10));
    }
    QObject* provider() {
        return engine.rootContext()->contextProperty("frameProvider").value<QObject*>();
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
                                             std::chrono::seconds(20)))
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
                                             std::chrono::seconds(5)));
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
                                             std::chrono::seconds(20)));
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
        std::chrono::seconds(10)));
    // A URL that is not playing: no source, the switch is skipped.
    scene.player->setUrl("rtsp://127.0.0.1:1/none");
    QMetaObject::invokeMethod(scene.player, "onVideoFrameInfo", Q_ARG(int, 1), Q_ARG(int, 1),
                              Q_ARG(int, 18));
    EXPECT_EQ(provider->format().frameSize(), QSize(64, 48));
    scene.player->stop();
}

} // namespace
