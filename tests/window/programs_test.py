#!/usr/bin/env python3
"""Window tests of the delivered programs: turtles and setup on a private Xvfb.

Usage: programs_test.py CASE --game-dir DIR --xsend PATH [--preload LIBS]

Each case starts its own X server, runs the programs from the game folder in a
scratch directory of their own (a copy of the run-time files and, where the
case wants one, a param.dat), drives them with xdotool as a player would and
judges them by their screens (xwd screenshots), standard output, standard error,
exit codes and the bytes of param.dat.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_test import Failure, Xvfb, check, click, read_ppm, run_case, wait_for  # noqa: E402

RUNTIME_FILES = ("egavga.bgi", "lcom.chr", "trip.chr")

BLUE, RED = (0, 0, 170), (170, 0, 0)
LIGHT_GREY, DARK_GREY = (170, 170, 170), (85, 85, 85)
LIGHT_BLUE, LIGHT_RED, YELLOW = (85, 85, 255), (255, 85, 85), (255, 255, 85)

CREDIT = "Hru pro vas pripravilo studio ZORVEK WORKS.\n"

# The menu's buttons (x1, y1, x2, y2).
PLAY, TRACK_UP, TRACK_DOWN = (200, 40, 400, 94), (90, 105, 130, 145), (150, 105, 190, 145)
LAPS_UP, LAPS_DOWN = (90, 155, 130, 195), (150, 155, 190, 195)
PLAYERS_UP, PLAYERS_DOWN = (90, 205, 130, 245), (150, 205, 190, 245)
INFO, EXIT = (200, 250, 320, 295), (200, 300, 320, 345)
BUTTONS = [PLAY, TRACK_UP, TRACK_DOWN, LAPS_UP, LAPS_DOWN, PLAYERS_UP, PLAYERS_DOWN, INFO, EXIT]


def inside(button):
    x1, y1, x2, y2 = button
    return ((x1 + x2) // 2, (y1 + y2) // 2)


# The four tracks: segments (x1, y1, x2, y2, colour) in the order they are drawn.
FRAME = [(0, 0, 320, 0, 3), (0, 0, 0, 200, 3), (319, 0, 319, 200, 3), (319, 199, 0, 199, 3)]
FINISH = (160, 1, 160, 99, 2)
TRACKS = {
    1: FRAME + [(50, 100, 200, 100, 3), (50, 150, 50, 50, 3), (260, 100, 320, 100, 3),
                (260, 80, 260, 120, 3), (100, 0, 100, 50, 3), (100, 200, 100, 150, 3),
                (200, 50, 200, 150, 3), FINISH],
    2: FRAME + [(50, 100, 200, 100, 3), (50, 170, 50, 30, 3), (30, 30, 70, 30, 3),
                (30, 170, 70, 170, 3), (260, 100, 320, 100, 3), (260, 80, 260, 120, 3),
                (260, 80, 280, 80, 3), (260, 120, 280, 120, 3), (100, 0, 100, 50, 3),
                (100, 200, 100, 150, 3), (200, 50, 200, 150, 3), (200, 50, 280, 50, 3),
                (200, 150, 280, 150, 3), (80, 50, 120, 50, 3), (80, 150, 120, 150, 3), FINISH],
    3: FRAME + [(20, 100, 240, 100, 3), (50, 170, 50, 30, 3), (30, 30, 70, 30, 3),
                (30, 170, 70, 170, 3), (0, 135, 20, 135, 3), (0, 65, 20, 65, 3),
                (260, 100, 320, 100, 3), (260, 80, 260, 120, 3), (230, 80, 280, 80, 3),
                (230, 120, 280, 120, 3), (100, 0, 100, 50, 3), (100, 200, 100, 150, 3),
                (200, 50, 200, 150, 3), (195, 50, 280, 50, 3), (195, 150, 280, 150, 3),
                (195, 50, 195, 20, 3), (195, 150, 195, 180, 3), (260, 0, 260, 30, 3),
                (260, 200, 260, 170, 3), (180, 50, 140, 50, 3), (180, 150, 140, 150, 3),
                (145, 150, 145, 170, 3), (145, 50, 145, 30, 3), (145, 30, 125, 30, 3),
                (145, 170, 125, 170, 3), (80, 50, 120, 50, 3), (80, 150, 120, 150, 3), FINISH],
    4: [FINISH] + FRAME + [(160, 30, 160, 100, 3), (160, 30, 30, 30, 3), (30, 30, 30, 170, 3),
                           (30, 170, 290, 170, 3), (320, 140, 60, 140, 3), (60, 140, 60, 60, 3),
                           (90, 110, 90, 30, 3), (120, 140, 120, 60, 3), (160, 100, 290, 100, 3),
                           (320, 70, 190, 70, 3), (160, 40, 290, 40, 3)],
}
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


# ---------------------------------------------------------------------------


class Started:
    """A started program, judged by its end: exit code, standard output and error.
    Subclasses start self.proc and say how to close."""

    name = ""
    proc = None

    def running(self):
        return self.proc.poll() is None

    def finish(self, timeout=20):
        """Waits for the end: (exit code, standard output, standard error)."""
        try:
            out, err = self.proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"{self.name} did not end within {timeout} s")
        return self.proc.returncode, out.decode("latin-1"), err.decode("latin-1")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Program(Started):
    """One run of turtles or setup in a scratch directory of its own."""

    def __init__(self, args, name, env, param=None, omit=(), damage=None, preload=True):
        self.dir = tempfile.mkdtemp(prefix=f"window-{name}-")
        for f in RUNTIME_FILES:
            if f not in omit:
                shutil.copy(os.path.join(args.game_dir, f), self.dir)
        if damage is not None:
            damage(os.path.join(self.dir, "egavga.bgi"))
        if isinstance(param, bytes):
            with open(self.param_path, "wb") as f:
                f.write(param)
        elif param == "directory":
            os.mkdir(self.param_path)
        env = dict(env)
        if args.preload and preload:
            env["LD_PRELOAD"] = args.preload
        self.started_ns = time.monotonic_ns()
        self.proc = subprocess.Popen([os.path.join(args.game_dir, name)], cwd=self.dir, env=env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
        self.name = name

    @property
    def param_path(self):
        return os.path.join(self.dir, "param.dat")

    def param(self):
        """The bytes of param.dat, or None when there is none."""
        try:
            with open(self.param_path, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.communicate()
        shutil.rmtree(self.dir, ignore_errors=True)


class Window:
    """The program's window on the X server, in the 640x480 space of the PC."""

    def __init__(self, x, program, search=None):
        """search: xdotool search arguments naming the window; by default the
        program's own process id."""
        self.x = x
        self.program = program
        search = search or ["--pid", str(program.proc.pid)]

        def found():
            if not program.running():
                raise Failure(f"{program.name} ended instead of opening its window: "
                              f"{program.finish()}")
            # SDL may map and drop a window of its own while it starts.
            for window in x.run("xdotool", "search", "--onlyvisible", *search,
                                check_rc=False).split():
                try:
                    return int(window), x.geometry(window)
                except Failure:
                    pass
            return None

        self.id, (left, top, width, height) = wait_for(found, 15, f"the window of {program.name}")
        self.scale = min(width / 640, height / 480)
        self.ox = (width - 640 * self.scale) / 2  # the picture inside the window
        self.oy = (height - 480 * self.scale) / 2
        self.left, self.top = left, top

    def at(self, px, py):
        """The window point at the centre of the 640x480 pixel (px, py)."""
        return (int(self.ox + (px + 0.5) * self.scale), int(self.oy + (py + 0.5) * self.scale))

    def screen(self):
        """A screenshot, read as the 640x480 graphics screen."""
        pixel = self.x.screenshot()
        return lambda px, py: pixel(self.left + self.at(px, py)[0], self.top + self.at(px, py)[1])

    def field(self):
        """A screenshot, read as the 320x200 turtle field stretched over the same 4:3
        picture: each field pixel sampled at its centre."""
        pixel = self.x.screenshot()
        w, h = 640 * self.scale / 320, 480 * self.scale / 200
        return lambda fx, fy: pixel(self.left + int(self.ox + (fx + 0.5) * w),
                                    self.top + int(self.oy + (fy + 0.5) * h))

    def wait_screen(self, predicate, what, timeout=15, view=None):
        view = view or self.screen
        return wait_for(lambda: predicate(view()), timeout, what)

    def click(self, point, hold=None):
        wx, wy = self.at(*point)
        if hold is None:
            click(self.x, self.id, wx, wy)
        else:
            self.x.xdotool("mousemove", "--window", self.id, wx, wy)
            self.x.xdotool("mousedown", 1)
            time.sleep(hold)
            self.x.xdotool("mouseup", 1)
            time.sleep(0.05)  # resting before the next move, as in click()

    def move(self, point):
        self.x.xdotool("mousemove", "--window", self.id, *self.at(*point))

    def key(self, name):
        self.x.xdotool("windowfocus", self.id)
        self.x.xdotool("key", name)


