// A QML host for the lensfeed tests, as an application embeds the video item: it plays
// the camera URL it is given on the offscreen platform and, once the first pictures are
// shown, quits while the camera still plays. Prints "PLAYING" then, once its event loop
// has ended, "QUIT"; the process must then end on its own.
#include "lensfeed/QMLPlayer.hpp"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTimer>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: lensfeed_test_host URL\n");
        return 2;
    }
    qmlRegisterType<Plyvex::QMLPlayer>("Lensfeed", 1, 0, "QMLPlayer");
    QQmlEngine engine;
    engine.rootContext()->setContextProperty("cameraUrl", QString::fromLocal8Bit(argv[1]));
    QQmlComponent component(&engine);
    component.setData(
        "import QtQuick 2.15\nimport Lensfeed 1.0\n"
        "QMLPlayer { Component.onCompleted: { setQmlEngine(null); start(cameraUrl) } }",
        QUrl());
    const std::unique_ptr<QObject> item(component.create());
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 3;
    }
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (engine.rootContext()->contextProperty("frameProvider").value<QObject*>() != nullptr) {
            std::printf("PLAYING\n");
            std::fflush(stdout);
            poll.stop();
            QCoreApplication::quit();
        }
    });
    poll.start(20);
    const int code = app.exec();
    std::printf("QUIT\n");
    std::fflush(stdout);
    return code;
}
