#!/usr/bin/env python3
"""Start-up and idle memory of the desktop app, against a bare WebKitGTK window.

usage: startup_bench.py HOOKS_BUILD_EXECUTABLE [RUNS]

HOOKS_BUILD_EXECUTABLE is `quorvella` from a build with -DQUORVELLA_TEST_HOOKS=ON, which ends
at the page's first command call when QUORVELLA_TEST_QUIT_AT_FIRST_COMMAND=1. The yardstick,
bare_window.c beside this script, is a GTK window whose web view loads a one-line page that
posts one message at once. Both run in turn, A B A B ..., under the current DISPLAY with a
private HOME and XDG folders; the script prints the median wall times, the median of the
pairwise ratios, and the host's resident memory once idle.
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def build_bare_window(folder):
    binary = os.path.join(folder, "bare_window")
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "webkit2gtk-4.1", "gtk+-3.0"],
                           check=True, capture_output=True, text=True).stdout.split()
    subprocess.run(["cc", "-O2", "-o", binary, os.path.join(HERE, "bare_window.c"), *flags], check=True)
    return binary


def private_env(root):
    env = dict(os.environ)
    for name in ("home", "data", "config", "cache", "runtime"):
        os.makedirs(os.path.join(root, name), mode=0o700, exist_ok=True)
    env.update(HOME=os.path.join(root, "home"), XDG_DATA_HOME=os.path.join(root, "data"),
               XDG_CONFIG_HOME=os.path.join(root, "config"), XDG_CACHE_HOME=os.path.join(root, "cache"),
               XDG_RUNTIME_DIR=os.path.join(root, "runtime"))
    return env


def timed(command, env):
    start = time.perf_counter()
    subprocess.run(command, env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=60)
    return time.perf_counter() - start


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def children(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as listing:
            return [int(child) for child in listing.read().split()]
    except OSError:
        return []


def idle_memory(app, env, settle_seconds=8):
    env = dict(env)
    env.pop("QUORVELLA_TEST_QUIT_AT_FIRST_COMMAND", None)
    process = subprocess.Popen([app], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(settle_seconds)
        host = rss_kib(process.pid)
        helpers = sum(rss_kib(child) for child in children(process.pid))
        return host, helpers
    finally:
        process.terminate()
        process.wait(timeout=10)


def main():
    app = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    root = tempfile.mkdtemp(prefix="quorvella-bench-")
    try:
        bare = build_bare_window(root)
        env = private_env(root)
        app_env = dict(env, QUORVELLA_TEST_QUIT_AT_FIRST_COMMAND="1")
        timed([app], app_env), timed([bare], env)  # warm-up, not counted
        app_times, bare_times = [], []
        for _ in range(runs):
            app_times.append(timed([app], app_env))
            bare_times.append(timed([bare], env))
        ratios = [a / b for a, b in zip(app_times, bare_times)]
        print(f"start to first command, app:   median {statistics.median(app_times) * 1000:.0f} ms")
        print(f"start to first message, bare:  median {statistics.median(bare_times) * 1000:.0f} ms")
        print(f"ratio app/bare (pairwise):     median {statistics.median(ratios):.2f} "
              f"(min {min(ratios):.2f}, max {max(ratios):.2f}), goal 1.30")
        host, helpers = idle_memory(app, env)
        print(f"idle resident memory: host {host / 1024:.1f} MiB, WebKit helper processes {helpers / 1024:.1f} MiB")
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
