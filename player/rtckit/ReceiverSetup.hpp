#pragma once

// Setting up webrtcbin as the receiving end of one play, from the kit's settings.

#include "rtckit/KitSettings.hpp"

#include <optional>
#include <string>
#include <vector>

typedef struct _GstElement GstElement;

namespace Plyvex::rtckit {

// Further ports tried after a wanted media port that is taken.
constexpr int media_port_tries = 64;

// The first port from `wanted` on (at most media_port_tries of them, none above 65535)
// that a UDP socket can be bound to on each of `addresses` (the IPv4 and IPv6 wildcard
// addresses when empty); nothing when all are taken.
std::optional<int> first_free_media_port(int wanted, const std::vector<std::string>& addresses);

// Applies `settings` to a webrtcbin that has not started: bundling, the ICE addresses
// and media port, the packet buffer's wait, a recvonly H.264 video transceiver and,
// when asked, a recvonly Opus audio one. False (with a warning) when one cannot be applied.
bool set_up_receiver(GstElement* webrtcbin, const KitSettings& settings);

} // namespace Plyvex::rtckit
