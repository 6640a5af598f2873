// A stream that hands out decoded pictures as planar YUV 4:2:0 video frames.
#include "lensfeed/FrameSource.hpp"

#include <QAbstractVideoSurface>
#include <QMetaType>

namespace Plyvex {

FrameSource::FrameSource(QObject* parent) : QObject(parent) {
    register_frame_meta_types();
}

FrameSource::~FrameSource() = default;

void register_frame_meta_types() {
    static const bool registered = [] {
        qRegisterMetaType<QVideoFrame>("QVideoFrame");
        qRegisterMetaType<QAbstractVideoSurface*>("QAbstractVideoSurface*");
        return true;
    }();
    (void)registered;
}

} // namespace Plyvex
