#!/usr/bin/env python3
"""A local HTTP server that answers AI requests with scripted streams.

    aiserver.py [--fixtures FOLDER]

Listens on 127.0.0.1 and a free port and prints that port on the first line
of standard output. It is driven through standard input, one JSON object a
line, each answered with one JSON line on standard output:

    {"cmd": "script", "answers": [ANSWER, ...]}   queue answers (appended)
    {"cmd": "log"}        -> {"log": [REQUEST, ...]}  every request so far
    {"cmd": "release"}    let every held answer go on
    {"cmd": "reset"}      forget the log and the queue, release holds

Every request other than these (any method, any path) is logged as
{"t": seconds (monotonic), "method", "path", "headers": {lower-case name:
value}, "body": text} and answered with the next queued ANSWER; with none
queued it gets 404 and a JSON error body. An ANSWER:

    "status"      HTTP status, 200 by default
    "headers"     extra response headers
    "fixture"     file of FOLDER whose bytes are the body (written with LF)
    "body"        the body as text instead
    "no_body"     true: no body at all (Content-Length: 0)
    "framing"     "lf" (as written), "crlf" or "cr": line ends of the body
    "huge"        N: "@@HUGE@@" in the body becomes N letters "x"
    "length"      true: send Content-Length, else chunked transfer
    "split"       byte offsets at which the body is written in pieces
    "split_every" N: pieces of N bytes
    "delay_ms"    pause before every piece after the first
    "hold_at"     offset: send up to it, then wait for "release"
    "stall_at"    offset: send up to it, then send nothing for "stall_s"
                  seconds (30 by default) and close
    "cut_at"      offset: send up to it, then drop the connection in the
                  middle of the body
    "repeat"      N: the same answer for the next N requests (1)
"""
import argparse
import base64
import http.server
import json
import os
import socket
import sys
import threading
import time

LOCK = threading.Lock()
LOG = []
QUEUE = []
RELEASED = threading.Condition(LOCK)
GENERATION = [0]  # bumped by every release
FIXTURES = "."


def next_answer():
    with LOCK:
        if not QUEUE:
            return None
        answer = QUEUE[0]
        left = answer.get("_left", answer.get("repeat", 1)) - 1
        if left <= 0:
            QUEUE.pop(0)
        else:
            answer["_left"] = left
        return answer


def body_of(answer):
    if answer.get("no_body"):
        return b""
    if "fixture" in answer:
        name = os.path.basename(answer["fixture"])
        with open(os.path.join(FIXTURES, name), "rb") as f:
            data = f.read()
    elif "body_b64" in answer:
        data = base64.b64decode(answer["body_b64"])
    else:
        data = answer.get("body", "").encode("utf-8")
    if "huge" in answer:
        data = data.replace(b"@@HUGE@@", b"x" * int(answer["huge"]))
    framing = answer.get("framing", "lf")
    if framing == "crlf":
        data = data.replace(b"\n", b"\r\n")
    elif framing == "cr":
        data = data.replace(b"\n", b"\r")
    return data


def cut_points(answer, size):
    points = set()
    for p in answer.get("split", []):
        if 0 < p < size:
            points.add(int(p))
    every = int(answer.get("split_every", 0))
    if every > 0:
        points.update(range(every, size, every))
    for key in ("hold_at", "stall_at", "cut_at"):
        if key in answer and 0 <= int(answer[key]) <= size:
            points.add(int(answer[key]))
    return sorted(points)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        sys.stderr.write("aiserver: " + (fmt % args) + "\n")

    def handle_any(self):
        length = int(self.headers.get("Content-Length", "0") or 0)
        raw = self.rfile.read(length) if length > 0 else b""
        try:
            body = raw.decode("utf-8")
        except UnicodeDecodeError:
            body = base64.b64encode(raw).decode("ascii")
        entry = {
            "t": time.monotonic(),
            "method": self.command,
            "path": self.path,
            "headers": {k.lower(): v for k, v in self.headers.items()},
            "body": body,
        }
        with LOCK:
            LOG.append(entry)
        answer = next_answer()
        if answer is None:
            answer = {"status": 404, "length": True,
                      "body": json.dumps({"error": {"message": "no scripted answer"}})}
        try:
            self.answer(answer)
        except (BrokenPipeError, ConnectionResetError):
            pass

    do_POST = handle_any
    do_GET = handle_any
    do_PUT = handle_any
    do_DELETE = handle_any

    def write_piece(self, piece, chunked):
        if not piece:
            return
        if chunked:
            self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
        else:
            self.wfile.write(piece)
        self.wfile.flush()

    def answer(self, answer):
        data = body_of(answer)
        status = int(answer.get("status", 200))
        chunked = not answer.get("length") and not answer.get("no_body")
        self.send_response(status)
        default_type = "text/event-stream" if "fixture" in answer else "application/json"
        headers = {"Content-Type": default_type, "Cache-Control": "no-cache"}
        headers.update(answer.get("headers", {}))
        for k, v in headers.items():
            self.send_header(k, v)
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.flush()

        with LOCK:
            gen = GENERATION[0]
        delay = float(answer.get("delay_ms", 0)) / 1000.0
        start = 0
        first = True
        for point in cut_points(answer, len(data)) + [len(data)]:
            if point < start:
                continue
            if not first and delay > 0:
                time.sleep(delay)
            first = False
            self.write_piece(data[start:point], chunked)
            start = point
            if answer.get("hold_at") == point:
                with RELEASED:
                    RELEASED.wait_for(lambda: GENERATION[0] != gen, 60)
            if answer.get("stall_at") == point:
                time.sleep(float(answer.get("stall_s", 30)))
                self.close_now()
                return
            if answer.get("cut_at") == point:
                self.close_now()
                return
        if chunked:
            self.wfile.write(b"0\r\n\r\n")
            self.wfile.flush()

    def close_now(self):
        self.close_connection = True
        try:
            self.wfile.flush()
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def control_loop():
    out = sys.stdout
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        try:
            cmd = json.loads(line)
        except ValueError as e:
            out.write(json.dumps({"error": str(e)}) + "\n")
            out.flush()
            continue
        name = cmd.get("cmd")
        reply = {"ok": True}
        with LOCK:
            if name == "script":
                QUEUE.extend(cmd.get("answers", []))
            elif name == "log":
                reply = {"log": list(LOG)}
            elif name == "release":
                GENERATION[0] += 1
                RELEASED.notify_all()
            elif name == "reset":
                LOG.clear()
                QUEUE.clear()
                GENERATION[0] += 1
                RELEASED.notify_all()
            else:
                reply = {"error": "unknown command %r" % name}
        out.write(json.dumps(reply) + "\n")
        out.flush()
    os._exit(0)


def main():
    global FIXTURES
    parser = argparse.ArgumentParser()
    parser.add_argument("--fixtures", default=".")
    args = parser.parse_args()
    FIXTURES = args.fixtures
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    sys.stdout.write("%d\n" % server.server_address[1])
    sys.stdout.flush()
    threading.Thread(target=server.serve_forever, daemon=True).start()
    control_loop()


if __name__ == "__main__":
    main()
