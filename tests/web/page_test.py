#!/usr/bin/env python3
"""Browser tests: the page of build/web/site in headless Chromium.

Usage: page_test.py CASE --site DIR

Each case serves a copy of the site on 127.0.0.1 and opens it in a Chromium of
its own with a fresh profile, plays it through the DevTools protocol with real
mouse and key events, and judges it by screenshots of the canvas, the page's
text screen and exit code, and the bytes of param.dat.
"""

import argparse
import os
import shutil
import sys
import tempfile
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "window"))
from browser import Chromium, Failure, Site, check, wait_for  # noqa: E402
# The programs' screens as the window tests know them.
import programs_test as screens  # noqa: E402

NOTICE_REFUSED = ("The browser refused its storage: the processor class is kept for this "
                  "visit only.")
REFUSE_INDEXEDDB = """
  IDBFactory.prototype.open = function () {
    throw new DOMException('The user denied permission to access the database.',
                           'SecurityError');
  };
"""


class Visit:
    """A copy of the site served on loopback and a fresh Chromium on it."""

    def __init__(self, args, omit=(), before=None):
        self.folder = tempfile.mkdtemp(prefix="web-site-")
        for name in os.listdir(args.site):
            if name not in omit:
                shutil.copy(os.path.join(args.site, name), self.folder)
        self.site = Site(self.folder)
        self.browser = None
        try:
            self.browser = Chromium()
            self.page = self.browser.page()
            if before:
                self.page.before_scripts(before)
            self.page.open(self.site.url)
        except BaseException:
            # Nobody will call close(): the server and the folder would outlive the test.
            if self.browser:
                self.browser.close()
            self.site.close()
            shutil.rmtree(self.folder, ignore_errors=True)
            raise

    def status(self):
        return self.page.evaluate("document.getElementById('status').textContent")

    def exit_code(self):
        return self.page.evaluate("document.getElementById('status').dataset.exitCode ?? null")

    def wait_end(self, timeout=20):
        code = wait_for(lambda: self.exit_code(), timeout, "the program's end on the page")
        text = self.page.evaluate("document.getElementById('textscreen').textContent")
        shown = self.page.evaluate("!document.getElementById('textscreen').hidden")
        check(shown, "the text screen is not shown after the program's end")
        return int(code), text

    def param(self):
        """The bytes of param.dat in the module's game folder, or None."""
        data = self.page.evaluate("(() => { try { return Array.from(FS.readFile("
                                  "'/game/param.dat')); } catch (e) { return null; } })()")
        return None if data is None else bytes(data)

    def wait_screen(self, predicate, what, timeout=15, view=None):
        view = view or self.page.screen
        return wait_for(lambda: predicate(view()), timeout, what)

    def close(self):
        errors = self.page.errors()
        self.page.close()
        self.browser.close()
        self.site.close()
        shutil.rmtree(self.folder, ignore_errors=True)
        check(not errors, f"the page reported errors: {errors}")

    def __enter__(self):
        return self

    def __exit__(self, kind, *exc):
        if kind is None:
            self.close()
        else:
            try:
                self.close()
            except Failure:
                pass


def run_setup(v, box=screens.CPU_486):
    """Setup's two screens: Config, then a processor box."""
    v.wait_screen(screens.first_screen, "setup's first screen", timeout=20)
    check(v.status() == "setup", f"the page runs {v.status()!r}, not setup")
    v.page.click(screens.inside(screens.CONFIG))
    v.wait_screen(screens.second_screen, "setup's second screen")
    v.page.click(screens.inside(box))


def to_menu(v):
    """turtles, its intro ended by a key: waits for the menu and its redraw."""
    wait_for(lambda: v.status() == "turtles", 15, "turtles to start")
    v.page.mouse("mouseMoved", 620, 20)
    time.sleep(0.5)
    v.page.key("space")
    v.wait_screen(screens.menu_shown, "the menu after a key in the intro", timeout=20)
    time.sleep(0.5)


def menu_wrong(s):
    return [(pt, s(*pt), c) for pt, c in screens.menu_points() if s(*pt) != c]


