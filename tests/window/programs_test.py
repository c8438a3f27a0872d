#!/usr/bin/env python3
"""Window tests of the delivered programs: turtles and setup on a private Xvfb.

Usage: programs_test.py CASE --game-dir DIR --watched-dir DIR --xsend PATH [--preload LIBS]
       programs_test.py --list    (its cases, one a line)

The programs of --watched-dir are the delivered ones built again with the tests'
picture dump as the observer of their runs: the case of partial presentation runs
them.

Each case starts its own X server, runs the programs from the game folder in a
scratch directory of their own (a copy of the run-time files and, where the
case wants one, a param.dat), drives them with xdotool as a player would and
judges them by their screens (xwd screenshots), standard output, standard error,
exit codes and the bytes of param.dat.
"""

import os
import re
import signal
import subprocess
import sys
import tempfile
import time

from harness.core import check, wait_for
from harness.game_tables import (CONFIG, CPU_386, CPU_486, CPU_PENTIUM, EXIT, INFO, LAPS_DOWN,
                                 LAPS_UP, PLAY, PLAYERS_DOWN, PLAYERS_UP, QUIT, TRACK_UP)
from harness.programs import (Program, Window, no_display_env, program_main, show_preview,
                              start_setup, start_turtles, step, wait_menu)
from harness.screens import (CREDIT, GRAPHICS_MISSING, MOUSE_MISSING, PARAM_MISSING,
                             SETUP_GRAPHICS_MISSING, SETUP_MOUSE_MISSING, first_screen, get_ready,
                             inside, laps_digits, menu_points, players_digits, racing_on_track_1,
                             second_screen, track_name)
from harness.x11 import Xvfb, read_ppm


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


def settled_track_name(w):
    """The track's name once the menu's redraw is over: the same in two screenshots
    in a row."""
    last = [None]

    def settled():
        now, last[0] = last[0], track_name(w.screen())
        return last[0] if now == last[0] and last[0] else None

    return wait_for(settled, 10, "the track's name on the menu")


def case_turtles_xdotool_click(args):
    """A click as xdotool sends it, the press and the release at once with no hold
    between, on Track + steps the track once: five of them show the names of tracks
    2, 3, 4, 1 and 2 in turn, as the 100 ms clicks before them showed them."""
    with Xvfb() as x:
        p, w = start_turtles(args, x)
        with p:
            names = [settled_track_name(w)]
            for _ in range(4):
                step(w, TRACK_UP)
                names.append(settled_track_name(w))
            check(names[4] == names[0] and len({frozenset(n) for n in names[:4]}) == 4,
                  "clicks of 100 ms on Track + did not show four names, then the first again")
            shown = lambda name: next((f"track {i + 1}" for i in range(4) if names[i] == name),
                                      "no track's name")
            for click in range(1, 6):
                w.move(inside(TRACK_UP))
                x.xdotool("click", 1)
                time.sleep(0.45)  # the menu's redraw, as after step()
                now = settled_track_name(w)
                check(now == names[click % 4],
                      f"after xdotool click {click} on Track + (track {(click - 1) % 4 + 1} "
                      f"before it) the menu shows {shown(now)}, not track {click % 4 + 1}")
                time.sleep(0.05)  # resting before the next move, as after every click


# What the desktop sees of the windows --------------------------------------


def window_icon_argb(game_dir):
    """The installed 64-pixel icon, as _NET_WM_ICON holds it: 0xAARRGGBB a pixel."""
    icons = os.path.join(game_dir, "..", "obj", "desktop", "icons", "hicolor", "64x64", "apps")
    png = os.path.join(icons, sorted(os.listdir(icons))[0])
    rgba = subprocess.run(["convert", png, "-depth", "8", "rgba:-"], check=True,
                          capture_output=True).stdout
    return [(rgba[i + 3] << 24) | (rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2]
            for i in range(0, len(rgba), 4)]


