#!/usr/bin/env python3
"""An independent reading of the idle hash and of where a change lies, for
the tests to hold the C++ code against. Plain Python: the grey pictures come
as binary PGM files.

  changeref.py hash FILE.pgm            -> the 64-bit idle hash of an 8x8 picture
  changeref.py change BEFORE.pgm AFTER.pgm
                                        -> "count|left,top,right,bottom|phrase"
                                           for two 384x384 pictures
"""
import sys


def read_pgm(path):
    data = open(path, "rb").read()
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    pos += 1
    assert fields[0] == b"P5" and fields[3] == b"255"
    w, h = int(fields[1]), int(fields[2])
    pixels = data[pos:pos + w * h]
    return w, h, [list(pixels[y * w:(y + 1) * w]) for y in range(h)]


def idle_hash(rows):
    levels = [v for row in rows for v in row]
    mean = sum(levels) // len(levels)
    return sum(1 << i for i, v in enumerate(levels) if v >= mean)


def cells(rows):
    grid = {}
    for r in range(48):
        for c in range(48):
            block = [rows[r * 8 + y][c * 8 + x] for y in range(8) for x in range(8)]
            grid[r, c] = (min(block), max(block))
    return grid


def phrase(left, top, right, bottom):
    if (right - left + 1) * (bottom - top + 1) >= 48 * 48 // 2:
        return "most of the window (a full re-render / navigation, not a toast)"
    v, h = top + bottom, left + right
    vertical = "top" if v <= 31 else "middle" if v <= 63 else "bottom"
    horizontal = "left" if h <= 31 else "centre" if h <= 63 else "right"
    if (vertical, horizontal) == ("middle", "centre"):
        return "centre"
    return vertical + "-" + horizontal


def change(before, after):
    a, b = cells(before), cells(after)
    changed = [k for k in a if abs(a[k][0] - b[k][0]) > 9 or abs(a[k][1] - b[k][1]) > 9]
    if not changed:
        return "0|0,0,-1,-1|"
    rows = [r for r, _ in changed]
    cols = [c for _, c in changed]
    box = (min(cols), min(rows), max(cols), max(rows))
    return "%d|%d,%d,%d,%d|%s" % ((len(changed),) + box + (phrase(*box),))


if __name__ == "__main__":
    if sys.argv[1] == "hash":
        print(idle_hash(read_pgm(sys.argv[2])[2]))
    else:
        print(change(read_pgm(sys.argv[2])[2], read_pgm(sys.argv[3])[2]))
