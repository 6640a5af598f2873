// The kit of a build without a WebRTC stack: every play is refused with a clear message.
#include "rtckit/Kit.hpp"

#include <QDebug>

namespace Plyvex::rtckit {

namespace {

class MissingKit : public Kit {
public:
    int play(const QByteArray& url) override {
        qWarning() << "WebRTC is not available in this build; cannot play" << url;
        return -1;
    }
    void stop() override {}
    void resetPlayout() override {}
    bool takePicture(std::vector<uint8_t>&, int&, int&) override { return false; }
};

} // namespace

std::unique_ptr<Kit> make_kit(SystemMessages&) {
    return std::make_unique<MissingKit>();
}

} // namespace Plyvex::rtckit
