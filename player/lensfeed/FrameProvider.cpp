// The object QML sees as "frameProvider": it presents frames to a Qt video surface.
#include "lensfeed/FrameProvider.hpp"

#include "lensfeed/FrameSource.hpp"

namespace Plyvex {

FrameProvider::FrameProvider(QObject* parent) : QObject(parent) {
    register_frame_meta_types();
}

QAbstractVideoSurface* FrameProvider::videoSurface() const {
    return m_surface.data();
}

void FrameProvider::setVideoSurface(QAbstractVideoSurface* surface) {
    if (m_surface && m_surface != surface && m_surface->isActive())
        m_surface->stop();
    m_surface = surface;
    if (m_surface && m_frames_format.isValid()) {
        m_format = m_surface->nearestFormat(m_frames_format);
        m_surface->start(m_format);
    }
}

void FrameProvider::setFormat(const QVideoSurfaceFormat& format) {
    m_frames_format = format;
    m_format = format;
    if (!m_surface)
        return;
    if (m_surface->isActive())
        m_surface->stop();
    m_format = m_surface->nearestFormat(m_format);
    m_surface->start(m_format);
}

void FrameProvider::onNewVideoContentReceived(const QVideoFrame& frame) {
    // A camera that comes back at another size: a surface started with the old size would
    // draw the new pictures wrongly, so it starts again first.
    if (frame.isValid() && (frame.size() != m_frames_format.frameSize() ||
                            frame.pixelFormat() != m_frames_format.pixelFormat()))
        setFormat(QVideoSurfaceFormat(frame.size(), frame.pixelFormat(), frame.handleType()));
    if (m_surface)
        m_surface->present(frame);
}

} // namespace Plyvex
