#pragma once

// One FFmpeg-readable stream (an RTSP camera, a file) decoded on a thread of its own.

#include "lensfeed/FrameSource.hpp"

#include <QString>

#include <atomic>
#include <memory>

namespace Plyvex {

// Frames are emitted on the decoding thread as planar YUV 4:2:0. The thread reopens
// the stream after every failed read (connection lost, end of a file) until it is
// asked to stop; a stop also interrupts a blocking open or read at once.
class VideoDecoder : public FrameSource {
    Q_OBJECT
public:
    explicit VideoDecoder(QObject* parent = nullptr);
    ~VideoDecoder() override;

    int width() override { return m_width.load(std::memory_order_relaxed); }
    int height() override { return m_height.load(std::memory_order_relaxed); }
    int pixelFormat() override { return planar_yuv420_code; }

    void requestStop() { m_stop.store(true); }
    bool stopRequested() const { return m_stop.load(); }

    // A decoder whose last owner may be its decoding thread: it is then freed on the
    // decoder's own thread.
    static std::shared_ptr<VideoDecoder> create();

    // Runs the decoding loop of `url` on a new detached thread that holds `decoder`
    // until it has reported its end through videoFrameDataFinish. Throws
    // std::system_error when no thread can be started.
    static void startThread(std::shared_ptr<VideoDecoder> decoder, const QString& url);

    // Decoding threads of the process that have not ended yet.
    static int runningThreads();

signals:
    // Once per thread, at the first picture: its size and a Qt code for the stream's
    // own pixel format (34 full-range 4:2:2, 17 full-range 4:4:4, else 18).
    void videoFrameInfo(int width, int height, int format);
    // The thread has ended; the URL may be started again.
    void videoFrameDataFinish(QString url);
    // Just before the end of a thread that could not play `url` (it cannot be opened,
    // carries no video, has no decoder): why, for the user, the URL shown without its
    // user name and password.
    void decodingFailed(QString url, QString message);

private:
    // Plays `url` until stopped; why it could not, or nothing when it was stopped.
    QString decode(const QByteArray& url);

    std::atomic<int> m_width{1280};
    std::atomic<int> m_height{720};
    std::atomic<bool> m_stop{false};
};

} // namespace Plyvex
