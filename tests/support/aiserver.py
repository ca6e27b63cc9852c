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
    {"cmd": "scenario", "name": NAME, ...}  queue the answers of a ready-made
                          Anthropic Messages exchange (see SCENARIOS below)

With --expect-system FILE every logged request also carries "system_ok":
whether the JSON body's "system" text equals the file's text byte for byte.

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
    "end_at"      offset: the body ends there, cleanly (its length, or the
                  last chunk, says so), as a server that gives up half-way
    "close_delimited" true: neither length nor chunks; the body ends when
                  the connection closes, as HTTP/1.0 servers and some proxies do
    "repeat"      N: the same answer for the next N requests (1)
    "trickle_ms"  the body one byte at a time, this many milliseconds apart
    "flood"       {"text": T, "bytes": N}: an Anthropic Messages stream of
                  text deltas T written as fast as the connection takes them,
                  with no end; with "bytes", it ends properly after about N
                  bytes ("pings": true sends ping events instead of text,
                  "pings_per_text": N sends N pings before each delta)

A log entry also records "closed": true (and "closed_t") once the client
dropped the connection before the answer was complete: seen while writing,
and while a delay, hold or stall waits.

SCENARIOS (streamed as Anthropic Messages events):
    "text"      "text" in deltas of "delta" characters (4), "delay_ms" apart
                (0); "hold_at_delta" N holds before the N-th delta until
                "release"; "tokens": [input, output]
    "tool"      round 1 calls "tool" (list_visible_windows) with "input"
                ({}), after an optional "say" text; round 2 answers "text"
    "error_mid" "text" (partial), then an error event with "message"
    "retry503"  "count" (1) answers 503 without a body, then the "text" scenario
    "stall"     "text", then nothing for "stall_s" seconds (30) and a close
