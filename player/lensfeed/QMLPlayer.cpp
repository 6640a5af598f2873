// The Qt Quick item that plays a printer's camera stream by URL.
#include "lensfeed/QMLPlayer.hpp"

#include "lensfeed/ShownUrl.hpp"
#include "lensfeed/VideoDecoder.hpp"
#include "lensfeed/VideoDecoderController.hpp"
#include "lensfeed/VideoPlayer.hpp"
#include "lensfeed/WebRTCDecoder.hpp"
#include "rtckit/Signalling.hpp"

#include <QDebug>
#include <QQmlEngine>

namespace Plyvex {

namespace {

// Why the WebRTC play of `url` failed, for the user, from the source's failure code.
QString webrtc_failure_text(const QString& url, int errcode) {
    const QString shown = shown_url(url);
    switch (errcode) {
    case int(rtckit::SignallingCode::PostFailed):
        return QString("The WebRTC camera %1 did not answer (code %2)").arg(shown).arg(errcode);
    case int(rtckit::SignallingCode::BadReply):
        return QString("The WebRTC camera %1 gave no usable answer (code %2)")
            .arg(shown)
            .arg(errcode);
    case rtckit::connection_dropped:
        return QString("The WebRTC camera %1 dropped the connection; looking for it again")
            .arg(shown);
    default:
        return QString("The WebRTC player cannot play %1 (code %2)").arg(shown).arg(errcode);
    }
}

} // namespace

QMLPlayer::QMLPlayer(QQuickItem* parent)
    : QQuickPaintedItem(parent), m_controller(new VideoDecoderController(this)) {
    connect(m_controller, &VideoDecoderController::videoFrameInfo, this,
            &QMLPlayer::onVideoFrameInfo);
    connect(m_controller, &VideoDecoderController::streamFailed, this, &QMLPlayer::onStreamFailed);
}

QMLPlayer::~QMLPlayer() {
    if (m_webrtc == nullptr)
        return;
    // By hand, before the base destructor would: the source reports from its own threads,
    // and Qt 5 leaks the slot of a report in flight when the receiver's destruction
    // breaks the connection.
    disconnect(m_webrtc, nullptr, this, nullptr);
    m_webrtc->stopPlay(m_webrtc_request);
}

bool QMLPlayer::isWebRtcUrl(const QString& url) {
    return url.indexOf("webrtc_local") > 0;
}

void QMLPlayer::paint(QPainter*) {}

void QMLPlayer::setUrl(QString value) {
    m_url = value;
}

void QMLPlayer::start(QString urlStr) {
    setError(QString());
    if (isWebRtcUrl(urlStr)) {
        if (m_webrtc == nullptr) {
            m_webrtc = &WebRTCDecoder::instance();
            connect(m_webrtc, &WebRTCDecoder::videoFrameInfo, this, &QMLPlayer::onVideoFrameInfo);
            connect(m_webrtc, &WebRTCDecoder::RtcConnectFailure, this, &QMLPlayer::onRtcFailure);
        }
        m_url = urlStr;
        m_webrtc_request = m_webrtc->startPlay(urlStr);
        return;
    }
    m_url = urlStr;
    m_controller->startDecoding(urlStr);
}

void QMLPlayer::stop() {
    qDebug() << "QMLPlayer::stop()";
    setError(QString());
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
    if (source == nullptr)
        return;
    // The current URL shows pictures (again).
    setError(QString());
    if (m_player != nullptr)
        m_player->switchSource(source);
}

void QMLPlayer::onStreamFailed(const QString& url, const QString& message) {
    if (url != m_url) {
        qDebug().noquote() << "QMLPlayer: a stream no longer shown failed:" << message;
        return;
    }
    setError(message);
    emit streamError(message);
}

void QMLPlayer::onRtcFailure(int errcode) {
    // The shared source reports to every item that ever played on it: only the item whose
    // start is the source's last request, and that still shows it, takes the failure.
    if (m_webrtc->lastRequest() != m_webrtc_request || !isWebRtcUrl(m_url))
        return;
    const QString message = webrtc_failure_text(m_url, errcode);
    setError(message);
    emit streamError(message);
}

void QMLPlayer::setError(const QString& error) {
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}

void QMLPlayer::onVideoFrameDataFinish() {
    m_image.fill(QColor(0, 0, 0, 255));
}

} // namespace Plyvex
