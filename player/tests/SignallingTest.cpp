// The offer/answer exchange over HTTP against the tests' Python camera stub.
#include "rtckit/Signalling.hpp"
#include "LensfeedTestSupport.hpp"
#include "TestCameras.hpp"

#include <QByteArray>

#include <gtest/gtest.h>

#include <chrono>

namespace {

namespace rtc = Plyvex::rtckit;

// A refused URL still yields the parts that could be read, so each row checks them all. Port 1985
// stands in when the URL gives no port or a bad one, as with 65536 and 80x. The path loses its
// leading slash but keeps its query, and schemes match in lower case only.
TEST(SignallingUrlParts, Table) {
    struct Case {
        const char* url;
        bool usable;
        const char* host;
        int port;
        const char* path;
    };
    const Case cases[] = {
        {"webrtc://192.168.1.20/call/webrtc_local", true, "192.168.1.20", 1985,
         "call/webrtc_local"},
        {"http://192.168.1.20:8000/call/webrtc_local?x=1", true, "192.168.1.20", 8000,
         "call/webrtc_local?x=1"},
        {"webrtc://cam.local", true, "cam.local", 1985, ""},
        {"HTTP://192.168.1.20/call", false, "192.168.1.20", 1985, "call"},
        {"rtsp://192.168.1.20/call", false, "192.168.1.20", 1985, "call"},
        {"https://192.168.1.20/call", false, "192.168.1.20", 1985, "call"},
        {"http://192.168.1.20:65536/call", false, "192.168.1.20", 1985, "call"},
        {"http://192.168.1.20:80x/call", false, "192.168.1.20", 1985, "call"},
        {"192.168.1.20/call", false, "", 1985, ""},
        {"http://", false, "", 1985, ""},
    };
    for (const auto& c : cases) {
        const auto parts = rtc::parse_signalling_url(c.url);
        EXPECT_EQ(parts.usable, c.usable) << c.url;
        EXPECT_EQ(parts.host, c.host) << c.url;
        EXPECT_EQ(parts.port, c.port) << c.url;
        EXPECT_EQ(parts.path, c.path) << c.url;
    }
    // The longest host accepted is 255 characters, and one more makes the URL unusable.
    EXPECT_FALSE(rtc::parse_signalling_url("http://" + std::string(256, 'h') + "/p").usable);
    EXPECT_TRUE(rtc::parse_signalling_url("http://" + std::string(255, 'h') + "/p").usable);
}

TEST(SignallingBase64, PaddingAndLenientDecoding) {
    const struct {
        const char* text;
        const char* encoded;
    } cases[] = {{"", ""},
                 {"f", "Zg=="},
                 {"fo", "Zm8="},
                 {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="},
                 {"{\"type\":\"offer\", \"sdp\":\"v=0\r\n\" }",
                  "eyJ0eXBlIjoib2ZmZXIiLCAic2RwIjoidj0wDQoiIH0="}};
    // Each row is checked both ways. The short texts cover every padding length: one byte left
    // over gives two pad signs, two give one, and none gives none.
    for (const auto& c : cases) {
        EXPECT_EQ(rtc::base64_encode(c.text), c.encoded) << c.text;
        EXPECT_EQ(rtc::base64_decode(c.encoded), c.text) << c.encoded;
    }
    // Characters outside the alphabet count as 0; a short tail is ignored.
    EXPECT_EQ(rtc::base64_decode("Zm9v!!!!Zg"), std::string("foo\0\0\0", 6));
}

TEST(SignallingAnswer, CutFromTheDecodedBody) {
    EXPECT_EQ(rtc::answer_sdp_of("{\"sdp\":\"v=0 plain\"}"), "v=0 plain");
    // The body holds the line ends as backslash escapes, and each escaped CR LF pair comes out as
    // a single newline.
    EXPECT_EQ(rtc::answer_sdp_of("{\"sdp\":\"v=0\\r\\ns=-\\r\\n\"}"), "v=0\ns=-\n");
    // An empty line ends the answer, so the trailer after it is cut off.
    EXPECT_EQ(rtc::answer_sdp_of("{\"sdp\":\"v=0\\r\\ns=-\\r\\n\\r\\ntrailer\"}"), "v=0\ns=-\n");
    EXPECT_FALSE(rtc::answer_sdp_of("{\"sdp\":\"none\"}").has_value());
}

using lensfeed_testing::SignallingStub;

TEST(SignallingExchange, RequestBytesAndAnswer) {
    SignallingStub stub("answer");
    ASSERT_GT(stub.port(), 0) << "the Python stub did not start";
    // The quotes and raw line ends would change if the request escaped them, so the byte
    // comparison below would notice.
    const std::string offer = "v=0\r\no=- 42 2 IN IP4 127.0.0.1\r\ns=\"quoted\"\r\n";
    const std::string url =
        "http://127.0.0.1:" + std::to_string(stub.port()) + "/call/webrtc_local?x=1";
    const auto result = rtc::exchangeSdp(url, offer);
    EXPECT_EQ(result.code, rtc::SignallingCode::Success);
    ASSERT_TRUE(result.answer.has_value());
    EXPECT_EQ(*result.answer,
              "v=0\no=- 1 1 IN IP4 127.0.0.1\ns=-\nt=0 0\nm=video 9 UDP/TLS/RTP/SAVPF 96\n");

    const auto request = stub.request(std::chrono::seconds(5));
    ASSERT_TRUE(request.has_value());
    const std::string wrapping = "{\"type\":\"offer\", \"sdp\":\"" + offer + "\" }"; // not escaped
    // Qt encodes the expected body, so the check does not depend on the encoder that the exchange
    // itself uses.
    const std::string body = QByteArray::fromStdString(wrapping).toBase64().toStdString();
    // The whole request is compared, so header order and spelling count too. Content-Length is the
    // size of the Base64 text, not of the offer inside it.
    const std::string expected =
        "POST /call/webrtc_local?x=1 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(stub.port()) +
        "\r\nAccept: */*\r\nContent-Type: text/plain\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body;
    EXPECT_EQ(*request, expected);
}

TEST(SignallingExchange, ResultCodes) {
    struct Case {
        const char* mode;
        rtc::SignallingCode code;
    };
    const Case cases[] = {
        {"trailing", rtc::SignallingCode::Success}, {"notfound", rtc::SignallingCode::PostFailed},
        {"created", rtc::SignallingCode::BadReply}, {"nov0", rtc::SignallingCode::BadReply},
        {"huge", rtc::SignallingCode::PostFailed},  {"silent", rtc::SignallingCode::PostFailed}};
    rtc::SignallingLimits limits;
    // This bounds the exchange at 1.5 s, so a server that never answers cannot hold the test for
    // long. The 3 s checked below leaves room for a slow machine.
    limits.total_wait_ms = 1500;
    for (const auto& c : cases) {
        SignallingStub stub(c.mode);
        ASSERT_GT(stub.port(), 0) << c.mode;
        // The clock starts once the stub has reported its port, so Python's start-up time is not
        // counted.
        const auto started = std::chrono::steady_clock::now();
        const auto result = rtc::exchangeSdp(
            "webrtc://127.0.0.1:" + std::to_string(stub.port()) + "/call", "v=0\r\n", limits);
        EXPECT_EQ(result.code, c.code) << c.mode;
        // An answer is present exactly when the code is Success, so callers may test either one.
        EXPECT_EQ(result.answer.has_value(), c.code == rtc::SignallingCode::Success) << c.mode;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3)) << c.mode;
        if (c.code == rtc::SignallingCode::Success) {
            EXPECT_EQ(
                *result.answer,
                "v=0\no=- 1 1 IN IP4 127.0.0.1\ns=-\nt=0 0\nm=video 9 UDP/TLS/RTP/SAVPF 96\n");
        }
    }
}

