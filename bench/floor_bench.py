#!/usr/bin/env python3
"""The window's cost against its floor: a bare SDL program (bench_bare) that presents
what the window presented, at the same moments, through the same path.

Usage: floor_bench.py --game-dir DIR --bench-dir DIR --present-hook LIB
                      [--rounds N] [--launches N] [--memory-rounds N] [--no-warm]

On a private Xvfb of 1920x1080 with openbox, where the window opens at 2x (1280x960).
Each round runs the window (bench_pacing cpu-intro or cpu-race, traced by the
present hook), then the bare program replaying that run's trace, then the same
stretches in the headless host (bench_work): the game's own work, frames composed.
The CPU of each stretch is the process's and the X server's, as cpu_meter.h
measures them. Prints "name value" lines, each a median over the rounds:
  floor_<moment>_window_cpu_percent, floor_<moment>_bare_cpu_percent   the process
      and the X server, in percent of one core (<moment>: intro, race)
  floor_<moment>_window_process_percent, floor_<moment>_bare_process_percent
      the process alone
  floor_<moment>_work_cpu_percent   the headless run's process (each round the median
      of five runs)
  floor_<moment>_ratio, floor_<moment>_process_ratio   the window's over the bare's
  floor_<moment>_presenting_ratio   (window - work) over the bare's: what presenting
      costs the window against what it costs at the least
  floor_<moment>_warm_window_cpu_percent, floor_<moment>_warm_bare_cpu_percent,
  floor_<moment>_warm_presenting_ratio   the same with the window and the bare program
      each on one core that never idles (a spinner of the lowest priority beside it):
      a core woken from idle runs the work after each wake-up slowly, and the window
      does its game's work there too, which the headless run does on a busy core
  floor_first_frame_ms, floor_bare_first_frame_ms, floor_first_frame_ratio
      launch (just before the process starts) to the first presented frame, turtles
      and the bare program alternated
  floor_peak_rss_mb, floor_bare_peak_rss_mb, floor_peak_rss_added_mb
      peak resident memory: turtles through its intro to the menu and Exit, the bare
      program through the intro's presents
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from contextlib import contextmanager

from harness.core import require_tools, wait_for
from harness.game_tables import EXIT
from harness.programs import Program, Window
from harness.screens import inside, menu_shown
from harness.x11 import WINDOW_TOOLS, Xvfb


def stretches(log):
    """(process %, server %) of a stretch log's stretches together."""
    real = cpu = server = 0
    with open(log) as f:
        for line in f:
            _, start, stop, c, s = line.split()
            real += int(stop) - int(start)
            cpu += int(c)
            server += int(s)
    if real <= 0:
        raise RuntimeError(f"no stretch measured in {log}")
    return 100 * cpu / real, 100 * server / real


def run(command, env, cwd, what, core=None):
    """Runs a command to its end (on core alone, when given); its standard output."""
    pin = None if core is None else lambda: os.sched_setaffinity(0, {core})
    done = subprocess.run(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120,
                          preexec_fn=pin)
    if done.returncode != 0:
        raise RuntimeError(f"{what} ended with {done.returncode}: {done.stderr.decode()}")
    return done.stdout.decode()


@contextmanager
def warm_core():
    """A core kept from idling by a spinner of the lowest priority: what runs there
    beside it takes the core whenever it wants it, and finds it awake."""
    core = max(os.sched_getaffinity(0))

    def pinned():
        os.sched_setaffinity(0, {core})
        os.nice(19)

    spinner = subprocess.Popen([sys.executable, "-c", "while True: pass"], preexec_fn=pinned)
    try:
        yield core
    finally:
        spinner.kill()
        spinner.wait()


def cpu_rounds(args, x, moment, scratch):
    """Medians of the window's, the bare program's and the headless run's figures."""
    bench = lambda name: os.path.join(args.bench_dir, name)
    rows = {"window": [], "window_process": [], "bare": [], "bare_process": [], "work": [],
            "warm_window": [], "warm_bare": []}
    env = dict(x.env, BENCH_SERVER_PID=str(x.proc.pid))

    def window_and_bare(name, core=None):
        """The window's run, then the bare program presenting the same: their
        (process %, server %)."""
        trace, window_log, bare_log = (os.path.join(scratch, f"{name}-{n}")
                                       for n in ("trace", "window", "bare"))
        run([bench("bench_pacing"), f"cpu-{moment}", "cpu"],
            dict(env, BENCH_STRETCH_LOG=window_log, BENCH_PRESENT_TRACE=trace,
                 LD_PRELOAD=args.present_hook), args.game_dir, "the window", core)
        # The bare program traced too, as the window was.
        run([bench("bench_bare"), trace, window_log],
            dict(env, BENCH_STRETCH_LOG=bare_log, BENCH_PRESENT_TRACE=trace + "-bare",
                 LD_PRELOAD=args.present_hook), args.game_dir, "the bare program", core)
        return stretches(window_log), stretches(bare_log)

    for i in range(args.rounds):
        (process, server), (bare_process, bare_server) = window_and_bare(f"{moment}-{i}")
        rows["window"].append(process + server)
        rows["window_process"].append(process)
        rows["bare"].append(bare_process + bare_server)
        rows["bare_process"].append(bare_process)
        # A headless run lasts milliseconds: the median of a few.
        rows["work"].append(statistics.median(
            float(run([bench("bench_work"), f"cpu-{moment}", "cpu"], env, args.game_dir,
                      "the headless run").split()[1]) for _ in range(5)))
        if args.warm:
            with warm_core() as core:
                window, bare = window_and_bare(f"{moment}-{i}-warm", core)
            rows["warm_window"].append(sum(window))
            rows["warm_bare"].append(sum(bare))
    m = {k: statistics.median(v) for k, v in rows.items() if v}
    print(f"floor_{moment}_window_cpu_percent {m['window']:.3f}")
    print(f"floor_{moment}_bare_cpu_percent {m['bare']:.3f}")
    print(f"floor_{moment}_window_process_percent {m['window_process']:.3f}")
    print(f"floor_{moment}_bare_process_percent {m['bare_process']:.3f}")
    print(f"floor_{moment}_work_cpu_percent {m['work']:.3f}")
    print(f"floor_{moment}_ratio {m['window'] / m['bare']:.2f}")
    print(f"floor_{moment}_process_ratio {m['window_process'] / m['bare_process']:.2f}")
    print(f"floor_{moment}_presenting_ratio {(m['window'] - m['work']) / m['bare']:.2f}",
          flush=True)
    if args.warm:
        print(f"floor_{moment}_warm_window_cpu_percent {m['warm_window']:.3f}")
        print(f"floor_{moment}_warm_bare_cpu_percent {m['warm_bare']:.3f}")
        print(f"floor_{moment}_warm_presenting_ratio "
              f"{(m['warm_window'] - m['work']) / m['warm_bare']:.2f}", flush=True)
    return os.path.join(scratch, f"{moment}-0-trace")


