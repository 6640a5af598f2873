// The process-wide WebRTC camera source: plays a URL through the kit and hands out its pictures.
#include "lensfeed/WebRTCDecoder.hpp"

#include <QCoreApplication>
#include <QDebug>
#include <QVideoFrame>

#include <cstring>

namespace Plyvex {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto pull_pause = std::chrono::milliseconds(3);

// The application object's destructor runs this before Qt's own clean-up: a camera that
// plays then must not keep the kit's threads running into the process's exit.
void shut_down_instance() {
    WebRTCDecoder::instance().shutdown();
}

} // namespace

WebRTCDecoder& WebRTCDecoder::instance() {
    // Made on first use, not at library load: hosts that never play WebRTC pay nothing.
    static WebRTCDecoder* const source = [] {
        auto* made = new WebRTCDecoder();
        qAddPostRoutine(shut_down_instance);
        return made;
    }();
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
    shutdown();
}

uint64_t WebRTCDecoder::ask(bool play, const QString& url) {
    uint64_t number = 0;
    {
        std::lock_guard lock(m_mutex);
        number = m_wanted.number + 1;
        m_wanted = Request{number, play, play ? url : m_wanted.url};
        m_request.store(number);
        if (play)
            m_link.store(Connecting);
    }
    m_wake.notify_all();
    if (!m_worker.joinable())
        m_worker = std::thread([this] { work(); });
    return number;
}

uint64_t WebRTCDecoder::startPlay(const QString& url) {
    return ask(true, url);
}

void WebRTCDecoder::stopPlay() {
    ask(false, QString());
}

void WebRTCDecoder::stopPlay(uint64_t request) {
    {
        std::lock_guard lock(m_mutex);
        if (m_wanted.number != request || !m_wanted.play)
            return;
    }
    // Only the items' thread asks, so no request can come in between.
    stopPlay();
}

void WebRTCDecoder::shutdown() {
    if (!m_worker.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        m_request.store(m_wanted.number + 1); // ends the pictures at once
    }
    m_wake.notify_all();
    m_worker.join();
    std::lock_guard lock(m_mutex);
    m_quit = false;
    m_wanted = Request{m_wanted.number + 1, false, m_wanted.url};
    m_request.store(m_wanted.number);
}

void WebRTCDecoder::work() {
    uint64_t done = 0; // the request carried out last
    bool pulling = false;
    bool informed = false;
    std::vector<uint8_t> picture;
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        const bool replay_due =
            m_replay_of == done && m_wanted.number == done && Clock::now() >= m_replay_at;
        if (m_wanted.number != done || replay_due) {
            const Request wanted = m_wanted;
            m_replay_of = 0;
            m_replaying = replay_due;
            lock.unlock();
            pulling = carryOut(wanted, replay_due);
            informed = false;
            lock.lock();
            done = wanted.number;
            continue;
        }
        const auto asked = [&] { return m_quit || m_wanted.number != done; };
        if (pulling) {
            lock.unlock();
            pullOnce(done, picture, informed);
            lock.lock();
            m_wake.wait_for(lock, pull_pause, asked);
        } else if (m_replay_of == done) {
            m_wake.wait_until(lock, m_replay_at, asked);
        } else {
            m_wake.wait(lock, [&] { return asked() || m_replay_of == done; });
        }
    }
    lock.unlock();
    m_kit->stop();
    m_link.store(NotConnected);
}

bool WebRTCDecoder::carryOut(const Request& request, bool replay) {
    // Joins the kit's receive thread: no report of the old attempt comes after this.
    m_kit->stop();
    if (!request.play) {
        m_link.store(NotConnected);
        return false;
    }
    m_playing.store(request.number);
    m_link.store(Connecting);
    m_kit->resetPlayout();
    if (const int refused = m_kit->play(request.url.toLatin1()); refused != 0) {
        // No attempt follows, so no report will come.
        m_link.store(NotConnected);
        if (replay) {
            std::lock_guard lock(m_mutex);
            m_replay_of = request.number;
            m_replay_at = Clock::now() + retry_pause;
        } else {
            emit RtcConnectFailure(refused);
        }
        return false;
    }
    return true;
}

void WebRTCDecoder::pullOnce(uint64_t request, std::vector<uint8_t>& picture, bool& informed) {
    int w = 0, h = 0;
    // A stop asked meanwhile: nothing more is handed out.
    if (!m_kit->takePicture(picture, w, h) || m_request.load() != request)
        return;
    m_width.store(w, std::memory_order_relaxed);
    m_height.store(h, std::memory_order_relaxed);
    if (w < 1)
        return;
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

void WebRTCDecoder::success(int) {
    std::lock_guard lock(m_mutex);
    if (m_playing.load() != m_wanted.number)
        return; // an attempt nobody wants any more
    m_link.store(Connected);
    m_replaying = false;
    qDebug() << "success";
}

void WebRTCDecoder::failure(int errcode) {
    bool report = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_playing.load() != m_wanted.number || !m_wanted.play)
            return;
        m_link.store(NotConnected);
        // A camera that was there and went is looked for again, as an RTSP camera is; one
        // that never answered is not.
        if (m_replaying || errcode == rtckit::connection_dropped) {
            m_replay_of = m_wanted.number;
            m_replay_at = Clock::now() + retry_pause;
        }
        report = !m_replaying;
    }
    m_wake.notify_all();
    if (report)
        emit RtcConnectFailure(errcode);
    else
        qDebug() << "WebRTC: the camera is not back yet (" << errcode << ")";
}

void WebRTCDecoder::connectFailure(int) {}

} // namespace Plyvex
