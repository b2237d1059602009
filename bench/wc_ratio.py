#!/usr/bin/env python3
"""The month totals and the history's reading of a month against `wc -l` on
the same files, in one run, on both builds: x86-64 and 32-bit without SSE
(-m32, i686, the x87: the code path of the shipped program). Each line gives
our CPU time and wc's (its start and end included), medians of five, and
the ratio. The totals must stay within 2x `wc -l` on either build.

  bench/wc_ratio.py        (builds build/wc64 and build/wc32, Release, no sanitizers)
"""
import os
import subprocess

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
jobs = os.environ.get("JOBS", "4")
builds = {
    "x86-64": ("wc64", []),
    "i686 (no SSE)": ("wc32", ["-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(root, "cmake", "linux-i686.cmake")]),
}
results = {}
for title, (folder, extra) in builds.items():
    build = os.path.join(root, "build", folder)
    subprocess.run(["cmake", "-S", root, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DLINKHORA_SANITIZE=OFF"] + extra,
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "-j", jobs, "--target", "reader_wc"], check=True,
                   stdout=subprocess.DEVNULL)
for title, (folder, _) in builds.items():
    out = subprocess.run([os.path.join(root, "build", folder, "reader_wc")], check=True, capture_output=True,
                         text=True).stdout
    for line in out.split("\n"):
        if not line:
            continue
        name, ours, wc = line.split()
        ours, wc = float(ours), float(wc)
        print(f"{title:14} {name:8} {ours:8.2f} ms CPU, wc -l {wc:7.2f} ms, ratio {ours / wc:.2f}")
