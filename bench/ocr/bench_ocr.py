#!/usr/bin/env python3
"""OCR of a 1920x1080 capture with the resident engine, beside Debian's
tesseract on the same PNG in the same run.

    bench_ocr.py ENGINE [--reps N] [--cores 0,1]

ENGINE is tessary-ocr. Two pages are rendered with ImageMagick (Noto Sans CJK
SC, 16 px): a dense one (two columns of Chinese and English lines over the
whole screen) and a sparse one (a few labels). For each page and for both
thread settings (OMP_THREAD_LIMIT=1, and the OpenMP default of all cores) it
prints the cold first request (engine start to answer), the median of the
resident requests, the median of `tesseract PNG - -l chi_sim+eng`, and the
ratio resident / tesseract. --cores pins everything to those cores with
taskset (default: 0,1, a two-core machine).
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

ZH = "截图以后可以直接提取文字并复制，历史记录里保存了每一次截图的内容。"
EN = "The quick brown fox jumps over the lazy dog while screenshots are saved."


def render(folder):
    dense = os.path.join(folder, "dense.png")
    args = ["convert", "-size", "1920x1080", "xc:white", "-font", "Noto-Sans-CJK-SC", "-fill", "black",
            "-pointsize", "16"]
    y, i = 24, 0
    while y < 1070:
        for col in (10, 980):
            args += ["-annotate", "+%d+%d" % (col, y), ZH if (i + col) % 2 == 0 else EN]
        y += 26
        i += 1
    subprocess.run(args + [dense], check=True)
    sparse = os.path.join(folder, "sparse.png")
    subprocess.run(["convert", "-size", "1920x1080", "xc:#f0f0f0", "-font", "Noto-Sans-CJK-SC", "-fill", "black",
                    "-pointsize", "16", "-annotate", "+40+40", "文件  编辑  视图  帮助",
                    "-annotate", "+900+540", "Click Save to keep your changes.",
                    "-annotate", "+1500+1000", "已保存到历史记录", "-annotate", "+300+700", "Version 3.1.0",
                    sparse], check=True)
    return {"dense": dense, "sparse": sparse}


class Engine:
    def __init__(self, cmd, env, folder):
        self.t0 = time.monotonic()
        self.proc = subprocess.Popen(cmd, cwd=folder, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True)
        while "OCR init completed" not in self.proc.stdout.readline():
            pass

    def ask(self, path):
        t = time.monotonic()
        self.proc.stdin.write(json.dumps({"image_path": path}) + "\n")
        self.proc.stdin.flush()
        answer = json.loads(self.proc.stdout.readline())
        return time.monotonic() - t, answer

    def close(self):
        self.proc.stdin.close()
        self.proc.wait()


def main():
    engine = os.path.abspath(sys.argv[1])
    reps = 3
    cores = "0,1"
    args = sys.argv[2:]
    while args:
        a = args.pop(0)
        if a == "--reps":
            reps = int(args.pop(0))
        elif a == "--cores":
            cores = args.pop(0)
    folder = tempfile.mkdtemp(prefix="bench-ocr-")
    pages = render(folder)
    pin = ["taskset", "-c", cores] if cores else []
    ncores = len(cores.split(",")) if cores else os.cpu_count()
    print("cores: %s (%d)   repetitions: %d" % (cores or "all", ncores, reps))
    print("%-7s %-9s %9s %9s %9s %7s %6s" % ("page", "threads", "cold s", "resident", "tesseract", "ratio", "lines"))
    for threads in ("1", "openmp"):
        env = dict(os.environ)
        if threads == "1":
            env["OMP_THREAD_LIMIT"] = "1"
        else:
            env["OMP_THREAD_LIMIT"] = str(ncores)
        for name, path in pages.items():
            # Cold: the engine's start and its first answer.
            t0 = time.monotonic()
            eng = Engine(pin + [engine, "--models=models", "--ensureLogger=0"], env, folder)
            first, answer = eng.ask(path)
            cold = time.monotonic() - t0
            resident = []
            for _ in range(reps):
                took, answer = eng.ask(path)
                resident.append(took)
            eng.close()
            lines = len(answer.get("data", [])) if answer.get("code") == 100 else 0
            cli = []
            for _ in range(reps):
                t = time.monotonic()
                subprocess.run(pin + ["tesseract", path, "-", "-l", "chi_sim+eng", "--dpi", "96"], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
                cli.append(time.monotonic() - t)
            r, c = statistics.median(resident), statistics.median(cli)
            print("%-7s %-9s %9.2f %9.2f %9.2f %7.2f %6d" % (name, threads, cold, r, c, r / c, lines), flush=True)


if __name__ == "__main__":
    main()
