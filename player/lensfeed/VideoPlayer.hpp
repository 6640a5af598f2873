#pragma once

// Publishes the frame provider to QML and points it at one stream source at a time.

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

namespace Plyvex {

class FrameProvider;
class FrameSource;

// Made by the video item as a child of the QML engine, so that it and its provider
// outlive the item and stay published in the engine's root context for the engine's
// life. Runs on the QML engine's thread.
class VideoPlayer : public QObject {
    Q_OBJECT
public:
    explicit VideoPlayer(QQmlEngine* engine, QObject* parent = nullptr);
    // Withdraws "frameProvider" from a living engine before the provider goes.
    ~VideoPlayer() override;

    // Shows `source` from now on: frames of the previous source are no longer presented.
    // The first call publishes the provider as "frameProvider". A null source is skipped
    // (the current one stays), as its size cannot be asked.
    void switchSource(FrameSource* source);

    FrameSource* currentSource() const { return m_source.data(); }
    FrameProvider* provider() const { return m_provider; }

private:
    QPointer<QQmlEngine> m_engine;
    QPointer<FrameSource> m_source;
    FrameProvider* m_provider = nullptr;
};

} // namespace Plyvex
