#pragma once

// The object QML sees as "frameProvider": it presents frames to a Qt video surface.

#include <QAbstractVideoSurface>
#include <QObject>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoSurfaceFormat>

namespace Plyvex {

// A QML VideoOutput whose source is this object sets `videoSurface`; frames that
// arrive before a surface is set are dropped. A frame of another size or pixel format
// than the last one restarts the surface with its own. Lives on the QML engine's thread.
class FrameProvider : public QObject {
    Q_OBJECT
    Q_PROPERTY(QAbstractVideoSurface* videoSurface READ videoSurface WRITE setVideoSurface)
public:
    explicit FrameProvider(QObject* parent = nullptr);

    QAbstractVideoSurface* videoSurface() const;
    // Stops the old surface (if another one and active), holds the new one and starts
    // it with its nearest format to the held one when that format is valid.
    void setVideoSurface(QAbstractVideoSurface* surface);

    // The format of the shown source's frames; restarts a held surface with its nearest
    // format to it.
    void setFormat(const QVideoSurfaceFormat& format);
    const QVideoSurfaceFormat& format() const { return m_format; }

public slots:
    void onNewVideoContentReceived(const QVideoFrame& frame);

private:
    // Guarded: QML may destroy the VideoOutput (and its surface) before the provider.
    QPointer<QAbstractVideoSurface> m_surface;
    // The frames' own format, and the surface's nearest to it that the surface runs with.
    QVideoSurfaceFormat m_frames_format;
    QVideoSurfaceFormat m_format;
};

} // namespace Plyvex
