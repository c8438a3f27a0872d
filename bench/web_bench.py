#!/usr/bin/env python3
"""Browser benchmarks: the site of the web preset in headless Chromium on loopback.

Usage: web_bench.py --site DIR [--bench-site DIR [--cost-only]] [--recording FILE]

Prints "name value" lines: what a first visit transfers until the first frame (and
the same files gzipped), page load to the first presented frame (median of 5 fresh
visits), the CPU of the renderer processes (and of all the browser's processes)
while the game's menu waits, and again with a scripted gamepad connected; for the
installed page: what the offline worker and the touch screen's key pad add to a first
visit, and an offline reload to the first frame (median of 5); and, with --bench-site
(the web preset's build/web/bench-site), the intro's underlines and the race's steps
timed inside the browser host as bench_pacing times them in the window; the CPU of
Chromium's processes by type (renderer, GPU process, browser) during the intro's
scrolls and a race at profile "3", gear 1, DEL 30, with the canvas at 2x (1280x960),
on each way of drawing it (WebGL and the 2D canvas); the picture's cost on the 2D
canvas (renderer and GPU process) as a ratio to a bare page's that puts a strip on a
canvas at the same frame rate (bench/web/bare.html), at 2x and at a fractional box;
and input latency in the page,
from a key or button event to the KEYPRESSED or LBPRESSED answer that shows it. With
--recording (a one-minute session's, bench_record's), that recording verified in
the page's worker while the game's menu waits, the worker's start included
(median of 5 fresh visits) and once started; and with --bench-site, the race's
steps timed again while the worker makes clips of it, one after another.
"""

import argparse
import base64
import functools
import gzip
import http.server
import os
import shutil
import statistics
import sys
import tempfile
import threading
import time

from harness import engines, game_tables as tables, screens
from harness.browser import Chromium, Site
from harness.core import wait_for
from harness.painting import FIRST_FRAME, PAINTED, first_frame
from harness.web_pads import SCRIPTED_PADS

CLK_TCK = os.sysconf("SC_CLK_TCK")


def transfer(site_dir, url):
    """(bytes over the wire, the same files gzipped) until the first frame."""
    with Chromium() as browser:
        page = browser.page()
        page.before_scripts(FIRST_FRAME)
        page.open(url)
        at = first_frame(page)
        entries = page.evaluate(
            "[performance.getEntriesByType('navigation')[0]].concat(performance"
            ".getEntriesByType('resource')).map(e => [e.name, e.transferSize, e.responseEnd])")
        page.close()
    wire = zipped = 0
    for name, size, end in entries:
        if end > at:
            continue
        wire += size
        path = os.path.join(site_dir, name.split("/", 3)[3] or "index.html")
        if not os.path.isfile(path):
            continue  # the browser's own look for a site icon
        with open(path, "rb") as f:
            zipped += len(gzip.compress(f.read(), 9))
    return wire, zipped


def load_to_frame(url):
    with Chromium() as browser:
        page = browser.page()
        page.before_scripts(FIRST_FRAME)
        page.open(url)
        at = first_frame(page)
        page.close()
        return at