def case_first_visit(args):
    """A first visit runs setup: Config and " 486" store 4, and the game starts; a key
    ends the intro; the menu's pixels; Exit: the credit line on the text screen and
    exit code 0; a reload goes straight to the game with the profile kept."""
    with Visit(args) as v:
        check(v.param() is None, "a first visit found a param.dat")
        run_setup(v)
        wait_for(lambda: v.status() == "turtles", 15, "turtles after setup")
        check(v.param() == b"4", f"setup stored {v.param()}, not 4")
        to_menu(v)
        wrong = menu_wrong(v.page.screen())
        check(not wrong, f"menu pixels (point, got, expected): {wrong}")
        v.page.click(screens.inside(screens.EXIT))
        code, text = v.wait_end()
        check((code, text) == (0, screens.CREDIT), f"after Exit: exit code {code}, text {text!r}")
        check(v.page.evaluate("!document.getElementById('again').hidden"),
              "no button plays again")

        v.page.reload()
        wait_for(lambda: v.status(), 15, "a program after the reload")
        check(v.status() == "turtles", f"the reload ran {v.status()!r}, not the game")
        check(v.param() == b"4", f"after the reload param.dat is {v.param()}, not 4")
        to_menu(v)
        check(not menu_wrong(v.page.screen()), "the menu after the reload")


def case_menu(args):
    """Track + and Info: each preview is its track, pixel for pixel; Play game, the
    get-ready screen, the race, Esc, the menu again."""
    with Visit(args) as v:
        run_setup(v)
        to_menu(v)
        for track in (1, 2):
            if track > 1:
                v.page.click(screens.inside(screens.TRACK_UP))
                time.sleep(0.45)
            v.page.click(screens.inside(screens.INFO))
            last = []

            def matches(f):
                last[:] = screens.field_mismatches(f, track)
                return not last
            try:
                v.wait_screen(matches, f"the preview of track {track}", timeout=10,
                              view=v.page.field)
            except Failure:
                raise Failure(f"the preview is not track {track}: {len(last)} field pixels "
                              f"differ, for example (pixel, got, expected) {last[:5]}")
            v.page.key("space")
            v.wait_screen(screens.menu_shown, f"the menu after the preview of track {track}")
            time.sleep(0.5)
        v.page.click(screens.inside(screens.TRACK_DOWN))  # back to track 1
        time.sleep(0.45)
        v.page.click(screens.inside(screens.PLAY))
        v.wait_screen(screens.get_ready, "the get-ready screen")
        time.sleep(0.3)
        check(screens.get_ready(v.page.screen()), "the get-ready screen did not wait for a key")
        v.page.key("Up")
        v.wait_screen(screens.racing_on_track_1, "the race on track 1", view=v.page.field)
        v.page.key("Escape")
        v.wait_screen(screens.menu_shown, "the menu after Esc in the race")
        check(v.exit_code() is None, "the program ended after the race")


def case_setup_again(args):
    """The Setup button during the game ends it and runs setup: " 386" stores 3,
    and the game starts again."""
    with Visit(args) as v:
        run_setup(v)
        to_menu(v)
        v.page.evaluate("document.getElementById('setup').click()")
        run_setup(v, screens.CPU_386)
        wait_for(lambda: v.status() == "turtles", 15, "turtles after setup again")
        check(v.param() == b"3", f"setup stored {v.param()}, not 3")
        to_menu(v)


def case_no_driver(args):
    """A site without egavga.bgi: setup ends with exit code 1 and its message on the
    text screen."""
    with Visit(args, omit=("egavga.bgi",)) as v:
        code, text = v.wait_end()
        check((code, text) == (1, screens.SETUP_GRAPHICS_MISSING),
              f"exit code {code} and text {text!r}, not 1 and "
              f"{screens.SETUP_GRAPHICS_MISSING!r}")
        check(v.status() == "setup ended: exit code 1", f"the page says {v.status()!r}")


def case_storage_refused(args):
    """IndexedDB refused: the one-line notice, and both programs still play, with
    param.dat kept for the visit."""
    with Visit(args, before=REFUSE_INDEXEDDB) as v:
        notice = wait_for(lambda: v.page.evaluate(
            "(() => { const n = document.getElementById('notice');"
            " return n.hidden ? '' : n.textContent; })()"), 15, "the storage notice")
        check(notice == NOTICE_REFUSED, f"the notice is {notice!r}")
        run_setup(v)
        wait_for(lambda: v.status() == "turtles", 15, "turtles after setup")
        check(v.param() == b"4", f"setup stored {v.param()}, not 4")
        to_menu(v)
        check(not menu_wrong(v.page.screen()), "the menu with the storage refused")


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--site", required=True)
    args = parser.parse_args()
    args.site = os.path.abspath(args.site)
    try:
        CASES[args.case](args)
    except Failure as e:
        traceback.print_exc()
        print(f"FAIL {args.case}: {e}", file=sys.stderr)
        return 1
    print(f"ok {args.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
