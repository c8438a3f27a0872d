#!/usr/bin/env python3
"""Window tests of game controllers: turtles and setup played by pad alone, with SDL's
virtual controllers attached inside the program on a private Xvfb.

Usage: gamepad_test.py CASE --game-dir DIR --xsend PATH --pads LIB [--preload LIBS]
       gamepad_test.py --list    (its cases, one a line)

LIB is the preload library that attaches the virtual controllers and works them as
the case says (virtual_pad.c). The programs run from the game folder in scratch
directories, as programs_test.py runs them; the X pointer stays outside the window,
so that only the pads move the game's pointer.
"""

import errno
import os
import shutil
import sys
import tempfile
import time

from harness.core import Failure, check, wait_for
from harness.game_tables import CONFIG, CPU_PENTIUM, EXIT, LAPS_UP, PLAY
from harness.programs import Program, Window, program_main
from harness.colours import BLUE, RED
from harness.game_tables import LAPS_DOWN
from harness.screens import (CREDIT, FIELD_COLOURS, first_screen, get_ready, inside, laps_digits,
                             menu_shown, racing_on_track_1, second_screen, track_picture)
from harness.x11 import Xvfb

# SDL's GameController buttons and axes, as the virtual controllers take them.
A, B, X, Y, BACK, GUIDE, START = 0, 1, 2, 3, 4, 5, 6
UP, DOWN, LEFT, RIGHT = 11, 12, 13, 14
LEFT_X, LEFT_Y, RIGHT_X, RIGHT_Y = 0, 1, 2, 3

# The pointer's rule: a dead zone of 15% of the deflection, then a speed that grows
# with its square, 640 pixels a second at full deflection.
DEAD_ZONE, FULL_SPEED = 0.15, 640


def deflection_for(speed):
    """The axis value (of -32768..32767) that moves the pointer at speed pixels a
    second."""
    return round(32767 * (DEAD_ZONE + (1 - DEAD_ZONE) * (speed / FULL_SPEED) ** 0.5))


class Pads:
    """The virtual controllers inside one program: commands written to the FIFO the
    preload library reads, each waited for until the library says it applied it."""

    def __init__(self, args):
        self.dir = tempfile.mkdtemp(prefix="window-pads-")
        self.commands = os.path.join(self.dir, "commands")
        self.done = os.path.join(self.dir, "done")
        os.mkfifo(self.commands)
        os.mkfifo(self.done)
        self.preload = ":".join(p for p in (args.preload, args.pads) if p)
        self.out = self.back = None
        self.echoed = b""
        self.at = None  # where the glides took the pointer

    def env(self, env):
        return dict(env, VIRTUAL_PADS=self.commands, VIRTUAL_PADS_DONE=self.done,
                    LD_PRELOAD=self.preload)

    def connect(self, program):
        self.back = os.open(self.done, os.O_RDONLY | os.O_NONBLOCK)

        def writer():
            if not program.running():
                raise Failure(f"{program.name} ended: {program.finish()}")
            try:
                return os.open(self.commands, os.O_WRONLY | os.O_NONBLOCK)
            except OSError as e:
                if e.errno == errno.ENXIO:  # the library has not opened it yet
                    return None
                raise

        self.out = wait_for(writer, 10, "the virtual pads' library in the program")
        os.set_blocking(self.out, True)

    def send(self, line):
        os.write(self.out, (line + "\n").encode())
        want = (line + "\n").encode()
        end = time.monotonic() + 10
        while want not in self.echoed:
            check(time.monotonic() < end, f"the virtual pads did not apply {line!r}")
            try:
                self.echoed += os.read(self.back, 4096)
            except BlockingIOError:
                pass
            time.sleep(0.005)
        self.echoed = self.echoed.split(want, 1)[1]

    def attach(self, n=0):
        self.send(f"attach {n}")  # done once the program has opened it

    def detach(self, n=0):
        self.send(f"detach {n}")

    def button(self, b, down, n=0):
        self.send(f"button {n} {b} {1 if down else 0}")

    def press(self, b, n=0, hold=0.2):
        """A press and its release. SDL reads a virtual controller's state when the
        program looks, which a waiting program does only every 125 ms: a press
        held for less may fall between two looks."""
        self.button(b, True, n)
        time.sleep(hold)
        self.button(b, False, n)
        time.sleep(0.3)  # the program's look, and its answer

    def axis(self, a, value, n=0):
        self.send(f"axis {n} {a} {value}")

    def glide(self, axis, pixels, n=0):
        """Moves the pointer by pixels along one axis: first a deflection just past
        the dead zone, too small to move it in a second, so that the program looks
        at the pad every few milliseconds from then on; then 160 pixels a second
        for as long as the distance takes."""
        sign = 1 if pixels > 0 else -1
        self.axis(axis, sign * round(32767 * (DEAD_ZONE + 0.01)), n)
        time.sleep(0.3)
        self.axis(axis, sign * deflection_for(160), n)
        time.sleep(abs(pixels) / 160)
        self.axis(axis, 0, n)
        time.sleep(0.1)

    def point_at(self, point, n=0):
        """Takes the pointer to point: the first time from the top left corner (the
        stick fully up and left for longer than the way there takes), then from
        where the last glides took it."""
        if self.at is None:
            self.axis(LEFT_X, -32768, n)
            self.axis(LEFT_Y, -32768, n)
            time.sleep(1.5)
            self.axis(LEFT_X, 0, n)
            self.axis(LEFT_Y, 0, n)
            self.at = (0, 0)
        if point[0] != self.at[0]:
            self.glide(LEFT_X, point[0] - self.at[0], n)
        if point[1] != self.at[1]:
            self.glide(LEFT_Y, point[1] - self.at[1], n)
        self.at = point

    def click_at(self, point, n=0):
        self.point_at(point, n)
        self.press(A, n)

    def close(self):
        for fd in (self.out, self.back):
            if fd is not None:
                os.close(fd)
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def start(args, x, pads, name, param):
    """The program with the virtual pads' library in it, its window focused (SDL
    gives controllers' input to the focused window) and the X pointer outside it."""
    p = Program(args, name, pads.env(x.env), param=param, preload=False)
    try:
        pads.connect(p)
        w = Window(x, p)
        x.xdotool("mousemove", "1270", "1015")
        x.xdotool("windowfocus", w.id)
    except BaseException:
        p.close()
        raise
    return p, w


