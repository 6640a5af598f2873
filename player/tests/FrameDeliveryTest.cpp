// The frame provider presents the current source's frames to the QML video surface.
#include "LensfeedTestSupport.hpp"
#include "lensfeed/FrameProvider.hpp"
#include "lensfeed/FrameSource.hpp"
#include "lensfeed/VideoPlayer.hpp"

#include <QAbstractVideoSurface>
#include <QQmlContext>
#include <QQmlEngine>
#include <QVideoSurfaceFormat>

#include <gtest/gtest.h>

namespace {

// A source whose size and frames the test sets.
class ScriptedSource : public Plyvex::FrameSource {
public:
    ScriptedSource(int width, int height) : m_width(width), m_height(height) {}
    int width() override { return m_width; }
    int height() override { return m_height; }
    int pixelFormat() override { return planar_yuv420_code; }
    // A frame tagged with `tag` in its first byte.
    void emitTagged(uint8_t tag) {
        // The buffer holds a full luma plane and two quarter-size chroma planes, so 64x48 takes
        // 4608 bytes. The line stride equals the width, which leaves no padding between rows.
        QVideoFrame frame(m_width * m_height * 3 / 2, QSize(m_width, m_height), m_width,
                          QVideoFrame::Format_YUV420P);
        // bits() gives a pointer only while the frame is mapped, so the tag is written between map
        // and unmap.
        frame.map(QAbstractVideoBuffer::WriteOnly);
        frame.bits()[0] = tag;
        frame.unmap();
        // The tests read the surface straight after this call without turning the event loop, so
        // they rely on the connected slots running before it returns.
        emit newFrameAvailable(frame);
    }

private:
    int m_width, m_height;
};

// A surface that records what it was asked to do.
class RecordingSurface : public QAbstractVideoSurface {
public:
    QList<QVideoFrame::PixelFormat>
    supportedPixelFormats(QAbstractVideoBuffer::HandleType) const override {
        return {QVideoFrame::Format_YUV420P};
    }
    bool start(const QVideoSurfaceFormat& format) override {
        ++starts;
        // The base class keeps the active state and the format that the tests read through
        // isActive() and surfaceFormat(), so the call must be passed on.
        return QAbstractVideoSurface::start(format);
    }
    void stop() override {
        ++stops;
        QAbstractVideoSurface::stop();
    }
    bool present(const QVideoFrame& frame) override {
        // map() is not const, so a copy is mapped instead. It shares the frame's buffer, and no
        // pixels are duplicated.
        QVideoFrame copy(frame);
        copy.map(QAbstractVideoBuffer::ReadOnly);
        tags.push_back(copy.bits()[0]);
        copy.unmap();
        return true;
    }
    int starts = 0;
    int stops = 0;
    std::vector<int> tags;
};

TEST(FrameDelivery, SwitchPublishesProviderAndShowsOnlyTheCurrentSource) {
    lensfeed_testing::app();
    QQmlEngine engine;
    Plyvex::VideoPlayer player(&engine);
    // The two sizes differ so that the surface's format tells which source it was started for.
    ScriptedSource a(64, 48), b(32, 16);

    // An unset context property is an invalid QVariant, which converts to a null pointer.
    EXPECT_EQ(engine.rootContext()->contextProperty("frameProvider").value<QObject*>(), nullptr);
    player.switchSource(&a);
    auto* provider = player.provider();
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(engine.rootContext()->contextProperty("frameProvider").value<QObject*>(), provider);
    EXPECT_EQ(provider->format().frameSize(), QSize(64, 48));

    a.emitTagged(1); // no surface yet: dropped without error
    RecordingSurface surface;
    provider->setVideoSurface(&surface);
    EXPECT_EQ(surface.starts, 1) << "a surface set after the first switch starts at once";
    EXPECT_EQ(surface.surfaceFormat().frameSize(), QSize(64, 48));

    a.emitTagged(2);
    player.switchSource(&b);
    EXPECT_EQ(surface.surfaceFormat().frameSize(), QSize(32, 16));
    a.emitTagged(3); // the old source's frames are no longer shown
    b.emitTagged(4);
    player.switchSource(&b); // the same source again: still one connection
    b.emitTagged(5);
    // Tag 1 came before a surface was set and tag 3 from the replaced source. A second connection
    // to b would have shown 5 twice.
    EXPECT_EQ(surface.tags, (std::vector<int>{2, 4, 5}));
    EXPECT_EQ(player.provider(), provider) << "the provider is created once";
}

TEST(FrameDelivery, NullSwitchKeepsTheCurrentSource) {
    lensfeed_testing::app();
    QQmlEngine engine;
    Plyvex::VideoPlayer player(&engine);
    player.switchSource(nullptr);
    EXPECT_EQ(player.provider(), nullptr);
    ScriptedSource a(16, 16);
    player.switchSource(&a);
    // Unlike the first null switch, this one has a source to lose, and a must stay current.
    player.switchSource(nullptr);
    EXPECT_EQ(player.currentSource(), &a);
}

TEST(FrameDelivery, SurfacePropertyStopsOnlyAnotherActiveSurface) {
    lensfeed_testing::app();
    Plyvex::FrameProvider provider;
    RecordingSurface first, second;
    provider.setVideoSurface(&first);
    EXPECT_EQ(first.starts, 0) << "no format known yet";
    provider.setFormat(QVideoSurfaceFormat(QSize(8, 8), QVideoFrame::Format_YUV420P));
    EXPECT_TRUE(first.isActive());
    provider.setVideoSurface(&first); // the same surface: started again, not stopped
    EXPECT_EQ(first.stops, 0) << "the held surface is not stopped";
    // One start came from setFormat() and one from setting the same surface again.
    EXPECT_EQ(first.starts, 2);
    provider.setVideoSurface(&second);
    EXPECT_FALSE(first.isActive());
    EXPECT_TRUE(second.isActive());
    // Read by name through Qt's property system, the way QML reaches it, rather than through a C++
    // getter.
    EXPECT_EQ(provider.property("videoSurface").value<QAbstractVideoSurface*>(), &second);
    provider.setVideoSurface(nullptr);
    provider.onNewVideoContentReceived(QVideoFrame()); // nothing held: dropped
}

} // namespace
