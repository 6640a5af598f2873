#!/usr/bin/python3
"""RTSP camera stand-in for the lensfeed tests, on GStreamer's RTSP server.

Serves /h264 (a red test picture, H.264), /jpeg422 (a blue test picture as
full-range 4:2:2 JPEG, as cameras send it) and /audio (a tone, no video) on 127.0.0.1.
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
        "/audio": "( audiotestsrc is-live=true ! audioconvert ! opusenc ! rtpopuspay name=pay0 pt=97 )",
    }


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
        mounts.add_factory(path, factory)
    if server.attach(None) == 0:
        print("FAILED to listen", flush=True)
        return 1
    print(f"PORT {server.get_bound_port()}", flush=True)
    GLib.MainLoop().run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
