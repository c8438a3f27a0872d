#!/usr/bin/env python3
"""Figures of the delivered programs in the window host, each on a private Xvfb.

Usage: programs_bench.py --game-dir DIR --present-hook LIB --bench-window PATH
                         --bench-pacing PATH --pads LIB [--seconds S] [--launches N]
                         [--clicks N]

Prints "name value" lines:
  turtles_menu_cpu_percent, setup_wait_cpu_percent, get_ready_cpu_percent,
  times_table_cpu_percent   CPU of the program's process (all its threads) over S
      seconds while turtles' menu, setup's first screen, the get-ready screen and the
      table of times wait for the player, in percent of one core (the last two are the
      game's own series in bench_pacing, whose race ends at once as if run)
  turtles_menu_pad_cpu_percent   the same of turtles' menu with a game controller
      connected and left alone: SDL's virtual one, through the tests' preload library,
      with a device node as a pad on Linux has (a pipe written to when it changes)
  turtles_menu_nodeless_pad_cpu_percent   the same with a virtual controller without a
      node, which the program looks at every 125 ms
  <same>_wakeups_per_s   the voluntary context switches of the process's threads over
      the same seconds, a second
  input_latency_median_ms, input_latency_max_ms   from an XTest button press or release
      sent to the X server (the time just before it leaves) to the first LBPRESSED answer
      that shows it, over N clicks, each after a rest of the program (bench_window latency)
  turtles_first_frame_ms   launch (just before the process is started) to the first
      presented frame, the median of N launches (the preloaded hook logs its time)
  turtles_peak_rss_mb, setup_peak_rss_mb   the maximum resident set size of a whole
      session: the intro, the menu, a preview, a race, Exit; Config and a choice
  screenshot_median_ms, screenshot_max_ms   from an XTest press of F12 sent to the X
      server to the screenshot's file closed (inotify's IN_CLOSE_WRITE), over N shots
      of the menu and N of a preview's field
"""

import argparse
import ctypes
import glob
import os
import random
import select
import shutil
import statistics
import subprocess
import tempfile
import time

from harness import programs
from harness.colours import BLUE, RED
from harness.core import require_tools, wait_for
from harness.game_tables import CONFIG, CPU_386, EXIT, INFO, PLAY
from harness.pads import START, Pads, start_with_pads
from harness.probe import Probe
from harness.programs import Program, Window, start_setup, start_turtles, wait_menu
from harness.screens import get_ready, inside, menu_shown, racing_on_track_1
from harness.x11 import WINDOW_TOOLS, Xvfb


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


class Started(programs.Started):
    """A bench program started in the game folder."""

    def __init__(self, path, mode, game_dir, env):
        self.name = os.path.basename(path)
        self.proc = subprocess.Popen([path, mode], cwd=game_dir, env=env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)


def voluntary_switches(pid):
    """Voluntary context switches of all the process's threads: its wake-ups."""
    total = 0
    for status in glob.glob(f"/proc/{pid}/task/*/status"):
        try:
            with open(status) as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        total += int(line.split()[1])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total


def waiting(name, pid, seconds):
    """Prints the CPU share and the wake-ups a second of a program waiting for input."""
    start, cpu, woken = time.monotonic(), cpu_ns(pid), voluntary_switches(pid)
    time.sleep(seconds)
    elapsed = time.monotonic() - start
    print(f"{name}_cpu_percent {100 * (cpu_ns(pid) - cpu) / 1e9 / elapsed:.3f}")
    print(f"{name}_wakeups_per_s {(voluntary_switches(pid) - woken) / elapsed:.2f}", flush=True)


def times_table(s):
    return s(191, 11) == RED and s(141, 101) == RED and s(539, 149) == RED and s(20, 20) == BLUE


class XTest:
    """Button events sent to the X server as a device would, through libXtst."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint,
                                                   ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError(f"cannot open display {display}")

    def button(self, down):
        """Sends a left-button press or release; the monotonic time it left, in ns."""
        self.xtst.XTestFakeButtonEvent(self.display, 1, 1 if down else 0, 0)
        sent = time.monotonic_ns()
        self.x11.XFlush(self.display)
        return sent

    def close(self):
        self.x11.XCloseDisplay(self.display)


class Inotify:
    """The files closed after writing in one folder, through the kernel's inotify."""

    IN_CLOSE_WRITE, IN_CLOEXEC = 0x8, 0o2000000

    def __init__(self, folder):
        libc = ctypes.CDLL(None, use_errno=True)
        self.fd = libc.inotify_init1(self.IN_CLOEXEC)
        if self.fd < 0 or libc.inotify_add_watch(self.fd, folder.encode(),
                                                 self.IN_CLOSE_WRITE) < 0:
            raise OSError(ctypes.get_errno(), f"inotify on {folder}")

    def closed(self, timeout=5):
        """Waits for a file to be closed after writing; the monotonic time it was seen, in ns."""
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            raise RuntimeError("no screenshot was written")
        seen = time.monotonic_ns()
        os.read(self.fd, 4096)
        return seen

    def close(self):
        os.close(self.fd)


