#pragma once

// Choices of the WebRTC kit made before any play.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace Plyvex::rtckit {

struct KitSettings {
    // IPv4 or IPv6 addresses that ICE gathers host candidates on (UDP only); every
    // interface's addresses when empty.
    std::vector<std::string> local_addresses;
    // UDP port of the media's host candidates; 0 lets the system choose. A port already
    // taken moves on to the next free one (see first_free_media_port).
    int local_media_port = 0;
    // An audio section in the offer (received and discarded: the item shows pictures only).
    bool audio = true;
    // Jitter buffer on the video packets: reorders them and waits up to packet_buffer_wait
    // for late ones. Off, packets go to the decoder as they come.
    bool video_packet_buffer = false;
};

constexpr std::chrono::milliseconds packet_buffer_wait{200};

// The kit's random number (GLib's generator).
uint32_t random_number();
// The fixed media port the stream source asks for: 10000 + (r mod 15000).
constexpr int media_port_from(uint32_t r) {
    return 10000 + int(r % 15000);
}

} // namespace Plyvex::rtckit
