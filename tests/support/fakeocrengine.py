#!/usr/bin/env python3
"""A scripted stand-in for a local OCR engine, speaking the JSON-lines engine
protocol. Tests copy it into an engine folder under an engine's name.

What it does is chosen by the environment, read when it starts:
  FAKE_OCR_MODE      one of
                       ok        ready, then answer every request (default)
                       split     every line written in two pieces, 50 ms apart
                       crlf      lines end in CR LF
                       busy      "code -1" before each answer
                       never     never print the readiness line
                       crash     exit at once, before readiness
                       crashreq  exit when a request arrives
                       hang      ready, then never answer
                       flood     ready, then answer with 20 MiB and no line end,
                                 then never end the line
                       notext    answer 101
                       fail      answer code 7 with a non-string data
                       failmsg   answer code 3 with data "engine says no"
                       failempty answer code 5 with an empty data string
  FAKE_OCR_LOG       a file: each request line is appended to it ("req ...")
                     as it arrives (also one that arrives while an earlier
                     one is being answered), then the image file's and its
                     folder's permission bits ("file PATH MODE FOLDERMODE"),
                     "ans PATH" once its answer is written, and the engine's
                     arguments and working folder once at start ("start {...}")
  FAKE_OCR_DELAY_MS  wait this long before each answer
  FAKE_OCR_READY_DELAY_MS  wait this long before the readiness line
  FAKE_OCR_NOISE     print some unrelated lines (before readiness and before
                     each answer)

An ok answer names the image file it read: one item "read:<image_path>" with
the box (10.9, 20.2) .. (50.7, 40.9), then an item with empty text, then one
"size:<bytes of the file>" without a box.
"""
import json
import os
import select
import sys
import time

MODE = os.environ.get("FAKE_OCR_MODE", "ok")
LOG = os.environ.get("FAKE_OCR_LOG", "")
DELAY = int(os.environ.get("FAKE_OCR_DELAY_MS", "0") or "0") / 1000.0
READY_DELAY = int(os.environ.get("FAKE_OCR_READY_DELAY_MS", "0") or "0") / 1000.0
NOISE = os.environ.get("FAKE_OCR_NOISE", "") != ""
EOL = "\r\n" if MODE == "crlf" else "\n"


def log(text):
    if LOG:
        with open(LOG, "a", encoding="utf-8") as f:
            f.write(text + "\n")


def emit(line):
    data = line + EOL
    if MODE == "split" and len(data) > 4:
        half = len(data) // 2
        sys.stdout.write(data[:half])
        sys.stdout.flush()
        time.sleep(0.05)
        sys.stdout.write(data[half:])
    else:
        sys.stdout.write(data)
    sys.stdout.flush()


def answer_for(path):
    if MODE == "notext":
        return {"code": 101, "data": "No text found in image."}
    if MODE == "fail":
        return {"code": 7, "data": {"why": "object"}}
    if MODE == "failmsg":
        return {"code": 3, "data": "engine says no"}
    if MODE == "failempty":
        return {"code": 5, "data": ""}
    try:
        size = os.path.getsize(path)
    except OSError:
        size = -1
    return {"code": 100, "data": [
        {"text": "read:" + path, "score": 0.9,
         "box": [[10.9, 20.2], [50.7, 20.2], [50.7, 40.9], [10.9, 40.9]]},
        {"text": "", "score": 0.5, "box": [[0, 0], [5, 0], [5, 5], [0, 5]]},
        {"text": "size:%d" % size, "score": 0.8},
    ]}


class Requests:
    """Request lines from standard input, each logged as it arrives."""

    def __init__(self):
        self.pending = b""
        self.lines = []
        self.closed = False

    def _read(self):
        data = os.read(0, 65536)
        if not data:
            self.closed = True
            return
        self.pending += data
        *done, self.pending = self.pending.split(b"\n")
        for raw in done:
            line = raw.decode("utf-8", "replace")
            if line:
                log("req " + line)
                self.lines.append(line)

    def take_arrived(self):
        """Reads, without waiting, what has arrived already."""
        while not self.closed and select.select([0], [], [], 0)[0]:
            self._read()

    def next(self):
        """The next request line; None once input has ended."""
        while not self.lines and not self.closed:
            self._read()
        return self.lines.pop(0) if self.lines else None


def main():
    log("start " + json.dumps({"args": sys.argv[1:], "cwd": os.getcwd()}))
    if MODE == "crash":
        sys.exit(3)
    if NOISE:
        emit("loading models ...")
    if MODE == "never":
        while sys.stdin.readline():
            pass
        return
    if READY_DELAY:
        time.sleep(READY_DELAY)
    emit("OCR init completed.")
    requests = Requests()
    while True:
        raw = requests.next()
        if raw is None:
            break
        if MODE == "crashreq":
            sys.exit(9)
        if MODE == "hang":
            continue
        if MODE == "flood":
            chunk = "x" * (1 << 20)
            for _ in range(20):
                sys.stdout.write(chunk)
                sys.stdout.flush()
            continue
        try:
            path = json.loads(raw).get("image_path", "")
        except ValueError:
            path = ""
        try:
            st = os.stat(path)
            folder = os.stat(os.path.dirname(os.path.abspath(path)))
            log("file %s %o %o" % (path, st.st_mode & 0o777, folder.st_mode & 0o777))
        except OSError:
            log("file %s missing" % path)
        if DELAY:
            time.sleep(DELAY)
        if NOISE:
            emit("not json at all")
            emit(json.dumps({"note": "no code here"}))
        if MODE == "busy":
            emit(json.dumps({"code": -1, "data": "working"}))
        # A request written before this answer shows in the log ahead of it.
        requests.take_arrived()
        emit(json.dumps(answer_for(path), ensure_ascii=False))
        log("ans " + path)


if __name__ == "__main__":
    main()
