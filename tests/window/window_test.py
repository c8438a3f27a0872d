#!/usr/bin/env python3
"""Window tests: the window probe on a private Xvfb, driven by real X input.

Usage: window_test.py CASE --probe PATH --xsend PATH --game-dir DIR [--preload LIBS]

Each case starts its own X server (no window manager) on a free display, runs
the probe in the game folder, drives it with xdotool, reads what the probe
reports on standard output and, for the picture, samples the screen with xwd.
"""

import argparse
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

CONVERT = "/usr/bin/convert"  # ImageMagick itself, whatever else is on the PATH
# The outside programs the test scripts run, each with the Debian package that has
# it (scripts/deps.sh installs them all). ImageMagick reads SVG through rsvg-convert.
TOOL_PACKAGES = {
    "Xvfb": "xvfb", "xdotool": "xdotool", "xwd": "x11-apps", "xwininfo": "x11-utils",
    "xprop": "x11-utils", CONVERT: "imagemagick", "rsvg-convert": "librsvg2-bin",
    "desktop-file-validate": "desktop-file-utils", "appstreamcli": "appstream",
    "dpkg-deb": "dpkg", "dpkg-query": "dpkg", "dpkg-shlibdeps": "dpkg-dev", "file": "file",
    "ldd": "libc-bin", "objdump": "binutils", "lintian": "lintian",
}
# What every script with a window runs.
WINDOW_TOOLS = ("Xvfb", "xdotool", "xwininfo", "xwd", CONVERT)
BLUE, YELLOW, BLACK, WHITE = (0, 0, 170), (255, 255, 85), (0, 0, 0), (255, 255, 255)


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(predicate, timeout, what):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.02)
    raise Failure(f"timed out after {timeout} s waiting for {what}")


def read_ppm(ppm):
    """A binary PPM image: (width, height, RGB bytes row by row)."""
    header = re.match(rb"P6\s+(?:#[^\n]*\n\s*)*(\d+)\s+(\d+)\s+255\s", ppm)
    return int(header.group(1)), int(header.group(2)), ppm[header.end():]


def stop(proc):
    """Ends a process started for a test: SIGTERM, then SIGKILL after 10 s."""
    proc.terminate()
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


