#!/usr/bin/env python3
"""Window tests of fullscreen and of a window sized by the window manager: the
delivered programs on a private Xvfb managed by openbox.

Usage: fullscreen_test.py CASE --game-dir DIR --xsend PATH [--preload LIBS]
       fullscreen_test.py --list    (its cases, one a line)

Each case starts its own X server and window manager, runs turtles from the game
folder in a scratch directory, toggles fullscreen with the window's keys or has
the window manager resize the window, and judges the picture by screenshots and
the clicks by what the menu does with them.
"""

import re
import sys

from harness.colours import BLACK, BLUE, DARK_GREY, LIGHT_RED, RED
from harness.core import Failure, check, wait_for
from harness.game_tables import EXIT, TRACK_UP
from harness.programs import Window, program_main, show_preview, start_turtles
from harness.screens import (CREDIT, inside, laps_digits, menu_points, players_digits,
                             track_name)
from harness.x11 import Xvfb

SCREEN_SIZE = (1280, 1024)  # 5:4, so the 4:3 picture has bars above and below
SCREEN = "%dx%d" % SCREEN_SIZE
FULL = (0, 0, *SCREEN_SIZE)
ENTER_LEAVE = [("alt+Return", "F11"), ("F11", "alt+Return")]

# Inside Track +, a few pixels from its bottom-left corner. A pointer mapped without
# the bars' offset lands on Laps + (bars above) or Track - (bars at the sides); one
# stretched over the whole window lands between the buttons.
TRACK_UP_CORNER = (TRACK_UP[0] + 2, TRACK_UP[3] - 3)

POINTER_REST = (600, 440)

# Points on the menu's edges, all of the blue background.
EDGES = [(0, 0), (320, 0), (639, 0), (0, 240), (639, 240), (0, 479), (320, 479), (639, 479)]


