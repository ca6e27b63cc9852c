#!/usr/bin/env python3
"""Median time of json.load of one file, over N runs: the peer figure."""
import json
import statistics
import sys
import time

path, runs = sys.argv[1], int(sys.argv[2])
times = []
for _ in range(runs):
    start = time.perf_counter()
    with open(path, "rb") as f:
        json.load(f)
    times.append((time.perf_counter() - start) * 1000.0)
print(f"{statistics.median(times):.3f}")
