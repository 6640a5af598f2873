#pragma once

// The Qt Quick item that plays a printer's camera stream by URL.

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>

#include <cstdint>

class QQmlEngine;

namespace Plyvex {

class VideoDecoderController;
class VideoPlayer;
class WebRTCDecoder;

// Draws nothing itself: it picks the road for a URL (WebRTC when "webrtc_local" occurs
// after the start of the URL, FFmpeg otherwise) and, once a stream reports its first
// picture, points the QML "frameProvider" at it. A stream that cannot play, or a WebRTC
// camera that drops, sets `error` and emits streamError. Runs on the QML engine's thread.
class QMLPlayer : public QQuickPaintedItem {
    Q_OBJECT
    // Why the current URL does not play, for the user; empty while it plays or starts.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
public:
    explicit QMLPlayer(QQuickItem* parent = nullptr);
    // Stops the WebRTC play this item started, unless another item has started one since.
    ~QMLPlayer() override;

    QString getUrl() const { return m_url; }
    QString error() const { return m_error; }
    void paint(QPainter* painter) override;

    // True for a URL that takes the WebRTC road.
    static bool isWebRtcUrl(const QString& url);

    Q_INVOKABLE void setUrl(QString value);
    Q_INVOKABLE void start(QString urlStr);
    Q_INVOKABLE void stop();
    // True while the item's WebRTC stream is connected.
    Q_INVOKABLE bool getLinkState();
    // Takes the QML engine that made this item (the argument is not used); the first
    // call makes the video player.
    Q_INVOKABLE void setQmlEngine(QObject* engine);

signals:
    void sigVideoFrameDataReady();
    void errorChanged();
    // Each failure of the current URL: it cannot be opened, carries no video, its WebRTC
    // exchange failed or its camera dropped (and is being looked for again).
    void streamError(QString error);

protected slots:
    void onVideoFrameInfo(int width, int height, int format);
    void onVideoFrameDataFinish();

private:
    void onStreamFailed(const QString& url, const QString& message);
    void onRtcFailure(int errcode);
    void setError(const QString& error);

    QString m_url;
    QString m_error;
    VideoDecoderController* m_controller;
    WebRTCDecoder* m_webrtc = nullptr;
    // The WebRTC source's request of this item's last start; 0 before any.
    uint64_t m_webrtc_request = 0;
    QQmlEngine* m_engine = nullptr;
    VideoPlayer* m_player = nullptr;
    QImage m_image;
};

} // namespace Plyvex
