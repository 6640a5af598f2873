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
    if (m_surface && m_format.isValid()) {
        m_format = m_surface->nearestFormat(m_format);
        m_surface->start(m_format);
    }
}

void FrameProvider::setFormat(const QVideoSurfaceFormat& format) {
    m_format = format;
    if (!m_surface)
        return;
    if (m_surface->isActive())
        m_surface->stop();
    m_format = m_surface->nearestFormat(m_format);
    m_surface->start(m_format);
}

void FrameProvider::onNewVideoContentReceived(const QVideoFrame& frame) {
    if (m_surface)
        m_surface->present(frame);
}

} // namespace Plyvex