def no_display_env():
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"):
        env.pop(name, None)
    return env


def truncate(path):
    with open(path, "r+b") as f:
        f.truncate(os.path.getsize(path) // 2)


def empty(path):
    open(path, "wb").close()


def flip_colour_byte(path):
    with open(path, "r+b") as f:
        data = bytearray(f.read())
        data[-1] ^= 0x55
        f.seek(0)
        f.write(data)


# ---------------------------------------------------------------------------


MOUSE_MISSING = "Neni nainstalovala mys."
GRAPHICS_MISSING = "Chyba pri instalaci grafiky. Asi chybi soubor egevga.bgi "
PARAM_MISSING = 'Chybi soubor "param.dat"'
SETUP_MOUSE_MISSING = "\n\nNeni instalovane mys!!\n"
SETUP_GRAPHICS_MISSING = '\n\nChyba pri instalaci grafiky. zrejme chybi soubor "egavga.bgi" \n'

# (program, what is wrong, display?, param.dat, run-time file left out, damage,
#  standard output, exit code)
STARTUP_FAILURES = [
    ("turtles", "no display", False, b"4", (), None, MOUSE_MISSING, 2),
    ("turtles", "no display, no param.dat", False, None, (), None, MOUSE_MISSING, 2),
    ("turtles", "no display, no egavga.bgi", False, b"4", ("egavga.bgi",), None,
     MOUSE_MISSING, 2),
    ("turtles", "no egavga.bgi", True, b"4", ("egavga.bgi",), None, GRAPHICS_MISSING, 1),
    ("turtles", "egavga.bgi cut short", True, b"4", (), truncate, GRAPHICS_MISSING, 1),
    ("turtles", "egavga.bgi empty", True, b"4", (), empty, GRAPHICS_MISSING, 1),
    ("turtles", "egavga.bgi with a changed byte", True, b"4", (), flip_colour_byte,
     GRAPHICS_MISSING, 1),
    ("turtles", "no egavga.bgi, no param.dat", True, None, ("egavga.bgi",), None,
     GRAPHICS_MISSING, 1),
    ("turtles", "no param.dat", True, None, (), None, PARAM_MISSING, 1),
    ("setup", "no display", False, None, (), None, SETUP_MOUSE_MISSING, 1),
    ("setup", "no display, no egavga.bgi", False, None, ("egavga.bgi",), None,
     SETUP_MOUSE_MISSING, 1),
    ("setup", "no egavga.bgi", True, None, ("egavga.bgi",), None, SETUP_GRAPHICS_MISSING, 1),
    ("setup", "egavga.bgi cut short", True, None, (), truncate, SETUP_GRAPHICS_MISSING, 1),
    ("setup", "egavga.bgi with a changed byte", True, b"3", (), flip_colour_byte,
     SETUP_GRAPHICS_MISSING, 1),
]


def case_startup(args):
    """Each start-up failure: its message alone on standard output, its exit code, no
    report on standard error, param.dat untouched and, without a display, no window."""
    with Xvfb() as x:
        for name, label, display, param, omit, damage, output, code in STARTUP_FAILURES:
            env = x.env if display else no_display_env()
            with Program(args, name, env, param=param, omit=omit, damage=damage) as p:
                got = p.finish()
                check(got == (code, output, ""),
                      f"{name}, {label}: got (exit code, stdout, stderr) {got}, "
                      f"not {(code, output, '')}")
                check(p.param() == param, f"{name}, {label}: param.dat is now {p.param()}")


def case_param_directory(args):
    """A directory named param.dat passes the existence test and then cannot be read:
    the error number as exit code and one line on standard error naming the file."""
    with Xvfb() as x, Program(args, "turtles", x.env, param="directory") as p:
        code, out, err = p.finish()
        check(code == 21, f"exit code {code}, not 21 (EISDIR); stderr: {err!r}")
        check(out == "", f"standard output {out!r}")
        lines = err.splitlines()
        check(len(lines) == 1 and err.endswith("\n") and "param.dat" in lines[0],
              f"standard error is not one line naming param.dat: {err!r}")


# setup ----------------------------------------------------------------------

CONFIG, QUIT = (250, 200, 420, 260), (250, 300, 420, 360)
CPU_386, CPU_486, CPU_PENTIUM = (250, 100, 420, 160), (250, 200, 420, 260), (250, 300, 420, 360)
FIRST_MARK, SECOND_MARK = (256, 206), (256, 106)  # inside Config; inside " 386"


def first_screen(s):
    return s(*FIRST_MARK) == RED and s(*SECOND_MARK) == LIGHT_BLUE and s(10, 10) == LIGHT_BLUE


def second_screen(s):
    return s(*SECOND_MARK) == RED and s(*FIRST_MARK) == RED and s(10, 10) == LIGHT_BLUE


def start_setup(args, x, param):
    p = Program(args, "setup", x.env, param=param)
    w = Window(x, p)
    w.wait_screen(first_screen, "setup's first screen")
    return p, w


def to_second_screen(w):
    w.click(inside(CONFIG))
    w.wait_screen(second_screen, "setup's second screen")


def expect_clean_end(p, what):
    got = p.finish()
    check(got == (0, "", ""), f"{what}: (exit code, stdout, stderr) {got}, not (0, '', '')")


def case_setup_choices(args):
    """Config, then each processor box: param.dat holds exactly its one digit, over an
    older and longer param.dat too; the click on Config does not also choose " 486"."""
    with Xvfb() as x:
        for box, digit, before in [(CPU_386, b"3", None), (CPU_486, b"4", b"5\r\n\x1a junk"),
                                   (CPU_PENTIUM, b"5", b"3")]:
            p, w = start_setup(args, x, before)
            with p:
                to_second_screen(w)
                time.sleep(0.3)
                check(p.running() and p.param() == before,
                      f"the click on Config chose a box: param.dat {p.param()}")
                w.click(inside(box))
                expect_clean_end(p, f"the box of {digit}")
                check(p.param() == digit, f"the box of {digit} wrote {p.param()}")


def case_setup_escape(args):
    """Esc on either screen, and Quit, end setup with exit code 0 and param.dat as it
    was: absent, or with its old bytes."""
    with Xvfb() as x:
        for how in ("Esc on the first screen", "Quit", "Esc on the second screen"):
            for before in (None, b"5"):
                p, w = start_setup(args, x, before)
                with p:
                    if how == "Quit":
                        w.click(inside(QUIT))
                    else:
                        if how == "Esc on the second screen":
                            to_second_screen(w)
                        w.key("Escape")
                    expect_clean_end(p, how)
                    check(p.param() == before, f"{how}: param.dat {before} became {p.param()}")


def case_setup_edges(args):
    """A click on a box's edge line does nothing, on both screens."""
    with Xvfb() as x:
        p, w = start_setup(args, x, None)
        with p:
            w.move((600, 20))
            for point in [(250, 230), (420, 230), (300, 200), (300, 260), (250, 330), (420, 330),
                          (300, 300), (300, 360), (249, 230), (421, 230)]:
                w.click(point)
            time.sleep(0.3)
            check(p.running(), "a click on an edge of the first screen ended setup")
            check(first_screen(w.screen()), "a click on an edge left the first screen")
            to_second_screen(w)
            for point in [(250, 130), (420, 130), (300, 100), (300, 160), (250, 230), (420, 230),
                          (300, 200), (300, 260), (250, 330), (300, 300), (300, 360)]:
                w.click(point)
            time.sleep(0.3)
            check(p.running() and p.param() is None,
                  f"a click on an edge of the second screen chose: param.dat {p.param()}")
            w.key("Escape")
            expect_clean_end(p, "Esc after the edge clicks")
            check(p.param() is None, f"param.dat {p.param()} after Esc")


# turtles --------------------------------------------------------------------


def menu_shown(s):
    return s(201, 41) == RED and s(91, 106) == RED and s(201, 301) == RED and s(20, 20) == BLUE


def yellow_mask(s, left, top, width=40, height=45):
    return {(dx, dy) for dx in range(width) for dy in range(height)
            if s(left + dx, top + dy) == YELLOW}


def laps_digits(s):
    return yellow_mask(s, 340, 150)


def players_digits(s):
    return yellow_mask(s, 350, 200)


def start_turtles(args, x, param=b"4", window=Window):
    """turtles, its intro ended by a key: returns it with its window (of the class
    window) at the menu."""
    p = Program(args, "turtles", x.env, param=param)
    try:
        w = window(x, p)
        w.move((620, 20))
        time.sleep(0.3)
        w.key("space")
        pressed = time.monotonic()
        w.wait_screen(menu_shown, "the menu after a key in the intro", timeout=20)
        p.skip_seconds = time.monotonic() - pressed
        time.sleep(0.5)  # the rest of the redraw
    except BaseException:
        p.close()
        raise
    return p, w


def wait_menu(w, what):
    """Waits for the menu to be drawn again and for its redraw to end."""
    w.wait_screen(menu_shown, what)
    time.sleep(0.5)


def step(w, button):
    """A click of about 100 ms, then the menu's redraw."""
    w.click(inside(button))
    time.sleep(0.45)


# (point, colour): the bars' insides, their light and dark bevels and corners.
def menu_points():
    points = []
    for x1, y1, x2, y2 in BUTTONS:
        points += [((x1 + 1, y1 + 1), RED), ((x2 - 1, y1 + 1), RED), ((x1 + 1, y2 - 1), RED),
                   ((x1, y1), LIGHT_RED), ((x1, y1 + 3), LIGHT_RED), ((x1 + 3, y1), LIGHT_RED),
                   ((x2, y2), DARK_GREY), ((x2, y2 - 3), DARK_GREY), ((x2 - 3, y2), DARK_GREY),
                   ((x1, y2), DARK_GREY), ((x2, y1), DARK_GREY)]
    # The title picture beneath: the blue background, a point of the figure's L1.
    return points + [((20, 20), BLUE), ((630, 470), BLUE), ((70, 125), LIGHT_GREY),
                     ((55, 140), LIGHT_GREY)]


def case_turtles_menu(args):
    """A key ends the intro after its title scroll; the menu's pixels; Exit ends the
    program with the credit line and exit code 0."""
    with Xvfb() as x:
        p, w = start_turtles(args, x)
        with p:
            # Unskipped, the intro's underlines and the "present" scroll alone take over
            # 5 s, and then it waits for a key.
            check(p.skip_seconds < 7.5, f"the menu came {p.skip_seconds:.1f} s after the key")
            s = w.screen()
            wrong = [(pt, s(*pt), c) for pt, c in menu_points() if s(*pt) != c]
            check(not wrong, f"menu pixels (point, got, expected): {wrong}")
            w.click(inside(EXIT))
            got = p.finish()
            check(got == (0, CREDIT, ""), f"after Exit: (exit code, stdout, stderr) {got}")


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


def show_preview(w, track, where=""):
    """Info, clicked in the picture as it is now: waits for the field to show the
    track's drawing, every pixel of it. where: the window's state, for the report."""
    w.click(inside(INFO))
    last = []

    def matches(f):
        last[:] = field_mismatches(f, track)
        return not last

    try:
        w.wait_screen(matches, f"the preview of track {track}", timeout=10, view=w.field)
    except Failure:
        raise Failure(f"{where}the preview is not track {track}: {len(last)} field pixels "
                      f"differ, for example (pixel, got, expected) {last[:5]}")


def case_turtles_tracks(args):
    """Track + and Info for each of the four tracks: each preview is that track's
    drawing, pixel for pixel; a key returns to the menu."""
    with Xvfb() as x:
        p, w = start_turtles(args, x)
        with p:
            for track in (1, 2, 3, 4):
                if track > 1:
                    step(w, TRACK_UP)
                show_preview(w, track)
                w.key("space")
                wait_menu(w, f"the menu after the preview of track {track}")
            step(w, TRACK_UP)  # from 4 round to 1
            show_preview(w, 1)


def get_ready(s):
    return (s(201, 41) == BLUE and s(20, 20) == BLUE and yellow_mask(s, 440, 200) and
            yellow_mask(s, 100, 200, 200, 45))


def racing_on_track_1(f):
    return (f(0, 0) == YELLOW and f(319, 199) == YELLOW and f(100, 20) == YELLOW and
            f(160, 50) == LIGHT_RED and f(250, 20) == BLUE)


def case_turtles_race(args):
    """Play game: the get-ready screen, the race on the field, Esc, the menu back; a
    close request during the next race ends the program with exit code 0."""
    with Xvfb() as x:
        p, w = start_turtles(args, x)
        with p:
            w.click(inside(PLAY))
            w.wait_screen(get_ready, "the get-ready screen")
            time.sleep(0.3)
            check(get_ready(w.screen()), "the get-ready screen did not wait for a key")
            w.key("Up")
            w.wait_screen(racing_on_track_1, "the race on track 1", view=w.field)
            w.key("Escape")
            wait_menu(w, "the menu after Esc in the race")
            check(p.running(), "the program ended after the race")
            w.click(inside(PLAY))
            w.wait_screen(get_ready, "the second get-ready screen")
            w.key("Up")
            w.wait_screen(racing_on_track_1, "the second race", view=w.field)
            x.run(args.xsend, "close", str(w.id))
            got = p.finish()
            check(got == (0, "", ""), f"after a close request: (exit code, stdout, stderr) {got}")


def wait_same_digits(w, what):
    w.wait_screen(lambda s: laps_digits(s) == players_digits(s), what, timeout=5)


def case_turtles_values(args):
    """Laps and Players change with their buttons and wrap round: the digit drawn for
    the laps is the one drawn for the players exactly when the two values are equal."""
    with Xvfb() as x:
        p, w = start_turtles(args, x)
        with p:
            s = w.screen()
            check(laps_digits(s) and laps_digits(s) != players_digits(s),
                  "3 laps and 1 player look alike")
            # (button, clicks, laps and players then, whether they are equal)
            for button, clicks, values in [(PLAYERS_UP, 2, (3, 3)), (LAPS_UP, 1, (4, 3)),
                                           (PLAYERS_UP, 1, (4, 4)), (PLAYERS_UP, 1, (4, 1)),
                                           (LAPS_UP, 6, (1, 1)), (LAPS_DOWN, 1, (9, 1)),
                                           (PLAYERS_DOWN, 1, (9, 4)), (LAPS_DOWN, 5, (4, 4))]:
                for _ in range(clicks):
                    step(w, button)
                if values[0] == values[1]:
                    wait_same_digits(w, f"{values[0]} laps and {values[1]} players")
                else:
                    s = w.screen()
                    check(laps_digits(s) != players_digits(s),
                          f"{values[0]} laps and {values[1]} players look alike")


def case_turtles_clicks(args):
    """A click of about 100 ms on Track + steps the track once; the left button held
    for a second on Laps + steps the laps once per redraw, about five times."""
    with Xvfb() as x:
        p, w = start_turtles(args, x)
        with p:
            step(w, TRACK_UP)
            show_preview(w, 2)
            w.key("space")
            wait_menu(w, "the menu after the preview")
            three = laps_digits(w.screen())
            w.click(inside(LAPS_UP), hold=1.0)
            time.sleep(0.45)
            # Count the steps back down to 3 laps.
            steps = 0
            while steps < 9 and laps_digits(w.screen()) != three:
                step(w, LAPS_DOWN)
                steps += 1
            check(4 <= steps <= 6, f"a press of 1 s stepped the laps {steps} times, not 4 to 6")


# Partial presentation -------------------------------------------------------


def stopped(pid):
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rsplit(")", 1)[1].split()[0] == "T"


def expect_full_compose(x, p, w, dump, what):
    """The window's picture, as the partial updates left it, is the picture a full
    compose gives at that moment, scaled as the window is: the program writes the
    latter at its next frame when asked and stops until it is read."""
    open(dump + ".request", "w").close()
    wait_for(lambda: stopped(p.proc.pid), 10, f"the picture of {what}")
    try:
        left, top, width, height = x.geometry(w.id)
        screen_width, _, shot = x.screen_image()
        dump_width, dump_height, full = read_ppm(open(dump, "rb").read())
    finally:
        os.kill(p.proc.pid, signal.SIGCONT)
    os.remove(dump)
    check((dump_width, dump_height) == (width, height),
          f"{what}: the full compose is {dump_width}x{dump_height}, the window {width}x{height}")
    wrong = []
    for y in range(height):
        row = shot[((top + y) * screen_width + left) * 3:((top + y) * screen_width + left + width) * 3]
        want = full[y * width * 3:(y + 1) * width * 3]
        if row != want:
            xs = [i for i in range(width) if row[i * 3:i * 3 + 3] != want[i * 3:i * 3 + 3]]
            wrong.append((y, len(xs), xs[0], tuple(row[xs[0] * 3:xs[0] * 3 + 3]),
                          tuple(want[xs[0] * 3:xs[0] * 3 + 3])))
    check(not wrong, f"{what}: {len(wrong)} rows differ from a full compose, for example "
          f"(row, pixels, first x, got, expected) {wrong[:3]}")


def turtles_pictures(args, x, dump, fullscreen=False):
    env = dict(x.env, PLATFORM_PICTURE_DUMP=dump)
    with Program(args, "turtles", env, param=b"3") as p:
        w = Window(x, p)
        if fullscreen:
            w.key("F11")
            wait_for(lambda: x.geometry(w.id)[2:] == (1280, 1024), 10, "the fullscreen window")
            w = Window(x, p)
            time.sleep(0.3)
        label = "fullscreen, " if fullscreen else ""
        w.move((620, 20))
        time.sleep(0.4)
        expect_full_compose(x, p, w, dump, label + "the intro's scroll")
        time.sleep(0.5)
        expect_full_compose(x, p, w, dump, label + "the intro, later")
        w.key("space")
        wait_menu(w, "the menu")
        for point in [(300, 200), (305, 203), (100, 120), (639, 479)]:
            w.move(point)
            expect_full_compose(x, p, w, dump, label + f"the menu, the pointer at {point}")
        step(w, PLAYERS_UP)
        expect_full_compose(x, p, w, dump, label + "the menu after a step")
        w.click(inside(INFO))
        time.sleep(0.5)
        expect_full_compose(x, p, w, dump, label + "the preview")
        w.key("space")
        wait_menu(w, "the menu after the preview")
        w.click(inside(PLAY))
        w.wait_screen(get_ready, "the get-ready screen")
        expect_full_compose(x, p, w, dump, label + "the get-ready screen")
        w.key("Up")
        w.wait_screen(racing_on_track_1, "the race", view=w.field)
        for n in range(3):
            time.sleep(0.3)
            expect_full_compose(x, p, w, dump, label + f"the race, moment {n + 1}")


def case_turtles_pictures(args):
    """After partial updates (the intro's scrolls, pointer moves, a menu step, the
    preview, the race's steps) the window shows what a full compose gives, pixel for
    pixel, at the 2x window and fullscreen."""
    with tempfile.TemporaryDirectory() as d:
        dump = os.path.join(d, "picture.ppm")
        with Xvfb() as x:
            turtles_pictures(args, x, dump)
        with Xvfb(wm=True) as x:
            turtles_pictures(args, x, dump, fullscreen=True)

def main_of(cases_module_globals):
    """The command line of a script of program cases: CASE --game-dir --xsend
    [--preload]; runs the case_<CASE> function of the given module's globals."""
    cases = {name[5:]: fn for name, fn in cases_module_globals.items() if name.startswith("case_")}
    parser = argparse.ArgumentParser(description=cases_module_globals["__doc__"].splitlines()[0])
    parser.add_argument("--game-dir", required=True)
    parser.add_argument("--xsend", required=True)
    parser.add_argument("--preload", default="", help="LD_PRELOAD for the programs only")
    return run_case(cases, parser, lambda args: setattr(args, "game_dir",
                                                         os.path.abspath(args.game_dir)))


def main():
    return main_of(globals())


if __name__ == "__main__":
    sys.exit(main())
