"""The measurements of bench_mcpcapture.sh, on the bridge socket."""
import glob
import json
import os
import socket
import statistics
import subprocess
import sys
import threading
import time

runs = int(sys.argv[1]) if len(sys.argv) > 1 else 7
folders = [os.environ.get("XDG_RUNTIME_DIR", ""), f"/run/user/{os.getuid()}", f"/tmp/tessary-{os.getuid()}"]
path = next(p for d in folders if d for p in glob.glob(d + "/Tessary.McpBridge.v1*"))


def call(name, arguments=None):
    """One tool call on a connection of its own: (milliseconds, reply)."""
    line = json.dumps({"name": name, "arguments": arguments or {}}).encode() + b"\n"
    t = time.perf_counter()
    s = socket.socket(socket.AF_UNIX)
    s.connect(path)
    s.sendall(line)
    buf = bytearray()
    while b"\n" not in buf:
        chunk = s.recv(1 << 22)
        if not chunk:
            break
        buf += chunk
    s.close()
    return (time.perf_counter() - t) * 1000, json.loads(bytes(buf).split(b"\n", 1)[0])


def median(xs):
    return statistics.median(xs)


# Warm up: the first capture loads what later ones reuse.
for _ in range(2):
    call("screenshot_fullscreen")
    call("count_shots")

alone = [call("count_shots")[0] for _ in range(runs)]

captures = []
imports = []
for _ in range(runs):
    ms, reply = call("screenshot_fullscreen")
    assert not reply.get("isError"), reply
    captures.append(ms)
    t = time.perf_counter()
    subprocess.run(["import", "-window", "root", "png:/tmp/bench-mcpcapture-import.png"], check=True)
    imports.append((time.perf_counter() - t) * 1000)
length = median(captures)

during = []
for i in range(runs):
    offset = length * (i + 0.5) / runs / 1000
    done = {}

    def capture():
        done["ms"], done["reply"] = call("screenshot_fullscreen")

    th = threading.Thread(target=capture)
    th.start()
    time.sleep(offset)
    ms, reply = call("count_shots")
    assert not reply.get("isError"), reply
    during.append(ms)
    th.join()

print(f"count_shots alone: median {median(alone):.1f} ms (of {runs})")
print(f"count_shots during a 4K screenshot_fullscreen: median {median(during):.1f} ms (of {runs}, sent "
      f"{', '.join(f'{length * (i + 0.5) / runs:.0f}' for i in range(runs))} ms into it); "
      f"+{median(during) - median(alone):.1f} ms, bound 100 ms")
print(f"screenshot_fullscreen (grab, PNG, AI file, history row, reply): median {length:.0f} ms (of {runs})")
print(f"import -window root png: median {median(imports):.0f} ms (of {runs})")
print(f"capture / import: {length / median(imports):.2f}")
