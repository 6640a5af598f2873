// The WebRTC source's requests, link states, replays of a dropped camera and pictures,
// over a kit the test scripts.
#include "lensfeed/WebRTCDecoder.hpp"
#include "LensfeedTestSupport.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using lensfeed_testing::event_wait;
using Plyvex::WebRTCDecoder;

// A kit that answers play with `play_answer`, reports the exchange after `report_after`
// from a thread of its own, and hands out pictures of `width` × `height` once connected.
class ScriptedKit : public Plyvex::rtckit::Kit {
public:
    std::atomic<int> play_answer{0};
    std::atomic<int> report_code{0}; // 0 success, else failure with it; taken at the play
    std::chrono::milliseconds report_after{50};
    // While set, the report waits: a loaded machine may otherwise deliver it before the
    // test has looked at the state in between.
    std::atomic<bool> hold_report{false};
    int width = 8, height = 4;
    Plyvex::rtckit::SystemMessages* messages = nullptr;
    std::atomic<int> plays{0}, stops{0}, pullers{0}, most_pullers{0};

    ~ScriptedKit() override { join(); }
    int play(const QByteArray& url) override {
        ++plays;
        join();
        {
            std::lock_guard lock(m_mutex);
            m_last_url = url;
        }
        if (play_answer != 0)
            return play_answer;
        m_reporter = std::thread([this, code = report_code.load()] {
            std::this_thread::sleep_for(report_after);
            while (hold_report)
                std::this_thread::sleep_for(1ms);
            if (code == 0) {
                // Reported before the pictures flow: the test sees the link up with them.
                messages->success(0);
                m_connected = true;
            } else {
                messages->failure(code);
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
        std::this_thread::sleep_for(1ms);
        --pullers;
        if (!m_connected)
            return false;
        bytes.assign(std::size_t(width * height * 3 / 2), 100);
        w = width;
        h = height;
        return true;
    }
    // The camera goes away, as the kit's receive thread reports it.
    void drop() {
        m_connected = false;
        messages->failure(Plyvex::rtckit::connection_dropped);
    }
    QByteArray lastUrl() {
        std::lock_guard lock(m_mutex);
        return m_last_url;
    }

private:
    void join() {
        if (m_reporter.joinable())
            m_reporter.join();
    }
    std::thread m_reporter;
    std::atomic<bool> m_connected{false};
    std::mutex m_mutex;
    QByteArray m_last_url;
};

struct ScriptedSource {
    // The source reports from its own threads; through this object the reports are
    // queued to the test's thread, as they are to an item.
    QObject receiver;
    ScriptedKit* kit;
    std::unique_ptr<WebRTCDecoder> source;
    std::vector<int> failures; // RtcConnectFailure codes, in order
    int infos = 0;
    ScriptedSource() {
        lensfeed_testing::app();
        auto owned = std::make_unique<ScriptedKit>();
        kit = owned.get();
        source = std::make_unique<WebRTCDecoder>(std::move(owned));
        kit->messages = source.get();
        QObject::connect(source.get(), &WebRTCDecoder::RtcConnectFailure, &receiver,
                         [this](int code) { failures.push_back(code); });
        QObject::connect(source.get(), &WebRTCDecoder::videoFrameInfo, &receiver,
                         [this](int, int, int f) {
                             ++infos;
                             EXPECT_EQ(f, 18);
                         });
    }
    bool linkBecomes(int state) {
        return lensfeed_testing::wait_until([&] { return source->linkState() == state; },
                                            event_wait);
    }
};

const QString camera_a = "http://127.0.0.1/a/webrtc_local";
const QString camera_b = "http://127.0.0.1/b/webrtc_local";

TEST(WebRtcSource, RefusedPlayIsReportedAndLeavesTheLinkNotConnected) {
    ScriptedSource s;
    s.kit->play_answer = -1;
    EXPECT_EQ(s.source->width(), 1920);
    EXPECT_EQ(s.source->height(), 1080);
    s.source->startPlay(camera_a);
    EXPECT_TRUE(s.linkBecomes(WebRTCDecoder::NotConnected));
    EXPECT_TRUE(lensfeed_testing::wait_until([&] { return !s.failures.empty(); }, event_wait));
    EXPECT_EQ(s.failures, std::vector<int>{-1});
    // Played again only when asked: a refusal is no dropped camera.
    std::this_thread::sleep_for(WebRTCDecoder::retry_pause + 200ms);
    EXPECT_EQ(s.kit->plays.load(), 1);
}

TEST(WebRtcSource, SuccessBringsFramesAndOneInformation) {
    ScriptedSource s;
    lensfeed_testing::FrameRecorder frames(s.source.get());
    s.kit->hold_report = true;
    s.source->startPlay(camera_a);
    EXPECT_EQ(s.source->linkState(), WebRTCDecoder::Connecting);
    s.kit->hold_report = false;
    ASSERT_TRUE(lensfeed_testing::wait_until([&] { return frames.count() >= 5 && s.infos == 1; },
                                             event_wait));
    EXPECT_EQ(s.source->linkState(), WebRTCDecoder::Connected);
    EXPECT_EQ(s.source->width(), 8);
    EXPECT_EQ(s.source->height(), 4);
    EXPECT_EQ(frames.last()->bytes.size(), 48u);

    // A second start: the old play ends before the new one starts.
    s.source->startPlay(camera_a);
    ASSERT_TRUE(lensfeed_testing::wait_until([&] { return s.infos == 2; }, event_wait));
    s.source->stopPlay();
    EXPECT_TRUE(s.linkBecomes(WebRTCDecoder::NotConnected));
    EXPECT_EQ(s.kit->most_pullers.load(), 1) << "two pulls ran at once";
    EXPECT_TRUE(s.failures.empty());
}

// The kit's stop waits for its exchange (up to seconds with a camera that never answers):
// the items' thread never does. Requests that follow each other quickly end in the last.
TEST(WebRtcSource, RequestsReturnAtOnceAndTheLastOneWins) {
    ScriptedSource s;
    s.kit->report_code = 4103;
    s.kit->report_after = 400ms;
    lensfeed_testing::FrameRecorder frames(s.source.get());
    const auto asked = std::chrono::steady_clock::now();
    s.source->startPlay(camera_a);
    s.source->stopPlay();
    s.source->startPlay(camera_a);
    s.kit->report_code = 0; // camera b answers
    const uint64_t last = s.source->startPlay(camera_b);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 200ms) << "a request waited for the kit";
    EXPECT_EQ(s.source->lastRequest(), last);
    ASSERT_TRUE(lensfeed_testing::wait_until([&] { return frames.count() >= 3; }, event_wait));
    EXPECT_EQ(s.kit->lastUrl(), camera_b.toLatin1());
    EXPECT_EQ(s.source->linkState(), WebRTCDecoder::Connected);
    EXPECT_TRUE(s.failures.empty()) << "the failure of an attempt nobody wanted was reported";

    // Stopping ends the pictures at once, however long the kit takes to stop.
    s.source->stopPlay();
    const int at_stop = frames.count();
    EXPECT_TRUE(s.linkBecomes(WebRTCDecoder::NotConnected));
    std::this_thread::sleep_for(50ms);
    EXPECT_LE(frames.count(), at_stop + 1);
}

// A camera that never answered is reported and left; one that was there and dropped is
// reported once and looked for again, silently, until it is back.
TEST(WebRtcSource, DroppedCameraIsReportedOnceAndPlayedAgainUntilBack) {
    ScriptedSource s;
    s.kit->report_code = 1;
    s.source->startPlay(camera_a);
    ASSERT_TRUE(lensfeed_testing::wait_until([&] { return !s.failures.empty(); }, event_wait));
    std::this_thread::sleep_for(WebRTCDecoder::retry_pause + 200ms);
    EXPECT_EQ(s.kit->plays.load(), 1) << "a camera that never answered was tried again";

    s.failures.clear();
    s.kit->report_code = 0;
    lensfeed_testing::FrameRecorder frames(s.source.get());
    s.source->startPlay(camera_a);
    ASSERT_TRUE(lensfeed_testing::wait_until([&] { return frames.count() >= 3; }, event_wait));
    const int plays = s.kit->plays.load();
    s.kit->report_code = 1; // away for a while
    s.kit->drop();
    EXPECT_TRUE(s.linkBecomes(WebRTCDecoder::NotConnected));
    ASSERT_TRUE(
        lensfeed_testing::wait_until([&] { return s.kit->plays.load() >= plays + 2; }, event_wait))
        << "the dropped camera was not looked for again";
    EXPECT_TRUE(lensfeed_testing::wait_until([&] { return !s.failures.empty(); }, event_wait));
    EXPECT_EQ(s.failures, std::vector<int>{Plyvex::rtckit::connection_dropped});

    s.kit->report_code = 0; // back
    const int before = frames.count();
    const int infos = s.infos;
    ASSERT_TRUE(
        lensfeed_testing::wait_until([&] { return frames.count() >= before + 3; }, event_wait));
    EXPECT_EQ(s.source->linkState(), WebRTCDecoder::Connected);
    EXPECT_TRUE(lensfeed_testing::wait_until([&] { return s.infos == infos + 1; }, event_wait))
        << "the pictures of the camera back were not announced again";
    EXPECT_EQ(s.kit->lastUrl(), camera_a.toLatin1());
    EXPECT_EQ(s.failures.size(), 1u);
    s.source->stopPlay();
    EXPECT_TRUE(s.linkBecomes(WebRTCDecoder::NotConnected));
}

} // namespace
