#!/usr/bin/env python3
"""Runs the month-log benchmarks and prints each against `wc -l` on the same
files, measured in the same run: the totals as the first call in a fresh
process and warm, and the history's reading.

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
medians = {}
for b in json.loads(out)["benchmarks"]:
    if b.get("aggregate_name") == "median":
        medians[b["run_name"].split("/")[0]] = b


def line(title, name, wc_name, extra=""):
    ours, wc = medians[name]["real_time"], medians[wc_name]["real_time"]
    print(f"{title}: {ours:.2f} ms{extra}, wc -l {wc:.2f} ms, ratio {ours / wc:.2f}")


first = medians["BM_Totals200kLinesFirstCall"]
line("BM_Totals200kLines, first call in a fresh process", "BM_Totals200kLinesFirstCall", "BM_Totals200kLinesWc",
     f" (CPU {first['cpu_ms']:.2f} ms, {first['faults']:.0f} page faults)")
warm = medians["BM_Totals200kLines"]
line("BM_Totals200kLines, warm", "BM_Totals200kLines", "BM_Totals200kLinesWc", f" (CPU {warm['cpu_time']:.2f} ms)")
line("BM_History120Logs", "BM_History120Logs", "BM_History120LogsWc")