def screenshot_latency(args, x, shots):
    """Median and maximum time from F12 to the screenshot's file written, in ms."""
    home = tempfile.mkdtemp(prefix="bench-shots-")
    folder = os.path.join(home, "Pictures", "Turtles")
    os.makedirs(folder)
    own_home = x.env.get("HOME")
    x.env["HOME"] = home
    times = []
    try:
        p, w = start_turtles(args, x)
        with p:
            x11 = ctypes.CDLL("libX11.so.6")
            xtst = ctypes.CDLL("libXtst.so.6")
            x11.XOpenDisplay.restype = ctypes.c_void_p
            x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
            x11.XStringToKeysym.restype = ctypes.c_ulong
            x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
            x11.XFlush.argtypes = x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
            xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                               ctypes.c_ulong]
            display = x11.XOpenDisplay(x.display.encode())
            f12 = x11.XKeysymToKeycode(display, x11.XStringToKeysym(b"F12"))
            watch = Inotify(folder)
            try:
                x.xdotool("windowfocus", w.id)
                for view in ("menu", "field"):
                    if view == "field":
                        w.click(inside(INFO))
                        time.sleep(1)
                    for _ in range(shots):
                        time.sleep(0.2)
                        xtst.XTestFakeKeyEvent(display, f12, 1, 0)
                        sent = time.monotonic_ns()
                        x11.XFlush(display)
                        times.append((watch.closed() - sent) / 1e6)
                        xtst.XTestFakeKeyEvent(display, f12, 0, 0)
                        x11.XFlush(display)
            finally:
                watch.close()
                x11.XCloseDisplay(display)
    finally:
        x.env.pop("HOME")
        if own_home is not None:
            x.env["HOME"] = own_home
        shutil.rmtree(home, ignore_errors=True)
    print(f"screenshot_median_ms {statistics.median(times):.2f}")
    print(f"screenshot_max_ms {max(times):.2f}", flush=True)


def input_latency(args, x):
    """Median and maximum latency of button changes, in milliseconds."""
    probe_args = argparse.Namespace(probe=args.bench_window, preload="", game_dir=args.game_dir)
    rng = random.Random(13)
    latencies = []
    with Probe(probe_args, x, mode="latency") as probe:
        window = probe.ready()
        x.xdotool("mousemove", "--window", window, 100, 100)
        xtest = XTest(x.display)
        try:
            for i in range(args.clicks):
                for down, word in ((True, "pressed"), (False, "released")):
                    time.sleep(rng.uniform(0.2, 0.5))  # the program is waiting again
                    seen = sum(1 for line in probe.snapshot() if line.startswith(word))
                    sent = xtest.button(down)
                    lines = wait_for(lambda: [ln for ln in probe.snapshot()
                                              if ln.startswith(word)][seen:], 5, word)
                    latencies.append((int(lines[0].split()[1]) - sent) / 1e6)
        finally:
            xtest.close()
    print(f"input_latency_median_ms {statistics.median(latencies):.3f}")
    print(f"input_latency_max_ms {max(latencies):.3f}", flush=True)


def peak_rss_mb(program, log):
    """Waits for the program's end; its peak resident set size, as the present hook
    wrote it at the end. (The rusage of wait4 would not do: its maximum carries the
    size of this script, whose fork the program was started from, over the exec.)"""
    program.proc.wait(timeout=30)
    with open(log) as f:
        return int(f.read()) / 1024


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--game-dir", required=True)
    parser.add_argument("--present-hook", required=True)
    parser.add_argument("--bench-window", required=True)
    parser.add_argument("--bench-pacing", required=True)
    parser.add_argument("--pads", required=True, help="the tests' virtual pads' preload library")
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--clicks", type=int, default=20)
    parser.add_argument("--launches", type=int, default=5)
    parser.add_argument("--shots", type=int, default=10)
    args = parser.parse_args()
    require_tools(WINDOW_TOOLS)
    args.game_dir = os.path.abspath(args.game_dir)
    args.preload = ""

    with Xvfb() as x:
        p, w = start_turtles(args, x)
        with p:
            waiting("turtles_menu", p.proc.pid, args.seconds)
        for name, node in (("turtles_menu_pad", True), ("turtles_menu_nodeless_pad", False)):
            with Pads(args) as pads:
                p, w = start_with_pads(args, x, pads, "turtles", b"4")
                with p:
                    pads.attach(node=node)
                    pads.press(START)
                    w.wait_screen(menu_shown, "the menu after Start on the pad", timeout=20)
                    time.sleep(1)
                    waiting(name, p.proc.pid, args.seconds)
        p, w = start_setup(args, x, None)
        with p:
            waiting("setup_wait", p.proc.pid, args.seconds)
        with Started(args.bench_pacing, "series", args.game_dir, x.env) as p:
            w = Window(x, p)
            w.wait_screen(get_ready, "the get-ready screen")
            time.sleep(0.5)
            waiting("get_ready", p.proc.pid, args.seconds)
            w.key("Up")
            w.wait_screen(times_table, "the table of times")
            time.sleep(0.5)
            waiting("times_table", p.proc.pid, args.seconds)
        input_latency(args, x)
        screenshot_latency(args, x, args.shots)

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

        hwm_log = os.path.join(tempfile.mkdtemp(prefix="bench-hwm-"), "hwm")
        x.env["BENCH_HWM_LOG"] = hwm_log
        hooked = argparse.Namespace(**hook)
        p, w = start_turtles(hooked, x)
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
            print(f"turtles_peak_rss_mb {peak_rss_mb(p, hwm_log):.1f}", flush=True)
        p, w = start_setup(hooked, x, None)
        with p:
            w.click(inside(CONFIG))
            time.sleep(0.5)
            w.click(inside(CPU_386))
            print(f"setup_peak_rss_mb {peak_rss_mb(p, hwm_log):.1f}", flush=True)
        shutil.rmtree(os.path.dirname(hwm_log), ignore_errors=True)


if __name__ == "__main__":
    main()
