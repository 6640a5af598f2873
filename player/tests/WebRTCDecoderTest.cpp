// The WebRTC source's link states, waits and pull task, over a kit the test scripts.
#include "lensfeed/WebRTCDecoder.hpp"
#include "LensfeedTestSupport.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A kit that answers play with `play_answer`, reports the exchange after `report_after`
// from a thread of its own, and hands out pictures of `width` × `height` once connected.
class ScriptedKit : public Plyvex::rtckit::Kit {
public:
    int play_answer = 0;
    int report_code = 0; // 0 success, else failure with it
    std::chrono::milliseconds report_after{50};
    // While set, the report waits: a loaded machine may otherwise deliver it before the
    // test has looked at the state in between.
    std::atomic<bool> hold_report{false};
    int width = 8, height = 4;
    Plyvex::rtckit::SystemMessages* messages = nullptr;
    std::atomic<int> plays{0}, stops{0}, pullers{0}, most_pullers{0};

    ~ScriptedKit() override { join(); }
    int play(const QByteArray&) override {
        ++plays;
        join();
        if (play_answer != 0)
            return play_answer;
        m_reporter = std::thread([this] {
            std::this_thread::sleep_for(report_after);
            while (hold_report)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (report_code == 0) {
                m_connected = true;
                messages->success(0);
            } else {
                messages->failure(report_code);
            }
        });
        return 0;
    }
    void stop() override {
        ++stops;
        join();
        m_connected = false;
    }
    void resetPlayout() override {}
    bool takePicture(std::vector<uint8_t>& bytes, int& w, int& h) override {
        const int now = ++pullers;
        int seen = most_pullers.load();
        while (now > seen && !most_pullers.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        --pullers;
        if (!m_connected)
            return false;
        bytes.assign(std::size_t(width * height * 3 / 2), 100);
        w = width;
        h = height;
        return true;
    }

private:
    void join() {
        if (m_reporter.joinable())
            m_reporter.join();
    }
    std::thread m_reporter;
    std::atomic<bool> m_connected{false};
};

struct ScriptedSource {
    ScriptedKit* kit;
    std::unique_ptr<Plyvex::WebRTCDecoder> source;
    ScriptedSource() {
        lensfeed_testing::app();
        auto owned = std::make_unique<ScriptedKit>();
        kit = owned.get();
        source = std::make_unique<Plyvex::WebRTCDecoder>(std::move(owned));
        kit->messages = source.get();
    }
};

TEST(WebRtcSource, RefusedPlayLeavesTheLinkNotConnected) {
    ScriptedSource s;
    s.kit->play_answer = -1;
    EXPECT_EQ(s.source->width(), 1920);
    EXPECT_EQ(s.source->height(), 1080);
    const auto started = std::chrono::steady_clock::now();
    s.source->startPlay("http://127.0.0.1/call/webrtc_local");
    EXPECT_EQ(s.source->linkState(), Plyvex::WebRTCDecoder::NotConnected);
    s.source->startPlay(
        "http://127.0.0.1/call/webrtc_local"); // must not wait for a report that never comes
    s.source->stopPlay();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
}

TEST(WebRtcSource, SuccessBringsFramesAndOneInformation) {
    ScriptedSource s;
    lensfeed_testing::FrameRecorder frames(s.source.get());
    int infos = 0;
    QSize info_size;
    QObject::connect(s.source.get(), &Plyvex::WebRTCDecoder::videoFrameInfo,
                     [&](int w, int h, int f) {
                         ++infos;
                         info_size = QSize(w, h);
                         EXPECT_EQ(f, 18);
                     });
    s.kit->hold_report = true;
    s.source->startPlay("http://127.0.0.1/call/webrtc_local");
    EXPECT_EQ(s.source->linkState(), Plyvex::WebRTCDecoder::Connecting);
    s.kit->hold_report = false;
    ASSERT_TRUE(lensfeed_testing::wait_until([&] { return frames.count() >= 5 && infos == 1; },
                                             std::chrono::seconds(10)));
    EXPECT_EQ(s.source->linkState(), Plyvex::WebRTCDecoder::Connected);
    EXPECT_EQ(info_size, QSize(8, 4));
    EXPECT_EQ(frames.last()->bytes.size(), 48u);

    // A second start: the old pull task ends before the new one starts.
    s.source->startPlay("http://127.0.0.1/call/webrtc_local");
    ASSERT_TRUE(lensfeed_testing::wait_until([&] { return infos == 2; }, std::chrono::seconds(10)));
    s.source->stopPlay();
    EXPECT_EQ(s.kit->most_pullers.load(), 1) << "two pull tasks ran at once";
    EXPECT_GE(s.kit->stops.load(), 1);
}

TEST(WebRtcSource, FailureIsReportedAndStopWaitsForTheAttempt) {
    ScriptedSource s;
    s.kit->report_code = 4103;
    s.kit->report_after = std::chrono::milliseconds(300);
    int failed_with = 0;
    QObject::connect(s.source.get(), &Plyvex::WebRTCDecoder::RtcConnectFailure,
                     [&](int code) { failed_with = code; });
    s.source->startPlay("http://127.0.0.1/call/webrtc_local");
    s.source->stopPlay(); // returns only once the attempt is decided
    EXPECT_EQ(s.source->linkState(), Plyvex::WebRTCDecoder::NotConnected);
    EXPECT_TRUE(
        lensfeed_testing::wait_until([&] { return failed_with == 4103; }, std::chrono::seconds(2)));
}

} // namespace
