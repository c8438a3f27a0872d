"""turtles and setup run from the game folder in scratch directories of their
own, their windows read in the PC's 640x480 space and driven as a player
would; and the command line of the scripts of program cases."""

import argparse
import os
import shutil
import subprocess
import tempfile
import time

from harness.core import Closing, Failure, cases_of, check, run_case, wait_for
from harness.game_tables import CONFIG, INFO
from harness.screens import (field_mismatches, first_screen, inside, menu_shown, second_screen,
                             wait_drawn)
from harness.x11 import WINDOW_TOOLS, click

RUNTIME_FILES = ("egavga.bgi", "lcom.chr", "trip.chr")


class Started(Closing):
    """A started program, judged by its end: exit code, standard output and error.
    Subclasses start self.proc; closing kills it if it still runs."""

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

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.communicate()


class Program(Started):
    """One run of turtles or setup in a scratch directory of its own."""

    def __init__(self, args, name, env, param=None, omit=(), damage=None, preload=True,
                 executable=None, options=()):
        """executable: the program's binary, when it is not the game folder's; options:
        its command line."""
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
        self.proc = subprocess.Popen([executable or os.path.join(args.game_dir, name), *options],
                                     cwd=self.dir, env=env,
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
        super().close()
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

    def wait_drawn(self, predicate, what, still=5, most=60):
        wait_drawn(self.screen, predicate, what, still, most)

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


def start_setup(args, x, param):
    p = Program(args, "setup", x.env, param=param)
    w = Window(x, p)
    w.wait_screen(first_screen, "setup's first screen")
    return p, w


def choose_class(args, x, box):
    """setup in a window of x, its second screen asked for and the processor class
    at box chosen: the param.dat it wrote."""
    s, sw = start_setup(args, x, None)
    with s:
        sw.click(inside(CONFIG))
        sw.wait_screen(second_screen, "setup's second screen")
        sw.click(inside(box))
        check(s.finish() == (0, "", ""), "setup's choice of a processor class")
        return s.param()


def start_turtles(args, x, param=b"4", window=Window, options=()):
    """turtles with options, its intro ended by a key: returns it with its window (of
    the class window) at the menu."""
    p = Program(args, "turtles", x.env, param=param, options=options)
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


def program_main(namespace, add_arguments=None):
    """The command line of a script of program cases: CASE --game-dir --xsend
    [--preload] (or --list), and what add_arguments(parser) adds; runs the
    case_<CASE> function of the script's globals."""
    parser = argparse.ArgumentParser(description=namespace["__doc__"].splitlines()[0])
    parser.add_argument("--game-dir", required=True)
    parser.add_argument("--xsend", required=True)
    parser.add_argument("--preload", default="", help="LD_PRELOAD for the programs only")
    if add_arguments:
        add_arguments(parser)
    return run_case(cases_of(namespace), parser,
                    lambda args: setattr(args, "game_dir", os.path.abspath(args.game_dir)),
                    WINDOW_TOOLS)
