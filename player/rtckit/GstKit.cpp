// The WebRTC kit over GStreamer's webrtcbin: a recvonly H.264 connection per play, its
// offer/answer exchange over HTTP signalling and a play buffer of decoded pictures.
// GLib's headers come before Qt's: they use "signals" as a name, a keyword macro in Qt.
// clang-format off
#define GST_USE_UNSTABLE_API
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/video/video.h>
#include <gst/webrtc/webrtc.h>
#undef GST_USE_UNSTABLE_API
// clang-format on

#include "rtckit/Kit.hpp"

#include "lensfeed/Yuv420Packer.hpp"
#include "rtckit/ReceiverSetup.hpp"
#include "rtckit/Signalling.hpp"

#include <QDebug>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace Plyvex::rtckit {

namespace {

// Every element a play needs: webrtcbin with ICE (libnice), DTLS and SRTP, then the
// H.264 depayloader, a decoder found by decodebin, the converter and the sink.
constexpr const char* needed_elements[] = {"webrtcbin",   "nicesrc",      "nicesink",
                                           "dtlssrtpdec", "srtpdec",      "rtph264depay",
                                           "decodebin",   "videoconvert", "appsink"};

// webrtcbin answers its promises on its own thread. The first offer of a process also
// makes the DTLS certificate (an RSA key), which takes seconds on a busy machine; a stop
// ends the wait at once, so this bound only guards against a webrtcbin that never answers.
constexpr auto promise_wait = std::chrono::seconds(30);
constexpr auto gathering_wait = std::chrono::seconds(5);
constexpr auto poll_step = std::chrono::milliseconds(20);
// Pictures kept for the pull task; older ones go first when it falls behind.
constexpr std::size_t play_buffer_depth = 8;

void init_gstreamer() {
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

// The first element this machine's GStreamer lacks, or nullptr.
const char* missing_element() {
    for (const char* name : needed_elements) {
        GstElementFactory* factory = gst_element_factory_find(name);
        if (!factory)
            return name;
        gst_object_unref(factory);
    }
    return nullptr;
}

// A GstPromise whose answer can be awaited for a bounded time; the state is shared with
// the promise so that a late answer after a timeout touches nothing freed.
struct PromiseState {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
};

class BoundedPromise {
public:
    BoundedPromise()
        : m_state(new std::shared_ptr<PromiseState>(std::make_shared<PromiseState>())),
          m_shared(*m_state) {
        m_promise = gst_promise_new_with_change_func(
            [](GstPromise*, gpointer data) {
                auto& state = **static_cast<std::shared_ptr<PromiseState>*>(data);
                std::lock_guard lock(state.mutex);
                state.done = true;
                state.changed.notify_all();
            },
            m_state,
            [](gpointer data) { delete static_cast<std::shared_ptr<PromiseState>*>(data); });
    }
    ~BoundedPromise() { gst_promise_unref(m_promise); }
    BoundedPromise(const BoundedPromise&) = delete;
    BoundedPromise& operator=(const BoundedPromise&) = delete;

    GstPromise* get() { return m_promise; }
    // True once answered within the wait; otherwise (also when `cancel` is set meanwhile)
    // the promise is interrupted.
    bool answered(const std::atomic<bool>& cancel) {
        const auto end = std::chrono::steady_clock::now() + promise_wait;
        std::unique_lock lock(m_shared->mutex);
        while (!m_shared->done && !cancel.load() && std::chrono::steady_clock::now() < end)
            m_shared->changed.wait_for(lock, poll_step, [&] { return m_shared->done; });
        if (m_shared->done)
            return gst_promise_wait(m_promise) == GST_PROMISE_RESULT_REPLIED;
        lock.unlock();
        gst_promise_interrupt(m_promise);
        return false;
    }
    // The answer's structure (none for a plain success); valid while this object lives.
    const GstStructure* reply() { return gst_promise_get_reply(m_promise); }

private:
    std::shared_ptr<PromiseState>* m_state;
    std::shared_ptr<PromiseState> m_shared;
    GstPromise* m_promise;
};

std::string sdp_text(const GstSDPMessage* sdp) {
    gchar* text = gst_sdp_message_as_text(sdp);
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

class GstKit : public Kit {
public:
    GstKit(SystemMessages& messages, KitSettings settings)
        : m_messages(messages), m_settings(std::move(settings)) {
        init_gstreamer();
    }
    ~GstKit() override { stop(); }

    int play(const QByteArray& url) override {
        stop();
        if (const char* missing = missing_element()) {
            qWarning() << "WebRTC cannot play" << url << "- the GStreamer element" << missing
                       << "is missing";
            return -1;
        }
        if (!setUpPipeline()) {
            qWarning() << "WebRTC cannot play" << url << "- the receiving pipeline did not start";
            tearDownPipeline();
            return -1;
        }
        m_stopping.store(false);
        m_receiver = std::thread([this, target = url.toStdString()] { receive(target); });
        return 0;
    }

    void stop() override {
        m_stopping.store(true);
        if (m_receiver.joinable())
            m_receiver.join();
        tearDownPipeline();
        resetPlayout();
    }

    void resetPlayout() override {
        std::lock_guard lock(m_buffer_mutex);
        m_pictures.clear();
    }

    bool takePicture(std::vector<uint8_t>& bytes, int& width, int& height) override {
        std::lock_guard lock(m_buffer_mutex);
        if (m_pictures.empty())
            return false;
        Picture& next = m_pictures.front();
        bytes.swap(next.bytes);
        width = next.width;
        height = next.height;
        m_pictures.pop_front();
        return true;
    }

private:
    struct Picture {
        std::vector<uint8_t> bytes;
        int width = 0, height = 0;
    };

    bool setUpPipeline() {
        m_pipeline = gst_pipeline_new("rtc-receiver");
        m_webrtc = gst_element_factory_make("webrtcbin", "rtc");
        if (!m_pipeline || !m_webrtc) {
            if (m_webrtc)
                gst_object_unref(m_webrtc);
            m_webrtc = nullptr;
            return false;
        }
        gst_bin_add(GST_BIN(m_pipeline), m_webrtc);
        if (!set_up_receiver(m_webrtc, m_settings))
            return false;
        m_camera_left.store(false);
        m_picture_came.store(false);
        // A camera that stops its stream says so with an RTCP BYE.
        if (GstElement* rtpbin = gst_bin_get_by_name(GST_BIN(m_webrtc), "rtpbin")) {
            g_signal_connect(rtpbin, "on-bye-ssrc", G_CALLBACK(&GstKit::onBye), this);
            gst_object_unref(rtpbin);
        }
        g_signal_connect(m_webrtc, "pad-added", G_CALLBACK(&GstKit::onPadAdded), this);
        return gst_element_set_state(m_pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    }

    void tearDownPipeline() {
        if (!m_pipeline)
            return;
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_pipeline);
        m_pipeline = nullptr;
        m_webrtc = nullptr;
    }

    // The kind of the transceiver a webrtcbin output belongs to: its caps are not yet
    // fixed when the pad appears.
    static bool carriesAudio(GstPad* pad) {
        GstWebRTCRTPTransceiver* transceiver = nullptr;
        g_object_get(pad, "transceiver", &transceiver, nullptr);
        if (!transceiver)
            return false;
        GstWebRTCKind kind = GST_WEBRTC_KIND_UNKNOWN;
        g_object_get(transceiver, "kind", &kind, nullptr);
        gst_object_unref(transceiver);
        return kind == GST_WEBRTC_KIND_AUDIO;
    }

    // The received video goes through depayloading and decoding into the play buffer;
    // received audio is discarded, as nothing here plays sound.
    static void onPadAdded(GstElement*, GstPad* pad, gpointer data) {
        auto* self = static_cast<GstKit*>(data);
        if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
            return;
        if (carriesAudio(pad)) {
            GstElement* discard = gst_element_factory_make("fakesink", nullptr);
            gst_bin_add(GST_BIN(self->m_pipeline), discard);
            gst_element_sync_state_with_parent(discard);
            GstPad* input = gst_element_get_static_pad(discard, "sink");
            gst_pad_link(pad, input);
            gst_object_unref(input);
            return;
        }
        GError* error = nullptr;
        GstElement* decoder = gst_parse_bin_from_description(
            "rtph264depay name=depay ! decodebin ! videoconvert ! video/x-raw,format=I420 ! "
            "appsink name=pictures sync=false max-buffers=4 drop=true",
            FALSE, &error);
        if (!decoder) {
            qWarning() << "WebRTC: no decoding chain:" << (error ? error->message : "");
            g_clear_error(&error);
            return;
        }
        GstElement* sink = gst_bin_get_by_name(GST_BIN(decoder), "pictures");
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = &GstKit::onSample;
        gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, self, nullptr);
        gst_object_unref(sink);
        // The depayloader's input is the chain's: decodebin's late link would otherwise
        // leave the converter's input as the first unlinked pad.
        GstElement* depay = gst_bin_get_by_name(GST_BIN(decoder), "depay");
        GstPad* depay_input = gst_element_get_static_pad(depay, "sink");
        gst_element_add_pad(decoder, gst_ghost_pad_new("sink", depay_input));
        gst_object_unref(depay_input);
        gst_object_unref(depay);

        gst_bin_add(GST_BIN(self->m_pipeline), decoder);
        gst_element_sync_state_with_parent(decoder);
        GstPad* input = gst_element_get_static_pad(decoder, "sink");
        const GstPadLinkReturn linked = gst_pad_link(pad, input);
        if (linked != GST_PAD_LINK_OK)
            qWarning() << "WebRTC: the received stream does not link to the H.264 decoder:"
                       << gst_pad_link_get_name(linked);
        gst_object_unref(input);
    }

    static void onBye(GstElement*, guint, guint, gpointer data) {
        static_cast<GstKit*>(data)->m_camera_left.store(true);
    }

    static GstFlowReturn onSample(GstAppSink* sink, gpointer data) {
        auto* self = static_cast<GstKit*>(data);
        GstSample* sample = gst_app_sink_pull_sample(sink);
        if (!sample)
            return GST_FLOW_EOS;
        GstVideoInfo info;
        GstVideoFrame frame;
        if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) &&
            gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
            Picture picture;
            picture.width = GST_VIDEO_FRAME_WIDTH(&frame);
            picture.height = GST_VIDEO_FRAME_HEIGHT(&frame);
            const uint8_t* planes[3];
            int strides[3];
            for (int i = 0; i < 3; ++i) {
                planes[i] = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, i));
                strides[i] = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, i);
            }
            pack_yuv420(planes, strides, picture.width, picture.height, picture.bytes);
            gst_video_frame_unmap(&frame);
            self->m_last_picture.store(std::chrono::steady_clock::now().time_since_epoch().count());
            self->m_picture_came.store(true);
            std::lock_guard lock(self->m_buffer_mutex);
            if (self->m_pictures.size() >= play_buffer_depth)
                self->m_pictures.pop_front();
            self->m_pictures.push_back(std::move(picture));
        }
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }

    // The receive thread: offer, local description, gathering, exchange, answer; then it
    // watches the connection until stopped.
    void receive(const std::string& url) {
        const std::optional<std::string> offer = makeOffer();
        if (!offer) {
            if (!m_stopping.load())
                m_messages.failure(int(SignallingCode::PostFailed));
            return;
        }
        // A stop ends the exchange at once: a camera that never answers holds up nobody.
        SignallingLimits limits;
        limits.cancel = &m_stopping;
        const SdpExchange exchange = exchangeSdp(url, *offer, limits);
        if (m_stopping.load())
            return;
        if (exchange.code != SignallingCode::Success) {
            m_messages.failure(int(exchange.code));
            return;
        }
        if (!applyAnswer(*exchange.answer)) {
            if (!m_stopping.load())
                m_messages.failure(int(SignallingCode::BadReply));
            return;
        }
        m_last_picture.store(std::chrono::steady_clock::now().time_since_epoch().count());
        m_messages.success(0);
        if (const char* why = watchConnection(); why && !m_stopping.load()) {
            qWarning() << "WebRTC: the connection to the camera was lost:" << why;
            m_messages.failure(connection_dropped);
        }
    }

    // The local offer with every gathered candidate, or nothing.
    std::optional<std::string> makeOffer() {
        BoundedPromise created;
        g_signal_emit_by_name(m_webrtc, "create-offer", nullptr, created.get());
        const GstStructure* reply = created.answered(m_stopping) ? created.reply() : nullptr;
        GstWebRTCSessionDescription* offer = nullptr;
        if (!reply || !gst_structure_get(reply, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION,
                                         &offer, nullptr)) {
            if (!m_stopping.load())
                qWarning() << "WebRTC: no offer was created";
            return std::nullopt;
        }
        BoundedPromise applied;
        g_signal_emit_by_name(m_webrtc, "set-local-description", offer, applied.get());
        gst_webrtc_session_description_free(offer);
        if (!applied.answered(m_stopping) && !m_stopping.load())
            qWarning() << "WebRTC: no word on the local offer in time";

        // One POST carries the offer: candidates go inside it, so gathering must end first.
        const auto end = std::chrono::steady_clock::now() + gathering_wait;
        while (!m_stopping.load()) {
            GstWebRTCICEGatheringState state = GST_WEBRTC_ICE_GATHERING_STATE_NEW;
            g_object_get(m_webrtc, "ice-gathering-state", &state, nullptr);
            if (state == GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE ||
                std::chrono::steady_clock::now() >= end)
                break;
            std::this_thread::sleep_for(poll_step);
        }
        if (m_stopping.load())
            return std::nullopt;
        GstWebRTCSessionDescription* local = nullptr;
        g_object_get(m_webrtc, "local-description", &local, nullptr);
        if (!local) {
            qWarning() << "WebRTC: the offer was not applied";
            return std::nullopt;
        }
        std::string text = sdp_text(local->sdp);
        gst_webrtc_session_description_free(local);
        // Without a candidate the camera could never reach us (its media port taken
        // between our check and ICE's own bind, or no usable address).
        if (text.find("a=candidate:") == std::string::npos) {
            qWarning() << "WebRTC: ICE found no local candidate for the media";
            return std::nullopt;
        }
        return text;
    }

    // The answer must be SDP with a video section that webrtcbin accepts.
    bool applyAnswer(const std::string& answer) {
        GstSDPMessage* sdp = nullptr;
        gst_sdp_message_new_from_text(answer.c_str(), &sdp);
        bool has_video = false;
        for (guint i = 0; sdp && i < gst_sdp_message_medias_len(sdp); ++i)
            has_video =
                has_video ||
                g_strcmp0(gst_sdp_media_get_media(gst_sdp_message_get_media(sdp, i)), "video") == 0;
        if (!sdp || !has_video) {
            qWarning() << "WebRTC: the camera's answer holds no video section";
            if (sdp)
                gst_sdp_message_free(sdp);
            return false;
        }
        GstWebRTCSessionDescription* description =
            gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, sdp);
        BoundedPromise applied;
        g_signal_emit_by_name(m_webrtc, "set-remote-description", description, applied.get());
        gst_webrtc_session_description_free(description);
        const bool answered = applied.answered(m_stopping);
        if (m_stopping.load())
            return false;
        const GstStructure* reply = answered ? applied.reply() : nullptr;
        GError* error = nullptr;
        if (!answered ||
            (reply && gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr) && error)) {
            qWarning() << "WebRTC: the camera's answer was refused:"
                       << (error ? error->message : "no word in time");
            g_clear_error(&error);
            return false;
        }
        return true;
    }

    // Watches the connection until stopped or lost; why it was lost, or nullptr when stopped.
    const char* watchConnection() {
        GstBus* bus = gst_element_get_bus(m_pipeline);
        const char* why = nullptr;
        while (!why && !m_stopping.load()) {
            if (GstMessage* message = gst_bus_timed_pop_filtered(
                    bus, 50 * GST_MSECOND, GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_EOS))) {
                why = "the stream ended";
                if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
                    GError* error = nullptr;
                    gst_message_parse_error(message, &error, nullptr);
                    qWarning() << "WebRTC: stream error:" << (error ? error->message : "");
                    g_clear_error(&error);
                    why = "the stream failed";
                }
                gst_message_unref(message);
            }
            GstWebRTCICEConnectionState ice = GST_WEBRTC_ICE_CONNECTION_STATE_NEW;
            GstWebRTCPeerConnectionState peer = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
            g_object_get(m_webrtc, "ice-connection-state", &ice, "connection-state", &peer,
                         nullptr);
            if (ice == GST_WEBRTC_ICE_CONNECTION_STATE_FAILED ||
                ice == GST_WEBRTC_ICE_CONNECTION_STATE_DISCONNECTED ||
                ice == GST_WEBRTC_ICE_CONNECTION_STATE_CLOSED)
                why = "ICE lost the camera";
            else if (peer == GST_WEBRTC_PEER_CONNECTION_STATE_FAILED ||
                     peer == GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED ||
                     peer == GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED)
                why = "the camera closed the connection";
            else if (m_camera_left.load())
                why = "the camera ended its stream";
            // A camera that vanished without a word (power, network) is seen only so.
            const bool came = m_picture_came.load();
            const auto since = std::chrono::steady_clock::duration(
                std::chrono::steady_clock::now().time_since_epoch().count() -
                m_last_picture.load());
            if (!why && since > (came ? drop_silence : first_picture_wait))
                why = came ? "no picture came for a while" : "no picture came after the answer";
        }
        gst_object_unref(bus);
        return why;
    }

    SystemMessages& m_messages;
    const KitSettings m_settings;
    GstElement* m_pipeline = nullptr;
    GstElement* m_webrtc = nullptr; // owned by the pipeline
    std::thread m_receiver;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_camera_left{false};  // an RTCP BYE came
    std::atomic<bool> m_picture_came{false}; // since the play started
    // When the last picture was decoded (steady clock ticks), or the connection came up.
    std::atomic<std::chrono::steady_clock::rep> m_last_picture{0};
    std::mutex m_buffer_mutex;
    std::deque<Picture> m_pictures;
};

} // namespace

std::unique_ptr<Kit> make_kit(SystemMessages& messages, KitSettings settings) {
    return std::make_unique<GstKit>(messages, std::move(settings));
}

} // namespace Plyvex::rtckit
