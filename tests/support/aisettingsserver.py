#!/usr/bin/env python3
"""A local AI service for the AI settings tests (fetch, live test, failures).

    aisettingsserver.py LOGFILE

Listens on 127.0.0.1 and prints two ports on its first line: the service's,
and a "silent" one that accepts connections and never answers. Appends one
JSON line per request to LOGFILE before answering:
{"method", "path", "auth": Authorization header or null, "xkey": x-api-key
header or null, "body": the request body as text}.

Reading standard input: the line "release" lets every request held so far go on.

The first path segment picks the scenario; the rest is the API path:
    ok       GET */models: an OpenAI-style list with limits (and non-chat
             models); POST */chat/completions: a short streamed answer
    an       GET */models: an Anthropic-style list
    e401     401 with an OpenAI-style error body, for every request
    nov      the base without a version: /nov/models is a 404 web page,
             /nov/v1/... answers like ok
    html     404 with a web page, for every request
    redir    302 to /ok/v1/models
    bad      200 with a body that is not JSON
    nomodel  models: a list without "gpt-4o"; chat: 404, model not found
    empty    models: {"data": []}
    hold     like ok, but only after "release"
    long     chat: 199 letters and an emoji (the cut must not split it)
    spaces   chat: an answer wrapped in white space
"""
import http.server
import json
import socket
import sys
import threading
import urllib.parse

OPENAI_LIST = {
    "object": "list",
    "data": [
        {"id": "gpt-4o", "object": "model", "created": 1715367049, "owned_by": "system",
         "context_length": 128000, "max_completion_tokens": 16384},
        {"id": "gpt-4o-mini", "object": "model", "created": 1721172741, "owned_by": "system"},
        {"id": "text-embedding-3-small", "object": "model", "created": 1705948997,
         "owned_by": "system"},
        {"id": "o3-mini", "object": "model", "created": 1737146383, "owned_by": "system",
         "top_provider": {"max_completion_tokens": 100000}},
    ],
}
NOMODEL_LIST = {"object": "list", "data": [
    {"id": "deepseek-chat", "object": "model", "created": 1, "owned_by": "x"},
    {"id": "deepseek-reasoner", "object": "model", "created": 1, "owned_by": "x"},
]}
ANTHROPIC_LIST = {
    "data": [
        {"type": "model", "id": "claude-sonnet-4-5", "display_name": "Claude Sonnet 4.5",
         "created_at": "2025-09-29T00:00:00Z"},
    ],
    "has_more": False, "first_id": "claude-sonnet-4-5", "last_id": "claude-sonnet-4-5",
}
HTML = (b"<!doctype html><html><head><title>Welcome</title></head>"
        b"<body><h1>Our product</h1><p>Nothing here.</p></body></html>")

# Held requests wait for the next "release" after their arrival.
RELEASE = threading.Condition()
RELEASED = [0]


def hold():
    with RELEASE:
        start = RELEASED[0]
        RELEASE.wait_for(lambda: RELEASED[0] > start, 60)


def sse_chat(text):
    chunks = []
    for piece in (text[: len(text) // 2], text[len(text) // 2:]):
        chunks.append({"id": "c1", "object": "chat.completion.chunk", "created": 1, "model": "m",
                       "choices": [{"index": 0, "delta": {"content": piece}, "finish_reason": None}]})
    chunks.append({"id": "c1", "object": "chat.completion.chunk", "created": 1, "model": "m",
                   "choices": [{"index": 0, "delta": {}, "finish_reason": "stop"}]})
    out = b"".join(b"data: " + json.dumps(c, ensure_ascii=False).encode() + b"\n\n" for c in chunks)
    return out + b"data: [DONE]\n\n"


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def _send(self, status, body, ctype="application/json", extra=None):
        if isinstance(body, (dict, list)):
            body = json.dumps(body).encode()
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        for k, v in (extra or {}).items():
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    def _handle(self):
        path = urllib.parse.urlsplit(self.path).path
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        entry = {"method": self.command, "path": path,
                 "auth": self.headers.get("Authorization"),
                 "xkey": self.headers.get("x-api-key"),
                 "body": body.decode("utf-8", "replace")}
        with self.server.lock:
            with open(self.server.logfile, "a", encoding="utf-8") as f:
                f.write(json.dumps(entry, ensure_ascii=False) + "\n")
        parts = path.strip("/").split("/")
        scenario = parts[0] if parts else ""
        is_models = path.endswith("/models")
        is_chat = path.endswith("/chat/completions")
        here = "http://%s:%d" % self.server.server_address[:2]

        if scenario == "hold":
            hold()
            scenario = "ok"
        if scenario == "e401":
            return self._send(401, {"error": {"message": "Incorrect API key provided",
                                              "type": "invalid_request_error",
                                              "code": "invalid_api_key"}})
        if scenario == "html":
            return self._send(404, HTML, "text/html; charset=utf-8")
        if scenario == "nov":
            if len(parts) < 2 or parts[1] != "v1":
                return self._send(404, HTML, "text/html; charset=utf-8")
            scenario = "ok"
        if scenario == "redir":
            return self._send(302, b"<html><body>Moved</body></html>", "text/html",
                              {"Location": here + "/ok/v1/models"})
        if scenario == "bad":
            return self._send(200, b'{"object": "list", "data": [ {"id": "gpt', "application/json")
        if is_models:
            if scenario == "an":
                return self._send(200, ANTHROPIC_LIST)
            if scenario == "nomodel":
                return self._send(200, NOMODEL_LIST)
            if scenario == "empty":
                return self._send(200, {"object": "list", "data": []})
            return self._send(200, OPENAI_LIST)
        if is_chat:
            if scenario == "nomodel":
                return self._send(404, {"error": {"message": "The model `gpt-4o` does not exist\nsecond line",
                                                  "type": "invalid_request_error",
                                                  "code": "model_not_found"}})
            text = "我在听，随时可以开始。"
            if scenario == "long":
                text = "a" * 199 + "\U0001F600" + "b" * 20
            elif scenario == "spaces":
                text = "   你好  \n"
            return self._send(200, sse_chat(text), "text/event-stream")
        return self._send(404, {"error": {"message": "Not found: " + path}})

    do_GET = _handle
    do_POST = _handle


def silent_listener():
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("127.0.0.1", 0))
    sock.listen(64)
    held = []

    def accept_forever():
        while True:
            conn, _ = sock.accept()
            held.append(conn)  # kept open, never read or answered

    threading.Thread(target=accept_forever, daemon=True).start()
    return sock.getsockname()[1]


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.logfile = sys.argv[1]
    server.lock = threading.Lock()
    silent = silent_listener()
    print(server.server_address[1], silent, flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    for line in sys.stdin:
        if line.strip() == "release":
            with RELEASE:
                RELEASED[0] += 1
                RELEASE.notify_all()
    server.shutdown()


if __name__ == "__main__":
    main()