def case_window_identity(args):
    """Each window has its title, the class its desktop entry names as
    StartupWMClass, and the game's icon, the same figure as the installed icons."""
    icon = window_icon_argb(args.game_dir)
    check(len(icon) == 64 * 64, f"the installed icon has {len(icon)} pixels")
    for name, title, wm_class in (("turtles", "Turtles", "turtles"),
                                  ("setup", "Turtles Setup", "turtles-setup")):
        with Xvfb() as x:
            with Program(args, name, x.env, param=b"4") as p:
                w = Window(x, p)
                got = x.run("xprop", "-id", str(w.id), "WM_CLASS", "_NET_WM_NAME")
                check(f'WM_CLASS(STRING) = "{wm_class}", "{wm_class}"' in got,
                      f"{name}'s class: {got}")
                check(f'_NET_WM_NAME(UTF8_STRING) = "{title}"' in got, f"{name}'s title: {got}")
                shown = x.run("xprop", "-id", str(w.id), "-notype", "-f", "_NET_WM_ICON", "32c",
                              "_NET_WM_ICON")
                values = [int(v) for v in shown.split("=", 1)[1].replace(",", " ").split()]
                check(values[:2] == [64, 64], f"{name}'s icon is {values[:2]}, not 64x64")
                check(values[2:2 + 64 * 64] == icon, f"{name}'s icon is not the installed one")


# Partial presentation -------------------------------------------------------


def stopped(pid):
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rsplit(")", 1)[1].split()[0] == "T"


def expect_full_compose(x, p, w, dump, what):
    """The window's picture, as the partial updates left it, is the picture a full
    compose gives at that moment, scaled to the window's size by the display's
    rules: the watched program writes the latter at its next frame when asked, and
    stops until it is read (tests/window/picture_dump.h)."""
    left, top, width, height = x.geometry(w.id)
    with open(dump + ".request.part", "w") as f:
        f.write(f"{width} {height}\n")
    os.rename(dump + ".request.part", dump + ".request")
    wait_for(lambda: stopped(p.proc.pid), 10, f"the picture of {what}")
    try:
        check(x.geometry(w.id) == (left, top, width, height),
              f"{what}: the window moved or changed its size while it was asked for")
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
    with Program(args, "turtles", env, param=b"3",
                 executable=os.path.join(args.watched_dir, "turtles")) as p:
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


