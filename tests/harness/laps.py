"""A lap of track 1 driven as a player would, by taps of a direction, the turtle
found on the field's picture between them; a race of one lap played by pad from
the menu, which the game controller tests drive in the window and in the page;
and one played by the arrow keys in the window, which the recording tests keep, alone
or as the second race of a series of two players."""

import time

from harness.core import wait_for
from harness.game_tables import LAPS_DOWN, PLAY, PLAYERS_UP
from harness.programs import step
from harness.screens import (FIELD_COLOURS, get_ready, inside, menu_shown, picture_of,
                             racing_on_track_1, table_of_times, track_picture)

TRACK_1 = track_picture(1)


def turtle_pixels(f, near=None, reach=25):
    """Where the field differs from track 1's drawing: the turtle; only within reach
    of near (a field pixel) when it is given."""
    xs, ys = (range(320), range(200)) if near is None else (
        range(max(0, near[0] - reach), min(320, near[0] + reach)),
        range(max(0, near[1] - reach), min(200, near[1] + reach)))
    return frozenset((x, y) for y in ys for x in xs
                     if f(x, y) != FIELD_COLOURS[TRACK_1.get((x, y), 0)])


# A lap of track 1: (heading, the column (west, east) or row (north, south) of the
# field where the turtle turns, the turn), from the start, heading west, round to
# the finish line from its right side.
LEFT, RIGHT = "left", "right"
LAP_OF_TRACK_1 = [("west", 75, RIGHT), ("north", 25, LEFT), ("west", 25, LEFT),
                  ("south", 175, LEFT), ("east", 75, LEFT), ("north", 125, RIGHT),
                  ("east", 150, RIGHT), ("south", 175, LEFT), ("east", 230, LEFT),
                  ("north", 25, LEFT)]


# How far before a corner the robot may turn, at most: a turn that late views and
# slow taps make it start early still keeps the turtle clear of the walls.
MOST_LEAD = 12


def drive_lap(field, tap):
    """Drives the turtle round track 1, from where the race starts, judging where it
    is by field() (a view of the turtle field): at each corner of the route, three
    taps of a direction (tap(LEFT) or tap(RIGHT), LEFT and RIGHT as the route names
    them) turn it a right angle.

    The turtle is looked for on the whole field, the only thing there that is not the
    track's drawing, so a view however late finds it. A view is as old as the time
    since it was asked for, and the turn takes as long as its taps: on a busy machine
    both grow, and the turtle runs on meanwhile. The robot turns where the turtle
    will be by then, at the speed it has gone along this side of the route, up to
    MOST_LEAD pixels before the corner."""
    spot = (155, 70)
    turn_took = 0.0
    for heading, corner, turn in LAP_OF_TRACK_1:
        axis = 0 if heading in ("west", "east") else 1
        ahead = 1 if heading in ("east", "south") else -1
        side_start = None  # (when, spot) of the first view of this side
        speed = 0.0  # pixels a second along the heading
        seen_at = time.monotonic()

        def reached():
            nonlocal spot, side_start, speed, seen_at
            asked = time.monotonic()
            pixels = turtle_pixels(field())
            if pixels:
                spot = (sum(x for x, _ in pixels) // len(pixels),
                        sum(y for _, y in pixels) // len(pixels))
                seen_at = asked
                if side_start is None:
                    side_start = (asked, spot)
                elif asked > side_start[0]:
                    speed = max(0.0, ahead * (spot[axis] - side_start[1][axis]) /
                                (asked - side_start[0]))
            lead = min(MOST_LEAD, speed * (time.monotonic() - seen_at + turn_took / 2))
            return ahead * (spot[axis] - corner) + lead >= 0

        wait_for(reached, 30, f"the turtle to reach {corner} heading {heading} (at {spot})")
        began = time.monotonic()
        for _ in range(3):
            tap(turn)
        turn_took = time.monotonic() - began


def lap_by_pad(viewer, pads):
    """From the menu, by pad alone: Laps - twice for a race of one lap, Play game, Up
    to start it on track 1, the D-pad round the track and over the finish line, the
    table of times, and Start back to the menu.

    viewer is the program's window or the page: field() a view of the turtle field,
    wait_screen(predicate, what, view=...) and wait_drawn(predicate, what) as the
    window and the page's visit give them; pads the window's or the page's (a
    harness.stick.StickHand)."""
    for _ in range(2):
        pads.click_at(inside(LAPS_DOWN))
    pads.click_at(inside(PLAY))
    viewer.wait_screen(get_ready, "the get-ready screen")
    pads.press(pads.UP)
    viewer.wait_screen(racing_on_track_1, "the race on track 1", view=viewer.field)
    drive_lap(viewer.field, lambda turn: pads.tap(pads.LEFT if turn == LEFT else pads.RIGHT))
    viewer.wait_drawn(table_of_times, "the table of times after the lap")
    pads.press(pads.START)
    viewer.wait_screen(menu_shown, "the menu after Start on the table of times")


def lap_by_keys(x, w, tapped=None):
    """In the window w on the X server x, from the menu: Laps - twice, Play game, Up
    to start the race on track 1, the arrow keys round the track and over the finish
    line, and the table of times once its row is drawn. tapped(turn), when given, is
    called after each tap of an arrow."""
    for _ in range(2):
        step(w, LAPS_DOWN)
    w.click(inside(PLAY))
    w.wait_screen(get_ready, "the get-ready screen")
    x.xdotool("windowfocus", w.id)
    x.xdotool("key", "Up")
    w.wait_screen(racing_on_track_1, "the race on track 1", view=w.field)

    def tap(turn):
        x.xdotool("key", "Left" if turn == LEFT else "Right")
        if tapped:
            tapped(turn)
    drive_lap(w.field, tap)
    w.wait_screen(table_of_times, "the table of times after the lap", timeout=20)
    time.sleep(1.5)  # its row drawn


def two_players_by_keys(x, w):
    """In the window w on the X server x, from the menu: Players + and Laps - twice for
    a series of two players of one lap, Play game; player 1 starts and gives up with Esc
    a second in, player 2 drives a lap of track 1 by the arrow keys to the table of
    times, a key for each of its rows, and the menu. Each get-ready screen is answered
    after 3 s, so that a replay shows 2 s of it. Returns each get-ready screen's
    picture (screens.picture_of) as the session showed it."""
    step(w, PLAYERS_UP)
    for _ in range(2):
        step(w, LAPS_DOWN)
    w.click(inside(PLAY))
    ready = []
    for player in (1, 2):
        w.wait_screen(lambda s: get_ready(s) and picture_of(s) not in ready,
                      f"player {player}'s get-ready screen", timeout=40)
        time.sleep(0.5)  # the whole of it drawn
        ready.append(picture_of(w.screen()))
        time.sleep(2.5)
        w.key("Up")
        w.wait_screen(racing_on_track_1, f"player {player}'s race", view=w.field)
        if player == 1:
            time.sleep(1)
            w.key("Escape")
    drive_lap(w.field, lambda turn: x.xdotool("key", "Left" if turn == LEFT else "Right"))
    w.wait_screen(table_of_times, "the table of times after the lap", timeout=20)
    for _ in range(2):  # a key for each row
        time.sleep(1.5)
        w.key("space")
    w.wait_screen(menu_shown, "the menu after the table of times", timeout=20)
    return ready
