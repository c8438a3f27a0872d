#!/usr/bin/env python3
"""The browser benchmarks in each engine: Chromium, Firefox ESR and WebKitGTK,
through the tests' engine interface (harness.engines), the site on loopback.

Usage: engines_bench.py --site DIR [--bench-site DIR] [--engine NAME ...] [--floor-only]

Prints "name value [ideal]" lines, each name led by engine_ENGINE_: the engine's
version; page load to the first presented frame (median of 5 fresh visits); the
CPU of one core the engine's processes took while the game's menu waits 10 s, those
that run the page (content) and all of them, and all of them on a blank page
(what the browser takes of its own); and, with --bench-site (the web
preset's build/web/bench-site), the intro's underlines and the race's steps timed
inside the browser host, as bench_pacing times them in the window, and the CPU
(content, all) during the intro's scrolls and a race at profile "3", gear 1, DEL 30,
with the canvas at 2x (1280x960), on each way of drawing it (WebGL and the 2D canvas);
and the engine's own floor beside those: the bare page (bench/web/bare.html, as
web_bench.py holds Chromium's page against) putting a 1280x100 strip on the 2x canvas
at the intro's 60 and the race's 33 frames a second, and the page's 2D canvas over it,
all processes counted (engine_ENGINE_bare_FPSfps_*_cpu_percent,
engine_ENGINE_MOMENT_cost_ratio). --floor-only measures only those.
"""

import argparse
import shutil
import statistics
import sys
import tempfile
import time

from harness import engines
from harness.browser import Site, script_in_copy
from harness.core import Failure
from harness.painting import FIRST_FRAME, PAINTED, first_frame
from web_bench import pacing, to_waiting_menu


def load_to_frame(engine, url):
    """A fresh visit's load to its first frame, in ms; the site served with FIRST_FRAME
    as its first script, which every engine's driver runs so."""
    with engines.start(engine, composited=True) as browser:
        page = browser.page()
        page.open(url)
        return first_frame(page)


def cpu_share(browser, seconds):
    """Percent of one core over the next seconds: (content processes, all processes)."""
    start, content, every = time.monotonic(), browser.content_pids(), browser.all_pids()
    before = engines.cpu_ns_by_pid(every)
    time.sleep(seconds)
    real = time.monotonic() - start
    # Of the processes there at both ends: one that ended took its time with it.
    after = engines.cpu_ns_by_pid(every)
    used = {pid: ns - before[pid] for pid, ns in after.items() if pid in before}
    return (100 * sum(used.get(pid, 0) for pid in content) / 1e9 / real,
            100 * sum(used.values()) / 1e9 / real)


def menu_cpu(engine, url, seconds=10):
    """cpu_share while the menu waits."""
    with engines.start(engine, composited=True) as browser:
        page = browser.page()
        page.open(url)
        to_waiting_menu(page)
        time.sleep(2)
        return cpu_share(browser, seconds)


def blank_cpu(engine, seconds=10):
    """cpu_share of the browser on a blank page after as long a start: what it takes
    of its own, which the menu's figure includes."""
    with engines.start(engine, composited=True) as browser:
        browser.page().open("about:blank")
        time.sleep(5)
        return cpu_share(browser, seconds)


def stage_cpu(engine, url, stage, path, seconds=90, address=None):
    """Percent of one core while the stage marks it measured, with the way of drawing
    the page used: (the way drawn, content processes, all processes); address: another
    page of the bench site that marks what it measures. The marks are read from the
    page's output every 0.1 s: each measured span is known to that."""
    with engines.start(engine, composited=True) as browser:
        page = browser.page()
        page.open(url + (address or f"pacing.html?stage={stage}&present={path}"))
        content = every = real = 0
        seen, start, end = 0, None, time.monotonic() + seconds
        while time.monotonic() < end:
            output = page.evaluate("window.benchOutput")
            done = output.rfind("\n") + 1
            lines, seen = output[seen:done].splitlines(), max(seen, done)
            for line in lines:
                if line == "mark start":
                    pids = browser.content_pids(), browser.all_pids()
                    start = time.monotonic(), pids, engines.cpu_ns_by_pid(pids[1])
                elif line == "mark stop" and start:
                    now, after = time.monotonic(), engines.cpu_ns_by_pid(start[1][1])
                    used = {pid: ns - start[2][pid] for pid, ns in after.items()
                            if pid in start[2]}
                    real += now - start[0]
                    content += sum(used.get(pid, 0) for pid in start[1][0])
                    every += sum(used.values())
                    start = None
                elif line == "mark wrong-gear":
                    print(f"engines_bench: {engine}: the {stage} ran at another gear or DEL",
                          file=sys.stderr)
            if "mark end" in lines:
                break
            time.sleep(0.1)
        else:
            raise Failure(f"the {stage} did not end within {seconds} s")
        drawn = page.evaluate(PAINTED)
    return drawn, 100 * content / 1e9 / real, 100 * every / 1e9 / real


