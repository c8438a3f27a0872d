#!/usr/bin/env python3
"""Window tests of the window kept between starts and of its first size: the
delivered programs on a private Xvfb managed by openbox.

Usage: kept_test.py CASE --game-dir DIR --xsend PATH [--preload LIBS]
       kept_test.py --list    (its cases, one a line)

Each case starts its own X server, whose programs keep their window settings in
a folder of the server's own ($XDG_CONFIG_HOME/turtles/window), starts turtles,
moves, resizes, closes and starts it again as a player would, and reads the
window's geometry from the X server and its picture from screenshots.
"""

import os
import sys
import time

from harness.colours import BLUE
from harness.core import Failure, check, wait_for
from harness.programs import Program, Window, program_main, start_turtles
from harness.screens import menu_shown
from harness.x11 import Xvfb


def settings_file(x):
    return os.path.join(x.config_home, "turtles", "window")


def close(args, x, p, w):
    """The window's close request; the program ends with 0 and says nothing."""
    x.run(args.xsend, "close", str(w.id))
    got = p.finish()
    check(got == (0, "", ""), f"after a close request: (exit code, stdout, stderr) {got}")


def start(args, x, options=()):
    """turtles in its intro, its window mapped: the menu's sample points are for
    whole and half multiples only, and these windows are of any size."""
    p = Program(args, "turtles", x.env, param=b"3", options=options)
    try:
        w = Window(x, p)
        time.sleep(0.5)
    except BaseException:
        p.close()
        raise
    return p, w


def wait_geometry(x, w, predicate, what):
    return wait_for(lambda: (lambda g: g if predicate(g) else None)(x.geometry(w.id)), 10, what)


def fullscreen(x, w):
    return "_NET_WM_STATE_FULLSCREEN" in x.run("xprop", "-id", str(w.id), "_NET_WM_STATE")


def case_kept_size_and_place(args):
    """A window resized, moved and closed opens at the same size and place at the
    next start; closed in fullscreen, it opens fullscreen and comes back to that
    size and place when it leaves fullscreen."""
    with Xvfb("1280x1024", wm=True) as x:
        p, w = start_turtles(args, x, param=b"3")
        with p:
            check(x.geometry(w.id)[2:] == (1280, 960),
                  f"the first window is {x.geometry(w.id)}, not 1280x960")
            x.xdotool("windowsize", w.id, 900, 600)
            wait_geometry(x, w, lambda g: g[2:] == (900, 600), "the window resized to 900x600")
            x.xdotool("windowmove", w.id, 200, 150)
            left = wait_geometry(x, w, lambda g: g[2:] == (900, 600) and g[0] != 0 and
                                 abs(g[0] - 200) < 40 and abs(g[1] - 150) < 60,
                                 "the window moved to about 200,150")
            time.sleep(0.3)
            left = x.geometry(w.id)
            close(args, x, p, w)
        check(os.path.exists(settings_file(x)), "closing the window kept no settings")

        p, w = start(args, x)
        with p:
            try:
                wait_geometry(x, w, lambda g: g == left, f"the window at {left}")
            except Failure:
                raise Failure(f"the window left at {left} opened again at {x.geometry(w.id)}")
            w.key("F11")
            wait_geometry(x, w, lambda g: g == (0, 0, 1280, 1024), "the fullscreen window")
            close(args, x, p, w)

        p, w = start(args, x)
        with p:
            try:
                wait_for(lambda: fullscreen(x, w) and x.geometry(w.id) == (0, 0, 1280, 1024),
                         10, "the window fullscreen")
            except Failure:
                raise Failure(f"the window closed in fullscreen opened at {x.geometry(w.id)}, "
                              f"fullscreen: {fullscreen(x, w)}")
            w.key("F11")
            wait_geometry(x, w, lambda g: g == left,
                          f"F11 to give the window back at {left}")
            close(args, x, p, w)


def case_damaged_settings(args):
    """A damaged settings file, or a folder in its place, gives one warning line
    naming it, and the window opens at its first size; closing writes the file
    anew, or says in a second line that the folder in its place cannot be
    written over."""
    for damage in ("width=900\nheight=six hundred\n", b"\x89PNG\r\n\x1a\n\0\0", "folder"):
        with Xvfb("1280x1024", wm=True) as x:
            path = settings_file(x)
            os.makedirs(path if damage == "folder" else os.path.dirname(path))
            if damage != "folder":
                with open(path, "wb") as f:
                    f.write(damage if isinstance(damage, bytes) else damage.encode())
            p, w = start_turtles(args, x, param=b"3")
            with p:
                got = x.geometry(w.id)[2:]
                check(got == (1280, 960), f"{damage!r}: the window opened at {got}")
                x.run(args.xsend, "close", str(w.id))
                code, out, err = p.finish()
            lines = err.splitlines()
            # A folder cannot be written over either: closing says so too.
            want = 2 if damage == "folder" else 1
            check(code == 0 and out == "" and len(lines) == want and
                  lines[0].startswith(f"Ignoring the damaged window settings {path} (") and
                  (want == 1 or lines[1] == "Cannot keep the window settings in "
                                            f"{os.path.dirname(path)}: Is a directory"),
                  f"{damage!r}: (exit code, stdout, stderr) {(code, out, err)}")
            if damage != "folder":
                with open(path) as f:
                    check("width=1280\nheight=960\n" in f.read(),
                          f"{damage!r}: the settings were not written anew")


