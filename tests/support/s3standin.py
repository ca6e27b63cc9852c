#!/usr/bin/env python3
"""Misbehaving stand-ins for an S3 server, for the upload failure tests.

  s3standin.py MODE [ARG]
    silent    accepts, reads the request and never answers
    slow      reads the body at ARG bytes a second (default 65536), then 200
    redirect  answers 301 PermanentRedirect with a Location on a second port
              of its own; prints that port's connection count on each line
              of standard input it reads ("count")
    status    answers ARG (an HTTP status) with an empty body
    botocore  a tiny object store whose PUTs must carry the signature that
              botocore's S3SigV4Auth computes for the request as received
              (key pair S3RVER/S3RVER); GET answers what was stored under the
              same host and path. For virtual-hosted requests, which the
              local s3rver checks against a path of its own.

Listens on 127.0.0.1 at a free port, prints "PORT <n>" (and for redirect
"TRAP <n>") and stops when its standard input closes.
"""
import socket
import sys
import threading
import time

REDIRECT_BODY = (b'<?xml version="1.0" encoding="UTF-8"?>\n<Error><Code>PermanentRedirect</Code>'
                 b'<Message>The bucket you are attempting to access must be addressed using the '
                 b'specified endpoint.</Message></Error>')


def listen():
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    s.bind(("127.0.0.1", 0))
    s.listen(16)
    return s


def read_head(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(4096)
        if not chunk:
            return None, b""
        data += chunk
    head, rest = data.split(b"\r\n\r\n", 1)
    return head.decode("latin-1"), rest


def content_length(head):
    for line in head.split("\r\n")[1:]:
        name, _, value = line.partition(":")
        if name.strip().lower() == "content-length":
            return int(value.strip())
    return 0


def answer(conn, status, reason, body=b"", extra=""):
    conn.sendall(("HTTP/1.1 %d %s\r\nContent-Length: %d\r\nContent-Type: application/xml\r\n%s"
                  "Connection: close\r\n\r\n" % (status, reason, len(body), extra)).encode() + body)


def botocore_verdict(method, path, headers, body):
    """True when the request carries botocore's own signature for it."""
    import datetime
    import botocore.auth
    from botocore.awsrequest import AWSRequest
    from botocore.credentials import Credentials
    given = headers.get("authorization", "")
    stamp = headers.get("x-amz-date", "")
    fixed = datetime.datetime.strptime(stamp, "%Y%m%dT%H%M%SZ")

    class FixedClock(datetime.datetime):
        @classmethod
        def utcnow(cls):
            return fixed

    botocore.auth.datetime.datetime = FixedClock
    signed = given.split("SignedHeaders=", 1)[1].split(",", 1)[0].split(";") if "SignedHeaders=" in given else []
    region = given.split("Credential=", 1)[1].split("/")[2] if "Credential=" in given else "us-east-1"
    keep = {k: v for k, v in headers.items() if k in signed and k not in ("host", "x-amz-date")}
    request = AWSRequest(method=method, url="http://%s%s" % (headers.get("host", ""), path), data=body, headers=keep)
    botocore.auth.S3SigV4Auth(Credentials("S3RVER", "S3RVER"), "s3", region).add_auth(request)
    return request.headers["Authorization"] == given


def serve(sock, handler):
    while True:
        conn, _ = sock.accept()
        threading.Thread(target=handler, args=(conn,), daemon=True).start()


def main():
    mode = sys.argv[1] if len(sys.argv) > 1 else "silent"
    arg = sys.argv[2] if len(sys.argv) > 2 else ""
    sock = listen()
    trap_hits = [0]
    trap = None
    store = {}

    def handle(conn):
        try:
            head, rest = read_head(conn)
            if head is None:
                return
            need = content_length(head) - len(rest)
            if mode == "silent":
                while conn.recv(65536):
                    pass
                return
            if mode == "slow":
                rate = int(arg or 65536)
                while need > 0:
                    chunk = conn.recv(min(4096, need))
                    if not chunk:
                        return
                    need -= len(chunk)
                    time.sleep(len(chunk) / rate)
                answer(conn, 200, "OK")
                return
            if mode == "botocore":
                lines = head.split("\r\n")
                method, path = lines[0].split(" ")[:2]
                headers = {}
                for line in lines[1:]:
                    name, _, value = line.partition(":")
                    headers[name.strip().lower()] = value.strip()
                body = rest
                while len(body) < content_length(head):
                    chunk = conn.recv(65536)
                    if not chunk:
                        return
                    body += chunk
                where = (headers.get("host", ""), path)
                if method == "GET":
                    if where in store:
                        answer(conn, 200, "OK", store[where])
                    else:
                        answer(conn, 404, "Not Found", b"<Error><Code>NoSuchKey</Code></Error>")
                elif botocore_verdict(method, path, headers, body):
                    store[where] = body
                    answer(conn, 200, "OK")
                else:
                    answer(conn, 403, "Forbidden", b"<Error><Code>SignatureDoesNotMatch</Code></Error>")
                return
            while need > 0:
                chunk = conn.recv(min(65536, need))
                if not chunk:
                    return
                need -= len(chunk)
            if mode == "redirect":
                answer(conn, 301, "Moved Permanently", REDIRECT_BODY,
                       "Location: http://127.0.0.1:%d/elsewhere\r\n" % trap.getsockname()[1])
            else:
                answer(conn, int(arg or 500), "Status")
        except OSError:
            pass
        finally:
            if mode != "silent":
                conn.close()

    def trap_handle(conn):
        trap_hits[0] += 1
        conn.close()

    if mode == "redirect":
        trap = listen()
        threading.Thread(target=serve, args=(trap, trap_handle), daemon=True).start()
    threading.Thread(target=serve, args=(sock, handle), daemon=True).start()
    print("PORT %d" % sock.getsockname()[1], flush=True)
    if trap:
        print("TRAP %d" % trap.getsockname()[1], flush=True)
    for line in sys.stdin:
        if line.strip() == "count":
            print("HITS %d" % trap_hits[0], flush=True)


if __name__ == "__main__":
    main()