class Xvfb:
    """A private X server; the display number is the one Xvfb finds free. With wm,
    a window manager (openbox) manages it, as on a desktop: it decorates windows,
    places them and carries out their fullscreen and resize requests."""

    def __init__(self, size="1280x1024", wm=False):
        self.wm = None
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{size}x24",
             "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        end = time.monotonic() + 20
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0.0, end - time.monotonic()))
            chunk = os.read(read_end, 16) if ready else b""
            if not chunk:
                self.close()
                raise Failure("Xvfb did not start")
            number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.pop("SDL_VIDEODRIVER", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        if wm:
            try:
                self._start_wm()
            except BaseException:
                self.close()
                raise

    def _start_wm(self):
        for tool, package in (("openbox", "openbox"), ("xlogo", "x11-apps")):
            if shutil.which(tool) is None:
                raise Failure(f"{tool} is not installed (Debian package {package})")
        # Its own settings, not the user's: a scratch home with no configuration.
        self.wm_home = tempfile.mkdtemp(prefix="window-wm-")
        env = dict(self.env, HOME=self.wm_home, XDG_CONFIG_HOME=self.wm_home)
        # A busy server can refuse a new connection for a moment, and openbox
        # then ends at once: it gets a few tries.
        for attempt in range(3):
            self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if self._wm_started():
                break
            self.wm.wait()
        else:
            raise Failure(f"openbox ended at start {attempt + 1} times, last with exit code "
                          f"{self.wm.returncode}")
        # While openbox starts it can lose a window mapped in the meantime, which
        # then never appears. It announces itself on the root window before it is
        # done, so a window of our own, mapped again until it is managed, tells
        # when it is ready for the program's.
        def managed():
            logo = subprocess.Popen(["xlogo", "-geometry", "16x16+0+0"], env=self.env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                wait_for(lambda: self._wm_clients(), 2, "openbox to manage a window")
                return True
            except Failure:
                return False
            finally:
                logo.kill()
                logo.wait()

        wait_for(managed, 20, "openbox to manage windows")
        wait_for(lambda: not self._wm_clients(), 10, "openbox to let its first window go")

    def _wm_started(self):
        def announced():
            if self.wm.poll() is not None:
                return "ended"
            return "window id" in self.run("xprop", "-root", "_NET_CLIENT_LIST",
                                           check_rc=False) and "announced"

        return wait_for(announced, 20, "openbox to manage the screen") == "announced"

    def _wm_clients(self):
        """The windows the window manager lists as its clients."""
        out = self.run("xprop", "-root", "_NET_CLIENT_LIST", check_rc=False)
        if self.wm.poll() is not None:
            raise Failure(f"openbox ended with exit code {self.wm.returncode}")
        return re.findall(r"0x[0-9a-f]+", out)

    def run(self, *args, check_rc=True):
        result = subprocess.run(list(args), env=self.env, capture_output=True, text=True,
                                timeout=30)
        if check_rc and result.returncode != 0:
            raise Failure(f"{' '.join(args)} failed: {result.stderr.strip()}")
        return result.stdout

    def xdotool(self, *args):
        return self.run("xdotool", *map(str, args))

    def geometry(self, window):
        info = self.run("xwininfo", "-id", str(window))
        field = lambda name: int(re.search(name + r":\s+(-?\d+)", info).group(1))
        return (field("Absolute upper-left X"), field("Absolute upper-left Y"),
                field("Width"), field("Height"))

    def screen_image(self):
        """The whole screen: (width, height, RGB bytes row by row)."""
        xwd = subprocess.run(["xwd", "-root", "-silent"], env=self.env, capture_output=True,
                             timeout=30, check=True).stdout
        ppm = subprocess.run([CONVERT, "xwd:-", "-depth", "8", "ppm:-"], input=xwd,
                             capture_output=True, timeout=30, check=True).stdout
        return read_ppm(ppm)

    def screenshot(self):
        """The whole screen as a function of (x, y) giving (r, g, b)."""
        width, _, data = self.screen_image()
        return lambda x, y: tuple(data[(y * width + x) * 3:(y * width + x) * 3 + 3])

    def close(self):
        if self.wm is not None:
            stop(self.wm)
            shutil.rmtree(self.wm_home, ignore_errors=True)
            self.wm = None
        # SIGTERM lets the server remove its lock file and socket, so a later
        # server that is given the same display number starts clean.
        stop(self.proc)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Probe:
    """The probe program, its report read line by line as it comes."""

    def __init__(self, args, x, mode="graphics", env=None):
        env = dict(env if env is not None else x.env)
        if args.preload:
            env["LD_PRELOAD"] = args.preload
        self.proc = subprocess.Popen([args.probe, mode], cwd=args.game_dir, env=env,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.x = x
        self.lines = []
        self.errors = ""
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.err_reader = threading.Thread(target=self._read_errors, daemon=True)
        self.err_reader.start()

    def _read(self):
        for line in self.proc.stdout:
            with self.lock:
                self.lines.append(line.rstrip("\n"))

    def _read_errors(self):
        self.errors = self.proc.stderr.read()

    def snapshot(self):
        with self.lock:
            return list(self.lines)

    def wait_line(self, line, timeout=30):
        wait_for(lambda: line in self.snapshot(), timeout, f"the probe to report '{line}'")

    def ready(self):
        """Waits until the probe is up; returns its window."""
        self.wait_line("ready")
        found = wait_for(lambda: self.x.run("xdotool", "search", "--onlyvisible", "--pid",
                                            str(self.proc.pid), check_rc=False).split(),
                         10, "the probe's window")
        return int(found[0])

    def exit_code(self, timeout=20):
        try:
            code = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the probe did not end within {timeout} s")
        self.reader.join(5)
        self.err_reader.join(5)
        return code

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def keys_since(probe, start):
    return [int(l.split()[1]) for l in probe.snapshot()[start:] if l.startswith("key ")]


def pointers_since(probe, start):
    return [tuple(map(int, l.split()[1:])) for l in probe.snapshot()[start:]
            if l.startswith("pointer ")]


def click(x, window, wx, wy, button=1):
    x.xdotool("mousemove", "--window", window, wx, wy)
    x.xdotool("mousedown", button)
    time.sleep(0.12)  # a press of realistic length: the probe polls the level
    x.xdotool("mouseup", button)
    # A hand rests a moment before it moves on. The programs read x, y and the
    # button in separate driver calls; a release, a move and the next press all
    # arriving between two of them would mix the two clicks' coordinates, as on
    # the original machine.
    time.sleep(0.05)


def resize(x, window, width, height):
    x.xdotool("windowsize", window, width, height)
    wait_for(lambda: x.geometry(window)[2:] == (width, height), 10, f"a {width}x{height} window")
    time.sleep(0.3)  # for the probe to see the new size


# ---------------------------------------------------------------------------


def case_no_display(args):
    """Without a real display the mouse is absent and INITGRAPH finds no screen."""
    expected = ["mouse absent", "initgraph -2", "ended"]
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
        env.pop(name, None)
    with Xvfb() as x:
        for label, extra in [("no DISPLAY", {}),
                             ("offscreen driver", {"DISPLAY": x.display,
                                                   "SDL_VIDEODRIVER": "offscreen"}),
                             ("dummy driver", {"DISPLAY": x.display,
                                               "SDL_VIDEODRIVER": "dummy"})]:
            with Probe(args, x, env=dict(env, **extra)) as probe:
                code = probe.exit_code()
                check(code == 0, f"{label}: exit code {code}, errors: {probe.errors}")
                check(probe.snapshot() == expected, f"{label}: reported {probe.snapshot()}")
                windows = x.run("xdotool", "search", "--pid", str(probe.proc.pid),
                                check_rc=False).split()
                check(not windows, f"{label}: a window was opened")


def case_geometry(args):
    """The window's first size: the largest whole multiple of 640x480 that fits."""
    for screen, size in [("1280x1024", (1280, 960)), ("2000x1500", (1920, 1440)),
                         ("1279x1024", (640, 480)), ("800x600", (640, 480))]:
        with Xvfb(screen) as x, Probe(args, x) as probe:
            got = x.geometry(probe.ready())[2:]
            check(got == size, f"on a {screen} screen the window is {got}, not {size}")


# Window size, then (point in the window, reading in the 640x480 space).
CLICKS = [
    ((1280, 960), [((0, 0), (0, 0)), ((1279, 959), (639, 479)), ((641, 3), (320, 1)),
                   ((200, 401), (100, 200))]),
    # Letterboxed: the picture is 800x600 at x 100; the bars read as its edges.
    ((1000, 600), [((100, 0), (0, 0)), ((899, 599), (639, 479)), ((500, 300), (320, 240)),
                   ((104, 5), (3, 4)), ((50, 300), (0, 240)), ((950, 10), (639, 8))]),
    # Letterboxed above and below: the picture is 640x480 at y 60.
    ((640, 600), [((0, 60), (0, 0)), ((639, 539), (639, 479)), ((320, 20), (320, 0)),
                  ((10, 580), (10, 479))]),
]


def case_pointer(args):
    """Clicks read back at the right 640x480 point, at three window sizes."""
    with Xvfb() as x, Probe(args, x) as probe:
        window = probe.ready()
        for size, clicks in CLICKS:
            if x.geometry(window)[2:] != size:
                resize(x, window, *size)
            for point, reading in clicks:
                start = len(probe.snapshot())
                click(x, window, *point)
                wait_for(lambda: (*reading, 0) in pointers_since(probe, start), 5,
                         f"release at {reading} after a click at {point} in {size}")
                pressed = [p[:2] for p in pointers_since(probe, start) if p[2] == 1]
                check(pressed and pressed[-1] == reading,
                      f"window {size}, click at {point}: pressed at {pressed}, not {reading}")
        # The right and the middle button alone are not the left button.
        for button in (3, 2):
            start = len(probe.snapshot())
            click(x, window, 300, 300, button)
            time.sleep(0.2)
            check(all(p[2] == 0 for p in pointers_since(probe, start)),
                  f"button {button} reads as the left button")


def case_picture(args):
    """The screen fills the 4:3 picture: whole pixels at 2x, black bars when letterboxed,
    the pointer drawn where the pointer is; with each renderer."""
    for renderer in ("opengl", "software"):
        with Xvfb() as x:
            x.env["SDL_RENDER_DRIVER"] = renderer
            with Probe(args, x) as probe:
                window = probe.ready()
                start = len(probe.snapshot())
                x.xdotool("mousemove", "--window", window, 800, 600)
                wait_for(lambda: (400, 300, 0) in pointers_since(probe, start), 5, "the pointer")
                time.sleep(0.3)
                left, top, _, _ = x.geometry(window)
                pixel = x.screenshot()
                at = lambda px, py: pixel(left + px, top + py)
                # (window point, colour): the yellow square's edges at 2x, the arrow's
                # black tip at (400,300) and its white inside at (401,302).
                for point, colour in [((300, 300), YELLOW), ((200, 200), YELLOW),
                                      ((199, 300), BLUE), ((399, 399), YELLOW),
                                      ((400, 300), BLUE), ((10, 10), BLUE),
                                      ((1279, 959), BLUE), ((800, 600), BLACK),
                                      ((801, 601), BLACK), ((802, 604), WHITE)]:
                    check(at(*point) == colour,
                          f"{renderer}, 1280x960: {point} is {at(*point)}, not {colour}")
                resize(x, window, 1000, 600)
                left, top, _, _ = x.geometry(window)
                pixel = x.screenshot()
                for point, colour in [((50, 300), BLACK), ((99, 300), BLACK),
                                      ((950, 300), BLACK), ((900, 10), BLACK),
                                      ((102, 2), BLUE), ((897, 597), BLUE),
                                      ((288, 188), YELLOW), ((350, 150), BLUE)]:
                    check(at(*point) == colour,
                          f"{renderer}, 1000x600: {point} is {at(*point)}, not {colour}")


def case_field(args):
    """The turtle field stretched to 4:3: each field pixel 4 wide and 4.8 tall at 2x."""
    with Xvfb() as x, Probe(args, x, mode="field") as probe:
        window = probe.ready()
        time.sleep(0.3)
        left, top, _, _ = x.geometry(window)
        pixel = x.screenshot()
        # The line is row 50 (window rows 240 to 244.8), columns 100..199 (400..799).
        for point, colour in [((400, 242), YELLOW), ((799, 242), YELLOW), ((600, 241), YELLOW),
                              ((600, 243), YELLOW), ((399, 242), BLUE), ((800, 242), BLUE),
                              ((600, 239), BLUE), ((600, 246), BLUE), ((5, 5), BLUE),
                              ((1279, 959), BLUE)]:
            got = pixel(left + point[0], top + point[1])
            check(got == colour, f"{point} is {got}, not {colour}")


# xdotool key names, and what READKEY gives for them in order.
KEYS = [
    ("Escape", [27]), ("Return", [13]), ("KP_Enter", [13]), ("BackSpace", [8]), ("Tab", [9]),
    ("Up", [0, 72]), ("Left", [0, 75]), ("Right", [0, 77]), ("Down", [0, 80]),
    ("KP_Up", [0, 72]), ("KP_Left", [0, 75]), ("KP_Right", [0, 77]), ("KP_Down", [0, 80]),
    ("Home", [0, 71]), ("Prior", [0, 73]), ("End", [0, 79]), ("Next", [0, 81]),
    ("Insert", [0, 82]), ("Delete", [0, 83]), ("KP_Home", [0, 71]), ("KP_Delete", [0, 83]),
    ("F1", [0, 59]), ("F5", [0, 63]), ("F10", [0, 68]),
    ("ctrl+a", [1]), ("ctrl+m", [13]), ("ctrl+z", [26]),
    ("a", [97]), ("shift+a", [65]), ("space", [32]), ("1", [49]), ("minus", [45]),
    ("shift+1", [33]), ("asciitilde", [126]),
    ("alt+Return", []),
]


def case_keys(args):
    """Each key gives what the PC keyboard gives, exactly once; Alt+Enter and F11
    belong to the window; a held key repeats."""
    with Xvfb() as x, Probe(args, x) as probe:
        window = probe.ready()
        x.xdotool("mousemove", "--window", window, 20, 20)  # the focus follows the pointer
        expected = []
        for name, readings in KEYS:
            start = len(probe.snapshot())
            x.xdotool("windowfocus", window)
            x.xdotool("key", name, "z")  # z marks the end of what the key gave
            wait_for(lambda: keys_since(probe, start)[-1:] == [122], 5, f"the key after {name}")
            time.sleep(0.05)
            got = keys_since(probe, start)[:-1]
            check(got == readings, f"{name} gave {got}, not {readings}")
            expected += readings
        for name in ("F11", "F11", "alt+Return"):
            start = len(probe.snapshot())
            x.xdotool("windowfocus", window)
            x.xdotool("key", name, "z")
            wait_for(lambda: keys_since(probe, start)[-1:] == [122], 5, f"the key after {name}")
            check(keys_since(probe, start) == [122], f"{name} reached the program")
        start = len(probe.snapshot())
        x.xdotool("windowfocus", window)
        x.xdotool("keydown", "b")
        time.sleep(1.5)
        x.xdotool("keyup", "b", "key", "z")
        wait_for(lambda: keys_since(probe, start)[-1:] == [122], 5, "the key after a held b")
        held = keys_since(probe, start)[:-1]
        check(len(held) >= 3 and set(held) == {98}, f"a held b gave {held}")


def case_focus(args):
    """Losing the focus releases the button held down."""
    with Xvfb() as x, Probe(args, x) as probe:
        window = probe.ready()
        x.xdotool("windowfocus", window)
        x.xdotool("mousemove", "--window", window, 400, 400)
        start = len(probe.snapshot())
        x.xdotool("mousedown", 1)
        wait_for(lambda: (200, 200, 1) in pointers_since(probe, start), 5, "the press")
        start = len(probe.snapshot())
        x.run(args.xsend, "unfocus")
        try:
            wait_for(lambda: (200, 200, 0) in pointers_since(probe, start), 5,
                     "the button released by the focus loss")
        finally:
            x.xdotool("mouseup", 1)


# A program waiting for input sleeps in waits of up to a second; a close request
# or a signal must cut such a wait short.
WAITING = 1.5  # seconds of rest before the request: the probe is in such a wait
PROMPT = 0.1   # seconds from the request to the end of the program


def ended_within(probe, since, what):
    probe.wait_line("ended", timeout=20)
    took = time.monotonic() - since
    code = probe.exit_code()
    check(took < PROMPT, f"{what} ended the waiting program after {took * 1000:.0f} ms")
    return code


def case_close(args):
    """A close request ends the program at once with exit code 0, also while it waits
    for input."""
    with Xvfb() as x, Probe(args, x) as probe:
        window = probe.ready()
        time.sleep(WAITING)
        sent = time.monotonic()
        x.run(args.xsend, "close", str(window))
        code = ended_within(probe, sent, "a close request")
        check(code == 0, f"exit code {code} after a close request; errors: {probe.errors}")
        check(probe.errors == "", f"errors after a close request: {probe.errors}")


def case_signals(args):
    """SIGINT and SIGTERM end the program with 130 and 143, at once also while it waits
    for input."""
    for sig, expected in [(signal.SIGINT, 130), (signal.SIGTERM, 143)]:
        with Xvfb() as x, Probe(args, x) as probe:
            probe.ready()
            time.sleep(WAITING)
            sent = time.monotonic()
            probe.proc.send_signal(sig)
            code = ended_within(probe, sent, sig.name)
            check(code == expected, f"exit code {code} after {sig.name}, not {expected}; "
                  f"errors: {probe.errors}")


def case_missing_tool(args):
    """A script run without one of its tools ends at once, with exit code 1 and one
    line that names the package to install."""
    script = [sys.executable, os.path.abspath(__file__), "geometry", "--probe", args.probe,
              "--xsend", args.xsend, "--game-dir", args.game_dir]
    for left_out, line in [
            (("xwd",), "missing tool xwd: install the Debian package x11-apps"),
            (("xdotool", "xwininfo"),
             "missing tools xdotool, xwininfo: install the Debian packages x11-utils xdotool")]:
        with tempfile.TemporaryDirectory() as bin_dir:
            for tool in WINDOW_TOOLS:
                if tool not in left_out and not os.path.isabs(tool):
                    os.symlink(shutil.which(tool), os.path.join(bin_dir, tool))
            result = subprocess.run(script, env=dict(os.environ, PATH=bin_dir),
                                    capture_output=True, text=True, timeout=30)
        got = (result.returncode, result.stdout, result.stderr)
        check(got == (1, "", line + "\n"), f"without {', '.join(left_out)}: {got}")


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}


def require_tools(tools):
    """Ends the script with exit code 1 and one line naming the Debian packages to
    install when any of the tools is not there, before a case trips over it."""
    missing = [t for t in tools if shutil.which(t) is None]
    if not missing:
        return
    packages = sorted({TOOL_PACKAGES[t] for t in missing})
    print(f"missing tool{'s' if len(missing) > 1 else ''} {', '.join(missing)}: install the "
          f"Debian package{'s' if len(packages) > 1 else ''} {' '.join(packages)}",
          file=sys.stderr)
    sys.exit(1)


def run_case(cases, parser, prepare=None, tools=WINDOW_TOOLS):
    """The entry of a test script: the case named first on the command line, run with
    the parsed arguments once the tools are there; 0 when it passes, 1 with the
    failure on standard error."""
    parser.add_argument("case", choices=sorted(cases))
    args = parser.parse_args()
    require_tools(tools)
    if prepare:
        prepare(args)
    try:
        cases[args.case](args)
    except Failure as failure:
        print(f"FAIL {args.case}: {failure}", file=sys.stderr)
        return 1
    print(f"ok {args.case}")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--probe", required=True)
    parser.add_argument("--xsend", required=True)
    parser.add_argument("--game-dir", required=True)
    parser.add_argument("--preload", default="", help="LD_PRELOAD for the probe only")
    return run_case(CASES, parser)


if __name__ == "__main__":
    sys.exit(main())
