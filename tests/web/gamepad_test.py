#!/usr/bin/env python3
"""Browser tests of gamepads: the page of build/web/site in headless Chromium, played
by a scripted gamepad alone.

Usage: gamepad_test.py CASE --site DIR [--engine chromium|firefox|webkit]
       gamepad_test.py --list    (its cases, one a line)

A script that runs before the page's own replaces navigator.getGamepads with pads
of its own in the Gamepad API's standard layout (or none), and dispatches
gamepadconnected and gamepaddisconnected as a browser does; the case presses their
buttons and tilts their sticks, and judges the page by screenshots of the canvas,
the notice beside it, param.dat and how often the page reads the pads.
"""

import sys
import time

from harness import laps
from harness.core import cases_of, check
from harness.game_tables import CONFIG, CPU_386, EXIT, INFO, LAPS_UP, PLAY
from harness.laps import turtle_pixels
from harness.screens import (field_mismatches, first_screen, get_ready, inside, laps_digits,
                             laps_seen, menu_shown, racing_on_track_1, second_screen)
from harness.web_pads import (A, B, LEFT, LEFT_X, RIGHT_Y, SCRIPTED_PADS, START, UP, X, Y,
                               ScriptedPads)
from page_test import TABLET, Visit, main, pad_key, run_setup, to_menu_by_touch, wait_program

NOTICE = ("Gamepad: stick moves the pointer, A clicks, B is Esc, Start is the key, "
          "the D-pad steers")
UNMAPPED = " (this pad has no standard layout: its buttons are used by their numbers)"


def notice(v):
    """The line beside the canvas, or None while it is hidden or absent."""
    return v.page.evaluate("(() => { const e = document.getElementById('gamepad');"
                           " return e && !e.hidden ? e.textContent : null; })()")


def reads_in(pads, seconds):
    before = pads.reads()
    time.sleep(seconds)
    return pads.reads() - before


def case_play_by_pad(args):
    """By pad alone: setup chooses the 386; Start ends the intro; Laps - twice, Play
    game, the D-pad drives a lap of track 1 to the table of times; Start, the menu;
    another race abandoned by B. No pad, no reads of the pads; a pad connected, the
    notice and 60 reads a second, 30 once it is still for a second, and 60 again when
    it moves; unplugged, neither."""
    with Visit(args, before=SCRIPTED_PADS) as v:
        pads = ScriptedPads(v.page)
        v.wait_screen(first_screen, "setup's first screen", timeout=20)
        check(reads_in(pads, 1) == 0 and notice(v) is None,
              "the page read the pads, or showed its notice, with no pad connected")
        pads.plug()
        check(notice(v) == NOTICE, f"with a pad connected the notice is {notice(v)!r}")
        moving = reads_in(pads, 1)
        time.sleep(0.3)
        still = reads_in(pads, 1)
        pads.tilt(LEFT_X, 0.05)  # inside the dead zone: a change that moves nothing
        again = reads_in(pads, 0.9) / 0.9
        pads.tilt(LEFT_X, 0)
        check(moving <= 70 and again <= 70 and still <= 40 and
              min(moving, again) >= 1.4 * still,
              f"{moving}, {still} and {again:.0f} reads of the pads a second just after "
              "the pad came, after it was still for a second, and just after it moved: "
              "not one a frame, then half as many, then one a frame again")
        pads.click_at(inside(CONFIG))
        v.wait_screen(second_screen, "setup's second screen after A on Config")
        pads.click_at(inside(CPU_386))
        wait_program(v, "turtles", 15, "turtles after setup")
        check(v.param() == b"3", f"setup stored {v.param()}, not 3")
        pads.at = None  # the game starts with the pointer of its own
        time.sleep(0.5)
        pads.press(START)
        v.wait_drawn(menu_shown, "the menu after Start in the intro")
        time.sleep(0.5)
        laps.lap_by_pad(v, pads)
        time.sleep(0.5)
        pads.click_at(inside(PLAY))
        v.wait_screen(get_ready, "the second get-ready screen")
        pads.press(UP)
        v.wait_screen(racing_on_track_1, "the second race", view=v.page.field)
        pads.press(B)
        v.wait_screen(menu_shown, "the menu after B in the race")
        pads.unplug()
        time.sleep(0.2)
        check(notice(v) is None, f"the notice {notice(v)!r} stayed after the pad went")
        check(reads_in(pads, 1) == 0, "the page went on reading the pads after the last went")
        check(v.status() == "turtles", f"the page runs {v.status()!r}")


