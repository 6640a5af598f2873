#pragma once

// GStreamer helpers of the lensfeed tests. Include before any Qt header: GLib's headers
// use "signals" as a name, a keyword macro in Qt.

#include <gst/gst.h>

namespace lensfeed_testing {

// Whether this machine's GStreamer has webrtcbin (Debian gstreamer1.0-plugins-bad).
inline bool webrtcbin_present() {
    gst_init(nullptr, nullptr);
    GstElementFactory* factory = gst_element_factory_find("webrtcbin");
    if (!factory)
        return false;
    gst_object_unref(factory);
    return true;
}

} // namespace lensfeed_testing
