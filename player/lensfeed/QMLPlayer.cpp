// The Qt Quick item that plays a printer's camera stream by URL.
#include "lensfeed/QMLPlayer.hpp"

#include "lensfeed/VideoDecoder.hpp"
#include "lensfeed/VideoDecoderController.hpp"
#include "lensfeed/VideoPlayer.hpp"
#include "lensfeed/WebRTCDecoder.hpp"

#include <QDebug>
#include <QQmlEngine>

namespace Plyvex {

QMLPlayer::QMLPlayer(QQuickItem* parent)
    : QQuickPaintedItem(parent), m_controller(new VideoDecoderController(this)) {
    connect(m_controller, &VideoDecoderController::videoFrameInfo, this,
            &QMLPlayer::onVideoFrameInfo);
}

QMLPlayer::~QMLPlayer() = default;

bool QMLPlayer::isWebRtcUrl(const QString& url) {
    return url.indexOf("webrtc_local") > 0;
}

void QMLPlayer::paint(QPainter*) {}

void QMLPlayer::setUrl(QString value) {
    m_url = value;
}

void QMLPlayer::start(QString urlStr) {
    if (isWebRtcUrl(urlStr)) {
        if (m_webrtc == nullptr) {
            m_webrtc = &WebRTCDecoder::instance();
            connect(m_webrtc, &WebRTCDecoder::videoFrameInfo, this, &QMLPlayer::onVideoFrameInfo);
        }
        m_url = urlStr;
        m_webrtc->startPlay(urlStr);
        return;
    }
    m_url = urlStr;
    m_controller->startDecoding(urlStr);
}

void QMLPlayer::stop() {
    qDebug() << "QMLPlayer::stop()";
    m_controller->stopAll();
    if (m_webrtc != nullptr)
        m_webrtc->stopPlay();
}

bool QMLPlayer::getLinkState() {
    return m_webrtc != nullptr && m_webrtc->linkState() == WebRTCDecoder::Connected;
}

void QMLPlayer::setQmlEngine(QObject*) {
    QQmlEngine* engine = qmlEngine(this);
    if (engine == nullptr)
        return;
    m_engine = engine;
    // A child of the engine: the player and its published provider outlive the item.
    if (m_player == nullptr)
        m_player = new VideoPlayer(m_engine, m_engine);
}

void QMLPlayer::onVideoFrameInfo(int, int, int) {
    // The source of the url shown now, not necessarily the one that reported.
    FrameSource* source = isWebRtcUrl(m_url)
                              ? static_cast<FrameSource*>(m_webrtc)
                              : static_cast<FrameSource*>(m_controller->decoder(m_url));
    if (source == nullptr || m_player == nullptr)
        return;
    m_player->switchSource(source);
}

void QMLPlayer::onVideoFrameDataFinish() {
    m_image.fill(QColor(0, 0, 0, 255));
}

} // namespace Plyvex
