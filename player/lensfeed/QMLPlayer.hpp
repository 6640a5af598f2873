#pragma once

// The Qt Quick item that plays a printer's camera stream by URL.

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>

class QQmlEngine;

namespace Plyvex {

class VideoDecoderController;
class VideoPlayer;
class WebRTCDecoder;

// Draws nothing itself: it picks the road for a URL (WebRTC when "webrtc_local" occurs
// after the start of the URL, FFmpeg otherwise) and, once a stream reports its first
// picture, points the QML "frameProvider" at it. Runs on the QML engine's thread.
class QMLPlayer : public QQuickPaintedItem {
    Q_OBJECT
public:
    explicit QMLPlayer(QQuickItem* parent = nullptr);
    ~QMLPlayer() override;

    QString getUrl() const { return m_url; }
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

protected slots:
    void onVideoFrameInfo(int width, int height, int format);
    void onVideoFrameDataFinish();

private:
    QString m_url;
    VideoDecoderController* m_controller;
    WebRTCDecoder* m_webrtc = nullptr;
    QQmlEngine* m_engine = nullptr;
    VideoPlayer* m_player = nullptr;
    QImage m_image;
};

} // namespace Plyvex
