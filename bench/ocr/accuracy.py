#!/usr/bin/env python3
"""Character accuracy of a local OCR engine on rendered screen text.

    accuracy.py ENGINE [--sizes 12,14,16,18,20] [--keep DIR]

Renders Chinese and English lines with ImageMagick in Noto Sans CJK SC at each
pixel size (black on white, like a screen), sends them to ENGINE (started once,
spoken to in JSON lines) and prints, per language and size, the character
accuracy 1 - edit distance / length over all lines (white space ignored for
Chinese, collapsed for English).
"""
import json
import os
import subprocess
import sys
import tempfile

ZH = [
    "快速识别屏幕上的中文文字",
    "截图以后可以直接提取文字并复制",
    "历史记录里保存了每一次截图的内容",
    "本地引擎不需要网络也能工作",
    "请在设置中选择合适的识别方式",
    "今天的天气很好，我们去公园散步吧。",
]
EN = [
    "The quick brown fox jumps over the lazy dog.",
    "Screenshots are saved to the history folder.",
    "Press Enter to confirm the selected region.",
    "Local OCR works without any network access.",
    "Version 3.1.0 fixed 27 bugs in the editor.",
    "Copy the recognized text to the clipboard.",
]


def levenshtein(a, b):
    prev = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        cur = [i]
        for j, cb in enumerate(b, 1):
            cur.append(min(prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (ca != cb)))
        prev = cur
    return prev[-1]


def norm(text, lang):
    if lang == "zh":
        return "".join(text.split())
    return " ".join(text.split())


def render(path, lines, size):
    height = int(size * 2.2)
    cmd = ["convert", "-size", "%dx%d" % (max(200, size * 40), height * len(lines) + size * 2),
           "xc:white", "-font", "Noto-Sans-CJK-SC", "-pointsize", str(size), "-fill", "black"]
    # ImageMagick's pointsize is at 72 dpi: pixels equal points.
    for i, line in enumerate(lines):
        cmd += ["-annotate", "+%d+%d" % (size, size + height * i + size), line]
    cmd += ["-density", "96", path]
    subprocess.run(cmd, check=True)


def main():
    engine = sys.argv[1]
    sizes = [12, 14, 16, 18, 20]
    keep = None
    args = sys.argv[2:]
    while args:
        a = args.pop(0)
        if a == "--sizes":
            sizes = [int(s) for s in args.pop(0).split(",")]
        elif a == "--keep":
            keep = args.pop(0)
    folder = keep or tempfile.mkdtemp(prefix="ocr-acc-")
    os.makedirs(folder, exist_ok=True)
    proc = subprocess.Popen([engine, "--models=models", "--ensureLogger=0"], cwd=folder,
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    while "OCR init completed" not in proc.stdout.readline():
        pass
    print("%-8s %5s %9s  %s" % ("lang", "px", "accuracy", "worst line"))
    for lang, lines in (("en", EN), ("zh", ZH)):
        for size in sizes:
            name = "%s_%d.png" % (lang, size)
            render(os.path.join(folder, name), lines, size)
            proc.stdin.write(json.dumps({"image_path": name}) + "\n")
            proc.stdin.flush()
            answer = json.loads(proc.stdout.readline())
            got = [item["text"] for item in answer.get("data", [])] if answer.get("code") == 100 else []
            errors = 0
            total = 0
            worst = (0, "")
            for i, want in enumerate(lines):
                w = norm(want, lang)
                g = norm(got[i], lang) if i < len(got) else ""
                d = levenshtein(w, g)
                errors += d
                total += len(w)
                if d > worst[0]:
                    worst = (d, g)
            acc = 1.0 - errors / total
            print("%-8s %5d %8.2f%%  %s" % (lang, size, acc * 100, worst[1] if worst[0] else "-"), flush=True)
    proc.stdin.close()
    proc.wait()


if __name__ == "__main__":
    main()
