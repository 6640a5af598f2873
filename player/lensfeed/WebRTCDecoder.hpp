#pragma once

// The process-wide WebRTC camera source: plays a URL through the kit and hands out its pictures.

#include "lensfeed/FrameSource.hpp"
#include "rtckit/Kit.hpp"

#include <QFuture>
#include <QString>

#include <atomic>
#include <memory>

namespace Plyvex {

// Shared by every video item. startPlay/stopPlay run on the items' thread, the pull
// task on Qt's global thread pool, the kit's reports on its receive thread.
class WebRTCDecoder : public FrameSource, public rtckit::SystemMessages {
    Q_OBJECT
public:
    enum LinkState : int { NotConnected = 1, Connecting = 2, Connected = 3 };

    // The process's source, made on first use with this build's kit; never destroyed.
    static WebRTCDecoder& instance();

    // The kit's settings this source plays with: its own fixed media port (10000 +
    // r mod 15000), the video packet buffer on and no audio.
    static rtckit::KitSettings kitSettings();

    // Without a kit, this build's kit with kitSettings().
    explicit WebRTCDecoder(std::unique_ptr<rtckit::Kit> kit = nullptr);
    // Stops the pull task; the kit is stopped with it.
    ~WebRTCDecoder() override;

    int width() override { return m_width.load(std::memory_order_relaxed); }
    int height() override { return m_height.load(std::memory_order_relaxed); }
    int pixelFormat() override { return planar_yuv420_code; }

    // Waits (bounded) for a connection attempt in progress to be decided, stops the old
    // pull task, then plays `url`. A kit that refuses the play leaves the link not connected.
    void startPlay(const QString& url);
    // Stops the pull task, waits (bounded) for an attempt in progress, stops the kit.
    void stopPlay();
    int linkState() const { return m_link.load(); }

    void success(int code) override;
    // A failed exchange, or a later drop of the connection (rtckit::connection_dropped):
    // not connected; pictures simply stop until stopPlay.
    void failure(int errcode) override;

signals:
    void videoFrameInfo(int width, int height, int format);
    void videoFrameDataFinish(QString url);
    void RtcConnectFailure(int errcode);

private slots:
    void connectFailure(int errcode);

private:
    void pull();
    void waitWhileConnecting();
    void stopPullTask();

    std::unique_ptr<rtckit::Kit> m_kit;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_link{NotConnected};
    std::atomic<int> m_width{1920};
    std::atomic<int> m_height{1080};
    QString m_url;
    QFuture<void> m_pull;
};

} // namespace Plyvex
