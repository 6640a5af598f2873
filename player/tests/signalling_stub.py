#!/usr/bin/python3
"""HTTP stand-in for a camera's WebRTC signalling, for the lensfeed tests.

Usage: signalling_stub.py MODE. Listens on 127.0.0.1 (port chosen by the system),
prints "PORT <n>", then for each POST prints "REQUEST <base64 of the raw request>"
and answers by MODE:
  answer    200 with an answer SDP whose line ends are escaped as in JSON
  trailing  the same with an empty line after the SDP
  nov0      200 whose body holds no SDP
  notfound  404
  created   201 without "200" anywhere
  silent    accepts and never answers; prints "CLOSED" when the client closes
  huge      200 with a 100 KiB body
"""
import base64
import socket
import sys
import threading

ANSWER_SDP = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\nm=video 9 UDP/TLS/RTP/SAVPF 96\r\n"


def answer_body(sdp):
    escaped = sdp.replace("\r\n", "\\r\\n")
    return base64.b64encode(('{"type":"answer","sdp":"' + escaped + '"}').encode()).decode()


def reply_for(mode):
    if mode in ("answer", "trailing"):
        sdp = ANSWER_SDP + ("\r\n" if mode == "trailing" else "")
        body = answer_body(sdp)
        return f"HTTP/1.1 200 OK\r\nContent-Length: {len(body)}\r\n\r\n{body}"
    if mode == "nov0":
        body = base64.b64encode(b'{"type":"answer","sdp":"none"}').decode()
        return f"HTTP/1.1 200 OK\r\nContent-Length: {len(body)}\r\n\r\n{body}"
    if mode == "notfound":
        return "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nno camera"
    if mode == "created":
        return "HTTP/1.1 201 Created\r\nContent-Length: 4\r\n\r\nAAAA"
    if mode == "huge":
        body = "A" * (100 * 1024)
        return f"HTTP/1.1 200 OK\r\nContent-Length: {len(body)}\r\n\r\n{body}"
    return None


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(65536)
        if not chunk:
            return data
        data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n"):
        if line.lower().startswith(b"content-length:"):
            length = int(line.split(b":", 1)[1])
    while len(body) < length:
        chunk = conn.recv(65536)
        if not chunk:
            break
        body += chunk
    return head + b"\r\n\r\n" + body


def report_close(conn):
    try:
        while conn.recv(65536):
            pass
    except OSError:
        pass
    print("CLOSED", flush=True)


def main():
    mode = sys.argv[1]
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(("127.0.0.1", 0))
    server.listen(4)
    print(f"PORT {server.getsockname()[1]}", flush=True)
    held = []
    while True:
        conn, _ = server.accept()
        request = read_request(conn)
        print("REQUEST " + base64.b64encode(request).decode(), flush=True)
        reply = reply_for(mode)
        if reply is None:
            held.append(conn)  # silent: keep the connection open, never answer
            threading.Thread(target=report_close, args=(conn,), daemon=True).start()
            continue
        conn.sendall(reply.encode())
        conn.close()


if __name__ == "__main__":
    sys.exit(main())
