#pragma once

// A stream that hands out decoded pictures as planar YUV 4:2:0 video frames.

#include <QObject>
#include <QVideoFrame>

namespace Plyvex {

// Base of every stream road (RTSP through FFmpeg, WebRTC). Frames are emitted on the
// source's own thread; receivers on other threads get them queued.
class FrameSource : public QObject {
    Q_OBJECT
public:
    // Qt's planar YUV 4:2:0 code (QVideoFrame::Format_YUV420P): every frame a source emits.
    static constexpr int planar_yuv420_code = 18;

    explicit FrameSource(QObject* parent = nullptr);
    ~FrameSource() override;

    // Size of the current picture in pixels; read on the item's thread while the
    // source's thread may update it.
    virtual int width() = 0;
    virtual int height() = 0;
    // Qt video pixel-format code of the frames.
    virtual int pixelFormat() = 0;

signals:
    void newFrameAvailable(const QVideoFrame& frame);
};

// Registers "QVideoFrame" and "QAbstractVideoSurface*" with Qt's meta-type system,
// so that frames can be queued across threads; safe to call more than once.
void register_frame_meta_types();

} // namespace Plyvex
