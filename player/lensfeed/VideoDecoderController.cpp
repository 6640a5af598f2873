// Keeps one FFmpeg decoder per playing URL of a video item.
#include "lensfeed/VideoDecoderController.hpp"

#include "lensfeed/VideoDecoder.hpp"

namespace Plyvex {

VideoDecoderController::VideoDecoderController(QObject* parent) : QObject(parent) {}

VideoDecoderController::~VideoDecoderController() {
    // The decoding threads may be reporting right now. Breaking their connections by hand
    // first matters: when Qt 5 breaks them in the receiver's destructor, a queued report in
    // flight loses the reference it holds on the connection's slot, which then leaks.
    for (auto& [url, decoder] : m_decoders) {
        decoder->requestStop();
        disconnect(decoder.get(), nullptr, this, nullptr);
    }
}

void VideoDecoderController::startDecoding(const QString& url) {
    if (m_decoders.count(url) != 0)
        return;
    auto decoder = VideoDecoder::create();
    connect(decoder.get(), &VideoDecoder::videoFrameInfo, this,
            &VideoDecoderController::onVideoFrameInfo);
    connect(decoder.get(), &VideoDecoder::videoFrameDataFinish, this,
            &VideoDecoderController::videoFrameDataFinish);
    connect(decoder.get(), &VideoDecoder::decodingFailed, this,
            &VideoDecoderController::streamFailed);
    m_decoders.emplace(url, decoder);
    try {
        VideoDecoder::startThread(decoder, url);
    } catch (...) {
        m_decoders.erase(url);
        throw;
    }
}

void VideoDecoderController::stopAll() {
    for (auto& [url, decoder] : m_decoders)
        decoder->requestStop();
}

VideoDecoder* VideoDecoderController::decoder(const QString& url) const {
    const auto found = m_decoders.find(url);
    return found == m_decoders.end() ? nullptr : found->second.get();
}

void VideoDecoderController::videoFrameDataFinish(QString url) {
    m_decoders.erase(url);
}

void VideoDecoderController::onVideoFrameInfo(int width, int height, int format) {
    emit videoFrameInfo(width, height, format);
}

} // namespace Plyvex