# The game folder's programs started from another folder, with no display: (program,
# options, exit code, standard output as a pattern, standard error). Every option
# of the one table, and the combinations it refuses, each with one line.
OPTION_CASES = [
    ("turtles", ["--help"], 0, r"usage: turtles \[OPTION\]\.\.\.\n(  --[a-z-]+ .*\n(   +.*\n)*){14}",
     ""),
    ("setup", ["--help"], 0, r"usage: setup \[OPTION\]\.\.\.\n(  --[a-z-]+ .*\n(   +.*\n)?){6}", ""),
    ("turtles", ["--version"], 0, r"turtles \d+\.\d+\.\d+\n", ""),
    ("setup", ["--windowed", "--version"], 0, r"setup \d+\.\d+\.\d+\n", ""),
    ("turtles", ["--bests"], 0, r"(No personal bests yet: .*\n|(track .*\n)+)", ""),
    ("turtles", ["--verify", "/nowhere.trec"], 1, "",
     "/nowhere.trec: cannot be read (No such file or directory)"),
    ("turtles", ["--bogus"], 1, "", "unknown option --bogus"),
    ("setup", ["--bests"], 1, "", "unknown option --bests"),
    ("turtles", ["--help=all"], 1, "", "unknown option --help=all"),
    ("turtles", ["--window-size", "10x10"], 1, "",
     "--window-size 10x10: the smallest window is 320x240"),
    ("setup", ["--window-size=319x600"], 1, "",
     "--window-size 319x600: the smallest window is 320x240"),
    ("turtles", ["--window-size", "800"], 1, "",
     "--window-size 800: give it as WIDTHxHEIGHT, such as 1280x960"),
    ("turtles", ["--window-size"], 1, "", "--window-size needs WxH"),
    ("turtles", ["--fullscreen", "--windowed"], 1, "",
     "--fullscreen and --windowed contradict each other"),
    ("setup", ["--windowed", "--fullscreen", "--help"], 1, "",
     "--fullscreen and --windowed contradict each other"),
    ("turtles", ["--fullscreen", "--fullscreen"], 1, "", "--fullscreen is given twice"),
    ("turtles", ["--verify", "f.trec", "--base", "u"], 1, "", "--base goes with --link"),
    ("turtles", ["--base", "u", "--bests"], 1, "", "--base goes with --link"),
    ("turtles", ["--verify", "f.trec", "--from-start"], 1, "", "--from-start goes with --replay"),
    ("turtles", ["--replay", "a.trec", "--verify", "b.trec"], 1, "",
     "--replay and --verify are two commands: one at a time"),
    ("turtles", ["--clip", "a.trec"], 1, "", "--clip needs FILE OUT.gif"),
    ("turtles", ["--verify", "--bests"], 1, "", "--verify needs FILE"),
    ("turtles", ["--ghost"], 1, "", "--ghost needs best|FILE|off"),
    ("turtles", ["--ghost="], 1, "", "--ghost needs best, off or a recording"),
    ("setup", ["--ghost", "best"], 1, "", "unknown option --ghost"),
] + [("turtles", ["--ghost", "best", command, *values], 1, "",
      f"--ghost goes with a new session, not with {command}")
     for command, values in [("--replay", ["a.trec"]), ("--verify", ["a.trec"]),
                             ("--link", ["a.trec"]), ("--clip", ["a.trec", "a.gif"]),
                             ("--bests", [])]]


def case_options(args):
    """The game folder's programs take their options from any folder: --help lists
    every one, --version and --bests answer, and what the table refuses is one line on
    standard error, naming the program, with exit code 1 and nothing started."""
    elsewhere = tempfile.mkdtemp(prefix="options-elsewhere-")
    try:
        for name, options, code, out, err in OPTION_CASES:
            got = subprocess.run([os.path.join(args.game_dir, name), *options], cwd=elsewhere,
                                 env=no_display_env(), capture_output=True, text=True,
                                 timeout=30)
            want_err = f"{name}: {err} (see {name} --help)\n" if err else ""
            if err.startswith("/"):
                want_err = f"{name}: {err}\n"
            check(got.returncode == code and re.fullmatch(out, got.stdout) and
                  got.stderr == want_err,
                  f"{name} {' '.join(options)}: {(got.returncode, got.stdout, got.stderr)}")
        check(os.listdir(elsewhere) == [], f"the options left {os.listdir(elsewhere)}")
    finally:
        os.rmdir(elsewhere)


def case_window_options(args):
    """A size asked for on the command line is the window's, for setup and turtles."""
    with Xvfb("1280x1024", wm=True) as x:
        for name, options, size in [("setup", ["--window-size", "800x600"], (800, 600)),
                                    ("turtles", ["--window-size=640x480", "--windowed"],
                                     (640, 480))]:
            with Program(args, name, x.env, param=b"3", options=options) as p:
                w = Window(x, p)
                wait_for(lambda: x.geometry(w.id)[2:] == size, 10,
                         f"{name} {' '.join(options)}: a window of {size}")
                p.proc.send_signal(signal.SIGTERM)
                got = p.finish()
                check(got[0] == 128 + signal.SIGTERM, f"{name} {options}: {got}")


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

def main():
    return program_main(globals(), lambda parser: parser.add_argument(
        "--watched-dir", required=True,
        help="the programs built with the tests' picture dump (tests/window/picture_dump.h)"))


if __name__ == "__main__":
    sys.exit(main())
