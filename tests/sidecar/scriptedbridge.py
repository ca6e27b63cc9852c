#!/usr/bin/env python3
"""A stand-in for tessary's bridge socket that follows a script.

    scriptedbridge.py --path SOCKET --script FILE --log FILE [--drop-uid UID]

The script is a JSON array with one entry per connection, in the order the
connections arrive (the last entry repeats for any later one):
    {"reply": "<text written after the request line>",
     "delay_ms": 0,            wait this long before replying
     "close_ms": 0}            keep the connection this long after replying
Every request line received is appended to the log as one JSON string per
line, exactly as read (without its "\\n"); a connection that sent bytes but
no full line is logged too. "READY" goes to standard output once listening.

--drop-uid binds as the caller, then becomes that user before listen(), so
the listener's credentials (SO_PEERCRED) are another account's while the
socket file is still ours.
"""
import argparse
import json
import os
import socket
import sys
import threading
import time


def serve(conn, step, log, lock):
    data = b""
    conn.settimeout(10)
    try:
        while b"\n" not in data:
            chunk = conn.recv(65536)
            if not chunk:
                break
            data += chunk
    except OSError:
        pass
    line = data.split(b"\n", 1)[0]
    with lock:
        log.write(json.dumps(line.decode("utf-8", "replace"), ensure_ascii=False) + "\n")
        log.flush()
    time.sleep(step.get("delay_ms", 0) / 1000.0)
    try:
        conn.sendall(step.get("reply", "").encode("utf-8"))
        time.sleep(step.get("close_ms", 0) / 1000.0)
    except OSError:
        pass
    conn.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--path", required=True)
    ap.add_argument("--script", required=True)
    ap.add_argument("--log", required=True)
    ap.add_argument("--drop-uid", type=int)
    args = ap.parse_args()
    with open(args.script, encoding="utf-8") as f:
        script = json.load(f)
    log = open(args.log, "a", encoding="utf-8")
    lock = threading.Lock()
    try:
        os.unlink(args.path)
    except FileNotFoundError:
        pass
    srv = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    srv.bind(args.path)
    if args.drop_uid is not None:
        os.setgid(args.drop_uid)
        os.setuid(args.drop_uid)
    srv.listen(16)
    print("READY", flush=True)
    n = 0
    while True:
        conn, _ = srv.accept()
        step = script[min(n, len(script) - 1)]
        n += 1
        threading.Thread(target=serve, args=(conn, step, log, lock), daemon=True).start()


if __name__ == "__main__":
    main()