def cpu_ticks(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total


def to_waiting_menu(page):
    """From a first visit's setup (the 486 chosen) to the game's menu, waiting."""
    wait_for(lambda: screens.first_screen(page.screen()), 20, "setup")
    page.click(screens.inside(tables.CONFIG))
    wait_for(lambda: screens.second_screen(page.screen()), 15, "setup's second screen")
    page.click(screens.inside(tables.CPU_486))
    # The game takes keys once its host has started, a while after the page names it.
    wait_for(lambda: page.evaluate("document.getElementById('status').textContent === "
                                   "'turtles' && Module.programRunning()"), 15, "the game")
    page.key("space")
    wait_for(lambda: screens.menu_shown(page.screen()), 20, "the menu")


def cpu_by_type(browser):
    """Nanoseconds on CPU so far of the browser's processes, by process type: its own
    ("browser") and its descendants' (--type=renderer, gpu-process, utility, ...). The
    renderer of the browser's own user interface (--top-chrome-webui: headless
    Chromium loads its omnibox popup there in the first seconds after its start, while
    the intro plays) is no renderer of the page: it counts as "browser-ui"."""
    family = engines.family_pids(browser.proc.pid)
    used = {}
    for pid in family:
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                cmd = f.read().replace(b"\0", b" ").decode(errors="replace")
            kind = next((a[len("--type="):] for a in cmd.split() if a.startswith("--type=")),
                        "browser")
            if "--top-chrome-webui" in cmd.split():
                kind = "browser-ui"
            ns = 0
            for task in os.listdir(f"/proc/{pid}/task"):
                with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                    ns += int(f.read().split()[0])
        except OSError:
            continue
        used[kind] = used.get(kind, 0) + ns
    return used


def console_lines(browser, page, seconds):
    """The lines the page logs on its console, as they come, for up to seconds."""
    devtools, end = browser.devtools, time.monotonic() + seconds
    while True:
        queue = page.events
        while queue:
            e = queue.pop(0)
            if e.get("method") == "Runtime.consoleAPICalled":
                yield " ".join(str(a.get("value", "")) for a in e["params"]["args"])
        left = end - time.monotonic()
        if left <= 0:
            raise TimeoutError(f"the page logged no end within {seconds} s")
        message = devtools._message(left)
        devtools.events.setdefault(message.get("sessionId"), []).append(message)


def stage_cpu(url, stage, path, seconds=90, viewport=None, address=None):
    """CPU of one core per process type while the stage marks it measured, with the
    way of drawing the page used; viewport: (width, height), else the browser's own;
    address: another page of the bench site that marks what it measures."""
    with Chromium() as browser:
        page = browser.page()
        if viewport:
            page.send("Emulation.setDeviceMetricsOverride",
                      {"width": viewport[0], "height": viewport[1], "deviceScaleFactor": 1,
                       "mobile": False})
        page.open(url + (address or f"pacing.html?stage={stage}&present={path}"))
        used, real, start = {}, 0, None
        for line in console_lines(browser, page, seconds):
            if line == "mark start":
                start = time.monotonic_ns(), cpu_by_type(browser)
            elif line == "mark stop" and start:
                now, cpu = time.monotonic_ns(), cpu_by_type(browser)
                real += now - start[0]
                for kind, ns in cpu.items():
                    used[kind] = used.get(kind, 0) + ns - start[1].get(kind, 0)
                start = None
            elif line == "mark wrong-gear":
                print(f"web_bench: the {stage} ran at another gear or DEL", file=sys.stderr)
            elif line == "mark end":
                break
        drawn = page.evaluate(PAINTED)
        page.close()
    return drawn, {kind: 100 * ns / real for kind, ns in used.items()}


# The boxes of the picture's cost: 2x (1280x960) in the browser's own viewport, and
# a fractional box (1130x847) in a viewport of 1130x848, where the page's 2D canvas
# is the box's own and the page scales what changed; the bare page's canvas stays
# 1280x960 and the browser scales it down to the box.
COST_BOXES = {"2x": (None, "1280x960"), "fractional": ((1130, 848), "1130x847")}


def bare_cpu(url, fps, box):
    """The bare page's CPU by process type: a 1280x100 strip put on a 1280x960 canvas
    at fps frames a second, shown in the box."""
    viewport, size = COST_BOXES[box]
    _, cpu = stage_cpu(url, "bare", "2d", viewport=viewport,
                       address=f"bare.html?fps={fps}&canvas=1280x960&box={size}")
    return cpu


def page_cost(cpu):
    """What the ratio counts of a page: its renderer and the GPU process."""
    return cpu.get("renderer", 0) + cpu.get("gpu-process", 0)


def cost_ratios(url):
    """The picture's cost as a ratio to the browser's own floor: the page on the 2D
    canvas against the bare page at the same frame rate and box, one after the other."""
    for box, (viewport, _) in COST_BOXES.items():
        for moment, stage, fps in (("intro", "cpu-intro", 60), ("race", "cpu-race", 33)):
            _, cpu = stage_cpu(url, stage, "2d", viewport=viewport)
            bare = bare_cpu(url, fps, box)
            print(f"web_{moment}_{box}_page_cpu_percent {page_cost(cpu):.2f}")
            print(f"web_bare_{fps}fps_{box}_cpu_percent {page_cost(bare):.2f}")
            print(f"web_{moment}_{box}_cost_ratio "
                  f"{page_cost(cpu) / max(page_cost(bare), 1e-9):.2f}", flush=True)


def latency(url, presses=30):
    """Median and maximum milliseconds from a key event, and from a button event, in
    the page to the program's answer showing it."""
    with Chromium() as browser:
        page = browser.page()
        page.open(f"{url}pacing.html?stage=latency")
        lines = console_lines(browser, page, 60)
        next(line for line in lines if line == "mark ready")
        got = {"key": [], "button": []}
        for i in range(presses):
            page.key("a")
            page.mouse("mousePressed" if i % 2 == 0 else "mouseReleased", 320, 240)
            time.sleep(0.1)
        page.key("Escape")
        try:
            for line in lines:
                kind, ms = line.split()[1:] if line.startswith("latency ") else (None, 0)
                if kind:
                    got[kind].append(float(ms))
                if len(got["key"]) >= presses and len(got["button"]) >= presses:
                    break
        except TimeoutError:
            pass
        page.close()
    return {kind: (statistics.median(v), max(v)) for kind, v in got.items() if v}


def menu_cpu(url, seconds=10, pad=False):
    """The CPU of the renderers, and of all the browser's processes, while the menu
    waits; with pad, a scripted gamepad connected and left alone, which the page
    reads 30 times a second once it has been still for a second."""
    with Chromium() as browser:
        page = browser.page()
        if pad:
            page.before_scripts(SCRIPTED_PADS)
        page.open(url)
        to_waiting_menu(page)
        if pad:
            page.evaluate("window.scriptedPads.plug(0, 'standard')")
        time.sleep(2)
        pids = browser.renderer_pids()
        before, start, by_type = cpu_ticks(pids), time.monotonic(), cpu_by_type(browser)
        time.sleep(seconds)
        used = (cpu_ticks(pids) - before) / CLK_TCK
        real = time.monotonic() - start
        all_ns = sum(cpu_by_type(browser).values()) - sum(by_type.values())
        page.close()
        return 100 * used / real, 100 * all_ns / 1e9 / real


# The page's own files, which a visit fetched before it was kept offline.
PAGE_FILES = ("index.html", "page.js", "load.js", "page.css", "programs.js", "programs.wasm",
              "egavga.bgi", "lcom.chr", "trip.chr")


class CountingServer:
    """The site on 127.0.0.1, counting the bytes of each response (head and body)."""

    def __init__(self, folder):
        self.served = []  # (path, status, bytes)
        lock = threading.Lock()
        served = self.served

        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                              ".wasm": "application/wasm", ".js": "text/javascript"}

            def setup(self):
                super().setup()
                counted = self.wfile
                handler = self

                class Counter:
                    def write(self, data):
                        handler.sent += len(data)
                        return counted.write(data)

                    def __getattr__(self, name):
                        return getattr(counted, name)
                self.sent = 0
                self.wfile = Counter()

            def handle_one_request(self):
                self.sent, self.status = 0, None
                super().handle_one_request()
                if self.status is not None:
                    with lock:
                        served.append((self.path.split("?")[0], self.status, self.sent))

            def send_response(self, code, message=None):
                self.status = code
                super().send_response(code, message)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), functools.partial(Handler, directory=folder))
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def kept(page):
    wait_for(lambda: page.evaluate("navigator.serviceWorker.controller?.state === 'activated'"),
             30, "the offline worker to keep the site")


