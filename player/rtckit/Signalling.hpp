#pragma once

// The WebRTC offer/answer exchange with a camera over one HTTP POST.

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

namespace Plyvex::rtckit {

// Result codes of an exchange.
enum class SignallingCode : int {
    Success = 0,    // the answer SDP is in SdpExchange::answer
    PostFailed = 1, // bad URL, connect, send or receive failure, refused or over-long reply, no
                    // reply in time
    BadReply = 4103 // accepted, but no "200", no header end or no SDP in the reply
};

struct SdpExchange {
    SignallingCode code = SignallingCode::PostFailed;
    std::optional<std::string> answer;
};

// The parts of a signalling URL "scheme://host[:port]/path".
struct SignallingUrl {
    std::string scheme;
    std::string host; // as written; resolved when connecting
    int port = 1985;
    std::string path; // without the leading '/', query included
    bool usable =
        false; // scheme "http" or "webrtc", a host of at most 255 characters, a port below 65536
};

SignallingUrl parse_signalling_url(std::string_view url);

// Standard base64 (RFC 4648 alphabet, '=' padding, no line breaks).
std::string base64_encode(std::string_view bytes);
// Lenient decoding as the cameras expect it: n characters give (n / 4) × 3 bytes, less
// 2 with "==" in the text, else less 1 with "="; other characters count as 0.
std::string base64_decode(std::string_view text);

// The answer SDP inside a decoded reply body: from the first "v=0", less the closing
// quote and brace, escaped line ends made real, cut before the first empty line.
// Nothing without "v=0".
std::optional<std::string> answer_sdp_of(std::string_view decoded_body);

// Limits of one exchange.
struct SignallingLimits {
    int receive_timeout_ms = 800; // one receive; repeated until the whole wait is spent
    int total_wait_ms = 5000;     // connect, send and reply together
    std::size_t max_reply_bytes = 64 * 1024;
    // Set from another thread, ends the exchange within some 20 ms as a failed POST.
    const std::atomic<bool>* cancel = nullptr;
};

// POSTs `offer_sdp`, wrapped as {"type":"offer", "sdp":"..."} (not escaped: the cameras
// expect it so) and base64-encoded, to the URL's host, port and path over plain TCP
// on IPv4, and returns the camera's answer. "https" is refused, never sent in clear.
// Blocks the calling thread for at most the total wait, or until cancelled.
SdpExchange exchangeSdp(const std::string& url, const std::string& offer_sdp,
                        const SignallingLimits& limits = SignallingLimits());

} // namespace Plyvex::rtckit
