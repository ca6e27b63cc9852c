#!/usr/bin/env python3
"""The peer of the scroll bench: OpenCV's matchTemplate (TM_SQDIFF) of the
window over the frame, timed the same number of times; prints the median ms
and the best row."""
import statistics
import sys
import time

import cv2

window = cv2.imread(sys.argv[1], cv2.IMREAD_COLOR)
frame = cv2.imread(sys.argv[2], cv2.IMREAD_COLOR)
runs = int(sys.argv[3]) if len(sys.argv) > 3 else 31
times = []
best = -1
for _ in range(runs):
    t = time.perf_counter()
    res = cv2.matchTemplate(frame, window, cv2.TM_SQDIFF)
    _, _, loc, _ = cv2.minMaxLoc(res)
    times.append((time.perf_counter() - t) * 1000)
    best = loc[1]
print(f"{statistics.median(times):.3f} {best}")
