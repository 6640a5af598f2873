#pragma once

// The WebRTC kit seen by the stream source: a player handle with its play buffer.

#include "rtckit/KitSettings.hpp"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <vector>

namespace Plyvex::rtckit {

// The code `failure` carries when a connection that was reported up is lost later: the
// camera closed it, ICE or DTLS failed, the stream ended, no picture came for drop_silence,
// or none came at all within first_picture_wait of the answer.
constexpr int connection_dropped = 4200;
constexpr std::chrono::seconds drop_silence{5};
// ICE, DTLS and the first key frame take seconds on a busy machine: cut at drop_silence,
// such a connection would be given up and tried again, never to come up.
constexpr std::chrono::seconds first_picture_wait{20};

// Receives, on the kit's receive thread, the outcome of each play's offer/answer
// exchange, and after a success at most one drop (failure with connection_dropped).
class SystemMessages {
public:
    virtual ~SystemMessages() = default;
    virtual void success(int code) = 0;
    virtual void failure(int errcode) = 0;
};

// One receiving WebRTC connection at a time, with a buffer of decoded pictures.
class Kit {
public:
    virtual ~Kit() = default;
    // Stops any connection, sets up a receiving one for `url` and starts its receive
    // thread, which exchanges the offer and reports success or failure. 0 when started.
    virtual int play(const QByteArray& url) = 0;
    // Ends the receive thread and the connection; the kit can play again.
    virtual void stop() = 0;
    // The next picture starts a new timeline.
    virtual void resetPlayout() = 0;
    // The next decoded picture, planar YUV 4:2:0 packed as width × height luma then
    // (width / 2) × (height / 2) chroma twice; false when none is due.
    virtual bool takePicture(std::vector<uint8_t>& bytes, int& width, int& height) = 0;
};

// The kit of this build, reporting to `messages` (which must outlive it). A play is
// refused with a message when the media stack's parts are missing at run time.
std::unique_ptr<Kit> make_kit(SystemMessages& messages, KitSettings settings = KitSettings());

} // namespace Plyvex::rtckit