def first_frame(args, x, trace, scratch):
    """Launch to the first presented frame, turtles and the bare program alternated."""
    with open(trace) as f:
        first = f.readline()
    one = os.path.join(scratch, "first-present")
    with open(one, "w") as f:
        f.write(first)
    log = os.path.join(scratch, "present")
    hooked = argparse.Namespace(game_dir=args.game_dir, preload=args.present_hook)
    times = {"turtles": [], "bare": []}
    for _ in range(args.launches):
        if os.path.exists(log):
            os.remove(log)
        with Program(hooked, "turtles", dict(x.env, BENCH_PRESENT_LOG=log), param=b"4") as p:
            wait_for(lambda: os.path.exists(log) and open(log).read().endswith("\n"), 20,
                     "the first frame")
            times["turtles"].append((int(open(log).read()) - p.started_ns) / 1e6)
        os.remove(log)
        started = time.monotonic_ns()
        run([os.path.join(args.bench_dir, "bench_bare"), one],
            dict(x.env, BENCH_PRESENT_LOG=log, LD_PRELOAD=args.present_hook), args.game_dir,
            "the bare program")
        times["bare"].append((int(open(log).read()) - started) / 1e6)
    turtles, bare = statistics.median(times["turtles"]), statistics.median(times["bare"])
    print(f"floor_first_frame_ms {turtles:.1f}")
    print(f"floor_bare_first_frame_ms {bare:.1f}")
    print(f"floor_first_frame_ratio {turtles / bare:.2f}", flush=True)


def peak_memory(args, x, trace, scratch):
    """Peak resident memory of turtles' intro and menu, and of the bare program
    presenting the intro's frames, alternated."""
    log = os.path.join(scratch, "hwm")
    env = dict(x.env, BENCH_HWM_LOG=log)
    hooked = argparse.Namespace(game_dir=args.game_dir, preload=args.present_hook)
    sizes = {"turtles": [], "bare": []}
    for _ in range(args.memory_rounds):
        with Program(hooked, "turtles", env, param=b"4") as p:
            w = Window(x, p)
            time.sleep(10)  # the whole intro, which then waits for a key
            w.key("space")
            w.wait_screen(menu_shown, "the menu after the intro", timeout=30)
            time.sleep(0.5)
            w.click(inside(EXIT))
            p.proc.wait(timeout=30)
            sizes["turtles"].append(int(open(log).read()) / 1024)
        run([os.path.join(args.bench_dir, "bench_bare"), trace],
            dict(env, LD_PRELOAD=args.present_hook), args.game_dir, "the bare program")
        sizes["bare"].append(int(open(log).read()) / 1024)
    turtles, bare = statistics.median(sizes["turtles"]), statistics.median(sizes["bare"])
    print(f"floor_peak_rss_mb {turtles:.1f}")
    print(f"floor_bare_peak_rss_mb {bare:.1f}")
    print(f"floor_peak_rss_added_mb {turtles - bare:.1f}", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--game-dir", required=True)
    parser.add_argument("--bench-dir", required=True)
    parser.add_argument("--present-hook", required=True)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--launches", type=int, default=9)
    parser.add_argument("--memory-rounds", type=int, default=3)
    parser.add_argument("--no-warm", dest="warm", action="store_false",
                        help="leave out the runs on a core that never idles")
    parser.add_argument("--only", choices=("intro", "race", "launch", "memory"),
                        action="append", help="measure only these (default: all)")
    args = parser.parse_args()
    require_tools(WINDOW_TOOLS)
    args.game_dir = os.path.abspath(args.game_dir)
    args.present_hook = os.path.abspath(args.present_hook)
    only = set(args.only or ("intro", "race", "launch", "memory"))
    scratch = tempfile.mkdtemp(prefix="bench-floor-")
    try:
        with Xvfb(size="1920x1080", wm=True) as x:
            intro = None
            for moment in ("intro", "race"):
                if moment in only:
                    trace = cpu_rounds(args, x, moment, scratch)
                    intro = trace if moment == "intro" else intro
            if only & {"launch", "memory"} and intro is None:
                once = argparse.Namespace(**dict(vars(args), rounds=1, warm=False))
                intro = cpu_rounds(once, x, "intro", scratch)
            if "launch" in only:
                first_frame(args, x, intro, scratch)
            if "memory" in only:
                peak_memory(args, x, intro, scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
