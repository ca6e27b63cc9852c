#!/usr/bin/env python3
"""A loopback HTTPS file server for tests, with a certificate of a test CA.

    httpsfixture.py FOLDER CERT KEY

Serves the files under FOLDER (sub-folders too) over HTTPS on 127.0.0.1 and a
free port, and prints that port on the first line of standard output. Every
request path is appended to FOLDER/../requests.log. What a file's answer does
is read from FOLDER/../control.json at each request (missing: plain):
    {"fail": ["PATH", ...]}       answer 500
    {"stall": ["PATH", ...]}      headers and half the body, then 60 s silence
    {"oversize": ["PATH", ...]}   the body followed by 1 MiB more, without a
                                  Content-Length
PATH is the request path without its leading "/".
"""
import http.server
import json
import os
import ssl
import sys
import time
import urllib.parse


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def do_GET(self):
        root = self.server.folder
        rel = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path).lstrip("/")
        with open(os.path.join(root, "..", "requests.log"), "a") as f:
            f.write(rel + "\n")
        try:
            with open(os.path.join(root, "..", "control.json")) as f:
                control = json.load(f)
        except (OSError, ValueError):
            control = {}
        path = os.path.normpath(os.path.join(root, rel))
        if not path.startswith(os.path.abspath(root)) or not os.path.isfile(path) or rel in control.get("fail", []):
            self.send_response(404 if rel not in control.get("fail", []) else 500)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        with open(path, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if rel in control.get("oversize", []):
            self.send_header("Connection", "close")
            self.end_headers()
            try:
                self.wfile.write(body)
                for _ in range(64):
                    self.wfile.write(b"x" * 16384)
                    self.wfile.flush()
            except OSError:
                pass
            self.close_connection = True
            return
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            if rel in control.get("stall", []):
                self.wfile.write(body[: len(body) // 2])
                self.wfile.flush()
                time.sleep(60)
                return
            self.wfile.write(body)
        except OSError:
            pass


def main():
    folder, cert, key = sys.argv[1:4]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.folder = os.path.abspath(folder)
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(cert, key)
    server.socket = ctx.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
