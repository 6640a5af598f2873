// Keeps one FFmpeg decoder per playing URL of a video item.
#include "lensfeed/VideoDecoderController.hpp"

#include "lensfeed/VideoDecoder.hpp"

namespace Plyvex {

VideoDecoderController::VideoDecoderController(QObject* parent) : QObject(parent) {}

VideoDecoderController::~VideoDecoderController() {
    stopAll();
}

void VideoDecoderController::startDecoding(const QString& url) {
    if (m_decoders.count(url) != 0)
        return;
    auto decoder = VideoDecoder::create();
    connect(decoder.get(), &VideoDecoder::videoFrameInfo, this,
            &VideoDecoderController::onVideoFrameInfo);
    connect(decoder.get(), &VideoDecoder::videoFrameDataFinish, this,
            &VideoDecoderController::videoFrameDataFinish);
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