TRACK_1 = track_picture(1)


def turtle_pixels(f, near=None, reach=25):
    """Where the field differs from track 1's drawing: the turtle; only within reach
    of near (a field pixel) when it is given."""
    xs, ys = (range(320), range(200)) if near is None else (
        range(max(0, near[0] - reach), min(320, near[0] + reach)),
        range(max(0, near[1] - reach), min(200, near[1] + reach)))
    return frozenset((x, y) for y in ys for x in xs
                     if f(x, y) != FIELD_COLOURS[TRACK_1.get((x, y), 0)])


def table_of_times(s):
    """The table of times, its title bar and its first row drawn over the title
    picture, with no menu."""
    return s(192, 12) == RED and s(142, 102) == RED and s(91, 106) != RED and s(20, 20) == BLUE


# A lap of track 1: (heading, the column (west, east) or row (north, south) of the
# field where the turtle turns, the turn), from the start, heading west, round to
# the finish line from its right side.
LAP_OF_TRACK_1 = [("west", 75, RIGHT), ("north", 25, LEFT), ("west", 25, LEFT),
                  ("south", 175, LEFT), ("east", 75, LEFT), ("north", 125, RIGHT),
                  ("east", 150, RIGHT), ("south", 175, LEFT), ("east", 230, LEFT),
                  ("north", 25, LEFT)]


