#pragma once

// The process-wide WebRTC camera source: plays a URL through the kit and hands out its pictures.

#include "lensfeed/FrameSource.hpp"
#include "rtckit/Kit.hpp"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Plyvex {

// Shared by every video item. startPlay and stopPlay are asked on the items' thread and
// return at once; the source's own worker thread carries them out (the kit's set-up and
// its stop, which waits for an exchange in progress) and pulls the pictures. The kit
// reports on its receive thread.
class WebRTCDecoder : public FrameSource, public rtckit::SystemMessages {
    Q_OBJECT
public:
    enum LinkState : int { NotConnected = 1, Connecting = 2, Connected = 3 };

    // A dropped camera is played again after this pause, until it is back or stopped.
    static constexpr std::chrono::milliseconds retry_pause{1000};

    // The process's source, made on first use with this build's kit; never destroyed,
    // but stopped when the application object goes.
    static WebRTCDecoder& instance();

    // The kit's settings this source plays with: its own fixed media port (10000 +
    // r mod 15000), the video packet buffer on and no audio.
    static rtckit::KitSettings kitSettings();

    // Without a kit, this build's kit with kitSettings().
    explicit WebRTCDecoder(std::unique_ptr<rtckit::Kit> kit = nullptr);
    // shutdown().
    ~WebRTCDecoder() override;

    int width() override { return m_width.load(std::memory_order_relaxed); }
    int height() override { return m_height.load(std::memory_order_relaxed); }
    int pixelFormat() override { return planar_yuv420_code; }

    // Asks for `url` to be played and returns at once with the number of this request.
    // The worker then stops what played before, plays `url` and pulls its pictures every
    // 3 ms. The link is connecting from now until the kit reports. A kit that refuses the
    // play reports RtcConnectFailure with its answer.
    uint64_t startPlay(const QString& url);
    // Asks for the play to stop and returns at once: no picture is handed out from now
    // on; the worker stops the kit, and the link is then not connected.
    void stopPlay();
    // stopPlay, but only while `request` is the last request: an item that goes stops
    // its own play, not one that another item started since.
    void stopPlay(uint64_t request);
    // The number of the last startPlay or stopPlay.
    uint64_t lastRequest() const { return m_request.load(); }
    // Stops playing and ends the worker, waiting for both (the kit's stop is bounded); a
    // later request starts the worker again. Run when the application object goes.
    void shutdown();
    int linkState() const { return m_link.load(); }

    void success(int code) override;
    // A failed exchange, or a later drop of the connection (rtckit::connection_dropped).
    // The drop is reported once and the URL is played again every retry_pause until the
    // camera is back (the failures of those attempts are not reported) or the play stops.
    void failure(int errcode) override;

signals:
    void videoFrameInfo(int width, int height, int format);
    void videoFrameDataFinish(QString url);
    // The play of the last request failed: the kit's failure code (rtckit::SignallingCode,
    // rtckit::connection_dropped) or its nonzero answer to the play.
    void RtcConnectFailure(int errcode);

private slots:
    void connectFailure(int errcode);

private:
    struct Request {
        uint64_t number = 0;
        bool play = false;
        QString url;
    };

    // Takes `request` from the items' thread to the worker (started when not running).
    uint64_t ask(bool play, const QString& url);
    void work();
    // Stops the kit and plays `request` when it asks for a play; true when pictures are
    // to be pulled.
    bool carryOut(const Request& request, bool replay);
    void pullOnce(uint64_t request, std::vector<uint8_t>& picture, bool& informed);

    std::unique_ptr<rtckit::Kit> m_kit;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Guarded by m_mutex.
    Request m_wanted;
    bool m_quit = false;
    uint64_t m_replay_of = 0; // the request whose dropped camera is played again at m_replay_at
    std::chrono::steady_clock::time_point m_replay_at;
    bool m_replaying = false; // the kit's attempt plays a dropped camera again
    // Started and joined on the items' thread only.
    std::thread m_worker;

    std::atomic<uint64_t> m_request{0}; // m_wanted.number, read without the lock
    std::atomic<uint64_t> m_playing{0}; // the request the kit plays
    std::atomic<int> m_link{NotConnected};
    std::atomic<int> m_width{1920};
    std::atomic<int> m_height{1080};
};

} // namespace Plyvex
