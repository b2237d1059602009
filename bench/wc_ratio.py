#!/usr/bin/env python3
"""Runs the month-log benchmarks and prints each against `wc -l` on the same
files, measured in the same run: the totals as the first call in a fresh
process and warm, the history's reading, and the billing cycle's figure
over two month logs. Each line gives the real time
and the CPU time (wc's counts its start and its end, ours the call only),
medians of five repetitions; on a busy machine the CPU ratio is the steadier.

  bench/wc_ratio.py [path/to/benchmarks]   (default: build/bench/benchmarks)
"""
import json
import os
import subprocess
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
exe = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build", "bench", "benchmarks")
out = subprocess.run(
    [exe, "--benchmark_filter=BM_(Totals200kLines|History120Logs|History100MB|Cycle2x100kLines)", "--benchmark_format=json",
     "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true"],
    check=True, capture_output=True, text=True).stdout
medians = {}
for b in json.loads(out)["benchmarks"]:
    if b.get("aggregate_name") == "median":
        medians[b["run_name"].split("/")[0]] = b


def line(title, name, wc_name, cpu_key, extra=""):
    ours, wc = medians[name], medians[wc_name]
    real, cpu = ours["real_time"], ours[cpu_key]
    wc_real, wc_cpu = wc["real_time"], wc["cpu_ms"]
    print(f"{title}: {real:.2f} ms (CPU {cpu:.2f} ms{extra}), wc -l {wc_real:.2f} ms (CPU {wc_cpu:.2f} ms), "
          f"ratio {real / wc_real:.2f} (CPU {cpu / wc_cpu:.2f})")


first = medians["BM_Totals200kLinesFirstCall"]
line("BM_Totals200kLines, first call in a fresh process", "BM_Totals200kLinesFirstCall", "BM_Totals200kLinesWc",
     "cpu_ms", f", {first['faults']:.0f} page faults")
line("BM_Totals200kLines, warm", "BM_Totals200kLines", "BM_Totals200kLinesWc", "cpu_time")
line("BM_History120Logs", "BM_History120Logs", "BM_History120LogsWc", "cpu_time")
line("BM_History100MB (one month of 3,000,000 lines)", "BM_History100MB", "BM_History100MBWc", "cpu_time")
line("BM_Cycle2x100kLines (a cycle over two month logs of 100,000 lines)", "BM_Cycle2x100kLines",
     "BM_Cycle2x100kLinesWc", "cpu_time")
