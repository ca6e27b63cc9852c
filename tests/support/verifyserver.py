#!/usr/bin/env python3
"""A local AI-service stand-in for the service check tests.

    verifyserver.py LOGFILE

Listens on 127.0.0.1 and a free port, prints that port on the first line of
standard output, and appends one JSON line per request to LOGFILE before it
answers: {"method", "target", "path", "headers": {lower-case name: value}}.
A request in absolute form (as sent to an HTTP proxy) is answered as well, by
its path, so the server also stands in for a proxy.

Paths, by their first segment (every other path is a 404 with a JSON body):
    /oa/v1/models     an OpenAI-style model list with limits
    /v1/models, /an/v1/models, /anraw/models
                      an Anthropic-style model list
    /empty/models     {"data": []}
    /nolist/models    a JSON object that holds no model list
    /e401/models      401 with an OpenAI-style error body
    /echo401/models   401 whose message quotes the key it was sent
    /e403/models      403 with an Anthropic-style error body
    /r301/models      301 to /oa/v1/models
    /r302/models      302 to /oa/v1/models
    /html/models      200 with a web site's home page
    /cut/models       200 announcing 4096 bytes, then 40 bytes and a close
"""
import http.server
import json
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
        {"id": "whisper-1", "object": "model", "created": 1677532384, "owned_by": "openai"},
        {"id": "o3-mini", "object": "model", "created": 1737146383, "owned_by": "system",
         "top_provider": {"context_length": 200000, "max_completion_tokens": 100000}},
    ],
}

ANTHROPIC_LIST = {
    "data": [
        {"type": "model", "id": "claude-sonnet-4-5", "display_name": "Claude Sonnet 4.5",
         "created_at": "2025-09-29T00:00:00Z"},
        {"type": "model", "id": "claude-haiku-4-5", "display_name": "Claude Haiku 4.5",
         "created_at": "2025-10-01T00:00:00Z"},
    ],
    "has_more": False,
    "first_id": "claude-sonnet-4-5",
    "last_id": "claude-haiku-4-5",
}

HTML = (b"<!doctype html><html><head><title>Welcome</title></head>"
        b"<body><h1>Our product</h1><p>Nothing to see here.</p></body></html>")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def _log(self, path):
        entry = {
            "method": self.command,
            "target": self.path,
            "path": path,
            "headers": {k.lower(): v for k, v in self.headers.items()},
        }
        with self.server.lock:
            with open(self.server.logfile, "a", encoding="utf-8") as f:
                f.write(json.dumps(entry) + "\n")

    def _send(self, status, body, ctype="application/json", extra=None, length=None):
        if isinstance(body, (dict, list)):
            body = json.dumps(body).encode()
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        for k, v in (extra or {}).items():
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    def do_GET(self):
        target = urllib.parse.urlsplit(self.path)
        path = target.path
        self._log(path)
        here = "http://%s:%d" % self.server.server_address[:2]
        first = path.strip("/").split("/")[0] if path.strip("/") else ""
        if path in ("/oa/v1/models",):
            self._send(200, OPENAI_LIST)
        elif path in ("/v1/models", "/an/v1/models", "/anraw/models"):
            self._send(200, ANTHROPIC_LIST)
        elif path == "/empty/models":
            self._send(200, {"data": []})
        elif path == "/nolist/models":
            self._send(200, {"status": "ok", "service": "stand-in"})
        elif path == "/e401/models":
            self._send(401, {"error": {"message": "Incorrect API key provided",
                                       "type": "invalid_request_error",
                                       "code": "invalid_api_key"}})
        elif path == "/echo401/models":
            sent = self.headers.get("x-api-key") or self.headers.get("authorization", "")
            sent = sent[len("Bearer "):] if sent.startswith("Bearer ") else sent
            self._send(401, {"error": {"message": "Incorrect API key provided: %s. "
                                                  "Check %s again." % (sent, sent)}})
        elif path == "/e403/models":
            self._send(403, {"type": "error",
                             "error": {"type": "permission_error",
                                       "message": "  Your key may not list models  "}})
        elif first in ("r301", "r302"):
            status = 301 if first == "r301" else 302
            self._send(status, b"<html><body>Moved</body></html>", "text/html",
                       {"Location": here + "/oa/v1/models"})
        elif path == "/html/models":
            self._send(200, HTML, "text/html; charset=utf-8")
        elif path == "/cut/models":
            self._send(200, b'{"object":"list","data":[{"id":"gpt-4o"},', length=4096)
            self.close_connection = True
        else:
            self._send(404, {"error": {"message": "Not found: " + path}})


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.logfile = sys.argv[1]
    server.lock = threading.Lock()
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
