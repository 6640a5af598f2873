#!/usr/bin/python3
"""RTSP camera stand-in for the lensfeed tests, on GStreamer's RTSP server.

Serves /h264 (a red test picture, H.264), /jpeg422 (a blue test picture as
full-range 4:2:2 JPEG, as cameras send it), /counting (H.264 grey pictures whose
brightness tells their number: luma 16 + 2 n for picture n, up to 234) and /audio
(a tone, no video) on 127.0.0.1.
Usage: rtsp_server.py [PORT [WIDTHxHEIGHT]]; port 0 (the default) lets the system
choose, the size is that of the H.264 picture (160x120 by default). Prints
"PORT <n>" once the server listens.
"""
import sys

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstRtspServer", "1.0")
from gi.repository import GLib, Gst, GstRtspServer  # noqa: E402


def pipelines(width, height):
    return {
        "/h264": f"( videotestsrc is-live=true pattern=red ! video/x-raw,width={width},height={height},framerate=15/1 "
                 "! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=15 "
                 "! rtph264pay name=pay0 pt=96 config-interval=1 )",
        "/jpeg422": "( videotestsrc is-live=true pattern=blue ! video/x-raw,format=RGB,width=160,height=120,framerate=15/1 "
                    "! videoconvert ! video/x-raw,format=Y42B,colorimetry=1:4:0:0 ! jpegenc ! rtpjpegpay name=pay0 pt=26 )",
        "/counting": "( appsrc name=pictures is-live=true format=time "
                     "caps=video/x-raw,format=I420,width=160,height=120,framerate=15/1 ! clocksync "
                     "! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=15 "
                     "! rtph264pay name=pay0 pt=96 config-interval=1 )",
        "/audio": "( audiotestsrc is-live=true ! audioconvert ! opusenc ! rtpopuspay name=pay0 pt=97 )",
    }


COUNTING_STEP = 2
COUNTING_TOP = 234


def count_pictures(_factory, media):
    """Feeds /counting: picture n is a flat grey of luma 16 + 2 n (up to 234), 15 a second
    from the start of the stream, so that a client can tell which picture it got."""
    source = media.get_element().get_by_name("pictures")
    width, height, rate = 160, 120, 15
    sent = [0]

    def feed(appsrc, _length):
        n = sent[0]
        sent[0] += 1
        luma = min(16 + COUNTING_STEP * n, COUNTING_TOP)
        picture = Gst.Buffer.new_wrapped(bytes([luma]) * (width * height) +
                                         bytes([128]) * (width * height // 2))
        picture.pts = n * Gst.SECOND // rate
        picture.duration = Gst.SECOND // rate
        appsrc.emit("push-buffer", picture)

    source.connect("need-data", feed)


def main():
    Gst.init(None)
    server = GstRtspServer.RTSPServer()
    server.set_address("127.0.0.1")
    server.set_service(sys.argv[1] if len(sys.argv) > 1 else "0")
    mounts = server.get_mount_points()
    size = sys.argv[2] if len(sys.argv) > 2 else "160x120"
    width, height = (int(v) for v in size.split("x"))
    for path, launch in pipelines(width, height).items():
        factory = GstRtspServer.RTSPMediaFactory()
        factory.set_launch(launch)
        factory.set_shared(True)
        if path == "/counting":
            factory.connect("media-configure", count_pictures)
        mounts.add_factory(path, factory)
    if server.attach(None) == 0:
        print("FAILED to listen", flush=True)
        return 1
    print(f"PORT {server.get_bound_port()}", flush=True)
    GLib.MainLoop().run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
