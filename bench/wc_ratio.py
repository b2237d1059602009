#!/usr/bin/env python3
"""Runs the month-log benchmarks and prints each against `wc -l` on the same
files, measured in the same run.

  bench/wc_ratio.py [path/to/benchmarks]   (default: build/bench/benchmarks)
"""
import json
import os
import subprocess
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
exe = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build", "bench", "benchmarks")
out = subprocess.run(
    [exe, "--benchmark_filter=BM_(Totals200kLines|History120Logs)", "--benchmark_format=json",
     "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true"],
    check=True, capture_output=True, text=True).stdout
times = {}
for b in json.loads(out)["benchmarks"]:
    if b.get("aggregate_name") == "median":
        times[b["run_name"].split("/")[0]] = b["real_time"]
for name in ("BM_Totals200kLines", "BM_History120Logs"):
    ours, wc = times[name], times[name + "Wc"]
    print(f"{name}: {ours:.2f} ms, wc -l {wc:.2f} ms, ratio {ours / wc:.2f}")
