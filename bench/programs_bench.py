#!/usr/bin/env python3
"""Figures of the delivered programs in the window host, each on a private Xvfb.

Usage: programs_bench.py --game-dir DIR --present-hook LIB [--seconds S] [--launches N]

Prints "name value" lines:
  turtles_menu_cpu_percent, setup_wait_cpu_percent   CPU of the program's process (all
      its threads) over S seconds while the menu / the first screen waits for a click,
      in percent of one core
  turtles_first_frame_ms   launch (just before the process is started) to the first
      presented frame, the median of N launches (the preloaded hook logs its time)
  turtles_peak_rss_mb, setup_peak_rss_mb   the maximum resident set size of a whole
      session: the intro, the menu, a preview, a race, Exit; Config and a choice
"""

import argparse
import glob
import os
import statistics
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "window"))
from programs_test import (CPU_386, CONFIG, EXIT, INFO, PLAY, Program, get_ready,  # noqa: E402
                           inside, racing_on_track_1, start_setup, start_turtles, wait_menu)
from window_test import WINDOW_TOOLS, Xvfb, require_tools, wait_for  # noqa: E402


def cpu_ns(pid):
    """CPU time of all the process's threads, in nanoseconds."""
    total = 0
    for stat in glob.glob(f"/proc/{pid}/task/*/schedstat"):
        try:
            with open(stat) as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total


def cpu_percent(program, seconds):
    start, cpu = time.monotonic(), cpu_ns(program.proc.pid)
    time.sleep(seconds)
    return 100 * (cpu_ns(program.proc.pid) - cpu) / 1e9 / (time.monotonic() - start)


def peak_rss_mb(program):
    """Waits for the program's end; its peak resident set size."""
    _, status, usage = os.wait4(program.proc.pid, 0)
    program.proc.returncode = os.waitstatus_to_exitcode(status)
    return usage.ru_maxrss / 1024


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--game-dir", required=True)
    parser.add_argument("--present-hook", required=True)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--launches", type=int, default=5)
    args = parser.parse_args()
    require_tools(WINDOW_TOOLS)
    args.game_dir = os.path.abspath(args.game_dir)
    args.preload = ""

    with Xvfb() as x:
        p, w = start_turtles(args, x)
        with p:
            print(f"turtles_menu_cpu_percent {cpu_percent(p, args.seconds):.2f}", flush=True)
        p, w = start_setup(args, x, None)
        with p:
            print(f"setup_wait_cpu_percent {cpu_percent(p, args.seconds):.2f}", flush=True)

        times = []
        hook = dict(args.__dict__, preload=os.path.abspath(args.present_hook))
        for _ in range(args.launches):
            with tempfile.TemporaryDirectory() as d:
                log = os.path.join(d, "present")
                with Program(argparse.Namespace(**hook), "turtles",
                             dict(x.env, BENCH_PRESENT_LOG=log), param=b"4") as p:
                    wait_for(lambda: os.path.exists(log) and open(log).read().endswith("\n"),
                             20, "the first frame")
                    times.append((int(open(log).read()) - p.started_ns) / 1e6)
        print(f"turtles_first_frame_ms {statistics.median(times):.1f}", flush=True)

        p, w = start_turtles(args, x)
        with p:
            w.click(inside(INFO))
            time.sleep(1)
            w.key("space")
            wait_menu(w, "the menu after the preview")
            w.click(inside(PLAY))
            w.wait_screen(get_ready, "the get-ready screen")
            w.key("Up")
            w.wait_screen(racing_on_track_1, "the race", view=w.field)
            time.sleep(1)
            w.key("Escape")
            wait_menu(w, "the menu after the race")
            w.click(inside(EXIT))
            print(f"turtles_peak_rss_mb {peak_rss_mb(p):.1f}", flush=True)
        p, w = start_setup(args, x, None)
        with p:
            w.click(inside(CONFIG))
            time.sleep(0.5)
            w.click(inside(CPU_386))
            print(f"setup_peak_rss_mb {peak_rss_mb(p):.1f}", flush=True)


if __name__ == "__main__":
    main()
