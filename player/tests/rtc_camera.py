#!/usr/bin/python3
"""A WebRTC camera for the lensfeed tests, played by aiortc.

Usage: rtc_camera.py Y U V [audio|video [PORT [loopback|host [LATE]]]]. Serves the camera's HTTP
signalling on 127.0.0.1 (on PORT, or one chosen by the system when it is missing or 0) and
prints "PORT <n>". Each POST carries a base64 body {"type":"offer", "sdp":"..."} (line
ends not escaped); the camera answers it with a base64 {"type":"answer","sdp":"..."}
(line ends escaped as in JSON) and sends an H.264 track of solid 320x240 pictures of the
colour (Y, U, V), and with "audio" an Opus track of silence beside it. ICE stays on
loopback, or with "host" on this machine's own IPv4 addresses, where a peer that
gathers on every interface but loopback (as one does by default) finds it; prints
"MISSING ..." when the machine has none. Traffic to them never leaves the machine.
With LATE (seconds), the first picture comes that long after the connection is up, as
on a camera that is slow to start its stream.
Prints "CONNECTED" once the peer connection is up. On SIGTERM the camera stops as a
camera does: it closes its peer connections (RTCP BYE, DTLS close) and exits. Exits on
its own after 120 s.
"""
import asyncio
import base64
import fractions
import signal
import sys

try:
    import aioice.ice
    import numpy
    from aiortc import RTCConfiguration, RTCPeerConnection, RTCSessionDescription
    from aiortc.mediastreams import AudioStreamTrack, VideoStreamTrack
    from av import VideoFrame
except ImportError as missing:
    print(f"MISSING {missing}", flush=True)
    sys.exit(3)

if sys.argv[6:7] == ["host"]:
    OWN_ADDRESSES = [a for a in aioice.ice.get_host_addresses(True, False)
                     if not a.startswith("127.")]
    if not OWN_ADDRESSES:
        print("MISSING an IPv4 address of this machine other than loopback", flush=True)
        sys.exit(3)
else:
    OWN_ADDRESSES = ["127.0.0.1"]
aioice.ice.get_host_addresses = lambda use_ipv4, use_ipv6: OWN_ADDRESSES

WIDTH, HEIGHT = 320, 240


class SolidTrack(VideoStreamTrack):
    def __init__(self, yuv, late):
        super().__init__()
        self.late = late
        self.planes = numpy.concatenate([
            numpy.full(WIDTH * HEIGHT, yuv[0], numpy.uint8),
            numpy.full(WIDTH * HEIGHT // 4, yuv[1], numpy.uint8),
            numpy.full(WIDTH * HEIGHT // 4, yuv[2], numpy.uint8),
        ]).reshape(HEIGHT * 3 // 2, WIDTH)

    async def recv(self):
        if self.late > 0:
            await asyncio.sleep(self.late)
            self.late = 0
        pts, time_base = await self.next_timestamp()
        frame = VideoFrame.from_ndarray(self.planes, format="yuv420p")
        frame.pts = pts
        frame.time_base = time_base or fractions.Fraction(1, 90000)
        return frame


def offer_sdp(body):
    text = base64.b64decode(body).decode()
    start = text.index('"sdp":"') + len('"sdp":"')
    return text[start:text.rindex('"')]


async def read_request(reader):
    head = await reader.readuntil(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n"):
        if line.lower().startswith(b"content-length:"):
            length = int(line.split(b":", 1)[1])
    return await reader.readexactly(length)


async def main():
    yuv = [int(v) for v in sys.argv[1:4]]
    with_audio = sys.argv[4:5] == ["audio"]
    port = int(sys.argv[5]) if len(sys.argv) > 5 else 0
    late = float(sys.argv[7]) if len(sys.argv) > 7 else 0
    peers = []

    async def serve(reader, writer):
        body = await read_request(reader)
        pc = RTCPeerConnection(RTCConfiguration(iceServers=[]))
        peers.append(pc)

        @pc.on("connectionstatechange")
        def on_state():
            if pc.connectionState == "connected":
                print("CONNECTED", flush=True)

        await pc.setRemoteDescription(RTCSessionDescription(offer_sdp(body), "offer"))
        pc.addTrack(SolidTrack(yuv, late))
        if with_audio:
            pc.addTrack(AudioStreamTrack())
        await pc.setLocalDescription(await pc.createAnswer())
        sdp = pc.localDescription.sdp.replace("\r\n", "\\r\\n")
        answer = base64.b64encode(('{"type":"answer","sdp":"' + sdp + '"}').encode())
        writer.write(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(answer) + answer)
        await writer.drain()
        writer.close()

    server = await asyncio.start_server(serve, "127.0.0.1", port, reuse_address=True)
    print(f"PORT {server.sockets[0].getsockname()[1]}", flush=True)
    stopped = asyncio.Event()
    asyncio.get_running_loop().add_signal_handler(signal.SIGTERM, stopped.set)
    try:
        await asyncio.wait_for(stopped.wait(), 120)
    except asyncio.TimeoutError:
        pass
    server.close()
    for pc in peers:
        await pc.close()


if __name__ == "__main__":
    asyncio.run(main())
