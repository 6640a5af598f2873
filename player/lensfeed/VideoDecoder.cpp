// One FFmpeg-readable stream (an RTSP camera, a file) decoded on a thread of its own.
#include "lensfeed/VideoDecoder.hpp"

#include "lensfeed/ShownUrl.hpp"
#include "lensfeed/Yuv420Packer.hpp"

#include <QDebug>
#include <QThread>
#include <QVideoFrame>

#include <chrono>
#include <cstring>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
}

namespace Plyvex {

namespace {

std::atomic<int> g_running_decoders{0};

constexpr int qt_yuv422p_code = 34;
constexpr int qt_yuv444_code = 17;
constexpr auto reopen_pause = std::chrono::milliseconds(100);

// Watched by FFmpeg's interrupt callback, which the input calls before every read of
// its socket or file and inside blocking waits.
struct InputWatch {
    std::atomic<bool>* stop;
    // Calls so far: a read that made none was served from what the input held already.
    uint64_t calls = 0;
};

// A stop ends blocking opens and reads at once instead of after the socket time-out.
int decoder_interrupted(void* opaque) {
    auto* watch = static_cast<InputWatch*>(opaque);
    ++watch->calls;
    return watch->stop->load() ? 1 : 0;
}

// Packets read back from the stream-information probe at most; past them the probe's
// replay is taken to be over whatever the input says.
constexpr int max_replayed_packets = 1000;

QString shown(const QByteArray& url) {
    return shown_url(QString::fromUtf8(url));
}

QString av_error_text(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

int qt_code_of(int av_format) {
    if (av_format == AV_PIX_FMT_YUVJ422P)
        return qt_yuv422p_code;
    if (av_format == AV_PIX_FMT_YUVJ444P)
        return qt_yuv444_code;
    return FrameSource::planar_yuv420_code;
}

// The open consumes the options it used, so every open gets a fresh set.
AVDictionary* stream_options() {
    AVDictionary* options = nullptr;
    av_dict_set(&options, "rtsp_transport", "tcp", 0);
    // Socket time-out in microseconds ("stimeout" in older FFmpeg).
    av_dict_set(&options, "timeout", "2000000", 0);
    av_dict_set(&options, "buffer_size", "10*1024*1024", 0);
    return options;
}

// Opens `url` into a new context watched by `watch`; null on failure, with FFmpeg's
// code in `error`.
AVFormatContext* open_stream(const char* url, InputWatch* watch, int& error) {
    AVFormatContext* input = avformat_alloc_context();
    error = AVERROR(ENOMEM);
    if (input == nullptr)
        return nullptr;
    input->interrupt_callback.callback = decoder_interrupted;
    input->interrupt_callback.opaque = watch;
    AVDictionary* options = stream_options();
    error = avformat_open_input(&input, url, nullptr, &options);
    av_dict_free(&options);
    return error < 0 ? nullptr : input;
}

// Everything the decoding loop owns, released in every exit path.
struct DecodingState {
    AVFormatContext* input = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* picture = av_frame_alloc();
    AVCodecContext* codec = nullptr;
    const AVCodec* decoder = nullptr;
    Yuv420Packer packer;
    InputWatch watch;

    explicit DecodingState(std::atomic<bool>* stop) : watch{stop} {}
    ~DecodingState() {
        avcodec_free_context(&codec);
        av_frame_free(&picture);
        av_packet_free(&packet);
        avformat_close_input(&input);
    }
};

// Frees the decoder on its own thread: the decoding thread may hold the last reference.
void release_decoder(VideoDecoder* decoder) {
    if (QThread::currentThread() == decoder->thread())
        delete decoder;
    else
        decoder->deleteLater();
}

} // namespace

VideoDecoder::VideoDecoder(QObject* parent) : FrameSource(parent) {}

VideoDecoder::~VideoDecoder() = default;

std::shared_ptr<VideoDecoder> VideoDecoder::create() {
    return std::shared_ptr<VideoDecoder>(new VideoDecoder(), release_decoder);
}

int VideoDecoder::runningThreads() {
    return g_running_decoders.load();
}

void VideoDecoder::startThread(std::shared_ptr<VideoDecoder> decoder, const QString& url) {
    const QByteArray utf8 = url.toUtf8();
    g_running_decoders.fetch_add(1);
    try {
        std::thread([decoder = std::move(decoder), utf8]() mutable {
            const QString failure = decoder->decode(utf8);
            const QString url = QString::fromUtf8(utf8);
            if (!failure.isEmpty()) {
                qDebug().noquote() << "VideoDecoder:" << failure;
                emit decoder->decodingFailed(url, failure);
            }
            // The last touch of the decoder: after this the controller may forget it.
            emit decoder->videoFrameDataFinish(url);
            decoder.reset();
            g_running_decoders.fetch_sub(1);
        }).detach();
    } catch (...) {
        g_running_decoders.fetch_sub(1);
        throw;
    }
}

QString VideoDecoder::decode(const QByteArray& url) {
    DecodingState state(&m_stop);
    if (state.packet == nullptr || state.picture == nullptr)
        return QString("No memory to decode %1").arg(shown(url));
    // A stop ends a blocking open or probe with an error: that is no failure of the stream.
    const auto failed = [&](const QString& what) { return m_stop.load() ? QString() : what; };
    int error = 0;
    state.input = open_stream(url.constData(), &state.watch, error);
    if (state.input == nullptr)
        return failed(QString("Cannot open %1: %2").arg(shown(url), av_error_text(error)));
    if ((error = avformat_find_stream_info(state.input, nullptr)) < 0)
        return failed(
            QString("Cannot read the streams of %1: %2").arg(shown(url), av_error_text(error)));
    int video_stream = -1;
    const QByteArray label = shown(url).toUtf8();
    for (unsigned i = 0; i < state.input->nb_streams; ++i) {
        av_dump_format(state.input, int(i), label.constData(), 0);
        if (state.input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            video_stream = int(i);
    }
    if (m_stop.load())
        return {};
    if (video_stream < 0)
        return QString("%1 carries no video").arg(shown(url));

    // The probe above read about a second of a live stream, which the first reads hand
    // back at once without going to the input. Those packets are decoded (the pictures
    // after them need their key frame) but their pictures, old by now, are not shown. A
    // file's pictures are all shown.
    bool replaying = state.input->duration == AV_NOPTS_VALUE;
    int replayed = 0;
    bool first_picture = true;
    while (true) {
        const uint64_t calls_before = state.watch.calls;
        if (av_read_frame(state.input, state.packet) < 0) {
            // Lost connection or the end of a file: open the same URL again until it
            // comes back or a stop is asked for.
            avformat_close_input(&state.input);
            while ((state.input = open_stream(url.constData(), &state.watch, error)) == nullptr) {
                if (m_stop.load())
                    return {};
                std::this_thread::sleep_for(reopen_pause);
            }
            if (m_stop.load())
                return {};
            continue;
        }
        if (replaying && (state.watch.calls != calls_before || ++replayed > max_replayed_packets))
            replaying = false;
        if (state.codec == nullptr) {
            state.codec = avcodec_alloc_context3(state.decoder);
            if (state.codec == nullptr ||
                avcodec_parameters_to_context(state.codec,
                                              state.input->streams[video_stream]->codecpar) < 0)
                return QString("No memory to decode %1").arg(shown(url));
            state.decoder = avcodec_find_decoder(state.codec->codec_id);
            if (state.decoder == nullptr || avcodec_open2(state.codec, state.decoder, nullptr) < 0)
                return QString("No decoder for the video of %1 (%2)")
                    .arg(shown(url), avcodec_get_name(state.codec->codec_id));
        }
        if (state.packet->stream_index == video_stream) {
            const int sent = avcodec_send_packet(state.codec, state.packet);
            while (true) {
                const int received = avcodec_receive_frame(state.codec, state.picture);
                if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                    break;
                if (received < 0) {
                    // A broken decoder state: start afresh with the next packet.
                    avcodec_free_context(&state.codec);
                    break;
                }
                if (sent < 0 && sent != AVERROR(EAGAIN))
                    return QString("The decoder refused the video of %1: %2")
                        .arg(shown(url), av_error_text(sent));
                const int w = state.codec->width;
                const int h = state.codec->height;
                m_width.store(w, std::memory_order_relaxed);
                m_height.store(h, std::memory_order_relaxed);
                if (replaying) {
                    av_frame_unref(state.picture);
                    continue;
                }
                if (first_picture && w > 0) {
                    first_picture = false;
                    emit videoFrameInfo(w, h, qt_code_of(state.codec->pix_fmt));
                }
                const std::size_t size = state.packer.pack(*state.picture);
                av_frame_unref(state.picture);
                if (size == 0)
                    continue;
                QVideoFrame frame(int(size), QSize(w, h), w, QVideoFrame::Format_YUV420P);
                if (frame.map(QAbstractVideoBuffer::WriteOnly)) {
                    std::memcpy(frame.bits(), state.packer.bytes().data(), size);
                    frame.setStartTime(0);
                    frame.unmap();
                    emit newFrameAvailable(frame);
                }
            }
        }
        av_packet_unref(state.packet);
        if (m_stop.load())
            return {};
    }
}

} // namespace Plyvex
