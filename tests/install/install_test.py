#!/usr/bin/env python3
"""Tests of the installed game: `cmake --install` into a scratch DESTDIR, the files
it lays out, and the installed launchers run as a new player would run them.

Usage: install_test.py CASE --build-dir DIR --cmake PATH --app-id ID --version V
                       [--source-dir DIR]
       install_test.py --list    (its cases, one a line)

The launchers run with a scratch HOME, so the player's folder they make is the
test's own. The cases with a window run on a private Xvfb and are judged by
screenshots, standard output and error, exit codes and the bytes of param.dat.
"""

import argparse
import gzip
import os
import pwd
import shutil
import signal
import struct
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree

from harness.colours import BLACK, BLUE, GREEN, LIGHT_BLUE, LIGHT_GREY
from harness.core import CONVERT, cases_of, check, run_case
from harness.game_tables import CONFIG, CPU_486, QUIT
from harness.installed import (ICON_SIZES, Installed, Launcher, Player, check_entry,
                               desktop_entry, expect_links, first_run, play_to_exit, run)
from harness.programs import RUNTIME_FILES, Window, no_display_env
from harness.screens import (CREDIT, MOUSE_MISSING, SETUP_MOUSE_MISSING, first_screen, inside,
                             second_screen)
from harness.x11 import WINDOW_TOOLS, Xvfb

# The validators of the desktop files, xprop for the window's class, and the
# reader of the SVG icon behind ImageMagick.
TOOLS = WINDOW_TOOLS + ("xprop", "desktop-file-validate", "appstreamcli", "rsvg-convert", "setpriv")
NO_SESSION = ("{}: no graphical session: neither DISPLAY nor WAYLAND_DISPLAY is set, "
              "and the game needs one for its window and mouse\n")
NOTHING_CHOSEN = ("No processor class was chosen, so the game does not start.\n"
                  "Run turtles again to choose one.\n")
# Points of the title figure on the 640x480 screen, well inside its shapes.
FIGURE_POINTS = [((70, 125), LIGHT_GREY, "L1"), ((560, 125), LIGHT_GREY, "L1 near its tip"),
                 ((70, 275), LIGHT_GREY, "L2"), ((150, 200), GREEN, "L3 between the bars"),
                 ((450, 200), GREEN, "L3 right of L4"), ((380, 200), LIGHT_BLUE, "L4"),
                 ((300, 40), BLUE, "the blue screen above")]


def launch(installed, name, env, options=()):
    """A launcher run to its end: (exit code, standard output, standard error)."""
    with Launcher(installed, name, env, options) as launcher:
        return launcher.finish()


def rgba(image, *options):
    """An image read by ImageMagick: (width, height, pixel(x, y) -> (r, g, b, a))."""
    size = subprocess.run([CONVERT, *options, image, "-format", "%w %h", "info:"],
                          capture_output=True, text=True, check=True, timeout=30).stdout
    width, height = map(int, size.split())
    data = subprocess.run([CONVERT, *options, image, "-depth", "8", "rgba:-"],
                          capture_output=True, check=True, timeout=30).stdout
    return width, height, lambda x, y: tuple(data[(y * width + x) * 4:(y * width + x) * 4 + 4])


