// The kit's random number, from GLib's generator (seeded by GLib from the system).
#include "rtckit/KitSettings.hpp"

#include <glib.h>

namespace Plyvex::rtckit {

uint32_t random_number() {
    return g_random_int();
}

} // namespace Plyvex::rtckit