def floor(engine, url, prefix, page=None):
    """The page's 2D canvas against the bare page at the same frame rate, one after
    the other; page: its (content, all) figures by moment, when measured already."""
    for moment, stage, fps in (("intro", "cpu-intro", 60), ("race", "cpu-race", 33)):
        cpu = page[moment] if page else stage_cpu(engine, url, stage, "2d")[1:]
        _, content, every = stage_cpu(engine, url, "bare", "2d",
                                      address=f"bare.html?fps={fps}&canvas=1280x960")
        if page is None:
            print(f"{prefix}{moment}_2d_content_cpu_percent {cpu[0]:.2f}")
            print(f"{prefix}{moment}_2d_all_cpu_percent {cpu[1]:.2f}")
        print(f"{prefix}bare_{fps}fps_content_cpu_percent {content:.2f}")
        print(f"{prefix}bare_{fps}fps_all_cpu_percent {every:.2f}")
        print(f"{prefix}{moment}_cost_ratio {cpu[1] / max(every, 1e-9):.2f}", flush=True)


def bench(engine, args):
    prefix = f"engine_{engine}_"
    with engines.start(engine, composited=True) as browser:
        print(f"{prefix}version {browser.version().replace(' ', '_')}", flush=True)
    if args.floor_only:
        with Site(args.bench_site) as site:
            floor(engine, site.url, prefix)
        return
    with tempfile.TemporaryDirectory(prefix="bench-site-") as copy:
        shutil.copytree(args.site, copy, dirs_exist_ok=True)
        script_in_copy(copy, FIRST_FRAME)
        with Site(copy) as site:
            times = [load_to_frame(engine, site.url) for _ in range(5)]
    print(f"{prefix}first_frame_ms {statistics.median(times):.0f}", flush=True)
    with Site(args.site) as site:
        content, every = menu_cpu(engine, site.url)
        print(f"{prefix}menu_content_cpu_percent {content:.2f}")
        print(f"{prefix}menu_all_cpu_percent {every:.2f}", flush=True)
    print(f"{prefix}blank_all_cpu_percent {blank_cpu(engine)[1]:.2f}", flush=True)
    if args.bench_site:
        with Site(args.bench_site) as site:
            for line in pacing(site.url, engine):
                print(prefix + line, flush=True)
            on_2d = {}
            for path in ("webgl", "2d"):
                for moment, stage in (("intro", "cpu-intro"), ("race", "cpu-race")):
                    drawn, content, every = stage_cpu(engine, site.url, stage, path)
                    if drawn != path:
                        print(f"engines_bench: {engine}: the {moment} was drawn on {drawn}, "
                              f"not {path}", file=sys.stderr)
                    print(f"{prefix}{moment}_{path}_content_cpu_percent {content:.2f}")
                    print(f"{prefix}{moment}_{path}_all_cpu_percent {every:.2f}", flush=True)
                    if path == "2d":
                        on_2d[moment] = content, every
            floor(engine, site.url, prefix, on_2d)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--bench-site")
    parser.add_argument("--engine", action="append", choices=sorted(engines.ENGINES))
    parser.add_argument("--floor-only", action="store_true",
                        help="only the page against the bare page (needs --bench-site)")
    args = parser.parse_args()
    if args.floor_only and not args.bench_site:
        parser.error("--floor-only needs --bench-site")
    failed = False
    for engine in args.engine or ("chromium", "firefox", "webkit"):
        try:
            bench(engine, args)
        except Failure as failure:
            # One engine missing or broken leaves the others' figures.
            print(f"engines_bench: {engine}: {failure}", file=sys.stderr)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