class Managed(Window):
    """The program's window under the window manager: its geometry followed as it
    changes, the 640x480 space mapped into the picture it has now."""

    def geometry(self):
        return (self.left, self.top, self.width, self.height)

    def measure(self):
        self.left, self.top, self.width, self.height = self.x.geometry(self.id)
        self.scale = min(self.width / 640, self.height / 480)
        self.ox = (self.width - 640 * self.scale) / 2
        self.oy = (self.height - 480 * self.scale) / 2

    def wait_geometry(self, predicate, what, rest=True):
        """Waits for the window manager to give the window its new geometry; then
        rests the pointer on the picture."""
        wait_for(lambda: predicate(self.x.geometry(self.id)), 10, what)
        self.measure()
        if rest:
            self.rest_pointer()

    def rest_pointer(self):
        """Puts the pointer on the picture, away from what the tests sample, unless
        it is there. A pointer left outside a window that shrank is drawn at the
        picture's edge; and after a fullscreen change SDL puts the pointer back at
        its old place in the window, at times after the new geometry shows."""
        target = (self.left + self.at(*POINTER_REST)[0], self.top + self.at(*POINTER_REST)[1])
        where = re.match(r"x:(\d+) y:(\d+)", self.x.xdotool("getmouselocation"))
        if (int(where.group(1)), int(where.group(2))) != target:
            self.move(POINTER_REST)

    def fullscreen(self):
        return "_NET_WM_STATE_FULLSCREEN" in self.x.run("xprop", "-id", str(self.id),
                                                        "_NET_WM_STATE")

    def letterbox_wrong(self, pixel):
        """The window's pixels that break the letterbox: each bar black to its last
        row or column, the picture's blue edge from its first one. Returns the
        (window point, got, expected) that differ."""
        x0, y0 = round(self.ox), round(self.oy)
        x1, y1 = x0 + round(640 * self.scale) - 1, y0 + round(480 * self.scale) - 1
        expect = [((x0, y), BLUE) for y in (y0, (y0 + y1) // 2, y1)]
        expect += [((x1, y), BLUE) for y in (y0, (y0 + y1) // 2, y1)]
        expect += [((x, y0), BLUE) for x in (x0, (x0 + x1) // 2, x1)]
        expect += [((x, y1), BLUE) for x in (x0, (x0 + x1) // 2, x1)]
        if y0 > 0:
            for y in (0, y0 - 1, y1 + 1, self.height - 1):
                expect += [((x, y), BLACK) for x in (0, self.width // 2, self.width - 1)]
        if x0 > 0:
            for x in (0, x0 - 1, x1 + 1, self.width - 1):
                expect += [((x, y), BLACK) for y in (0, self.height // 2, self.height - 1)]
        return [(p, pixel(self.left + p[0], self.top + p[1]), c) for p, c in expect
                if self.on_screen(p) and pixel(self.left + p[0], self.top + p[1]) != c]

    def on_screen(self, point):
        """Whether a window point lies on the screen: the window manager's frame can
        push a window's last column or row past the screen's edge."""
        return 0 <= self.left + point[0] < SCREEN_SIZE[0] and \
            0 <= self.top + point[1] < SCREEN_SIZE[1]

    def wait_menu_letterboxed(self, what, rest=True):
        """Waits for the menu drawn into the picture the window has now, in its bars."""
        last = []

        def drawn():
            if rest:
                self.rest_pointer()
            pixel = self.x.screenshot()
            at = lambda px, py: pixel(self.left + self.at(px, py)[0],
                                      self.top + self.at(px, py)[1])
            last[:] = self.letterbox_wrong(pixel)
            last.extend((p, at(*p), BLUE) for p in EDGES
                        if self.on_screen(self.at(*p)) and at(*p) != BLUE)
            return not last and menu_there(at)

        try:
            wait_for(drawn, 15, what)
        except Failure:
            raise Failure(f"{what}: (point, got, expected) {last[:8]}")


def start(args, x):
    p, w = start_turtles(args, x, window=Managed)
    w.measure()
    return p, w


def menu_there(s):
    """The menu's buttons and background, sampled well inside them: true at any scale."""
    return (s(203, 43) == RED and s(93, 108) == RED and s(203, 303) == RED and
            s(20, 20) == BLUE and s(630, 470) == BLUE)


def enter_fullscreen(w, key, still=False):
    """The key, then the letterboxed menu in fullscreen. still: with the pointer kept
    where it reads the same before and after, so that no input makes the program draw
    and only the window's own repaint can show the new picture."""
    if still:
        # From the picture's first row in the window to a point above the window
        # that is on the picture's first row in fullscreen: the 640x480 point
        # (50, 0) in each, clamped to the picture's edge while outside it.
        top = (FULL[3] - 480 * 2) // 2
        sx = next((v for v in range(w.left + 100, w.left + 102) if (v - w.left) // 2 == v // 2),
                  None)
        check(sx is not None and w.top > top and w.scale == 2,
              f"no still point for a window at {w.geometry()}")
        w.move((50, 0))
        w.x.xdotool("mousemove", sx, top)
    w.key(key)
    w.wait_geometry(lambda g: g == FULL, f"{key} to give a window of {FULL}", rest=not still)
    check(w.fullscreen(), f"{key}: the window manager does not hold the window fullscreen")
    w.wait_menu_letterboxed(f"the menu letterboxed in fullscreen after {key}", rest=not still)


def leave_fullscreen(w, key, windowed):
    w.key(key)
    w.wait_geometry(lambda g: g == windowed,
                    f"{key} to give the window back at {windowed}")
    check(not w.fullscreen(), f"{key}: the window is still marked fullscreen")
    w.wait_menu_letterboxed(f"the menu in the window after {key}")


def values(s):
    """What the menu shows of its three values: the yellow of the track's name, the
    laps' digit and the players' digit."""
    return track_name(s), laps_digits(s), players_digits(s)


def settled_values(w, what, predicate=lambda v: True):
    """Waits for the menu's values to be drawn, the same in two screenshots in a row,
    and to satisfy predicate; returns them."""
    last = [None]

    def settled():
        now, last[0] = last[0], values(w.screen())
        return last[0] if now == last[0] and all(last[0]) and predicate(last[0]) else None

    return wait_for(settled, 10, what)


def step_track_and_preview(w, track):
    """Track + clicked near its corner steps the track alone; Info shows it; a key
    brings the menu back."""
    name, laps, players = settled_values(w, "the menu's values")
    w.click(TRACK_UP_CORNER)
    try:
        settled_values(w, "the track's name to change", lambda v: v[0] != name)
    except Failure:
        raise Failure(f"in a {w.width}x{w.height} window a click on Track + did not change "
                      f"the track")
    now = values(w.screen())
    check(now[1:] == (laps, players),
          f"in a {w.width}x{w.height} window a click on Track + changed the laps or players")
    show_preview(w, track, f"in a {w.width}x{w.height} window ")
    w.key("space")
    w.wait_menu_letterboxed(f"the menu after the preview of track {track}")


def expect_exit(p, w):
    settled_values(w, "the menu's values")
    w.click(inside(EXIT))
    try:
        got = p.finish()
    except Failure:
        raise Failure(f"a click on Exit in a {w.width}x{w.height} window did not end turtles")
    check(got == (0, CREDIT, ""), f"after Exit: (exit code, stdout, stderr) {got}")


# ---------------------------------------------------------------------------


def case_fullscreen_toggle(args):
    """Alt+Enter and F11 each enter desktop fullscreen and each leave it; the window
    comes back at the size and place it had, also after the player resized it."""
    with Xvfb(SCREEN, wm=True) as x:
        p, w = start(args, x)
        with p:
            windowed = w.geometry()
            check(windowed[2:] == (1280, 960), f"the window opened at {windowed}")
            for enter, leave in ENTER_LEAVE:
                enter_fullscreen(w, enter, still=True)
                leave_fullscreen(w, leave, windowed)
            x.xdotool("windowsize", w.id, 800, 700)
            w.wait_geometry(lambda g: g[2:] == (800, 700), "the window resized to 800x700")
            w.wait_menu_letterboxed("the menu in the resized window")
            resized = w.geometry()
            for enter, leave in ENTER_LEAVE:
                enter_fullscreen(w, enter)
                leave_fullscreen(w, leave, resized)
            check(p.running(), "the program ended while fullscreen was toggled")
            expect_exit(p, w)


def case_fullscreen_picture(args):
    """In fullscreen on the 5:4 screen the picture is 1280x960 at y 32, whole pixels
    at 2x, with black bars of 32 rows above and below; with each renderer."""
    for renderer in ("software", "opengl"):
        with Xvfb(SCREEN, wm=True) as x:
            x.env["SDL_RENDER_DRIVER"] = renderer
            p, w = start(args, x)
            with p:
                enter_fullscreen(w, "alt+Return")
                check((w.scale, w.ox, w.oy) == (2, 0, 32),
                      f"{renderer}: picture {w.scale}x at {w.ox},{w.oy}")
                pixel = x.screenshot()
                wrong = [((sx, sy), pixel(sx, sy), c)
                         for sx in range(0, 1280, 7)
                         for sy, c in [(0, BLACK), (31, BLACK), (32, BLUE), (33, BLUE),
                                       (990, BLUE), (991, BLUE), (992, BLACK), (1023, BLACK)]
                         if pixel(sx, sy) != c]
                check(not wrong, f"{renderer}: bars and picture rows (screen point, got, "
                      f"expected): {wrong[:8]}")
                s = w.screen()
                wrong = [(pt, s(*pt), c) for pt, c in menu_points() if s(*pt) != c]
                check(not wrong, f"{renderer}: menu pixels in fullscreen (point, got, "
                      f"expected): {wrong[:8]}")
                # Each 640x480 pixel is a 2x2 block: a bevel's corners and the
                # background beside them.
                for (px, py), colour in [((200, 40), LIGHT_RED), ((199, 40), BLUE),
                                         ((200, 39), BLUE), ((400, 94), DARK_GREY),
                                         ((401, 94), BLUE), ((400, 95), BLUE)]:
                    block = [pixel(2 * px + dx, 32 + 2 * py + dy)
                             for dx in (0, 1) for dy in (0, 1)]
                    check(block == [colour] * 4,
                          f"{renderer}: the pixel {px},{py} is drawn as {block}, not {colour}")


def case_fullscreen_clicks(args):
    """Clicks in fullscreen land where they are drawn: Track + near its corner steps
    the track, Info shows that track's drawing in the letterboxed picture, Exit ends
    the program. Then the same back in the window."""
    with Xvfb(SCREEN, wm=True) as x:
        p, w = start(args, x)
        with p:
            windowed = w.geometry()
            enter_fullscreen(w, "alt+Return")
            step_track_and_preview(w, 2)
            step_track_and_preview(w, 3)
            leave_fullscreen(w, "F11", windowed)
            step_track_and_preview(w, 4)
            enter_fullscreen(w, "F11")
            expect_exit(p, w)


def case_wm_resized(args):
    """A window the window manager resizes keeps the 4:3 picture letterboxed, bars at
    the sides or above and below, and its clicks mapped into it."""
    with Xvfb(SCREEN, wm=True) as x:
        p, w = start(args, x)
        with p:
            for size, track in [((1000, 600), 2), ((640, 600), 3), ((1024, 900), 4)]:
                x.xdotool("windowsize", w.id, *size)
                w.wait_geometry(lambda g: g[2:] == size, f"the window resized to {size}")
                w.wait_menu_letterboxed(f"the menu letterboxed in a {size} window")
                step_track_and_preview(w, track)
            expect_exit(p, w)


def main():
    return program_main(globals())


if __name__ == "__main__":
    sys.exit(main())