def case_pads_come_and_go(args):
    """A pad with no standard layout plays by its button numbers, and the notice says
    so; with a second pad, either plays. Unplugged while holding A on Laps +, a pad
    lets go (the laps stop stepping); unplugged while holding Left in a race with the
    turtle standing, it turns no more. The keyboard plays beside the pads."""
    with Visit(args, before=SCRIPTED_PADS) as v:
        pads = ScriptedPads(v.page)
        run_setup(v, CPU_386)
        wait_program(v, "turtles", 15, "turtles after setup")
        time.sleep(0.5)
        pads.plug(0, "")
        check(notice(v) == NOTICE + UNMAPPED, f"for a pad of no standard layout the notice is "
              f"{notice(v)!r}")
        pads.plug(1)
        check(notice(v) == NOTICE + UNMAPPED, "a second pad changed the notice")
        pads.press(START, 0)
        v.wait_drawn(menu_shown, "the menu after button 9 of the unmapped pad")
        time.sleep(0.5)
        before = frozenset(laps_digits(v.page.screen()))
        pads.point_at(inside(LAPS_UP), 1)
        pads.button(A, True, 0)
        time.sleep(0.7)
        pads.unplug(0)
        time.sleep(0.5)
        shown = laps_seen(v.page.screen)
        check(len(shown) == 1 and frozenset() not in shown and before not in shown,
              "the laps went on stepping after the pad holding A was unplugged, or never "
              f"stepped: {len(shown)} different digits seen")
        check(notice(v) == NOTICE, f"with the standard pad alone the notice is {notice(v)!r}")
        pads.click_at(inside(PLAY), 1)
        v.wait_screen(get_ready, "the get-ready screen")
        pads.press(X, 1)  # Space: the race starts with the turtle standing
        v.wait_screen(racing_on_track_1, "the race on track 1", view=v.page.field)
        near = (155, 70)
        pads.button(LEFT, True, 1)
        time.sleep(0.7)
        turning = set()
        for _ in range(8):
            turning.add(turtle_pixels(v.page.field(), near))
            time.sleep(0.1)
        check(len(turning) >= 2, "a held Left did not turn the turtle again past the repeat's "
              "delay")
        pads.unplug(1)
        time.sleep(0.3)
        after = set()
        for _ in range(6):
            after.add(turtle_pixels(v.page.field(), near))
            time.sleep(0.15)
        check(len(after) == 1, "the turtle went on turning after the pad was unplugged")
        v.page.key("Escape")
        v.wait_screen(menu_shown, "the menu after Esc on the keyboard")
        time.sleep(0.5)
        v.page.click(inside(EXIT))
        code, _ = v.wait_end()
        check(code == 0, f"Exit ended turtles with exit code {code}")


# Counts the 2D canvas's draws of a whole picture of the graphics screen onto the
# visible canvas (the painter draws the changed rectangles alone otherwise).
COUNT_WHOLE_DRAWS = """(() => {
  window.wholeDraws = 0;
  const draw = CanvasRenderingContext2D.prototype.drawImage;
  CanvasRenderingContext2D.prototype.drawImage = function (...a) {
    if (this.canvas === Module.canvas && a[3] === 640 && a[4] === 480) ++window.wholeDraws;
    return draw.apply(this, a);
  };
  return 0;
})()"""


def case_pads_by_the_thousand(args):
    """A thousand connects and disconnects of a pad: the notice comes and goes with
    them, and the picture is drawn whole only where the canvas's size changed, not
    once a connect; the pad then plays."""
    with Visit(args, before=SCRIPTED_PADS, query="?present=2d") as v:
        pads = ScriptedPads(v.page)
        v.wait_screen(first_screen, "setup's first screen", timeout=20)
        time.sleep(0.5)
        v.page.evaluate(COUNT_WHOLE_DRAWS)
        v.page.evaluate("(() => { for (let i = 0; i < 1000; ++i) { scriptedPads.plug(0,"
                        " 'standard'); scriptedPads.unplug(0); } return 0; })()")
        time.sleep(0.5)
        check(notice(v) is None, f"the notice {notice(v)!r} stayed after the last pad went")
        pads.plug()
        check(notice(v) == NOTICE, f"with a pad connected the notice is {notice(v)!r}")
        time.sleep(0.5)
        whole = v.page.evaluate("window.wholeDraws")
        check(whole <= 4, f"the picture was drawn whole {whole} times for a thousand and one "
              "connects and a thousand disconnects")
        pads.click_at(inside(CONFIG))
        v.wait_screen(second_screen, "setup's second screen after A on Config")