def case_setup_keeps_none(args):
    """Setup's window opens as the game's was left, and its closing keeps nothing:
    the settings are the game's."""
    with Xvfb("1280x1024", wm=True) as x:
        os.makedirs(os.path.dirname(settings_file(x)))
        # A line of the player's own, which a file written anew would not have.
        kept = "# the player's\nx=100\ny=50\nwidth=800\nheight=600\nfullscreen=0\n"
        with open(settings_file(x), "w") as f:
            f.write(kept)
        with Program(args, "setup", x.env) as p:
            w = Window(x, p)
            wait_geometry(x, w, lambda g: g[2:] == (800, 600), "setup at the game's size")
            close(args, x, p, w)
        with open(settings_file(x)) as f:
            check(f.read() == kept, "setup's closing changed the game's window settings")


def case_one_start_choice(args):
    """What the command line asks for one start (a size; fullscreen) is how the
    window opens, and the settings kept stay as they were."""
    for options, expect in [(["--window-size", "800x600"], (800, 600)),
                            (["--fullscreen"], (1280, 1024))]:
        with Xvfb("1280x1024", wm=True) as x:
            p, w = start(args, x, options)
            with p:
                wait_geometry(x, w, lambda g: g[2:] == expect, f"{options}: a window of {expect}")
                close(args, x, p, w)
            check(not os.path.exists(settings_file(x)), f"{options}: the choice was kept")


# The sixteen colours the menu is drawn in.
PALETTE = {(r, g, b) for r in (0, 85, 170, 255) for g in (0, 85, 170, 255)
           for b in (0, 85, 170, 255)}


def sharp_row(row):
    """Whether a row of the picture scaled by 1.5 is sharp: a pixel that is none of
    the palette's colours is the even mix of its neighbours, and never beside
    another such. Returns (what is wrong or None, how many pixels are mixed)."""
    mixed = []
    for i in range(1, len(row) - 1):
        a, m, b = row[i - 1], row[i], row[i + 1]
        if m in PALETTE:
            continue
        if any(abs(2 * m[c] - a[c] - b[c]) > 2 for c in range(3)):
            return f"pixel {i} {m} is no even mix of {a} and {b}", len(mixed)
        if mixed and mixed[-1] == i - 1:
            return f"pixels {i - 1} and {i} are both mixed", len(mixed)
        mixed.append(i)
    return None, len(mixed)


def case_small_screen_first_window(args):
    """On a 1366x768 screen, where 2x does not fit, the first window is the largest
    4:3 box that fits with its title bar, 960x720, and the picture is scaled
    sharply: each edge of the menu a pure colour, then at most one pixel of their
    even mix, and some are mixed (a picture scaled without blending has none)."""
    with Xvfb("1366x768", wm=True) as x:
        p, w = start_turtles(args, x, param=b"3")
        with p:
            left, top, width, height = x.geometry(w.id)
            check((width, height) == (960, 720), f"the first window is {width}x{height}")
            check(top >= 0 and top + height <= 768 and left >= 0 and left + width <= 1366,
                  f"the window at {(left, top)} is not on the screen")
            wait_for(lambda: menu_shown(w.screen()), 10, "the menu")
            width_px, _, shot = x.screen_image()
            mixed = 0
            for py in (43, 108, 240, 303):  # rows through the menu's buttons
                y = top + int((py + 0.5) * 1.5)
                row = [tuple(shot[((y * width_px) + left + i) * 3:((y * width_px) + left + i) * 3 + 3])
                       for i in range(width)]
                check(row[0] == BLUE, f"row {py}: the picture's edge is {row[0]}")
                wrong, count = sharp_row(row)
                check(wrong is None, f"row {py} of the 960x720 window: {wrong}")
                mixed += count
            check(mixed > 0, "no pixel of the 960x720 window mixes two of the picture's")
            close(args, x, p, w)


def main():
    return program_main(globals())


if __name__ == "__main__":
    sys.exit(main())