"""
import argparse
import base64
import select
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
EXPECT_SYSTEM = [None]


def sse(event, data):
    return "event: %s\ndata: %s\n\n" % (event, json.dumps(data, ensure_ascii=False))


def anthropic_open(tokens):
    return sse("message_start", {"type": "message_start", "message": {
        "id": "msg_fake", "type": "message", "role": "assistant", "content": [],
        "model": "fake-model", "stop_reason": None,
        "usage": {"input_tokens": tokens[0], "output_tokens": 1}}})


def anthropic_text_blocks(index, text, delta):
    parts = [sse("content_block_start", {"type": "content_block_start", "index": index,
                                         "content_block": {"type": "text", "text": ""}})]
    pieces = [text[i:i + delta] for i in range(0, len(text), delta)] or [""]
    for piece in pieces:
        parts.append(sse("content_block_delta", {"type": "content_block_delta", "index": index,
                                                 "delta": {"type": "text_delta", "text": piece}}))
    parts.append(sse("content_block_stop", {"type": "content_block_stop", "index": index}))
    return parts


def anthropic_close(stop, tokens):
    return [sse("message_delta", {"type": "message_delta",
                                  "delta": {"stop_reason": stop, "stop_sequence": None},
                                  "usage": {"output_tokens": tokens[1]}}),
            sse("message_stop", {"type": "message_stop"})]


def pieces_answer(pieces, cmd, extra=None):
    """One answer whose body is the pieces joined, split at every piece."""
    body = "".join(pieces)
    offsets = []
    at = 0
    for piece in pieces[:-1]:
        at += len(piece.encode("utf-8"))
        offsets.append(at)
    answer = {"body": body, "split": offsets,
              "headers": {"Content-Type": "text/event-stream"}}
    if cmd.get("delay_ms"):
        answer["delay_ms"] = cmd["delay_ms"]
    answer.update(extra or {})
    return answer


def text_answer(cmd, stop="end_turn"):
    tokens = cmd.get("tokens", [120, 30])
    head = [anthropic_open(tokens)]
    blocks = anthropic_text_blocks(0, cmd.get("text", "你好"), int(cmd.get("delta", 4)))
    tail = anthropic_close(stop, tokens)
    pieces = head + blocks + tail
    extra = {}
    if "hold_at_delta" in cmd:
        # offset of the N-th delta event (1-based), counting from the first
        n = int(cmd["hold_at_delta"])
        extra["hold_at"] = sum(len(p.encode("utf-8")) for p in pieces[:1 + n])
    return pieces_answer(pieces, cmd, extra)


def scenario_answers(cmd):
    name = cmd.get("name")
    tokens = cmd.get("tokens", [120, 30])
    if name == "text":
        return [text_answer(cmd)]
    if name == "tool":
        pieces = [anthropic_open(tokens)]
        index = 0
        if cmd.get("say"):
            pieces += anthropic_text_blocks(0, cmd["say"], int(cmd.get("delta", 4)))
            index = 1
        tool = cmd.get("tool", "list_visible_windows")
        pieces.append(sse("content_block_start", {"type": "content_block_start", "index": index,
                                                  "content_block": {"type": "tool_use", "id": "toolu_fake1",
                                                                    "name": tool, "input": {}}}))
        pieces.append(sse("content_block_delta", {"type": "content_block_delta", "index": index,
                                                  "delta": {"type": "input_json_delta",
                                                            "partial_json": json.dumps(cmd.get("input", {}))}}))
        pieces.append(sse("content_block_stop", {"type": "content_block_stop", "index": index}))
        pieces += anthropic_close("tool_use", tokens)
        first = pieces_answer(pieces, cmd)
        return [first, text_answer(dict(cmd, text=cmd.get("text", "看过了。")))]
    if name == "error_mid":
        pieces = [anthropic_open(tokens)]
        pieces += anthropic_text_blocks(0, cmd.get("text", "说到一半"), int(cmd.get("delta", 4)))[:-1]
        pieces.append(sse("error", {"type": "error", "error": {
            "type": "overloaded_error", "message": cmd.get("message", "Overloaded")}}))
        return [pieces_answer(pieces, cmd)]
    if name == "retry503":
        # Without a body: the transport retries only attempts that got no data.
        busy = {"status": 503, "no_body": True, "repeat": int(cmd.get("count", 1))}
        return [busy, text_answer(cmd)]
    if name == "stall":
        pieces = [anthropic_open(tokens)] + anthropic_text_blocks(0, cmd.get("text", "卡住"),
                                                                  int(cmd.get("delta", 4)))[:-1]
        answer = pieces_answer(pieces, cmd)
        answer["stall_at"] = len("".join(pieces).encode("utf-8"))
        answer["stall_s"] = cmd.get("stall_s", 30)
        return [answer]
    raise ValueError("unknown scenario %r" % name)


def mark_closed(entry):
    with LOCK:
        if not entry.get("closed"):
            entry["closed"] = True
            entry["closed_t"] = time.monotonic()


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
    every = 1 if answer.get("trickle_ms") else int(answer.get("split_every", 0))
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
        if EXPECT_SYSTEM[0] is not None:
            try:
                system = json.loads(body).get("system")
            except (ValueError, AttributeError):
                system = None
            entry["system_ok"] = system == EXPECT_SYSTEM[0]
        self.entry = entry
        with LOCK:
            # A "release" sent once the request is in the log counts for it.
            self.generation = GENERATION[0]
            LOG.append(entry)
        answer = next_answer()
        if answer is None:
            answer = {"status": 404, "length": True,
                      "body": json.dumps({"error": {"message": "no scripted answer"}})}
        try:
            self.answer(answer)
        except (BrokenPipeError, ConnectionResetError):
            mark_closed(entry)

    do_POST = handle_any
    do_GET = handle_any
    do_PUT = handle_any
    do_DELETE = handle_any

    def client_gone(self):
        try:
            ready, _, _ = select.select([self.connection], [], [], 0)
            if ready and self.connection.recv(1, socket.MSG_PEEK) == b"":
                return True
        except OSError:
            return True
        return False

    def wait_watching(self, seconds, until=None):
        """Sleeps up to `seconds` (or until `until()`), noting a client that leaves."""
        end = time.monotonic() + seconds
        while True:
            if self.client_gone():
                mark_closed(self.entry)
                return False
            left = end - time.monotonic()
            if left <= 0 or (until is not None and until()):
                return True
            time.sleep(min(0.02, left))

    def write_piece(self, piece, chunked):
        if not piece:
            return
        if chunked:
            self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
        else:
            self.wfile.write(piece)
        self.wfile.flush()

    def flood(self, spec):
        """An endless (or N-byte) stream of ordinary events, chunked."""
        self.send_response(200)
        self.send_header("Content-Type", "text/event-stream")
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        ping = sse("ping", {"type": "ping"}).encode("utf-8")
        text = sse("content_block_delta", {"type": "content_block_delta", "index": 0,
                                           "delta": {"type": "text_delta",
                                                     "text": spec.get("text", "flood ")}}).encode("utf-8")
        if spec.get("pings"):
            event = ping
        else:
            event = ping * int(spec.get("pings_per_text", 0)) + text
        head = (anthropic_open([10, 1]) + sse("content_block_start", {
            "type": "content_block_start", "index": 0,
            "content_block": {"type": "text", "text": ""}})).encode("utf-8")
        batch = event * max(1, 65536 // len(event))
        limit = spec.get("bytes")
        sent = 0
        self.write_piece(head, True)
        while limit is None or sent < int(limit):
            self.write_piece(batch, True)
            sent += len(batch)
        tail = ("".join([sse("content_block_stop", {"type": "content_block_stop", "index": 0})] +
                        anthropic_close("end_turn", [10, 1]))).encode("utf-8")
        self.write_piece(tail, True)
        self.wfile.write(b"0\r\n\r\n")
        self.wfile.flush()

    def answer(self, answer):
        if "flood" in answer:
            self.flood(answer["flood"])
            return
        data = body_of(answer)
        if "end_at" in answer:
            data = data[:int(answer["end_at"])]
        status = int(answer.get("status", 200))
        delimited = bool(answer.get("close_delimited"))
        chunked = not answer.get("length") and not answer.get("no_body") and not delimited
        self.send_response(status)
        default_type = "text/event-stream" if "fixture" in answer else "application/json"
        headers = {"Content-Type": default_type, "Cache-Control": "no-cache"}
        headers.update(answer.get("headers", {}))
        for k, v in headers.items():
            self.send_header(k, v)
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        elif delimited:
            self.send_header("Connection", "close")
        else:
            self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.flush()

        gen = self.generation
        delay = float(answer.get("trickle_ms", answer.get("delay_ms", 0))) / 1000.0
        start = 0
        first = True
        for point in cut_points(answer, len(data)) + [len(data)]:
            if point < start:
                continue
            if not first and delay > 0:
                if not self.wait_watching(delay):
                    return
            first = False
            self.write_piece(data[start:point], chunked)
            start = point
            if answer.get("hold_at") == point:
                if not self.wait_watching(60, lambda: GENERATION[0] != gen):
                    return
            if answer.get("stall_at") == point:
                self.wait_watching(float(answer.get("stall_s", 30)))
                self.close_now()
                return
            if answer.get("cut_at") == point:
                self.close_now()
                return
        if chunked:
            self.wfile.write(b"0\r\n\r\n")
            self.wfile.flush()
        if delimited:
            self.close_now()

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
            elif name == "scenario":
                try:
                    QUEUE.extend(scenario_answers(cmd))
                except ValueError as e:
                    reply = {"error": str(e)}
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
    parser.add_argument("--expect-system")
    args = parser.parse_args()
    FIXTURES = args.fixtures
    if args.expect_system:
        with open(args.expect_system, "rb") as f:
            EXPECT_SYSTEM[0] = f.read().decode("utf-8")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    sys.stdout.write("%d\n" % server.server_address[1])
    sys.stdout.flush()
    threading.Thread(target=server.serve_forever, daemon=True).start()
    control_loop()


if __name__ == "__main__":
    main()