def case_pads_of_odd_shapes(args):
    """A still pad with an axis that is not a number is read as still (30 times a
    second once still for a second), and plays on: its Start ends a preview; a pad
    whose button list has a hole plays by its other buttons (Start ends the intro),
    and the pads go on being read."""
    with Visit(args, before=SCRIPTED_PADS) as v:
        pads = ScriptedPads(v.page)
        run_setup(v, CPU_386)
        wait_program(v, "turtles", 15, "turtles after setup")
        pads.plug(0)
        pads.axis(RIGHT_Y, "NaN", 0)
        time.sleep(1.3)
        still = reads_in(pads, 1)
        check(still <= 40, f"{still} reads a second of a still pad with an axis of NaN: not "
              "the still pad's 30")
        pads.plug(1)
        pads.hole(Y, 1)
        time.sleep(0.3)
        pads.press(START, 1)
        v.wait_drawn(menu_shown, "the menu after Start on the pad with a hole in its buttons")
        time.sleep(0.5)
        v.page.click(inside(INFO))
        v.wait_screen(lambda f: not field_mismatches(f, 1), "the preview of track 1",
                      timeout=10, view=v.page.field)
        pads.press(START, 0)
        v.wait_screen(menu_shown, "the menu after Start on the pad with an axis of NaN")


def turtle_shapes(v, seconds, every=0.1):
    """The turtle's pixels at the start of track 1, looked at for seconds."""
    shapes = set()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        shapes.add(turtle_pixels(v.page.field(), (155, 70)))
        time.sleep(every)
    return shapes


def case_touch_arrows(args):
    """The touch screen's key pad holds its arrows by the D-pad's rule: in a race with
    the turtle standing, a tap of Left turns it once; Left held turns it at once, and
    again and again once held half a second, until the finger lets go; each arrow
    turns it the way the keyboard's does."""
    with Visit(args, phone=TABLET) as v:
        to_menu_by_touch(v, CPU_386)
        v.page.tap_screen(inside(PLAY))
        v.wait_screen(get_ready, "the get-ready screen")
        pad_key(v, "Space")
        v.wait_screen(racing_on_track_1, "the race on track 1", view=v.page.field)
        time.sleep(0.3)
        standing = turtle_shapes(v, 0.3)
        pad_key(v, "ArrowLeft")
        time.sleep(0.3)
        once = turtle_shapes(v, 0.6)
        check(len(standing) == 1 and len(once) == 1 and once != standing,
              "a tap of Left did not turn the standing turtle once")
        left, top, right, bottom = v.page.rect("#pad button[data-code='ArrowLeft']")
        v.page.touch("touchStart", (left + right) / 2, (top + bottom) / 2)
        time.sleep(0.25)
        check(turtle_pixels(v.page.field(), (155, 70)) not in once,
              "Left held did not turn the turtle at once")
        time.sleep(0.4)
        turning = turtle_shapes(v, 1.0)
        v.page.touch("touchEnd")
        check(len(turning) >= 2, "Left held did not turn the turtle again past the repeat's "
              "delay")
        time.sleep(0.3)
        check(len(turtle_shapes(v, 1.0)) == 1, "the turtle went on turning after the finger "
              "let go")
        # Each arrow turns it the way the keyboard's does: the keyboard's other arrow
        # turns it back.
        for arrow, back in (("Left", "Right"), ("Right", "Left")):
            facing = turtle_shapes(v, 0.3)
            pad_key(v, f"Arrow{arrow}")
            time.sleep(0.3)
            check(turtle_shapes(v, 0.3) != facing, f"a tap of {arrow} did not turn the turtle")
            v.page.key(back)
            time.sleep(0.3)
            check(turtle_shapes(v, 0.3) == facing, f"the keyboard's {back} did not turn the "
                  f"turtle back from the pad's {arrow}: the pad's {arrow} turns it the other way")


CASES = cases_of(globals())


if __name__ == "__main__":
    sys.exit(main(CASES, __doc__))
