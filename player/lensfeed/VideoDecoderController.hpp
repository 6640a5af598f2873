#pragma once

// Keeps one FFmpeg decoder per playing URL of a video item.

#include <QObject>
#include <QString>

#include <map>
#include <memory>

namespace Plyvex {

class VideoDecoder;

// Lives on the item's thread; the decoders' reports are queued to it. An entry exists
// from the start of a decoder until its thread reports its end.
class VideoDecoderController : public QObject {
    Q_OBJECT
public:
    explicit VideoDecoderController(QObject* parent = nullptr);
    // Asks every decoder to stop; their threads end on their own.
    ~VideoDecoderController() override;

    // Starts decoding `url` on a thread of its own, unless it is already playing.
    // Throws std::system_error when no thread can be started.
    void startDecoding(const QString& url);
    // Asks every decoder to stop; entries go as their threads report the end.
    void stopAll();
    // The decoder playing `url`, or null.
    VideoDecoder* decoder(const QString& url) const;
    int playingCount() const { return int(m_decoders.size()); }

signals:
    void videoFrameInfo(int width, int height, int format);
    // A decoder could not play `url`: why, for the user.
    void streamFailed(QString url, QString message);

public slots:
    void videoFrameDataFinish(QString url);
    void onVideoFrameInfo(int width, int height, int format);

private:
    std::map<QString, std::shared_ptr<VideoDecoder>> m_decoders;
};

} // namespace Plyvex