def drive_lap(w, pads):
    """Drives the turtle round track 1 by the D-pad, from where the race starts: at
    each corner of the route, three taps of a direction turn it a right angle."""
    spot = (155, 70)
    for heading, corner, turn in LAP_OF_TRACK_1:
        def reached():
            nonlocal spot
            pixels = turtle_pixels(w.field(), spot)
            if pixels:
                spot = (sum(x for x, _ in pixels) // len(pixels),
                        sum(y for _, y in pixels) // len(pixels))
            col, row = spot
            return {"west": col <= corner, "east": col >= corner, "north": row <= corner,
                    "south": row >= corner}[heading]

        wait_for(reached, 30, f"the turtle to reach {corner} heading {heading} (at {spot})")
        for _ in range(3):
            pads.button(turn, True)
            time.sleep(0.04)
            pads.button(turn, False)
            time.sleep(0.04)


def case_turtles_by_pad(args):
    """By pad alone: Start ends the intro; the stick and A click Play game; the D-pad
    starts the race on track 1; B abandons it for the menu; Back abandons the next
    one; the stick and A click Exit: the credit line and exit code 0."""
    with Xvfb() as x, Pads(args) as pads:
        p, w = start(args, x, pads, "turtles", b"4")
        with p:
            pads.attach()
            time.sleep(0.5)
            pads.press(START)
            w.wait_screen(menu_shown, "the menu after Start in the intro", timeout=20)
            time.sleep(0.5)
            for abandon in (B, BACK):
                pads.click_at(inside(PLAY))
                w.wait_screen(get_ready, "the get-ready screen after A on Play game")
                pads.press(UP)
                w.wait_screen(racing_on_track_1, "the race on track 1", view=w.field)
                pads.press(abandon)
                w.wait_screen(menu_shown, f"the menu after {'B' if abandon == B else 'Back'}")
                time.sleep(0.5)
            pads.point_at(inside(EXIT))
            pads.button(A, True)  # the program ends at the press
            got = p.finish()
            check(got == (0, CREDIT, ""), f"after Exit: (exit code, stdout, stderr) {got}")


def case_lap_by_pad(args):
    """By pad alone, at the 386's pace: Laps - twice for one lap, Play game, the D-pad
    drives the turtle round track 1 and over the finish line; the table of times
    shows, and Start takes it back to the menu."""
    with Xvfb() as x, Pads(args) as pads:
        p, w = start(args, x, pads, "turtles", b"3")
        with p:
            pads.attach()
            pads.press(START)
            w.wait_screen(menu_shown, "the menu after Start in the intro", timeout=20)
            time.sleep(0.5)
            for _ in range(2):
                pads.click_at(inside(LAPS_DOWN))
            pads.click_at(inside(PLAY))
            w.wait_screen(get_ready, "the get-ready screen")
            pads.press(UP)
            w.wait_screen(racing_on_track_1, "the race on track 1", view=w.field)
            drive_lap(w, pads)
            w.wait_screen(table_of_times, "the table of times after the lap", timeout=20)
            pads.press(START)
            w.wait_screen(menu_shown, "the menu after Start on the table of times")
            time.sleep(0.5)
            check(p.running(), "the program ended after the table of times")


def case_setup_by_pad(args):
    """Setup by pad alone: the stick and A on Config, then on Pentium: param.dat holds
    5; B on the first screen, and Back on the second, end it with param.dat as it was."""
    with Xvfb() as x:
        with Pads(args) as pads:
            p, w = start(args, x, pads, "setup", None)
            with p:
                w.wait_screen(first_screen, "setup's first screen")
                pads.attach()
                pads.click_at(inside(CONFIG))
                w.wait_screen(second_screen, "setup's second screen after A on Config")
                pads.point_at(inside(CPU_PENTIUM))
                pads.button(A, True)  # setup ends at the press
                got = p.finish()
                check(got == (0, "", ""), f"after A on Pentium: (exit code, stdout, stderr) {got}")
                check(p.param() == b"5", f"A on Pentium wrote {p.param()}")
        for button, name, screens in ((B, "B", 1), (BACK, "Back", 2)):
            with Pads(args) as pads:
                p, w = start(args, x, pads, "setup", b"3")
                with p:
                    w.wait_screen(first_screen, "setup's first screen")
                    pads.attach()
                    if screens == 2:
                        pads.click_at(inside(CONFIG))
                        w.wait_screen(second_screen, "setup's second screen")
                    pads.button(button, True)
                    got = p.finish()
                    check(got == (0, "", ""), f"after {name} on screen {screens}: (exit code, "
                          f"stdout, stderr) {got}")
                    check(p.param() == b"3", f"{name} left param.dat {p.param()}")


def snapshots(view, seconds, every=0.1):
    shots = []
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        shots.append(view())
        time.sleep(every)
    return shots


def case_hot_plug(args):
    """Pads come and go while the game runs, and each one plays: two pads, the second
    holding A on Laps + while the first points; unplugged, the second lets go (the
    laps stop stepping). A third pad, plugged in then, starts a race; the first
    holds Left (the standing turtle turns and turns), is unplugged, and the turtle
    turns no more; the third abandons the race and clicks Exit."""
    with Xvfb() as x, Pads(args) as pads:
        p, w = start(args, x, pads, "turtles", b"3")
        with p:
            pads.attach(0)
            pads.attach(1)
            pads.press(START, 1)
            w.wait_screen(menu_shown, "the menu after Start on the second pad", timeout=20)
            time.sleep(0.5)
            before = laps_digits(w.screen())
            pads.point_at(inside(LAPS_UP), 0)
            pads.button(A, True, 1)
            time.sleep(0.7)
            pads.detach(1)
            time.sleep(0.5)
            stepped = laps_digits(w.screen())
            check(stepped != before, "A held on Laps + stepped nothing")
            time.sleep(1.2)
            check(laps_digits(w.screen()) == stepped,
                  "the laps went on stepping after the pad holding A was unplugged")
            pads.attach(2)
            pads.click_at(inside(PLAY), 2)
            w.wait_screen(get_ready, "the get-ready screen after A on the third pad")
            pads.press(START, 2)  # Space: the race starts with the turtle standing
            w.wait_screen(racing_on_track_1, "the race on track 1", view=w.field)
            near = (155, 70)
            pads.button(LEFT, True, 0)
            time.sleep(0.7)  # past the repeat's delay
            turning = {turtle_pixels(f, near) for f in snapshots(w.field, 0.6)}
            check(len(turning) >= 3, f"a held Left turned the turtle {len(turning) - 1} times "
                  "in 0.6 s")
            pads.detach(0)
            time.sleep(0.3)
            after = {turtle_pixels(f, near) for f in snapshots(w.field, 1.0)}
            check(len(after) == 1, "the turtle went on turning after the pad holding Left was "
                  "unplugged")
            pads.press(B, 2)
            w.wait_screen(menu_shown, "the menu after B on the third pad")
            time.sleep(0.5)
            pads.point_at(inside(EXIT), 2)
            pads.button(A, True, 2)
            got = p.finish()
            check(got == (0, CREDIT, ""), f"after Exit: (exit code, stdout, stderr) {got}")


def main():
    return program_main(globals(), lambda parser: parser.add_argument(
        "--pads", required=True, help="the virtual pads' preload library"))


if __name__ == "__main__":
    sys.exit(main())