def offline_additions(site_dir):
    """The bytes a first visit on a touch screen takes beyond the page's own files,
    until the worker has kept the site: the worker, the key pad, the manifest and
    icons, and the worker's second look at the page's files."""
    server = CountingServer(site_dir)
    try:
        with Chromium() as browser:
            page = browser.page()
            page.emulate_phone(390, 844)
            page.open(server.url)
            kept(page)
            wait_for(lambda: page.evaluate("!!document.getElementById('pad')"), 10, "the pad")
            time.sleep(0.5)
            page.close()
    finally:
        server.close()
    first_seen = set()
    extra = 0
    for path, status, sent in server.served:
        name = path.lstrip("/") or "index.html"
        if name in PAGE_FILES and status == 200 and name not in first_seen:
            first_seen.add(name)
            continue
        extra += sent
    return extra


def offline_reload_to_frame(url, site, runs=5):
    """An installed visit with the server gone: reload to the first frame."""
    with Chromium() as browser:
        page = browser.page()
        page.before_scripts(FIRST_FRAME)
        page.open(url)
        kept(page)
        site.close()
        times = []
        for _ in range(runs):
            page.reload()
            times.append(first_frame(page))
        page.close()
        return statistics.median(times)
def worker_verify(url, recording, runs=5):
    """Milliseconds to verify the recording in the page's worker while the menu
    waits: the first time in a visit (the worker and its module started, fetched
    from loopback), median of runs fresh visits; and once started (median of runs)."""
    with open(recording, "rb") as f:
        data = base64.b64encode(f.read()).decode()
    verify = ("(async () => { const b = Uint8Array.from(atob('%s'), (c) => c.charCodeAt(0));"
              " const t = performance.now(); const r = await WorkerCalls.verify('minute', b);"
              " return [performance.now() - t, r.kind, r.line]; })()" % data)
    first, again = [], []
    for _ in range(runs):
        with Chromium() as browser:
            page = browser.page()
            page.open(url)
            to_waiting_menu(page)
            wait_for(lambda: page.evaluate("typeof WorkerCalls !== 'undefined'"), 20,
                     "the recordings' scripts")
            for times in (first, again):
                ms, kind, line = page.evaluate(verify)
                if kind != "verified":
                    print(f"web_bench: the worker's verification: {line}", file=sys.stderr)
                times.append(ms)
            page.close()
    return statistics.median(first), statistics.median(again)