TEST(SignallingExchange, RefusedUrlsSendNothing) {
    SignallingStub stub("answer");
    ASSERT_GT(stub.port(), 0);
    const std::string port = std::to_string(stub.port());
    // Three of these carry the stub's real port, so a request let through by mistake would reach
    // it and be seen. The other has a port just above the valid range.
    const std::vector<std::string> urls = {
        "https://127.0.0.1:" + port + "/call", "HTTP://127.0.0.1:" + port + "/call",
        "http://127.0.0.1:65536/call", "127.0.0.1:" + port + "/call"};
    for (const std::string& url : urls) {
        EXPECT_EQ(rtc::exchangeSdp(url, "v=0\r\n").code, rtc::SignallingCode::PostFailed) << url;
    }
    // One check after the loop covers all the URLs, because the stub's output waits in the pipe
    // until it is read.
    EXPECT_FALSE(stub.request(std::chrono::milliseconds(300)).has_value()) << "an offer went out";
}

TEST(SignallingExchange, NoServerIsAFailedPost) {
    // A port the stub held and gave back: nothing listens there any more.
    int port = 0;
    {
        // Leaving this block kills the stub and waits for its exit, so its listening socket is
        // closed before the exchange below tries the port.
        SignallingStub stub("answer");
        port = stub.port();
    }
    // Port 0 would mean that the stub never started, and the failed post would then prove nothing.
    ASSERT_GT(port, 0);
    EXPECT_EQ(
        rtc::exchangeSdp("http://127.0.0.1:" + std::to_string(port) + "/call", "v=0\r\n").code,
        rtc::SignallingCode::PostFailed);
}

} // namespace
