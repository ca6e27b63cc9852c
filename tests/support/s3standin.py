#!/usr/bin/env python3
"""Misbehaving stand-ins for an S3 server, for the upload failure tests.

  s3standin.py MODE [ARG]
    silent    accepts, reads the request and never answers
    slow      reads the body at ARG bytes a second (default 65536), then 200
    redirect  answers 301 PermanentRedirect with a Location on a second port
              of its own; prints that port's connection count on each line
              of standard input it reads ("count")
    status    answers ARG (an HTTP status) with an empty body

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
