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

import sys
import time

from harness import laps
from harness.core import check
from harness.game_tables import CONFIG, CPU_PENTIUM, EXIT, LAPS_UP, PLAY
from harness.laps import turtle_pixels
from harness.pads import A, B, BACK, LEFT, START, UP, X, Y, Pads, start_with_pads
from harness.programs import program_main
from harness.screens import (CREDIT, first_screen, get_ready, inside, laps_digits, laps_seen,
                             menu_shown, racing_on_track_1, second_screen)
from harness.x11 import Xvfb

def case_turtles_by_pad(args):
    """By pad alone: Start ends the intro; the stick and A click Play game; the D-pad
    starts the race on track 1; B abandons it for the menu; Back abandons the next
    one; the stick and A click Exit: the credit line and exit code 0."""
    with Xvfb() as x, Pads(args) as pads:
        p, w = start_with_pads(args, x, pads, "turtles", b"4")
        with p:
            pads.attach()
            time.sleep(0.5)
            menu_by_start(pads, w)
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


def menu_by_start(pads, w):
    """Start in the intro: the menu, drawn whole."""
    pads.press(START)
    w.wait_screen(menu_shown, "the menu after Start in the intro", timeout=20)
    time.sleep(0.5)


def case_lap_by_pad(args):
    """By pad alone, at the 386's pace: Laps - twice for one lap, Play game, the D-pad
    drives the turtle round track 1 and over the finish line; the table of times
    shows, and Start takes it back to the menu."""
    with Xvfb() as x, Pads(args) as pads:
        p, w = start_with_pads(args, x, pads, "turtles", b"3")
        with p:
            pads.attach()
            menu_by_start(pads, w)
            laps.lap_by_pad(w, pads)
            time.sleep(0.5)
            check(p.running(), "the program ended after the table of times")


# The face buttons on the get-ready screen: (button, its name, whether it is the
# key there). Start, X and Y are Space; A is the left mouse button, no key.
GET_READY_BUTTONS = ((A, "A", False), (START, "Start", True), (X, "X", True), (Y, "Y", True))


def case_space_buttons(args):
    """Start, X and Y are each Space, A is no key: on the get-ready screen A leaves it
    waiting, and each of the others starts the race with the turtle standing where it
    starts, facing west (the key is the race's first input, and Space neither moves
    nor turns the turtle, as an arrow would, nor ends the race, as Esc would); B
    takes each race back to the menu."""
    with Xvfb() as x, Pads(args) as pads:
        p, w = start_with_pads(args, x, pads, "turtles", b"4")
        with p:
            pads.attach()
            menu_by_start(pads, w)
            near, standing, waiting = (155, 70), set(), False
            for button, name, is_key in GET_READY_BUTTONS:
                if not waiting:
                    pads.click_at(inside(PLAY))
                    w.wait_screen(get_ready, "the get-ready screen after A on Play game")
                pads.press(button)
                waiting = not is_key
                if not is_key:
                    check(get_ready(w.screen()), f"{name} left the get-ready screen")
                    continue
                w.wait_screen(racing_on_track_1, f"the race on track 1 after {name}",
                              view=w.field)
                seen = {turtle_pixels(f, near) for f in snapshots(w.field, 0.5)}
                check(len(seen) == 1 and frozenset() not in seen,
                      f"the turtle moved in the race {name} started, or was not at the start")
                standing |= seen
                check(len(standing) == 1, f"the race {name} started has the turtle otherwise "
                      "than the race Start started")
                pads.press(B)
                w.wait_screen(menu_shown, f"the menu after B in the race {name} started")
                time.sleep(0.5)


def case_watched_pad(args):
    """A pad with a device node wakes the waiting menu at once: five taps of A on
    Laps +, each held 30 ms (shorter than the looks at a pad without a node, between
    which such a tap falls), step the laps five times."""
    with Xvfb() as x, Pads(args) as pads:
        p, w = start_with_pads(args, x, pads, "turtles", b"4")
        with p:
            pads.attach(node=True)
            menu_by_start(pads, w)
            pads.point_at(inside(LAPS_UP))
            shown = [frozenset(laps_digits(w.screen()))]
            for n in range(1, 6):
                pads.button(A, True)
                time.sleep(0.03)
                pads.button(A, False)
                time.sleep(0.45)  # the menu's redraw
                shown.append(frozenset(laps_digits(w.screen())))
                check(shown[-1] and shown[-1] != shown[-2],
                      f"tap {n} of 30 ms on Laps + did not step the laps")


def case_setup_by_pad(args):
    """Setup by pad alone: the stick and A on Config, then on Pentium: param.dat holds
    5; B on the first screen, and Back on the second, end it with param.dat as it was."""
    with Xvfb() as x:
        with Pads(args) as pads:
            p, w = start_with_pads(args, x, pads, "setup", None)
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
                p, w = start_with_pads(args, x, pads, "setup", b"3")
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
    """Pads come and go while the game runs, and each one plays: two pads (the first
    with a device node, the second without), the second holding A on Laps + while
    the first points; unplugged, the second lets go (the
    laps stop stepping). A third pad, plugged in then, starts a race; the first
    holds Left (the standing turtle turns and turns), is unplugged, and the turtle
    turns no more; the third abandons the race and clicks Exit."""
    with Xvfb() as x, Pads(args) as pads:
        p, w = start_with_pads(args, x, pads, "turtles", b"3")
        with p:
            pads.attach(0, node=True)
            pads.attach(1)
            pads.press(START, 1)
            w.wait_screen(menu_shown, "the menu after Start on the second pad", timeout=20)
            time.sleep(0.5)
            before = frozenset(laps_digits(w.screen()))
            pads.point_at(inside(LAPS_UP), 0)
            pads.button(A, True, 1)
            time.sleep(0.7)
            pads.detach(1)
            time.sleep(0.5)
            shown = laps_seen(w.screen)
            check(len(shown) == 1 and frozenset() not in shown and before not in shown,
                  "the laps went on stepping after the pad holding A was unplugged, or never "
                  f"stepped: {len(shown)} different digits seen")
            pads.attach(2)
            pads.click_at(inside(PLAY), 2)
            w.wait_screen(get_ready, "the get-ready screen after A on the third pad")
            pads.press(START, 2)  # Space: the race starts with the turtle standing
            w.wait_screen(racing_on_track_1, "the race on track 1", view=w.field)
            near = (155, 70)
            pads.button(LEFT, True, 0)
            time.sleep(0.7)  # past the repeat's delay
            # Looks at irregular moments (a screenshot's time varies), so that they do
            # not fall in step with the turn's round of twelve headings.
            turning = {turtle_pixels(f, near) for f in snapshots(w.field, 1.2)}
            check(len(turning) >= 2, "a held Left did not turn the turtle again past the "
                  "repeat's delay")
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