def png_header(path):
    """(width, height, colour type) from a PNG file's IHDR."""
    with open(path, "rb") as f:
        head = f.read(26)
    check(head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR", f"{path} is not a PNG")
    width, height, _, colour_type = struct.unpack(">IIBB", head[16:26])
    return width, height, colour_type


# ---------------------------------------------------------------------------


def case_layout(args):
    """What the install lays out: the programs out of the way, the launchers in bin,
    the run-time files, desktop entries and metainfo that their validators accept,
    and icons of every size made from the title figure."""
    app = args.app_id
    with Installed(args) as inst:
        icons = {f"share/icons/hicolor/{n}x{n}/apps/{app}.png" for n in ICON_SIZES}
        expected = {"bin/turtles", "bin/turtles-setup", "libexec/turtles/turtles",
                    "libexec/turtles/setup", *(f"share/turtles/{f}" for f in RUNTIME_FILES),
                    f"share/applications/{app}.desktop", f"share/applications/{app}.Setup.desktop",
                    f"share/metainfo/{app}.metainfo.xml",
                    f"share/icons/hicolor/scalable/apps/{app}.svg", *icons,
                    "share/man/man6/turtles.6.gz", "share/man/man6/turtles-setup.6.gz"}
        files = inst.files()
        check(files == expected, f"installed files: extra {sorted(files - expected)}, "
                                 f"missing {sorted(expected - files)}")
        for f in ("bin/turtles", "bin/turtles-setup", "libexec/turtles/turtles",
                  "libexec/turtles/setup"):
            check(os.access(inst.path(f), os.X_OK), f"{f} is not executable")
        for f in RUNTIME_FILES:
            with open(inst.path("share", "turtles", f), "rb") as a, \
                    open(os.path.join(args.build_dir, "game", f), "rb") as b:
                check(a.read() == b.read(), f"the installed {f} differs from the built one")
        for page, title in (("turtles", "TURTLES"), ("turtles-setup", "TURTLES\\-SETUP")):
            with gzip.open(inst.path("share", "man", "man6", page + ".6.gz"), "rt") as f:
                first = f.readline()
            check(first.startswith(f".TH {title} 6 ") and args.version in first,
                  f"the installed manual page {page}(6) begins {first!r}")

        for entry, launcher in [(app, "turtles"), (app + ".Setup", "turtles-setup")]:
            path = inst.path("share", "applications", entry + ".desktop")
            check_entry(path, app)
            d = desktop_entry(path)
            check(d["Exec"] == f"/usr/bin/{launcher} --keep-text-screen",
                  f"{entry}: Exec={d['Exec']}")
            check(d["Icon"] == app, f"{entry}: Icon={d['Icon']}")
            check(d["StartupWMClass"] == launcher,
                  f"{entry}: StartupWMClass={d['StartupWMClass']}")

        metainfo = inst.path("share", "metainfo", app + ".metainfo.xml")
        code, out, err = run(["appstreamcli", "validate", "--no-net", metainfo])
        check(code == 0, f"appstreamcli validate: {out}{err}")
        # The whole tree: the metainfo with the entries and icons it names.
        code, out, err = run(["appstreamcli", "validate-tree", "--no-net", inst.destdir])
        check(code == 0, f"appstreamcli validate-tree: {out}{err}")
        component = ElementTree.parse(metainfo).getroot()
        check(component.findtext("id") == app, f"metainfo id {component.findtext('id')}")
        check(component.findtext("launchable") == app + ".desktop",
              f"metainfo launchable {component.findtext('launchable')}")

        for n in ICON_SIZES:
            path = inst.path(f"share/icons/hicolor/{n}x{n}/apps/{app}.png")
            check(png_header(path) == (n, n, 6), f"{path}: (width, height, colour type) "
                                                 f"{png_header(path)}, not ({n}, {n}, 6: RGBA)")
        check_icon_pictures(inst.path(f"share/icons/hicolor/scalable/apps/{app}.svg"),
                            inst.path(f"share/icons/hicolor/256x256/apps/{app}.png"))


def check_icon_pictures(svg, png):
    """The scalable icon, drawn at its own size, shows the title figure's pixels on a
    square of the title picture's blue with transparent corners; the 256 pixel icon
    shows the same, scaled."""
    width, height, pixel = rgba(svg, "-background", "none")
    check(width == height, f"the scalable icon is {width}x{height}")
    shapes = {(*colour, 255) for _, colour, _ in FIGURE_POINTS if colour != BLUE}
    figure = [(x, y) for y in range(height) for x in range(width) if pixel(x, y) in shapes]
    check(figure, "the scalable icon shows nothing but blue")
    left, top = min(x for x, _ in figure), min(y for _, y in figure)
    right, bottom = max(x for x, _ in figure), max(y for _, y in figure)
    # The figure spans x 50..600 and y 100..300 of the screen; the renderer may
    # blend a pixel or two of its thinnest tips.
    check(abs(right - left - 550) <= 6 and abs(bottom - top - 200) <= 3,
          f"the figure in the scalable icon is {right - left + 1}x{bottom - top + 1}")
    dx, dy = round((left + right) / 2 - 325), round((top + bottom) / 2 - 200)
    wrong = [(what, pixel(x + dx, y + dy)) for (x, y), colour, what in FIGURE_POINTS
             if pixel(x + dx, y + dy) != (*colour, 255)]
    check(not wrong, f"the scalable icon's figure (place, got): {wrong}")
    check(pixel(0, 0)[3] == 0 and pixel(width - 1, height - 1)[3] == 0,
          "the scalable icon's corners are not transparent")

    n, _, small = rgba(png)
    scale = n / width
    for (x, y), colour, what in FIGURE_POINTS:
        got = small(int((x + dx) * scale), int((y + dy) * scale))
        check(all(abs(a - b) <= 8 for a, b in zip(got, (*colour, 255))),
              f"the {n} pixel icon at {what}: {got}, not {colour}")
    check(small(0, 0)[3] == 0 and small(n - 1, n - 1)[3] == 0,
          f"the {n} pixel icon's corners are not transparent")


def case_first_run(args):
    with Installed(args) as inst:
        first_run(inst)


def entry_launcher(inst, entry, env):
    """The installed launcher started as the desktop entry's Exec starts it."""
    command = desktop_entry(inst.path("share", "applications", entry + ".desktop"))["Exec"].split()
    bindir = inst.prefix + "/bin/"
    check(command[0].startswith(bindir), f"{entry}: Exec={' '.join(command)}")
    return Launcher(inst, command[0][len(bindir):], env, command[1:])


def text_view(window):
    """A screenshot, read as the 640x400 text screen stretched over the 4:3 picture:
    each text pixel sampled at its centre."""
    pixel = window.x.screenshot()
    sx, sy = window.scale, window.scale * 480 / 400
    return lambda tx, ty: pixel(window.left + int(window.ox + (tx + 0.5) * sx),
                                window.top + int(window.oy + (ty + 0.5) * sy))


def line_shown(line):
    """Whether the text screen holds just these lines, in light grey on black on its
    top rows, the cursor's underline at the start of the next row, black everywhere
    else."""
    texts = line.rstrip("\n").split("\n")

    def shown(t):
        for row, text in enumerate(texts):
            for col in range(80):
                cell = {t(col * 8 + x, row * 16 + y) for x in range(8) for y in range(16)}
                if not cell <= {BLACK, LIGHT_GREY}:
                    return False
                if (LIGHT_GREY in cell) != (col < len(text) and text[col] != " "):
                    return False
        below = 16 * len(texts)
        cursor = {t(x, below + y) for x in range(8) for y in (13, 14)}
        rest = {t(x, y) for x in range(0, 640, 3) for y in range(below + 16, 400, 3)}
        return cursor == {LIGHT_GREY} and rest == {BLACK}

    return shown


credit_shown = line_shown(CREDIT)


def case_kept_text_screen(args):
    """Started as the desktop entry starts it, the game ends with its credit line on
    the text screen, and the window stays showing it until a key or a click, or for
    at most 10 s; the exit code and standard output are those of the program (a
    signal meanwhile ends it as a signal does).
    Started plainly, even with the setting inherited, the window closes at once."""
    with Installed(args) as inst, Xvfb() as x, Player(x.env) as player:
        os.makedirs(player.folder)
        with open(player.file("param.dat"), "wb") as f:
            f.write(b"4")
        for ending in ("key", "click", "time", "signal"):
            with entry_launcher(inst, args.app_id, player.env) as launcher:
                game = Window(x, launcher, ["--name", "^Turtles$"])
                play_to_exit(game)
                game.wait_screen(credit_shown, f"the credit on the kept window ({ending})",
                                 view=lambda: text_view(game))
                shown_at = time.monotonic()
                time.sleep(1)
                check(launcher.running(), f"the kept window ({ending}) closed without input")
                if ending == "key":
                    game.key("space")
                elif ending == "click":
                    game.click((320, 240))
                elif ending == "signal":
                    launcher.proc.send_signal(signal.SIGTERM)
                got = launcher.finish(timeout=3 if ending != "time" else 12)
                code = 128 + signal.SIGTERM if ending == "signal" else 0
                check(got == (code, CREDIT, ""), f"the kept window ended by {ending}: {got}")
                if ending == "time":
                    kept = time.monotonic() - shown_at
                    check(8 <= kept <= 11, f"the kept window stayed {kept:.1f} s, not 10")

        env = dict(player.env, TURTLES_KEEP_TEXT_SCREEN="1")
        with Launcher(inst, "turtles", env) as launcher:
            game = Window(x, launcher, ["--name", "^Turtles$"])
            play_to_exit(game)
            got = launcher.finish(timeout=3)
            check(got == (0, CREDIT, ""), f"a plain start after Exit: {got}")

        with Launcher(inst, "turtles", player.env, ["--keep"]) as launcher:
            got = launcher.finish()
        check(got[0] == 1 and got[1] == "" and "unknown option --keep" in got[2],
              f"the launcher given an unknown option: {got}")


# What each launcher's --help says it does, at the start of its second line.
HELP_SAYS = {"turtles": "Plays turtles, a hot-seat time-trial turtle race",
             "turtles-setup": "Chooses the processor class that sets the speed of turtles"}
LAUNCHER_OPTIONS = ("--keep-text-screen", "--window-size", "--fullscreen", "--windowed",
                    "--help", "--version")
GAME_OPTIONS = ("--replay", "--from-start", "--verify", "--link", "--clip", "--bests")
# The launchers' options: (launcher, options, exit code, standard output, standard
# error); "help" and "version" stand for the launcher's help and version.
OPTION_CASES = [
    ("turtles", ["--help"], 0, "help", ""),
    ("turtles-setup", ["--help"], 0, "help", ""),
    ("turtles", ["--version"], 0, "version", ""),
    ("turtles-setup", ["--version"], 0, "version", ""),
    # The first of --help and --version answers, whatever follows it.
    ("turtles", ["--keep-text-screen", "--version"], 0, "version", ""),
    ("turtles", ["--version", "--help"], 0, "version", ""),
    ("turtles-setup", ["--help", "--no-such-option"], 0, "help", ""),
    ("turtles", ["--no-such-option", "--help"], 1, "", "unknown option --no-such-option"),
    ("turtles-setup", ["-h"], 1, "", "unknown option -h"),
    ("turtles", ["--help=all"], 1, "", "unknown option --help=all"),
    ("turtles", ["--Version"], 1, "", "unknown option --Version"),
    ("turtles-setup", ["setup"], 1, "", "unknown option setup"),
    # The window's options take their values; a bad size is refused before anything.
    ("turtles", ["--window-size", "800x600", "--version"], 0, "version", ""),
    ("turtles", ["--window-size=800x600", "--fullscreen", "--version"], 0, "version", ""),
    ("turtles", ["--fullscreen", "--windowed", "--version"], 1, "",
     "--fullscreen and --windowed contradict each other"),
    ("turtles", ["--window-size"], 1, "", "--window-size needs WxH"),
    ("turtles", ["--window-size", "800"], 1, "",
     "--window-size 800: give it as WIDTHxHEIGHT, such as 1280x960"),
    ("turtles-setup", ["--window-size=0x600"], 1, "",
     "--window-size 0x600: give it as WIDTHxHEIGHT, such as 1280x960"),
    ("turtles", ["--window-size", "8x6x4"], 1, "",
     "--window-size 8x6x4: give it as WIDTHxHEIGHT, such as 1280x960"),
    # The game's own options go on to it; setup has none of them.
    ("turtles", ["--verify"], 1, "", "--verify needs FILE"),
    # Sizes under the smallest window and contradictions are refused too.
    ("turtles-setup", ["--window-size", "10x10"], 1, "",
     "--window-size 10x10: the smallest window is 320x240"),
    ("turtles", ["--fullscreen", "--windowed"], 1, "",
     "--fullscreen and --windowed contradict each other"),
    ("turtles", ["--verify", "f", "--base", "u"], 1, "", "--base goes with --link"),
    ("turtles", ["--bests", "--verify", "f"], 1, "",
     "--bests and --verify are two commands: one at a time"),
    ("turtles-setup", ["--bests"], 1, "", "unknown option --bests"),
]


def check_help(name, text):
    """A few lines: how to start it, what it does, each option at the start of a line,
    and where the game folder is."""
    lines = text.splitlines()
    check(len(lines) <= 22 and all(len(line) <= 80 for line in lines),
          f"{name} --help is not a few lines of 80 columns at most: {text!r}")
    check(lines[0].startswith(f"Usage: {name} [OPTION]...") and
          lines[1].startswith(HELP_SAYS[name]), f"{name} --help begins {lines[:2]}")
    for option in LAUNCHER_OPTIONS + (GAME_OPTIONS if name == "turtles" else ()):
        check(any(line.startswith(f"  {option} ") for line in lines),
              f"{name} --help does not list {option}: {text!r}")
    check("$XDG_DATA_HOME/turtles" in text and "~/.local/share/turtles" in text,
          f"{name} --help does not name the game folder: {text!r}")
    check("$XDG_CONFIG_HOME/turtles/window" in text,
          f"{name} --help does not name the window's settings: {text!r}")


def case_options(args):
    """The launchers' options, a row each: --help and --version answer on standard
    output with exit code 0, and an unknown option is refused with 1 and one line
    on standard error; each before the game folder is made or a program started
    (without a display, a program started would end with its no-mouse message)."""
    with Installed(args) as inst, Player(no_display_env()) as player:
        for name, options, code, out, err in OPTION_CASES:
            got = launch(inst, name, player.env, options)
            what = f"{name} {' '.join(options)}"
            if out == "help":
                check(got[0] == code and got[2] == "", f"{what}: {got}")
                check_help(name, got[1])
            else:
                out = f"{name} {args.version}\n" if out == "version" else out
                err = f"{name}: {err} (see {name} --help)\n" if err else ""
                check(got == (code, out, err), f"{what}: (exit code, stdout, stderr) {got}, "
                                               f"not {(code, out, err)}")
            check(not os.path.exists(player.folder), f"{what} made the game folder")


def case_report_kept(args):
    """Setup started as its desktop entry starts it, by a player whose game folder
    cannot be written: the choice fails with its report, which the kept window shows
    on the text screen until a key; the exit code is the error's, and standard error
    holds the report alone, as ever."""
    report = "param.dat: Permission denied"
    uid = pwd.getpwnam("nobody").pw_uid
    as_player = [] if os.geteuid() != 0 else [
        shutil.which("setpriv"), f"--reuid={uid}", f"--regid={uid}", "--clear-groups"]
    with Installed(args) as inst, Xvfb() as x, Player(x.env) as player:
        os.chmod(inst.destdir, 0o755)
        os.makedirs(player.folder)
        for name in RUNTIME_FILES:
            os.symlink(os.path.realpath(inst.runtime_file(name)), player.file(name))
        for folder in (player.home, os.path.dirname(os.path.dirname(player.folder)),
                       os.path.dirname(player.folder)):
            os.chmod(folder, 0o755)
        os.chmod(player.folder, 0o555)  # as the player left it: read-only
        if as_player:
            for root, dirs, files in os.walk(player.home):
                for name in [root, *(os.path.join(root, d) for d in dirs)]:
                    os.chown(name, uid, uid)
        command = desktop_entry(inst.path("share", "applications", args.app_id + ".Setup.desktop"))
        options = command["Exec"].split()[1:]
        with Launcher(inst, "turtles-setup", player.env, options, as_user=as_player) as launcher:
            w = Window(x, launcher, ["--name", "^Turtles Setup$"])
            w.wait_screen(first_screen, "setup's first screen")
            w.click(inside(CONFIG))
            w.wait_screen(second_screen, "setup's second screen")
            w.click(inside(CPU_486))
            w.wait_screen(line_shown(report), "the report on the kept window",
                          view=lambda: text_view(w))
            time.sleep(1)
            check(launcher.running(), "the window with the report closed without input")
            w.key("space")
            got = launcher.finish(timeout=3)
            check(got == (13, "", report + "\n"), f"the end after the report: {got}")
        check(player.param() is None, f"param.dat {player.param()} in a read-only folder")


def case_first_run_reason_kept(args):
    """A first run as the game's desktop entry starts it: setup's window belongs to
    the game's entry (its class the entry's StartupWMClass), and setup quit without
    a choice leaves the reason on its text screen until a key, and on standard
    output; the exit code is 0."""
    with Installed(args) as inst, Xvfb() as x, Player(x.env) as player:
        with entry_launcher(inst, args.app_id, player.env) as launcher:
            w = Window(x, launcher, ["--name", "^Turtles Setup$"])
            classes = x.run("xprop", "-id", str(w.id), "WM_CLASS")
            game_class = desktop_entry(inst.path("share", "applications",
                                                 args.app_id + ".desktop"))["StartupWMClass"]
            check(f'"{game_class}"' in classes and '"turtles-setup"' not in classes,
                  f"setup's window on a first run: {classes.strip()}")
            w.wait_screen(first_screen, "setup's first screen")
            w.click(inside(QUIT))
            w.wait_screen(line_shown(NOTHING_CHOSEN), "the reason on the kept window",
                          view=lambda: text_view(w))
            time.sleep(1)
            check(launcher.running(), "the window with the reason closed without input")
            w.key("space")
            got = launcher.finish(timeout=3)
            check(got == (0, NOTHING_CHOSEN, ""), f"the end after the reason: {got}")
        check(player.param() is None, f"Quit wrote param.dat {player.param()}")


def case_exit_codes(args):
    """The launchers pass the programs' exit codes on: setup left without a choice,
    setup left with Esc, and a param.dat the game cannot read."""
    with Installed(args) as inst, Xvfb() as x, Player(x.env) as player:
        with Launcher(inst, "turtles", player.env) as launcher:
            w = Window(x, launcher, ["--name", "^Turtles Setup$"])
            w.wait_screen(first_screen, "setup's first screen")
            w.click(inside(QUIT))
            got = launcher.finish()
            check(got == (0, NOTHING_CHOSEN, ""), f"Quit at the first start: {got}")
            check(player.param() is None, f"Quit wrote param.dat {player.param()}")

        with open(player.file("param.dat"), "wb") as f:
            f.write(b"5")
        with Launcher(inst, "turtles-setup", player.env) as launcher:
            w = Window(x, launcher, ["--name", "^Turtles Setup$"])
            w.wait_screen(first_screen, "setup's first screen")
            w.key("Escape")
            got = launcher.finish()
            check(got == (0, "", ""), f"Esc in turtles-setup: {got}")
            check(player.param() == b"5", f"Esc changed param.dat to {player.param()}")

        os.remove(player.file("param.dat"))
        os.mkdir(player.file("param.dat"))
        code, out, err = launch(inst, "turtles", player.env)
        check(code == 21 and out == "" and err.count("\n") == 1 and "param.dat" in err,
              f"param.dat a directory: (exit code, stdout, stderr) {(code, out, err)}")


def case_player_folder(args):
    """The player's folder: where it is, links made again for another install, and
    nothing of the player's overwritten; the launchers' own failures. Run without a
    display, so each program ends at once with its no-mouse message and exit code."""
    env = no_display_env()
    with Installed(args) as first, Installed(args, prefix="/opt/turtles") as second, \
            Player(env) as player:
        got = launch(first, "turtles-setup", player.env)
        check(got == (1, SETUP_MOUSE_MISSING, NO_SESSION.format("turtles-setup")),
              f"turtles-setup without a display: {got}")
        expect_links(player, first, "after the first start")

        with open(player.file("param.dat"), "wb") as f:
            f.write(b"3")
        os.remove(player.file("lcom.chr"))
        with open(player.file("lcom.chr"), "wb") as f:
            f.write(b"the player's own")
        with open(player.file("notes.txt"), "wb") as f:
            f.write(b"lap times")
        second.install()  # a later install over the same place
        got = launch(second, "turtles", player.env)
        check(got == (2, MOUSE_MISSING, NO_SESSION.format("turtles")),
              f"turtles of another install, without a display: {got}")
        for name in ("egavga.bgi", "trip.chr"):
            target = os.path.realpath(second.runtime_file(name))
            check(os.readlink(player.file(name)) == target,
                  f"{name} links to {os.readlink(player.file(name))}, not {target}")
        for name, content in [("param.dat", b"3"), ("lcom.chr", b"the player's own"),
                              ("notes.txt", b"lap times")]:
            check(not os.path.islink(player.file(name)), f"{name} was made a link")
            with open(player.file(name), "rb") as f:
                check(f.read() == content, f"{name} was overwritten")

        os.remove(player.file("param.dat"))
        got = launch(second, "turtles", player.env)
        check(got == (1, SETUP_MOUSE_MISSING, NO_SESSION.format("turtles")),
              f"turtles running setup first, which fails: {got}")

    with Installed(args) as inst, Player(env) as player:
        elsewhere = os.path.join(player.home, "data")
        launch(inst, "turtles-setup", dict(player.env, XDG_DATA_HOME=elsewhere))
        check(os.path.isdir(os.path.join(elsewhere, "turtles")) and
              not os.path.exists(player.folder), "XDG_DATA_HOME did not place the folder")
        launch(inst, "turtles-setup", dict(player.env, XDG_DATA_HOME="relative/data"))
        check(os.path.isdir(player.folder) and not os.path.exists("/relative"),
              "a relative XDG_DATA_HOME was not ignored")

        no_home = dict(player.env)
        del no_home["HOME"]
        got = launch(inst, "turtles", no_home)
        check(got[0] == 1 and "HOME is not set" in got[2] and got[1] == "",
              f"without HOME: {got}")
        a_file = os.path.join(player.home, "a-file")
        open(a_file, "wb").close()
        # A home that cannot be written: the game plays in a folder of this start's
        # own (here setup first, which finds no mouse), said once; a command that
        # writes nothing is not refused and says nothing of it.
        got = launch(inst, "turtles", dict(player.env, HOME=a_file))
        check(got == (1, SETUP_MOUSE_MISSING,
                      f"turtles: cannot make the game folder {a_file}/.local/share/turtles "
                      "(Not a directory): this start keeps nothing\n" +
                      NO_SESSION.format("turtles")), f"with HOME a file: {got}")
        got = launch(inst, "turtles", dict(player.env, HOME=a_file), ["--bests"])
        check(got == (0, "No personal bests yet: recordings/ holds no finished series.\n", ""),
              f"--bests with HOME a file: {got}")
        # A home on a read-only file system (a bind mount: root only) is said as one.
        if os.geteuid() == 0:
            read_only = os.path.join(player.home, "read-only")
            os.mkdir(read_only)
            subprocess.run(["mount", "--bind", read_only, read_only], check=True)
            try:
                subprocess.run(["mount", "-o", "remount,ro,bind", read_only], check=True)
                got = launch(inst, "turtles", dict(player.env, HOME=read_only))
            finally:
                subprocess.run(["umount", read_only], check=True)
            check(got == (1, SETUP_MOUSE_MISSING,
                          f"turtles: cannot make the game folder {read_only}/.local/share/turtles "
                          "(Read-only file system): this start keeps nothing\n" +
                          NO_SESSION.format("turtles")), f"with HOME read-only: {got}")
        else:
            print("skipped: a read-only HOME on its own file system: a bind mount needs root")


def case_run_without_session(args):
    """./run without a graphical session says so on one line before it starts the
    program, which then ends with its own message and exit code."""
    env = no_display_env()
    result = subprocess.run([os.path.join(args.source_dir, "run")], env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, timeout=600)
    out = result.stdout
    line = ("No graphical session: neither DISPLAY nor WAYLAND_DISPLAY is set, and the game "
            "needs one for its window and mouse.\n")
    message = SETUP_MOUSE_MISSING if result.returncode == 1 else MOUSE_MISSING
    check(result.returncode in (1, 2) and out.count(line) == 1 and out.endswith(message) and
          out.index(line) < out.rindex(message),
          f"./run without a session: exit code {result.returncode}, output ends {out[-400:]!r}")


CASES = cases_of(globals())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--app-id", required=True)
    parser.add_argument("--version", required=True, help="the project's version")
    parser.add_argument("--source-dir")
    return run_case(CASES, parser, lambda args: setattr(args, "build_dir",
                                                         os.path.abspath(args.build_dir)),
                    TOOLS)


if __name__ == "__main__":
    sys.exit(main())
