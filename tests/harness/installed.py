"""The game as `cmake --install` or the package lays it out, and a new player who
starts its launchers: what the install and the package tests share."""

import configparser
import glob
import os
import shutil
import signal
import subprocess
import tempfile
import time

from harness.core import Closing, check
from harness.game_tables import CONFIG, CPU_486, EXIT
from harness.programs import RUNTIME_FILES, Started, Window
from harness.screens import CREDIT, first_screen, inside, menu_shown, second_screen
from harness.x11 import Xvfb

ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def run(args, env=None, cwd=None, timeout=60):
    result = subprocess.run(args, env=env, cwd=cwd, capture_output=True, text=True,
                            timeout=timeout)
    return result.returncode, result.stdout, result.stderr


class Installed(Closing):
    """One `cmake --install` of the build tree under a scratch DESTDIR."""

    launchers, data = "bin", "share/turtles"  # their folders under the prefix

    def __init__(self, args, prefix="/usr"):
        self.destdir = tempfile.mkdtemp(prefix="install-")
        self.prefix = prefix
        self.root = self.destdir + prefix
        self.args = args
        self.install()

    def install(self):
        code, out, err = run([self.args.cmake, "--install", self.args.build_dir,
                              "--prefix", self.prefix], env=dict(os.environ, DESTDIR=self.destdir))
        check(code == 0, f"cmake --install into {self.destdir} failed: {err or out}")

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def launcher(self, name):
        return self.path(self.launchers, name)

    def runtime_file(self, name):
        return self.path(self.data, name)

    def files(self):
        found = set()
        for top, _, names in os.walk(self.root):
            found.update(os.path.relpath(os.path.join(top, n), self.root) for n in names)
        return found

    def close(self):
        shutil.rmtree(self.destdir, ignore_errors=True)


class Player(Closing):
    """A new player: a scratch HOME, and the environment a launcher gets."""

    def __init__(self, base_env):
        self.home = tempfile.mkdtemp(prefix="player-")
        self.env = dict(base_env, HOME=self.home)
        self.env.pop("XDG_DATA_HOME", None)
        self.env.pop("XDG_CONFIG_HOME", None)
        self.folder = os.path.join(self.home, ".local", "share", "turtles")

    def file(self, name):
        return os.path.join(self.folder, name)

    def param(self):
        try:
            with open(self.file("param.dat"), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def close(self):
        shutil.rmtree(self.home, ignore_errors=True)


class Launcher(Started):
    """One run of an installed launcher, started from somewhere else."""

    def __init__(self, installed, name, env, options=(), as_user=()):
        """as_user: a command prefix that runs it as another user (setpriv ...)."""
        self.name = name
        # A group of its own, so the program it starts ends with it.
        self.proc = subprocess.Popen([*as_user, installed.launcher(name), *options], env=env,
                                     cwd="/",
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, start_new_session=True)

    def close(self):
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.proc.communicate()


def expect_links(player, installed, what):
    for name in RUNTIME_FILES:
        link = player.file(name)
        target = os.path.realpath(installed.runtime_file(name))
        check(os.path.islink(link) and os.readlink(link) == target,
              f"{what}: {link} is not a link to {target}")


def desktop_entry(path):
    parser = configparser.RawConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(path)
    return parser["Desktop Entry"]


# The entries' categories: setup's is under the game as well as under the settings,
# so that menus show it beside the game. desktop-file-validate hints that an entry
# under two main categories shows in two menus; that is what it is for, so that one
# hint, and only for setup's entry, is expected.
ENTRY_CATEGORIES = {"": "Game;ArcadeGame;", ".Setup": "Game;Settings;"}
TWO_MENUS_HINT = ('{}: hint: value "Game;Settings;" for key "Categories" in group "Desktop '
                  'Entry" contains more than one main category; application might appear '
                  'more than once in the application menu\n')


def check_entry(path, app_id):
    """desktop-file-validate accepts the entry with nothing to say but the expected
    hint, and its categories are the entry's own."""
    suffix = os.path.basename(path)[len(app_id):-len(".desktop")]
    code, out, err = run(["desktop-file-validate", path])
    hint = TWO_MENUS_HINT.format(path) if suffix == ".Setup" else ""
    check(code == 0 and out + err == hint, f"desktop-file-validate {path}: exit code {code}, "
                                           f"said {out + err!r}, not {hint!r}")
    categories = desktop_entry(path)["Categories"]
    check(categories == ENTRY_CATEGORIES[suffix],
          f"{os.path.basename(path)}: Categories={categories}, not {ENTRY_CATEGORIES[suffix]}")


def first_run(inst):
    """A new player starts the installed game: the folder appears with its links,
    setup runs first and writes param.dat there, then the game starts from it and
    its exit code and credit line come through. The next start goes straight to
    the game."""
    classes = startup_classes(inst)
    with Xvfb() as x, Player(x.env) as player:
        with Launcher(inst, "turtles", player.env) as launcher:
            w = Window(x, launcher, ["--name", "^Turtles Setup$"])
            w.wait_screen(first_screen, "setup's first screen")
            expect_links(player, inst, "while setup runs")
            check(player.param() is None, f"param.dat {player.param()} before a choice")
            # Started by the game's launcher, setup's window belongs to the game's entry.
            check_window_class(x, w, classes["turtles"])
            w.click(inside(CONFIG))
            w.wait_screen(second_screen, "setup's second screen")
            w.click(inside(CPU_486))
            game = Window(x, launcher, ["--name", "^Turtles$"])
            check(player.param() == b"4", f"setup wrote {player.param()}, not b'4'")
            check_window_class(x, game, classes["turtles"])
            play_to_exit(game)
            got = launcher.finish()
            check(got == (0, CREDIT, ""), f"the game's end: (exit code, stdout, stderr) {got}")
        with Launcher(inst, "turtles", player.env) as launcher:
            game = Window(x, launcher, ["--name", "^Turtles( Setup)?$"])
            check(x.run("xdotool", "getwindowname", str(game.id)).strip() == "Turtles",
                  "the second start did not go straight to the game")
            play_to_exit(game)
            got = launcher.finish()
            check(got == (0, CREDIT, ""), f"the second run: (exit code, stdout, stderr) {got}")
        check(player.param() == b"4", f"param.dat is {player.param()} after the game")


def startup_classes(inst):
    """Each launcher's StartupWMClass, from the installed entry that starts it."""
    classes = {}
    for path in glob.glob(inst.path("share", "applications", "*.desktop")):
        entry = desktop_entry(path)
        classes[os.path.basename(entry["Exec"].split()[0])] = entry["StartupWMClass"]
    return classes


def check_window_class(x, window, name):
    """The desktop entry's StartupWMClass matches the window's class."""
    got = x.run("xprop", "-id", str(window.id), "WM_CLASS")
    check(f'"{name}"' in got, f"the window's class is {got.strip()}, not {name}")


def play_to_exit(game):
    """A key ends the intro; Exit ends the game."""
    game.move((620, 20))
    time.sleep(0.3)
    game.key("space")
    game.wait_screen(menu_shown, "the menu after a key in the intro", timeout=20)
    time.sleep(0.5)
    game.click(inside(EXIT))
