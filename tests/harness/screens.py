"""The programs' screens as the tests recognise them, each a predicate or reading
of a screen given as a function of a 640x480 point (or, for the field, of a
320x200 point) giving its colour, whether it comes from a window or a browser;
and what the programs write when they end."""

import time

from harness.colours import BLUE, DARK_GREY, LIGHT_BLUE, LIGHT_GREY, LIGHT_RED, RED, YELLOW
from harness.core import Failure
from harness.game_tables import MENU_BUTTONS, TRACKS

CREDIT = "Hru pro vas pripravilo studio ZORVEK WORKS.\n"
MOUSE_MISSING = "Neni nainstalovala mys."
GRAPHICS_MISSING = "Chyba pri instalaci grafiky. Asi chybi soubor egevga.bgi "
PARAM_MISSING = 'Chybi soubor "param.dat"'
SETUP_MOUSE_MISSING = "\n\nNeni instalovane mys!!\n"
SETUP_GRAPHICS_MISSING = '\n\nChyba pri instalaci grafiky. zrejme chybi soubor "egavga.bgi" \n'
# The backing of the lines the core lays over the picture (a warning, a gap).
LAYER_BACKING = (0x10, 0x10, 0x18)
# How long a warning stays over the picture, in seconds.
WARNING_SECONDS = 4


def warning_shown(s, width=320):
    """Whether a warning lies over the 640x480 picture: its backing along the bottom
    left, at least width pixels long, with the yellow of its text on it."""
    if any(s(x, 479) != LAYER_BACKING for x in range(0, width, 8)):
        return False
    return sum(s(x, y) == YELLOW for y in range(466, 478) for x in range(2, width)) > 40


def warning_lasts(w, what):
    """Waits for a warning over the window's picture, then for its end: how many
    seconds it was seen."""
    w.wait_screen(warning_shown, f"the warning over the picture {what}", timeout=5)
    shown = time.monotonic()
    w.wait_screen(lambda s: not warning_shown(s), f"the warning {what} gone", timeout=15)
    return time.monotonic() - shown


def inside(button):
    x1, y1, x2, y2 = button
    return ((x1 + x2) // 2, (y1 + y2) // 2)


def picture_of(screen):
    """The screen's colours on every other row and column: what tells one picture
    from the next, a row or column of pixels drawn included."""
    return bytes(c for y in range(0, 480, 2) for x in range(0, 640, 2) for c in screen(x, y))


def wait_drawn(view, predicate, what, still=5, most=60):
    """Waits for the screen (view() gives it) to satisfy predicate while the program
    draws on towards it: it fails once the picture has stood still for still seconds
    without it, or after most seconds. A busy machine slows a program's drawing, and
    how long the drawing takes is the bench's to judge; a program that stopped is
    caught as soon as it has stood still that long."""
    end = time.monotonic() + most
    last, changed = None, time.monotonic()
    while True:
        screen = view()
        if predicate(screen):
            return
        now = time.monotonic()
        picture = picture_of(screen)
        if picture != last:
            last, changed = picture, now
        if now - changed >= still:
            raise Failure(f"{what}: the screen stood still for {still} s without it")
        if now >= end:
            raise Failure(f"{what}: not drawn within {most} s, the screen still changing")
        time.sleep(0.05)


# setup ----------------------------------------------------------------------

FIRST_MARK, SECOND_MARK = (256, 206), (256, 106)  # inside Config; inside " 386"


def first_screen(s):
    return s(*FIRST_MARK) == RED and s(*SECOND_MARK) == LIGHT_BLUE and s(10, 10) == LIGHT_BLUE


def second_screen(s):
    return s(*SECOND_MARK) == RED and s(*FIRST_MARK) == RED and s(10, 10) == LIGHT_BLUE


# turtles --------------------------------------------------------------------


def menu_shown(s):
    return s(201, 41) == RED and s(91, 106) == RED and s(201, 301) == RED and s(20, 20) == BLUE


def yellow_mask(s, left, top, width=40, height=45):
    return {(dx, dy) for dx in range(width) for dy in range(height)
            if s(left + dx, top + dy) == YELLOW}


def track_name(s):
    """The track's name on the menu's Track row."""
    return yellow_mask(s, 330, 108, 300, 40)


def laps_digits(s):
    return yellow_mask(s, 340, 150)


def laps_seen(view, looks=8, every=0.2):
    """The laps' digits in each of looks views over more than a second: the same
    digit drawn whole in each while the menu stands still (a menu that steps is
    mostly being drawn again)."""
    shown = set()
    for _ in range(looks):
        shown.add(frozenset(laps_digits(view())))
        time.sleep(every)
    return shown


def players_digits(s):
    return yellow_mask(s, 350, 200)


# (point, colour): the bars' insides, their light and dark bevels and corners.
def menu_points():
    points = []
    for x1, y1, x2, y2 in MENU_BUTTONS.values():
        points += [((x1 + 1, y1 + 1), RED), ((x2 - 1, y1 + 1), RED), ((x1 + 1, y2 - 1), RED),
                   ((x1, y1), LIGHT_RED), ((x1, y1 + 3), LIGHT_RED), ((x1 + 3, y1), LIGHT_RED),
                   ((x2, y2), DARK_GREY), ((x2, y2 - 3), DARK_GREY), ((x2 - 3, y2), DARK_GREY),
                   ((x1, y2), DARK_GREY), ((x2, y1), DARK_GREY)]
    # The title picture beneath: the blue background, a point of the figure's L1.
    return points + [((20, 20), BLUE), ((630, 470), BLUE), ((70, 125), LIGHT_GREY),
                     ((55, 140), LIGHT_GREY)]


# The field's colours under colour-select 17: blue background, the bright palette.
FIELD_COLOURS = {0: BLUE, 2: LIGHT_RED, 3: YELLOW}


def track_picture(track):
    """The field as the track's drawing leaves it: {(x, y): colour number}."""
    field = {}
    for x1, y1, x2, y2, colour in TRACKS[track]:
        for x in range(min(x1, x2), max(x1, x2) + 1):
            for y in range(min(y1, y2), max(y1, y2) + 1):
                if x < 320 and y < 200:
                    field[(x, y)] = colour
    return field


def field_mismatches(f, track):
    picture = track_picture(track)
    wrong = []
    for fy in range(200):
        for fx in range(320):
            want = FIELD_COLOURS[picture.get((fx, fy), 0)]
            got = f(fx, fy)
            if got != want:
                wrong.append(((fx, fy), got, want))
    return wrong


def get_ready(s):
    return (s(201, 41) == BLUE and s(20, 20) == BLUE and yellow_mask(s, 440, 200) and
            yellow_mask(s, 100, 200, 200, 45))


def racing_on_track_1(f):
    return (f(0, 0) == YELLOW and f(319, 199) == YELLOW and f(100, 20) == YELLOW and
            f(160, 50) == LIGHT_RED and f(250, 20) == BLUE)


def table_of_times(s):
    """The table of times, its title bar and its first row drawn over the title
    picture, with no menu."""
    return s(192, 12) == RED and s(142, 102) == RED and s(91, 106) != RED and s(20, 20) == BLUE
