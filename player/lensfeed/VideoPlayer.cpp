// Publishes the frame provider to QML and points it at one stream source at a time.
#include "lensfeed/VideoPlayer.hpp"

#include "lensfeed/FrameProvider.hpp"
#include "lensfeed/FrameSource.hpp"

#include <QQmlContext>
#include <QQmlEngine>
#include <QVideoSurfaceFormat>

namespace Plyvex {

VideoPlayer::VideoPlayer(QQmlEngine* engine, QObject* parent) : QObject(parent), m_engine(engine) {}

VideoPlayer::~VideoPlayer() {
    // The guarded pointer is already null when the engine's own destruction deletes this child, so
    // no dying root context is touched.
    if (m_provider != nullptr && m_engine)
        m_engine->rootContext()->setContextProperty("frameProvider",
                                                    static_cast<QObject*>(nullptr));
}

void VideoPlayer::switchSource(FrameSource* source) {
    if (source == nullptr)
        return;
    if (m_provider == nullptr) {
        m_provider = new FrameProvider(this);
        if (m_engine != nullptr)
            m_engine->rootContext()->setContextProperty("frameProvider", m_provider);
    }
    // Disconnecting first keeps a repeated switch to the same source from connecting it twice and
    // delivering each frame twice. A source destroyed meanwhile reads as null and needs no
    // disconnect.
    if (m_source)
        QObject::disconnect(m_source.data(), SIGNAL(newFrameAvailable(const QVideoFrame&)),
                            m_provider, SLOT(onNewVideoContentReceived(const QVideoFrame&)));
    m_source = source;
    const auto format = static_cast<QVideoFrame::PixelFormat>(source->pixelFormat());
    const int height = source->height();
    const int width = source->width();
    // Set before the connect below, so the new source's first frame finds the format in place.
    m_provider->setFormat(
        QVideoSurfaceFormat(QSize(width, height), format, QAbstractVideoBuffer::NoHandle));
    // Sources emit on their own threads, so the automatic connection queues frames to the
    // provider's thread.
    QObject::connect(source, SIGNAL(newFrameAvailable(const QVideoFrame&)), m_provider,
                     SLOT(onNewVideoContentReceived(const QVideoFrame&)), Qt::AutoConnection);
}

} // namespace Plyvex