def pacing(url, engine="chromium", beside=None):
    """The lines "name measured ideal" of the intro's and the race's stages, timed in
    the engine's browser; beside: a recording in the site that the page's worker makes
    clips of meanwhile, one after another (the race alone is timed then)."""
    lines = []
    stages = (("race", 120),) if beside else (("intro", 60), ("race", 120))
    for stage, seconds in stages:
        with engines.start(engine, composited=True) as browser:
            page = browser.page()
            page.open(f"{url}pacing.html?stage={stage}" + (f"&beside={beside}" if beside else ""))
            code = int(wait_for(lambda: page.evaluate(
                "window.benchExitCode === undefined ? null : String(window.benchExitCode)"),
                seconds, f"the {stage}'s pacing in {engine}"))
            output = page.evaluate("window.benchOutput")
            clips = page.evaluate("window.benchClips")
            page.close()
        if beside:
            lines.append(f"clips_beside {clips}")
        if code != 0:
            print(f"bench: {engine}: the {stage}'s pacing ended with exit code {code}",
                  file=sys.stderr)
        lines += [line for line in output.splitlines() if line.strip()]
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--bench-site")
    parser.add_argument("--recording",
                        help="a one-minute session's recording, to verify and clip in the "
                             "page's worker")
    parser.add_argument("--cost-only", action="store_true",
                        help="only the picture's cost against the bare page (needs --bench-site)")
    args = parser.parse_args()
    if args.cost_only:
        with Site(args.bench_site) as site:
            cost_ratios(site.url)
        return 0
    with Site(args.site) as site:
        wire, zipped = transfer(args.site, site.url)
        print(f"web_first_visit_kb {wire / 1000:.1f}")
        print(f"web_first_visit_gzip_kb {zipped / 1000:.1f}")
        times = [load_to_frame(site.url) for _ in range(5)]
        print(f"web_first_frame_ms {statistics.median(times):.0f}")
        renderers, everything = menu_cpu(site.url)
        print(f"web_menu_cpu_percent {renderers:.2f}")
        print(f"web_menu_all_cpu_percent {everything:.2f}")
        renderers, everything = menu_cpu(site.url, pad=True)
        print(f"web_menu_pad_cpu_percent {renderers:.2f}")
        print(f"web_menu_pad_all_cpu_percent {everything:.2f}")
        if args.recording:
            first, again = worker_verify(site.url, args.recording)
            print(f"web_worker_verify_first_ms {first:.1f}")
            print(f"web_worker_verify_ms {again:.1f}", flush=True)
    print(f"web_offline_added_kb {offline_additions(args.site) / 1000:.1f}")
    site = Site(args.site)
    try:
        print(f"web_offline_first_frame_ms {offline_reload_to_frame(site.url, site):.0f}")
    finally:
        site.close()
    if args.bench_site:
        with Site(args.bench_site) as site:
            for line in pacing(site.url):
                print("web_" + line)
        if args.recording:
            with tempfile.TemporaryDirectory() as folder:
                copy = os.path.join(folder, "site")
                shutil.copytree(args.bench_site, copy)
                shutil.copy(args.recording, os.path.join(copy, "minute.trec"))
                with Site(copy) as beside:
                    for line in pacing(beside.url, beside="minute.trec"):
                        print("web_beside_clip_" + line, flush=True)
        with Site(args.bench_site) as site:
            for path in ("webgl", "2d"):
                for moment, stage in (("intro", "cpu-intro"), ("race", "cpu-race")):
                    drawn, cpu = stage_cpu(site.url, stage, path)
                    if drawn != path:
                        print(f"web_bench: the {moment} was drawn on {drawn}, not {path}",
                              file=sys.stderr)
                    for kind in ("renderer", "gpu-process", "browser", "browser-ui"):
                        name = kind.replace("-process", "").replace("-", "_")
                        print(f"web_{moment}_{path}_{name}_cpu_percent {cpu.get(kind, 0):.2f}",
                              flush=True)
            cost_ratios(site.url)
            for kind, (median, most) in latency(site.url).items():
                print(f"web_{kind}_latency_median_ms {median:.3f}")
                print(f"web_{kind}_latency_max_ms {most:.3f}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
