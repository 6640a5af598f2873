// The process-wide WebRTC camera source: plays a URL through the kit and hands out its pictures.
#include "lensfeed/WebRTCDecoder.hpp"

#include <QDebug>
#include <QVideoFrame>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <cstring>
#include <thread>

namespace Plyvex {

namespace {

constexpr auto link_poll = std::chrono::milliseconds(20);
// Longer than the exchange's own bound: an attempt is always decided before it.
constexpr auto connecting_wait_limit = std::chrono::seconds(10);
constexpr auto pull_pause = std::chrono::milliseconds(3);

} // namespace

WebRTCDecoder& WebRTCDecoder::instance() {
    // Made on first use, not at library load: hosts that never play WebRTC pay nothing.
    static WebRTCDecoder* const source = new WebRTCDecoder();
    return *source;
}

rtckit::KitSettings WebRTCDecoder::kitSettings() {
    rtckit::KitSettings settings;
    settings.local_media_port = rtckit::media_port_from(rtckit::random_number());
    settings.video_packet_buffer = true;
    settings.audio = false;
    return settings;
}

WebRTCDecoder::WebRTCDecoder(std::unique_ptr<rtckit::Kit> kit)
    : m_kit(kit ? std::move(kit) : rtckit::make_kit(*this, kitSettings())) {
    connect(this, &WebRTCDecoder::RtcConnectFailure, this, &WebRTCDecoder::connectFailure);
}

WebRTCDecoder::~WebRTCDecoder() {
    stopPullTask();
    m_kit->stop();
}

void WebRTCDecoder::waitWhileConnecting() {
    const auto end = std::chrono::steady_clock::now() + connecting_wait_limit;
    while (m_link.load() == Connecting) {
        if (std::chrono::steady_clock::now() >= end) {
            qDebug()
                << "WebRTCDecoder: no word on the connection attempt; treated as not connected";
            m_link.store(NotConnected);
            return;
        }
        std::this_thread::sleep_for(link_poll);
    }
}

void WebRTCDecoder::stopPullTask() {
    m_stop.store(true);
    m_pull.waitForFinished();
}

void WebRTCDecoder::startPlay(const QString& url) {
    waitWhileConnecting();
    // One pull task at a time: the old one ends before the new one starts.
    stopPullTask();
    m_link.store(Connecting);
    m_url = url;
    m_stop.store(false);
    m_kit->resetPlayout();
    if (m_kit->play(url.toLatin1()) != 0) {
        // No attempt follows, so no report will come: not connected.
        m_link.store(NotConnected);
        return;
    }
    m_pull = QtConcurrent::run([this] { pull(); });
}

void WebRTCDecoder::stopPlay() {
    stopPullTask();
    waitWhileConnecting();
    m_kit->stop();
}

void WebRTCDecoder::success(int) {
    m_link.store(Connected);
    qDebug() << "success";
}

void WebRTCDecoder::failure(int errcode) {
    m_link.store(NotConnected);
    emit RtcConnectFailure(errcode);
}

void WebRTCDecoder::connectFailure(int) {}

void WebRTCDecoder::pull() {
    std::vector<uint8_t> picture;
    bool informed = false;
    while (!m_stop.load()) {
        int w = 0, h = 0;
        if (m_kit->takePicture(picture, w, h)) {
            m_width.store(w, std::memory_order_relaxed);
            m_height.store(h, std::memory_order_relaxed);
            if (w >= 1) {
                QVideoFrame frame(int(picture.size()), QSize(w, h), w, QVideoFrame::Format_YUV420P);
                if (frame.map(QAbstractVideoBuffer::WriteOnly)) {
                    std::memcpy(frame.bits(), picture.data(), picture.size());
                    frame.setStartTime(0);
                    frame.unmap();
                    emit newFrameAvailable(frame);
                }
                if (!informed) {
                    informed = true;
                    emit videoFrameInfo(width(), height(), pixelFormat());
                }
            }
        }
        std::this_thread::sleep_for(pull_pause);
    }
}

} // namespace Plyvex
