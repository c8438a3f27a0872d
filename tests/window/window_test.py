#!/usr/bin/env python3
"""Window tests: the window probe on a private Xvfb, driven by real X input.

Usage: window_test.py CASE --probe PATH --xsend PATH --game-dir DIR [--preload LIBS]
       window_test.py --list    (its cases, one a line)

Each case starts its own X server (no window manager) on a free display, runs
the probe in the game folder, drives it with xdotool, reads what the probe
reports on standard output and, for the picture, samples the screen with xwd.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from harness.colours import BLACK, BLUE, WHITE, YELLOW
from harness.core import cases_of, check, run_case, wait_for
from harness.probe import Probe
from harness.x11 import WINDOW_TOOLS, Xvfb, click, resize


def keys_since(probe, start):
    return [int(l.split()[1]) for l in probe.snapshot()[start:] if l.startswith("key ")]


def pointers_since(probe, start):
    return [tuple(map(int, l.split()[1:])) for l in probe.snapshot()[start:]
            if l.startswith("pointer ")]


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
    """The window's first size: the largest whole multiple of 640x480 that fits with
    room for a title bar where one of 2x does, else the largest 4:3 box."""
    for screen, size in [("1280x1024", (1280, 960)), ("2000x1500", (1920, 1440)),
                         ("1279x1024", (1276, 957)), ("1366x768", (960, 720)),
                         ("800x600", (736, 552))]:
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
    """Losing the focus releases the button held down, and a key held down repeats
    no more: an arrow held while the focus goes (to no window, or to another
    program's) stops turning or shifting the turtle. The keyboard's focus is
    taken while the button or key is still down, and given back only after it is
    let go."""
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

        other = subprocess.Popen(["xmessage", "-geometry", "+700+500", "another window"],
                                 env=x.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            others = wait_for(lambda: x.xdotool("search", "--sync", "--onlyvisible", "--name",
                                                "^xmessage$").split(), 10, "another window")
            for key, readings, away in [("Left", [0, 75], ("unfocus",)),
                                        ("Up", [0, 72], ("windowfocus", others[0]))]:
                x.xdotool("windowfocus", window)
                start = len(probe.snapshot())
                x.xdotool("keydown", key)
                try:
                    wait_for(lambda: len(keys_since(probe, start)) >= 3 * len(readings), 5,
                             f"{key} held to repeat")
                    if away[0] == "unfocus":
                        x.run(args.xsend, "unfocus")
                    else:
                        x.xdotool(*away)
                    time.sleep(0.3)  # what was on its way when the focus went
                    start = len(probe.snapshot())
                    time.sleep(1.5)
                    got = keys_since(probe, start)
                    check(got == [], f"{key} held, the focus gone to {' '.join(away)}: "
                                     f"it went on giving {got}")
                finally:
                    x.xdotool("keyup", key)
        finally:
            other.kill()
            other.wait()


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


CASES = cases_of(globals())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--probe", required=True)
    parser.add_argument("--xsend", required=True)
    parser.add_argument("--game-dir", required=True)
    parser.add_argument("--preload", default="", help="LD_PRELOAD for the probe only")
    return run_case(CASES, parser, tools=WINDOW_TOOLS)


if __name__ == "__main__":
    sys.exit(main())
