#!/usr/bin/env python3
"""Browser tests: the page of build/web/site in headless Chromium, and the cases of
EVERY_ENGINE in Firefox and WebKitGTK as well.

Usage: page_test.py CASE --site DIR [--test-site DIR] [--engine chromium|firefox|webkit]
       page_test.py --list            (its cases, one a line)
       page_test.py --engine-cases    (the cases every engine runs, one a line)
       page_test.py --composed-cases  (the cases that visit the tests' site, one a line)

Each case serves a copy of the site on 127.0.0.1 and opens it in a browser of
its own with a fresh profile (harness.engines), plays it with real mouse and
key events, and judges it by the canvas's pixels, the page's text screen and
exit code, and the bytes of param.dat. The cases that hold the canvas against
the picture composed whole (COMPOSED_CASES) serve the tests' site
(build/web/test-site, the same page with a module of the tests' own) instead; how
the page draws, and when it first did, the cases learn from outside the page
(harness.painting). A case the engine cannot run ends with exit code 77 and the
engine's reason.
"""

import argparse
import base64
import glob
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import types

# The programs' screens and the game's tables, as the window tests know them.
from harness import engines, game_tables as tables, laps, screens
from harness.browser import Chromium, Site, script_in_copy
from harness.colours import BLUE, RED, YELLOW
from harness.core import Closing, Failure, Skipped, cases_of, check, run_case, wait_for
from harness.painting import PAINTED

HERE = os.path.dirname(os.path.abspath(__file__))

NOTICE_REFUSED = ("The browser refused its storage: the processor class is kept for this "
                  "visit only.")
NOTICE_FULL = ("The browser's storage is full: the processor class is kept for this "
               "visit only.")
NOTICE_STUCK = ("The browser's storage did not answer: the processor class is kept for this "
                "visit only.")
NOTICE_DAMAGED = "A damaged entry in the browser's storage was found and removed."
NOTICE_NOT_SERVED = ("The game must be served by a web server, not opened as a file: run "
                     "./run web, or serve the site's folder with any static web server.")
UNKEPT_UPDATE = ("A new build of the game is on the server, but it could not be fetched whole: "
                 "this build plays on.")
REFUSE_INDEXEDDB = """
  IDBFactory.prototype.open = function () {
    throw new DOMException('The user denied permission to access the database.',
                           'SecurityError');
  };
"""


class Visit(Closing):
    """A copy of the site served on loopback and a fresh browser of the engine on it;
    with composed, a copy of the tests' site instead, whose module answers
    Module._web_composed() (tests/web/composed.h)."""

    def __init__(self, args, omit=(), before=None, phone=None, prepare=None, path="", query="",
                 serve=Site, copied=None, composed=False):
        """serve: the server class of the copy (a Site, or a FaultySite); copied(folder):
        changes the copy before it is served; composed: the tests' own site, whose
        module shows the composed picture."""
        site = args.site
        if composed:
            check(args.test_site, "the case compares with the picture composed whole: it needs "
                  "--test-site, which only the script's composed cases are given")
            site = args.test_site
        self.folder = tempfile.mkdtemp(prefix="web-site-")
        for name in os.listdir(site):
            if name not in omit:
                shutil.copy(os.path.join(site, name), self.folder)
        if copied:
            copied(self.folder)
        self.site = serve(self.folder)
        self.browser = None
        try:
            self.browser = engines.start(args.engine, touch=phone is not None)
            self.page = self.browser.page()
            if before and self.page.can_preload:
                self.page.before_scripts(before)
            elif before:
                script_in_copy(self.folder, before)
            if phone:
                self.page.emulate_phone(*phone)
            if prepare:
                prepare(self)
            self.page.open(self.site.url + path + query)
        except BaseException:
            # Nobody will call close(): the server and the folder would outlive the test.
            if self.browser:
                self.browser.close()
            self.site.close()
            shutil.rmtree(self.folder, ignore_errors=True)
            raise

    def status(self):
        return self.page.evaluate("document.getElementById('status')?.textContent ?? null")

    def exit_code(self):
        return self.page.evaluate("document.getElementById('status').dataset.exitCode ?? null")

    def wait_end(self, timeout=20):
        """The exit code and text output of the program's end, once its text screen is
        shown on the canvas."""
        code = wait_for(lambda: self.exit_code(), timeout, "the program's end on the page")
        text = self.page.evaluate("document.getElementById('textscreen').textContent")
        shown = self.page.evaluate("!document.getElementById('screen').hidden")
        check(shown, "the canvas is not shown after the program's end")
        self.wait_screen(lambda t: text_shown(t, text), f"the text screen showing {text!r}",
                         timeout=5, view=self.page.text)
        return int(code), text

    def param(self):
        """The bytes of param.dat in the module's game folder, or None."""
        data = self.page.evaluate("(() => { try { return Array.from(FS.readFile("
                                  "'/game/param.dat')); } catch (e) { return null; } })()")
        return None if data is None else bytes(data)

    def wait_screen(self, predicate, what, timeout=15, view=None):
        view = view or self.page.screen
        return wait_for(lambda: predicate(view()), timeout, what)

    def field(self):
        return self.page.field()

    def wait_drawn(self, predicate, what, still=5, most=60):
        screens.wait_drawn(self.page.screen, predicate, what, still, most)

    def wait_still(self, what, still=0.5, timeout=15):
        """Waits for the picture to stand still for still seconds: the program has
        drawn what it draws and waits."""
        last, since, end = None, time.monotonic(), time.monotonic() + timeout
        while True:
            screen = self.page.screen()
            picture = screens.picture_of(screen)
            now = time.monotonic()
            if picture != last:
                last, since = picture, now
            elif now - since >= still:
                return
            check(now < end, f"timed out after {timeout} s waiting for {what} to stand still")
            time.sleep(0.05)

    def close(self):
        errors = self.page.errors()
        self.page.close()
        self.browser.close()
        self.site.close()
        shutil.rmtree(self.folder, ignore_errors=True)
        check(not errors, f"the page reported errors: {errors}")


def text_shown(t, text):
    """The text on the text screen from its top row, as the composer draws it: light
    grey on black, a cell lit exactly where its character is not a blank, the cursor's
    underline at the start of the row after the text, and black below."""
    def lit(p):
        if max(p) - min(p) > 24:
            return None  # neither grey nor black
        return sum(p) > 3 * 85
    lines = text.split("\n")
    cursor = (0, len(lines) - 1)
    for row, line in enumerate(lines):
        for col in range(80):
            blank = col >= len(line) or line[col] == " "
            ys = [y for y in range(16) if (col, row) != cursor or y not in (13, 14)]
            cell = {lit(t(col * 8 + x, row * 16 + y)) for x in range(8) for y in ys}
            if None in cell or (True in cell) == blank:
                return False
    underline = {lit(t(cursor[0] * 8 + x, cursor[1] * 16 + y)) for x in range(8) for y in (13, 14)}
    rest = {lit(t(x, y)) for x in range(0, 640, 5) for y in range(len(lines) * 16, 400, 5)}
    return underline == {True} and rest == {False}


def wait_program(v, name, timeout, what):
    """Waits until the page runs the program name and its host takes input. The page
    names the program before the module has started it, and what comes between the
    two is no program's input: a key pressed then is not kept."""
    wait_for(lambda: v.status() == name and v.page.evaluate(
        "!!(window.Module && Module.programRunning && Module.programRunning())"), timeout, what)


def wait_parts(v, what):
    """Waits until the parts the page fetches after its first frame are in: the offline
    keeper, the recordings' scripts (recordings.js last) and the stylesheet that adds;
    each script and stylesheet the page fetched has come (programs.js runs from the
    bytes load.js checked, a blob). A case leaves a page only then: a load its leaving
    aborts is no fault of the page's, and Firefox still reports it as one ("A
    ServiceWorker intercepted the request and encountered an unexpected error", for a
    file the worker has answered)."""
    wait_for(lambda: v.page.evaluate(
        "typeof Recordings !== 'undefined' && (() => { const come = new Set(performance"
        ".getEntriesByType('resource').map((e) => e.name)); return Array.from(document"
        ".querySelectorAll('script[src], link[rel=stylesheet]'), (e) => e.src || e.href)"
        ".every((url) => url.startsWith('blob:') || come.has(url)); })()"), 20, what)


def run_setup(v, box=tables.CPU_486):
    """Setup's two screens: Config, then a processor box."""
    v.wait_screen(screens.first_screen, "setup's first screen", timeout=20)
    check(v.status() == "setup", f"the page runs {v.status()!r}, not setup")
    v.page.click(screens.inside(tables.CONFIG))
    v.wait_screen(screens.second_screen, "setup's second screen")
    v.page.click(screens.inside(box))


def to_menu(v):
    """turtles, its intro ended by a key: waits for the menu and its redraw."""
    wait_program(v, "turtles", 15, "turtles to start")
    v.page.mouse("mouseMoved", 620, 20)
    time.sleep(0.5)
    v.page.key("space")
    try:
        v.wait_drawn(screens.menu_shown, "the menu after a key in the intro")
    except Failure:
        # Seen once in WebKit on a loaded machine: the intro went on past its key.
        # One more key, and the case says nothing of it; the intro's own cases
        # hold it to its first key.
        v.page.key("space")
        v.wait_drawn(screens.menu_shown, "the menu after a second key in the intro")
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
        wait_program(v, "turtles", 15, "turtles after setup")
        check(v.param() == b"4", f"setup stored {v.param()}, not 4")
        to_menu(v)
        wrong = menu_wrong(v.page.screen())
        check(not wrong, f"menu pixels (point, got, expected): {wrong}")
        v.page.click(screens.inside(tables.EXIT))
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


# A press and a release of another button than the left at a point of the canvas, as
# the browser hands them to the page: the press on the canvas, the release anywhere.
OTHER_BUTTON = """(() => {
  const at = {clientX: %f, clientY: %f, button: %d, bubbles: true};
  Module.canvas.dispatchEvent(new MouseEvent('mousedown', at));
  window.dispatchEvent(new MouseEvent('mouseup', at));
})()"""


def case_other_buttons(args):
    """The middle and right buttons on the menu's Track + are no click of the game's:
    the menu stays on track 1; the left button then steps it."""
    with Visit(args) as v:
        run_setup(v)
        to_menu(v)
        v.wait_still("the menu")
        before = screens.track_name(v.page.screen())
        for button in (1, 2):
            v.page.evaluate(OTHER_BUTTON % (*v.page.at(*screens.inside(tables.TRACK_UP)), button))
            time.sleep(0.5)
        v.wait_still("the menu after the other buttons")
        check(screens.track_name(v.page.screen()) == before,
              "the middle or right button stepped the track")
        step_menu(v, tables.TRACK_UP, screens.track_name, "the menu with track 2")


def case_menu(args):
    """Track + and Info: each preview is its track, pixel for pixel; Play game, the
    get-ready screen, the race, Esc, the menu again."""
    with Visit(args) as v:
        run_setup(v)
        to_menu(v)
        for track in (1, 2):
            if track > 1:
                step_menu(v, tables.TRACK_UP, screens.track_name, "the menu with track 2")
            v.page.click(screens.inside(tables.INFO))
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
            v.wait_drawn(screens.menu_shown, f"the menu after the preview of track {track}")
        step_menu(v, tables.TRACK_DOWN, screens.track_name, "the menu with track 1 again")
        v.page.click(screens.inside(tables.PLAY))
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
        run_setup(v, tables.CPU_386)
        wait_program(v, "turtles", 15, "turtles after setup again")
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
        wait_program(v, "turtles", 15, "turtles after setup")
        check(v.param() == b"4", f"setup stored {v.param()}, not 4")
        to_menu(v)
        check(not menu_wrong(v.page.screen()), "the menu with the storage refused")


# --- the store: IndexedDB database /store, object store FILE_DATA, an entry a file

# The store as the page's storage keeps it, read and written past the page:
# STORE_PUT(entries) puts each key's entry, STORE_READ gives each key with its
# contents as bytes ('dir' for a folder's entry, '?' for anything else).
STORE_JS = """
const storeOpen = () => new Promise((resolve, reject) => {
  const r = indexedDB.open('/store');
  r.onupgradeneeded = () => r.result.createObjectStore('FILE_DATA');
  r.onsuccess = () => resolve(r.result);
  r.onerror = () => reject(r.error);
});
const storeDo = (mode, work) => storeOpen().then((db) => new Promise((resolve, reject) => {
  const t = db.transaction('FILE_DATA', mode);
  const got = work(t.objectStore('FILE_DATA'));
  t.oncomplete = () => { db.close(); resolve(got.result); };
  t.onabort = () => { db.close(); reject(t.error); };
}));
"""
STORE_PUT = "(() => {" + STORE_JS + """
return storeDo('readwrite', (s) => {
  const entries = %s;
  for (const key of Object.keys(entries)) s.put(entries[key], key);
  return {result: true};
}); })()"""
STORE_READ = "(() => {" + STORE_JS + """
return storeDo('readonly', (s) => {
  const out = {result: {}};
  s.openCursor().onsuccess = (e) => {
    const c = e.target.result;
    if (!c) return;
    const v = c.value;
    out.result[c.key] = v && v.contents instanceof Uint8Array ?
        String.fromCharCode(...v.contents) : v && v.mode === 16895 ? 'dir' : '?';
    c.continue();
  };
  return out;
}); })()"""
# The store upgraded to version %d, as a later build of the page would leave it,
# its entries kept: the version it has then, or why not. The page's open store
# gives way to the upgrade.
STORE_UPGRADE = """new Promise((resolve) => {
  const r = indexedDB.open('/store', %d);
  r.onupgradeneeded = () => {
    if (!r.result.objectStoreNames.contains('FILE_DATA')) r.result.createObjectStore('FILE_DATA');
  };
  r.onsuccess = () => { const version = r.result.version; r.result.close(); resolve(version); };
  r.onerror = () => resolve(String(r.error && r.error.name));
  r.onblocked = () => setTimeout(() => resolve('blocked'), 3000);
})"""
# Later than the version the page opens the store with.
NEWER_STORE = 30
FILE_ENTRY = "{timestamp: new Date(), mode: 33206, contents: new Uint8Array([%d])}"
PARAM_3 = FILE_ENTRY % ord("3")


def notice(v):
    return v.page.evaluate("(() => { const n = document.getElementById('notice');"
                           " return n.hidden ? '' : n.textContent; })()")


def store(v):
    return v.page.evaluate(STORE_READ)


def wait_store(v, expected, what):
    wait_for(lambda: store(v) == expected, 5, f"the store to hold {expected} {what}")


# A damaged store, as entries put at their keys; what the page starts, and what the
# store holds once it has looked.
DAMAGED_STORES = [
    ("param.dat a folder", {"/store/param.dat": "{timestamp: new Date(), mode: 16895}"},
     "setup", {}),
    ("an entry without a mode", {"/store/param.dat": PARAM_3,
                                 "/store/junk": "{timestamp: new Date(), contents: 7}"},
     "turtles", {"/store/param.dat": "3"}),
    ("a file in a missing folder", {"/store/param.dat": PARAM_3,
                                    "/store/gone/param.dat": FILE_ENTRY % ord("2")},
     "turtles", {"/store/param.dat": "3"}),
]


def case_storage_damaged(args):
    """A damaged entry in the store is removed and said so in one line, the rest kept:
    a valid param.dat beside it starts the game with its class, a folder where param.dat
    should be runs setup, which then stores; the next visit has no notice."""
    for label, entries, program, left in DAMAGED_STORES:
        with Visit(args) as v:
            wait_for(lambda: v.status(), 15, "a program")
            entries_js = "{" + ", ".join(f"{json.dumps(k)}: {e}" for k, e in entries.items()) + "}"
            v.page.evaluate(STORE_PUT % entries_js)
            wait_parts(v, f"{label}: the page's parts")
            v.page.reload()
            wait_for(lambda: v.status(), 10, f"{label}: a program within 10 s")
            check(v.status() == program, f"{label}: the page runs {v.status()!r}, not {program}")
            check(notice(v) == NOTICE_DAMAGED, f"{label}: the notice is {notice(v)!r}")
            wait_store(v, left, f"{label}: after the page looked")
            if program == "setup":
                run_setup(v)
                wait_program(v, "turtles", 15, f"{label}: turtles after setup")
                wait_store(v, {"/store/param.dat": "4"}, f"{label}: after setup")
            wait_parts(v, f"{label}: the page's parts after the reload")
            v.page.reload()
            wait_for(lambda: v.status(), 10, f"{label}: a program after a reload")
            check(v.status() == "turtles" and notice(v) == "",
                  f"{label}: the next visit runs {v.status()!r} with notice {notice(v)!r}")


def case_storage_newer(args):
    """A page opening a store a later build upgraded past the version it asks for opens
    it as it is, with no notice: the class kept there starts the game, which plays,
    and setup again stores the next choice in it."""
    with Visit(args) as v:
        wait_for(lambda: v.status(), 15, "a program")
        version = v.page.evaluate(STORE_UPGRADE % NEWER_STORE)
        check(version == NEWER_STORE, f"the store upgraded to {version}, not {NEWER_STORE}")
        v.page.evaluate(STORE_PUT % ('{"/store/param.dat": %s}' % PARAM_3))
        wait_parts(v, "the page's parts")
        v.page.reload()
        wait_for(lambda: v.status(), 10, "a program within 10 s of the reload")
        shown = (v.status(), v.param(), notice(v))
        check(shown == ("turtles", b"3", ""), "the page runs (program, param.dat, notice) "
              f"{shown}, not turtles with 3 and no notice")
        to_menu(v)
        race_and_back(v)
        v.page.evaluate("document.getElementById('setup').click()")
        run_setup(v)
        wait_program(v, "turtles", 15, "turtles after setup again")
        wait_store(v, {"/store/param.dat": "4"}, "after setup again")
        check(notice(v) == "", f"after setup again, the notice is {notice(v)!r}")


def renderer_cpu_share(browser, seconds):
    """The share of one core the browser's renderers took over the next seconds."""
    def cpu():
        total = 0
        for pid in browser.renderer_pids():
            for stat in glob.glob(f"/proc/{pid}/task/*/schedstat"):
                try:
                    with open(stat) as f:
                        total += int(f.read().split()[0])
                except OSError:
                    pass
        return total
    start = cpu()
    time.sleep(seconds)
    return (cpu() - start) / (seconds * 1e9)


# Each timer of the page that shows the notice, kept as [its delay, the notice] in
# window.noticeTimers: one whose callback (with the promises it settles) changes the
# notice before any other timer runs.
NOTICE_TIMERS = """
(() => {
  const arm = window.setTimeout;
  const notice = () => {
    const n = document.getElementById('notice');
    return n && !n.hidden ? n.textContent : '';
  };
  let runs = 0;
  window.noticeTimers = [];
  window.setTimeout = function (callback, ms, ...rest) {
    if (typeof callback !== 'function') return arm.call(this, callback, ms, ...rest);
    return arm.call(this, function (...given) {
      const run = ++runs, before = notice();
      try {
        return callback.apply(this, given);
      } finally {
        arm(() => {
          const after = notice();
          if (run === runs && after !== before) window.noticeTimers.push([Number(ms) || 0, after]);
        }, 0);
      }
    }, ms, ...rest);
  };
})();
"""

# Storage the page cannot use, as the page's scripts find it: the notice, and then
# setup plays, the choice kept for the visit, with the tab idle while setup waits;
# the timers that showed the notice (a storage that never answers is given up after
# 3 s, the others are told at once).
UNUSABLE_STORAGE = [
    ("no indexedDB", "Object.defineProperty(window, 'indexedDB', {value: undefined});",
     None, NOTICE_REFUSED, []),
    ("an open that never answers", "IDBFactory.prototype.open = function () { return {}; };",
     None, NOTICE_STUCK, [[3000, NOTICE_STUCK]]),
    ("a quota of one byte", None,
     lambda v: v.page.send("Storage.overrideQuotaForOrigin",
                           {"origin": v.site.url.rstrip("/"), "quotaSize": 1}),
     NOTICE_FULL, []),
]


def case_storage_unusable(args):
    """No indexedDB, an open that never answers, a full storage: within 10 s the page
    says why in one line, setup plays (not spinning while it waits) and the game
    starts with the choice. The open that never answers is given up by a timer of
    3 s, which shows the notice; the others show it with no timer."""
    for label, before, prepare, expected, timers in UNUSABLE_STORAGE:
        with Visit(args, before=NOTICE_TIMERS + (before or ""), prepare=prepare) as v:
            v.wait_screen(screens.first_screen, f"{label}: setup's first screen within 10 s",
                          timeout=10)
            v.wait_still(f"{label}: setup's first screen")
            share = renderer_cpu_share(v.browser, 2)
            check(share < 0.2, f"{label}: the tab takes {share:.0%} of a core while setup waits")
            run_setup(v)
            wait_program(v, "turtles", 10, f"{label}: turtles after setup")
            check(v.param() == b"4", f"{label}: setup stored {v.param()}, not 4")
            got = wait_for(lambda: notice(v), 5, f"{label}: the notice")
            check(got == expected, f"{label}: the notice is {got!r}")
            shown_by = v.page.evaluate("window.noticeTimers")
            check(shown_by == timers, f"{label}: the timers that showed the notice, as "
                  f"[delay in ms, notice]: {shown_by}, not {timers}")


def case_storage_taken(args):
    """The store taken away while the game plays, by clearing the site's data or by
    another page deleting the database or upgrading it past the page's version (which
    the page's open store must not block): the next choice is stored all the same,
    with no notice."""
    def clear(v):
        v.page.send("Storage.clearDataForOrigin",
                    {"origin": v.site.url.rstrip("/"), "storageTypes": "indexeddb"})
        return "cleared"

    def delete(v):
        return v.page.evaluate("""new Promise((resolve) => {
          const r = indexedDB.deleteDatabase('/store');
          r.onsuccess = () => resolve('deleted');
          r.onerror = () => resolve('failed');
          r.onblocked = () => setTimeout(() => resolve('blocked'), 3000);
        })""")

    def upgrade(v):
        return v.page.evaluate(STORE_UPGRADE % NEWER_STORE)

    for label, take, taken in (("site data cleared", clear, "cleared"),
                               ("database deleted", delete, "deleted"),
                               ("database upgraded by a later build", upgrade, NEWER_STORE)):
        with Visit(args) as v:
            run_setup(v)
            to_menu(v)
            wait_store(v, {"/store/param.dat": "4"}, f"{label}: after setup")
            result = take(v)
            check(result == taken, f"{label}: the store was {result}, not {taken}")
            v.page.evaluate("document.getElementById('setup').click()")
            run_setup(v, tables.CPU_386)
            wait_program(v, "turtles", 10, f"{label}: turtles after setup again")
            wait_store(v, {"/store/param.dat": "3"}, f"{label}: after setup again")
            check(notice(v) == "", f"{label}: the notice is {notice(v)!r}")


def case_two_tabs(args):
    """Two tabs of the game: the choice made last is the one stored, whichever tab
    made it, even one that chose the same before."""
    with Visit(args) as v:
        run_setup(v)  # tab A: " 486"
        to_menu(v)
        b = v.browser.new_page()
        try:
            b.open(v.site.url)
            tab_b = types.SimpleNamespace(
                page=b,
                status=lambda: b.evaluate("document.getElementById('status')?.textContent"
                                          " ?? null"),
                wait_screen=lambda predicate, what, timeout=15, view=None: wait_for(
                    lambda: predicate((view or b.screen)()), timeout, what))
            wait_for(lambda: tab_b.status() == "turtles", 15, "the game in tab B")
            b.send("Page.bringToFront")
            b.evaluate("document.getElementById('setup').click()")
            run_setup(tab_b, tables.CPU_386)
            wait_for(lambda: tab_b.status() == "turtles", 15, "turtles after setup in tab B")
            wait_store(v, {"/store/param.dat": "3"}, "after tab B chose 386")
            errors = b.errors()
            check(not errors, f"tab B reported errors: {errors}")
        finally:
            b.close()
        v.page.send("Page.bringToFront")
        v.page.evaluate("document.getElementById('setup').click()")
        run_setup(v)  # tab A: " 486" again
        wait_program(v, "turtles", 15, "turtles after setup again in tab A")
        wait_store(v, {"/store/param.dat": "4"}, "after tab A chose 486 again")


# --- installed and offline

WEB_SOURCES = os.path.join(HERE, "..", "..", "page")


def wait_kept(v, scope=None):
    """Waits until the offline worker of the site at scope (its root unless named) has
    kept the build and controls the page; returns the build id the page shows."""
    wait_for(lambda: v.page.evaluate(
        "navigator.serviceWorker.controller?.state === 'activated'"), 20,
        "the offline worker to keep the site")
    build = v.page.evaluate("document.body.dataset.build")
    shown = v.page.evaluate("document.getElementById('build').textContent")
    check(len(build) == 12 and shown == f"build {build}", f"the page shows {shown!r}")
    caches = v.page.evaluate("caches.keys()")
    own = f"turtles-{build}@{scope or v.site.url}"
    check(own in caches and (scope or caches == [own]),
          f"the caches are {caches}, not that of build {build}")
    return build


def race_and_back(v):
    """Play game, the get-ready screen, Up: the race on track 1; Esc: the menu."""
    v.page.click(screens.inside(tables.PLAY))
    v.wait_screen(screens.get_ready, "the get-ready screen")
    v.page.key("Up")
    v.wait_screen(screens.racing_on_track_1, "the race on track 1", view=v.page.field)
    v.page.key("Escape")
    v.wait_screen(screens.menu_shown, "the menu after Esc in the race")


def check_manifest(v):
    """The web app manifest as the browser reads it, and its icons as drawn; where the
    engine's driver cannot read it, says so."""
    try:
        manifest, errors = v.page.manifest()
    except Skipped as reason:
        print(f"the manifest is not checked: {reason}")
        return
    check(not errors, f"the manifest has errors: {errors}")
    check(manifest["name"] == "Turtles" and manifest["display"] in ("fullscreen", "standalone")
          and manifest["theme_color"].startswith("#"), f"the manifest: {manifest}")
    for icon in manifest["icons"]:
        with open(os.path.join(v.folder, icon["src"]), "rb") as f:
            head = f.read(24)
        check(head[:8] == b"\x89PNG\r\n\x1a\n", f"{icon['src']} is not a PNG file")
        size = f"{int.from_bytes(head[16:20], 'big')}x{int.from_bytes(head[20:24], 'big')}"
        check(size == icon["sizes"], f"{icon['src']} is {size}, not {icon['sizes']}")
    check({i["sizes"] for i in manifest["icons"]} >= {"192x192", "512x512"},
          "the manifest has no icons of 192 and 512 pixels")


# The names of the files the offline worker keeps.
KEPT_NAMES = """caches.keys().then((all) => caches.open(all[0])).then((c) => c.keys())
  .then((kept) => kept.map((r) => new URL(r.url).pathname.split('/').pop()))"""
FETCHED = "fetch('%s').then((r) => r.ok ? r.text().then((t) => t.length) : r.status)"


def case_offline(args):
    """An installable page: its manifest and icons. After one visit, with the server
    gone and the network off, a reload starts the game from the kept files: a race is
    played, and Setup runs and stores again. The page's worker, its module and the
    clips' encoder are kept only once a page asks for them, the encoder only as this
    build has it."""
    with Visit(args) as v:
        run_setup(v)
        to_menu(v)
        wait_kept(v)
        check_manifest(v)
        kept = v.page.evaluate(KEPT_NAMES)
        later = ("worker.js", "worker_programs.js", "worker_programs.wasm", "clip_encoder.js",
                 "omggif.js")
        check("programs.wasm" in kept and not any(name in kept for name in later),
              f"the worker keeps {sorted(kept)}")
        encoder = os.path.join(v.folder, "omggif.js")
        with open(encoder, "rb") as f:
            good = f.read()
        with open(encoder, "ab") as f:
            f.write(b"// another build's\n")
        check(v.page.evaluate(FETCHED % "omggif.js") == 503 and
              "omggif.js" not in v.page.evaluate(KEPT_NAMES),
              "the worker took another build's encoder")
        with open(encoder, "wb") as f:
            f.write(good)
        check(v.page.evaluate(FETCHED % "omggif.js") == len(good), "the encoder's fetch")
        wait_for(lambda: "omggif.js" in v.page.evaluate(KEPT_NAMES), 10, "the encoder kept")
        v.site.close()
        v.page.offline()
        check(v.page.evaluate("fetch('not-of-the-site', {cache: 'no-store'})"
                              ".then(() => 'reached', () => 'offline')") == "offline",
              "the network is still there")
        v.page.reload()
        wait_program(v, "turtles", 15, "the game to start offline")
        check(v.param() == b"4", f"offline, param.dat is {v.param()}, not 4")
        to_menu(v)
        wrong = menu_wrong(v.page.screen())
        check(not wrong, f"the menu offline (point, got, expected): {wrong[:5]}")
        race_and_back(v)
        v.page.evaluate("document.getElementById('setup').click()")
        run_setup(v, tables.CPU_386)
        wait_program(v, "turtles", 15, "turtles after setup offline")
        check(v.param() == b"3", f"setup offline stored {v.param()}, not 3")
        check(v.page.evaluate(FETCHED % "omggif.js") == len(good), "the encoder offline")


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


# A rule only the new build has, read back from the page's own styles.
NEW_RULE = "\n#build { outline-color: rgb(1, 2, 3); }\n"
NEW_RULE_APPLIED = ("getComputedStyle(document.getElementById('build')).outlineColor === "
                    "'rgb(1, 2, 3)'")
# What the page gets for each file now, hashed: from the worker's cache when kept.
FILE_SUMS = """Promise.all(%s.map(async (name) => {
  const data = await (await fetch(name)).arrayBuffer();
  const sum = await crypto.subtle.digest('SHA-256', data);
  return [name, Array.from(new Uint8Array(sum), (b) => b.toString(16).padStart(2, '0')).join('')];
})).then(Object.fromEntries)"""


def case_update_while_playing(args):
    """A new build found while the menu is shown: its bar takes a line from the stage, and
    the picture's box follows it, the largest 4:3 box of what is left, on whole pixels."""
    with Visit(args, composed=True) as v:
        run_setup(v)
        to_menu(v)
        wait_kept(v)
        (width, height), _ = SIZES["fractional"]  # where a box between pixels would blend
        v.page.send("Emulation.setDeviceMetricsOverride",
                    {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
        check_fits(v, "before the new build")
        new_build(v.folder, sorted(os.listdir(v.folder)))
        v.page.evaluate("navigator.serviceWorker.getRegistration().then((r) => r.update())"
                        ".then(() => true)")
        wait_for(lambda: v.page.evaluate("!document.getElementById('update').hidden"), 30,
                 "the page to tell of the new build")
        check_fits(v, "with the bar of the new build shown")


def case_update(args):
    """A new build on the server is kept whole while the page goes on with its own;
    Update loads all of the new one, and param.dat stays."""
    with Visit(args) as v:
        run_setup(v)
        to_menu(v)
        old = wait_kept(v)
        names = sorted(os.listdir(v.folder))
        old_sums = {n: sha256(os.path.join(v.folder, n)) for n in names}
        new_sums = new_build(v.folder, names)

        v.page.reload()  # the browser looks for a new worker at each visit
        wait_for(lambda: v.page.evaluate("!document.getElementById('update').hidden"), 30,
                 "the page to tell of the new build")
        check(v.page.evaluate("document.body.dataset.build") == old,
              "the page left its build before Update")
        check(not v.page.evaluate(NEW_RULE_APPLIED), "the old page took the new styles")
        pages = [n for n in names if n != "sw.js" and not n.endswith(".gz")]  # .gz: for servers
        got = v.page.evaluate(FILE_SUMS % json_list(pages))
        mixed = [n for n in pages if got[n] != old_sums[n]]
        check(not mixed, f"before Update the page got files of the new build: {mixed}")
        check(v.exit_code() is None and v.status() == "turtles", "the game stopped")

        v.page.evaluate("document.getElementById('take-update').click()")
        new = wait_for(lambda: v.page.evaluate(
            f"document.readyState === 'complete' && document.body.dataset.build !== '{old}'"
            " && document.body.dataset.build"), 20, "the page of the new build")
        check(v.page.evaluate(NEW_RULE_APPLIED), "the new build's page.css is not applied")
        got = v.page.evaluate(FILE_SUMS % json_list(pages))
        stale = [n for n in pages if got[n] != new_sums[n]]
        check(not stale, f"after Update these files are not the new build's: {stale}")
        caches = v.page.evaluate("caches.keys()")
        check(caches == [f"turtles-{new}@{v.site.url}"], f"after Update the caches are {caches}")
        wait_for(lambda: v.status(), 15, "a program of the new build")
        check(v.status() == "turtles", f"the new build ran {v.status()!r}, not the game")
        check(v.param() == b"4", f"after Update param.dat is {v.param()}, not 4")
        to_menu(v)


def new_build(folder, names, broken=()):
    """The site of folder made a new build (a rule only it has), written over folder as
    an upload does; the files named in broken are changed after the build was named,
    as an upload cut short or corrupted leaves them. Returns the new build's sums.

    The files are written in a later second than those they replace, as an upload is:
    servers date a file to the whole second, and the browser's check of the worker it
    has (If-Modified-Since) is answered "not modified" when the date is no later, so a
    build written within the second of the visit's copy would never be seen."""
    newest = max(os.stat(os.path.join(folder, n)).st_mtime for n in names)
    time.sleep(max(0.0, int(newest) + 1 - time.time()))
    new_site = tempfile.mkdtemp(prefix="web-site-new-")
    try:
        for name in names:
            shutil.copy(os.path.join(folder, name), new_site)
        with open(os.path.join(new_site, "page.css"), "a") as f:
            f.write(NEW_RULE)
        subprocess.run(["cmake", f"-DSITE_DIR={new_site}", f"-DSOURCE_DIR={WEB_SOURCES}",
                        "-P", os.path.join(WEB_SOURCES, "stamp.cmake")],
                       check=True, capture_output=True, timeout=60)
        sums = {n: sha256(os.path.join(new_site, n)) for n in names}
        for name in names:
            shutil.copy2(os.path.join(new_site, name), folder)
        for name in broken:
            with open(os.path.join(folder, name), "ab") as f:
                f.write(b"/* cut */")
    finally:
        shutil.rmtree(new_site, ignore_errors=True)
    return sums


def shown(v, element):
    return v.page.evaluate(f"(() => {{ const e = document.getElementById('{element}');"
                           " return !e || e.hidden ? '' : e.textContent.trim(); })()")


def case_update_repaired(args):
    """A new build uploaded with a file corrupted: the page says in one line that it
    could not be fetched whole and plays on; the file then fixed with a date older than
    the bad one's (as cp -a or a rollback leaves it, which the server answers 304 to):
    the new build is kept and Update takes it."""
    with Visit(args) as v:
        run_setup(v)
        to_menu(v)
        old = wait_kept(v)
        names = sorted(os.listdir(v.folder))
        sums = new_build(v.folder, names, broken=("page.css",))
        now = time.time()
        os.utime(os.path.join(v.folder, "page.css"), (now + 60, now + 60))
        v.page.reload()
        got = wait_for(lambda: shown(v, "unkept"), 30, "the page to tell of the broken build")
        check(got == UNKEPT_UPDATE, f"the page says {got!r}")
        check(shown(v, "update") == "" and v.page.evaluate("document.body.dataset.build") == old,
              "the page offers a broken build")
        wait_program(v, "turtles", 15, "the game of the old build")
        wait_parts(v, "the parts of the old build")

        fixed = os.path.join(v.folder, "page.css")
        with open(fixed, "rb") as f:
            data = f.read()
        with open(fixed, "wb") as f:
            f.write(data[:-len(b"/* cut */")])
        check(sha256(fixed) == sums["page.css"], "the fix is not the new build's page.css")
        os.utime(fixed, (now - 3600, now - 3600))
        v.page.reload()
        wait_for(lambda: shown(v, "update"), 30, "the page to tell of the fixed build")
        check(shown(v, "unkept") == "", "the page still says the build is broken")
        v.page.evaluate("document.getElementById('take-update').click()")
        wait_for(lambda: v.page.evaluate(
            f"document.readyState === 'complete' && document.body.dataset.build !== '{old}'"),
            20, "the page of the new build")
        check(v.page.evaluate(NEW_RULE_APPLIED), "the new build's page.css is not applied")


COPIES = ("games/turtles/", "games/turtles-beta/")


def case_two_copies(args):
    """Two copies of the site on one server, the second a newer build: after a visit to
    each, each keeps its own build, and with the server gone both play offline, each its
    own build."""
    def copies(v):
        for i, path in enumerate(COPIES):
            folder = os.path.join(v.folder, path)
            os.makedirs(folder)
            for name in os.listdir(args.site):
                shutil.copy(os.path.join(args.site, name), folder)
            if i:
                new_build(folder, sorted(os.listdir(folder)))

    with Visit(args, prepare=copies, path=COPIES[0]) as v:
        builds = []
        for path in COPIES:
            if path != COPIES[0]:
                v.page.open(v.site.url + path)
            if not builds:
                run_setup(v)
            wait_program(v, "turtles", 15, f"the game of {path}")
            builds.append(wait_kept(v, v.site.url + path))
            wait_parts(v, f"the parts of {path}")
        kept = sorted(v.page.evaluate("caches.keys()"))
        want = sorted(f"turtles-{b}@{v.site.url}{p}" for b, p in zip(builds, COPIES))
        check(kept == want, f"the caches are {kept}, not {want}")
        v.site.close()
        v.page.offline()
        for build, path in zip(builds, COPIES):
            v.page.open(v.site.url + path)
            wait_program(v, "turtles", 15, f"the game of {path} offline")
            got = v.page.evaluate("document.body.dataset.build")
            check(got == build, f"offline, {path} is build {got}, not {build}")
            check(v.page.evaluate(NEW_RULE_APPLIED) == (path != COPIES[0]),
                  f"offline, {path} has the page.css of the other copy")
            wait_parts(v, f"the parts of {path} offline")


def case_opened_as_file(args):
    """The page opened as a file: Chromium fetches nothing from it, and the page says in
    one line that the site must be served, and how."""
    with Chromium() as browser:
        page = browser.page()
        page.open("file://" + os.path.join(args.site, "index.html"))
        got = wait_for(lambda: page.evaluate(
            "(() => { const n = document.getElementById('notice');"
            " return n.hidden ? '' : n.textContent; })()"), 10, "the page to say why")
        check(got == NOTICE_NOT_SERVED, f"the page says {got!r}")


def json_list(items):
    return "[" + ", ".join(f"'{i}'" for i in items) + "]"


# --- a touch screen

PORTRAIT, LANDSCAPE = (390, 844), (844, 390)
# Upright, with the picture 640 pixels wide: the canvas at its own size shows the
# exact colours the screens are judged by.
TABLET = (640, 1000)


def pad_key(v, code, hold=0.1):
    left, top, right, bottom = v.page.rect(f"#pad button[data-code='{code}']")
    v.page.tap((left + right) / 2, (top + bottom) / 2, hold=hold)


def to_menu_by_touch(v, box=tables.CPU_486):
    """On a touch screen, from a first visit's setup to the game's menu as a finger
    gets there: taps on Config and the processor box, then the key pad's Space to
    end the intro."""
    v.wait_screen(screens.first_screen, "setup's first screen", timeout=20)
    v.page.tap_screen(screens.inside(tables.CONFIG))
    v.wait_screen(screens.second_screen, "setup's second screen")
    v.page.tap_screen(screens.inside(box))
    wait_program(v, "turtles", 15, "turtles after setup")
    wait_for(lambda: v.page.rect("#pad"), 10, "the key pad")
    time.sleep(0.5)
    pad_key(v, "Space")
    v.wait_screen(screens.menu_shown, "the menu after the pad's key in the intro", timeout=20)
    time.sleep(0.5)


def field_pixels(v):
    f = v.page.field()
    return [f(x, y) for y in range(200) for x in range(320)]


def case_touch(args):
    """On a touch screen: taps on the picture are the mouse (setup, Play game), the pad's key
    ends the intro and the get-ready screen, its Up shifts into gear 1 and the turtle
    moves, its Esc ends the race; a tap on a plus steps its value once."""
    with Visit(args, phone=TABLET) as v:
        to_menu_by_touch(v)
        check(v.param() == b"4", f"setup stored {v.param()}, not 4")
        v.page.tap_screen(screens.inside(tables.PLAY))
        v.wait_screen(screens.get_ready, "the get-ready screen")
        time.sleep(0.3)
        pad_key(v, "Space")
        v.wait_screen(screens.racing_on_track_1, "the race after the pad's key",
                      view=v.page.field)
        time.sleep(0.3)
        standing = field_pixels(v)
        time.sleep(0.5)
        check(field_pixels(v) == standing, "the turtle moved before a gear was put in")
        pad_key(v, "ArrowUp")
        wait_for(lambda: field_pixels(v) != standing, 5, "the turtle to move in gear 1")
        pad_key(v, "Escape")
        v.wait_screen(screens.menu_shown, "the menu after the pad's Esc in the race")
        time.sleep(0.5)

        # 3 laps and 1 player: one step of Players + makes 2 players, the next 3.
        for taps, same in ((1, False), (2, True)):
            v.page.tap_screen(screens.inside(tables.PLAYERS_UP))
            time.sleep(0.45)
            s = v.page.screen()
            check((screens.laps_digits(s) == screens.players_digits(s)) == same,
                  f"after {taps} taps on Players + the players are "
                  f"{'not ' if same else ''}the laps: not one step a tap")
        check(v.exit_code() is None, "the program ended")


def lose_context(v):
    """The WebGL context of the page's canvas lost as a browser loses it: waits for the
    page to stand a 2D canvas of its own in for the one that lost it."""
    check(v.page.evaluate(PAINTED) == "webgl", "the page is not on WebGL")
    v.page.evaluate("window.lostCanvas = Module.canvas; window.loser = lostCanvas"
                    ".getContext('webgl2').getExtension('WEBGL_lose_context');"
                    " loser.loseContext()")
    wait_for(lambda: v.page.evaluate(f"Module.canvas !== lostCanvas && {PAINTED} === '2d'"), 5,
             "the page to stand the 2D canvas in for its lost context")


def restore_context(v):
    """The context lose_context lost given back: waits for the page to draw on the
    WebGL canvas again."""
    v.page.evaluate("window.loser.restoreContext()")
    wait_for(lambda: v.page.evaluate("Module.canvas === lostCanvas &&"
                                     " !lostCanvas.getContext('webgl2').isContextLost()"), 5,
             "the context to come back")


def case_touch_context_lost(args):
    """On a touch screen, with the WebGL context lost at the menu and the 2D canvas
    standing in for it: a finger on the picture is still the mouse, and so it is again
    once the context is back."""
    with Visit(args, phone=TABLET, query="?present=webgl") as v:
        to_menu_by_touch(v)
        lose_context(v)
        # A finger put on Players + presses the button then and there, as the mouse's
        # button would: the players step while it is still down.
        for button, when in ((tables.PLAYERS_UP, "lost"), (tables.PLAYERS_DOWN, "back")):
            if when == "back":
                restore_context(v)
                time.sleep(0.3)
            before = screens.players_digits(v.page.screen())
            v.page.touch("touchStart", *v.page.at(*screens.inside(button)))
            try:
                wait_for(lambda: screens.players_digits(v.page.screen()) != before, 3,
                         f"a finger on the picture with the context {when} to step the "
                         f"players while it is down")
            finally:
                v.page.touch("touchEnd")
            time.sleep(0.5)


def case_layout(args):
    """On a phone, upright and on its side: the picture (4:3) and the whole key pad on
    screen, apart, and nothing to scroll; with a mouse, no pad."""
    for size in (PORTRAIT, LANDSCAPE):
        with Visit(args, phone=size) as v:
            width, height = size
            wait_for(lambda: v.page.rect("#pad"), 20, "the key pad")
            wait_for(lambda: v.status(), 15, "a program")
            time.sleep(0.3)
            screen = v.page.rect("#screen")
            pad = v.page.rect("#pad")
            keys = v.page.evaluate("Array.from(document.querySelectorAll('#pad button'),"
                                   " (b) => b.dataset.code)")
            check(sorted(keys) == sorted(["Escape", "Space", "ArrowUp", "ArrowDown",
                                          "ArrowLeft", "ArrowRight"]), f"the pad's keys: {keys}")
            boxes = {"picture": screen, "pad": pad}
            boxes.update({k: v.page.rect(f"#pad button[data-code='{k}']") for k in keys})
            for name, box in boxes.items():
                # To a hundredth of a pixel: Gecko gives the boxes in single precision,
                # where an edge at 390 can read 390.0000153.
                left, top, right, bottom = (round(x, 2) for x in box)
                check(left >= 0 and top >= 0 and right <= width and bottom <= height and
                      right - left > 20 and bottom - top > 20,
                      f"{width}x{height}: the {name} {[left, top, right, bottom]} is not on screen")
            apart = (screen[2] <= pad[0] or pad[2] <= screen[0] or screen[3] <= pad[1] or
                     pad[3] <= screen[1])
            check(apart, f"{width}x{height}: the picture {screen} and the pad {pad} overlap")
            w, h = screen[2] - screen[0], screen[3] - screen[1]
            check(abs(w * 3 - h * 4) <= 4, f"{width}x{height}: the picture is {w}x{h}, not 4:3")
            beside = width > height
            check((pad[0] >= screen[2]) if beside else (pad[1] >= screen[3]),
                  f"{width}x{height}: the pad is not {'beside' if beside else 'below'} the picture")
            scroll = v.page.evaluate("[document.documentElement.scrollWidth,"
                                     " document.documentElement.scrollHeight]")
            check(scroll[0] <= width and scroll[1] <= height,
                  f"{width}x{height}: the page scrolls ({scroll})")
            actions = v.page.evaluate("['html', 'body', '#screen', '#pad', '#pad button']"
                                      ".map((s) => getComputedStyle(document.querySelector(s))"
                                      ".touchAction)")
            check(actions == ["pan-y", "pan-y", "none", "none", "none"],
                  f"{width}x{height}: touch-action of the page, the picture and the pad "
                  f"(no zoom, no pan): {actions}")
    with Visit(args) as v:
        wait_for(lambda: v.status(), 15, "a program")
        time.sleep(0.5)
        check(v.page.rect("#pad") is None, "a pad with a mouse for the main pointer")
        loaded = v.page.evaluate("performance.getEntriesByType('resource')"
                                 ".some((e) => e.name.endsWith('/pad.js'))")
        check(not loaded, "pad.js fetched with a mouse for the main pointer")


# Keys pressed while the game's menu waits: (what, key, code, virtual key code, text,
# DevTools modifiers: Alt 1, Ctrl 2, Meta 4), whether the page keeps the key from
# the browser, and whether the page is fullscreen after it. (In fullscreen, F11 is
# Chromium's own.)
PAGE_KEYS = [
    ("a letter", "a", "KeyA", 65, "a", 0, True, False),
    ("AltGr's character (Ctrl and Alt)", "@", "KeyQ", 81, "@", 3, True, False),
    ("an arrow", "ArrowUp", "ArrowUp", 38, "", 0, True, False),
    ("Ctrl and a letter, the browser's shortcut", "a", "KeyA", 65, "", 2, False, False),
    ("Alt and a letter", "x", "KeyX", 88, "", 1, False, False),
    ("Meta and a letter", "a", "KeyA", 65, "", 4, False, False),
    ("F2: the programs read no function key", "F2", "F2", 113, "", 0, False, False),
    ("F11", "F11", "F11", 122, "", 0, True, True),
    ("Alt+Enter", "Enter", "Enter", 13, "\r", 1, True, False),
    ("Alt+Enter again", "Enter", "Enter", 13, "\r", 1, True, True),
    ("Alt+keypad Enter", "Enter", "NumpadEnter", 13, "\r", 1, True, False),
]


def case_keys(args):
    """The keys the page keeps from the browser while a program runs (text, arrows,
    AltGr's characters) and those it leaves the browser (Ctrl, Alt or Meta with a
    key, the function keys); F11 and Alt+Enter toggle fullscreen."""
    with Visit(args) as v:
        run_setup(v)
        to_menu(v)
        # Heard after the page's own listener: whether it kept the key.
        v.page.evaluate("window.keysSeen = []; addEventListener('keydown', (e) =>"
                        " keysSeen.push(e.defaultPrevented)); 0")
        for what, key, code, vk, text, modifiers, kept, fullscreen in PAGE_KEYS:
            down = {"type": "keyDown" if text else "rawKeyDown", "key": key, "code": code,
                    "windowsVirtualKeyCode": vk, "nativeVirtualKeyCode": vk,
                    "modifiers": modifiers}
            if text:
                down["text"] = text
            v.page.send("Input.dispatchKeyEvent", down)
            up = {k: down[k] for k in ("key", "code", "windowsVirtualKeyCode",
                                       "nativeVirtualKeyCode", "modifiers")}
            v.page.send("Input.dispatchKeyEvent", dict(up, type="keyUp"))
            prevented = wait_for(lambda: v.page.evaluate(
                "keysSeen.length ? [keysSeen.shift()] : null"), 5, f"the page to hear {what}")[0]
            check(prevented == kept, f"{what}: the page "
                  f"{'kept it from' if prevented else 'left it to'} the browser")
            wait_for(lambda: v.page.evaluate("document.fullscreenElement === Module.stage") ==
                     fullscreen, 5, f"fullscreen {'on' if fullscreen else 'off'} after {what}")


# --- the picture on the canvas, against the machine's picture composed whole

# The canvas held against the running program's picture composed whole, in one
# task of the page so that no frame comes between, every pixel of it. Where the
# canvas is a whole multiple of the picture, each pixel is its picture pixel's
# colour; elsewhere (a canvas of the box's own size) each is the blend of
# four picture pixels that the C++'s sharp-scaling table of each axis gives
# (web_scale_axis: two pixels and the second's weight in 256ths), mixed as the
# window host mixes them, rounded to the nearest.
COMPARE = """(() => {
  const at = Module._web_composed();
  if (!at) return {wrong: -1, examples: ['nothing to compare']};
  const heap = Module.HEAPU8, size = new Int32Array(heap.buffer, at, 2);
  const pic = {width: size[0], height: size[1],
               data: heap.slice(at + 8, at + 8 + size[0] * size[1] * 4)};
  // The canvas drawn on a 2D canvas: WebGL's drawing buffer is kept.
  const copy = document.createElement('canvas');
  copy.width = Module.canvas.width;
  copy.height = Module.canvas.height;
  const c = copy.getContext('2d');
  c.drawImage(Module.canvas, 0, 0);
  const can = {width: copy.width, height: copy.height,
               data: c.getImageData(0, 0, copy.width, copy.height).data};
  const pw = pic.width, ph = pic.height, cw = can.width, ch = can.height;
  const whole = cw % pw === 0 && ch % ph === 0;
  const r = Module.canvas.getBoundingClientRect();
  // One axis's table, from the module: for each canvas pixel [a, b, weight].
  const table = (from, to) => {
    const t = Module.HEAP32.slice(Module._web_scale_axis(from, to) >> 2).subarray(0, 3 * to);
    return Array.from({length: to}, (_, j) => [t[3 * j], t[3 * j + 1], t[3 * j + 2]]);
  };
  const xs = whole ? null : table(pw, cw), ys = whole ? null : table(ph, ch);
  const mix = (a, b, w) => (a * (256 - w) + b * w + 128) >> 8;
  const colour = (px, py) => {
    const i = (py * pw + px) * 4;
    return [pic.data[i], pic.data[i + 1], pic.data[i + 2]];
  };
  let wrong = 0;
  const examples = [];
  for (let y = 0; y < ch; ++y)
    for (let x = 0; x < cw; ++x) {
      let want;
      if (whole) {
        want = colour(Math.floor(x * pw / cw), Math.floor(y * ph / ch));
      } else {
        const [xa, xb, wx] = xs[x], [ya, yb, wy] = ys[y];
        const p = colour(xa, ya), q = colour(xb, ya), s = colour(xa, yb), t = colour(xb, yb);
        want = [0, 1, 2].map((k) => mix(mix(p[k], q[k], wx), mix(s[k], t[k], wx), wy));
      }
      const j = (y * cw + x) * 4;
      if (can.data[j] !== want[0] || can.data[j + 1] !== want[1] || can.data[j + 2] !== want[2]) {
        if (examples.length < 5)
          examples.push([[x, y], Array.from(can.data.subarray(j, j + 3)), want,
                         whole ? null : [xs[x], ys[y]]]);
        ++wrong;
      }
    }
  return {wrong: wrong, examples: examples, path: PAINTED, picture: [pw, ph],
          canvas: [cw, ch], box: [r.width, r.height], whole: whole};
})()""".replace("PAINTED", PAINTED)

# The running program's picture composed whole, as its width, height and RGBA bytes.
COMPOSED = """(() => {
  const at = Module._web_composed();
  if (!at) return null;
  const heap = Module.HEAPU8, size = new Int32Array(heap.buffer, at, 2);
  const data = heap.subarray(at + 8, at + 8 + size[0] * size[1] * 4);
  let text = '';
  for (let i = 0; i < data.length; i += 0x8000)
    text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
  return [size[0], size[1], btoa(text)];
})()"""


def shown_wrong(v):
    """The picture pixels whose centre on screen (a screenshot of the page) does not show
    their colour: exactly where the box is a whole multiple of the picture, elsewhere
    nearer their own colour than any neighbour's, and exactly where the neighbours
    share it. A screenshot, then the picture composed whole: for a picture that holds."""
    pixel, (left, top, width, height) = v.page.screenshot()
    pw, ph, data = v.page.evaluate(COMPOSED)
    data = base64.b64decode(data)
    whole = width % pw == 0 and height % ph == 0

    def colour(px, py):
        i = (min(max(py, 0), ph - 1) * pw + min(max(px, 0), pw - 1)) * 4
        return tuple(data[i:i + 3])

    def far(a, b):
        return max(abs(a[0] - b[0]), abs(a[1] - b[1]), abs(a[2] - b[2]))
    wrong = []
    for py in range(ph):
        for px in range(pw):
            own = colour(px, py)
            got = pixel(left + (px + 0.5) * width / pw, top + (py + 0.5) * height / ph)
            if got == own:
                continue
            others = {colour(px + dx, py + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)} - {own}
            if whole or not others or far(got, own) >= min(far(got, c) for c in others):
                wrong.append(((px, py), got, own))
    return wrong


def check_fits(v, when):
    """The canvas is the largest 4:3 box of the stage as it is now, and the still picture
    on it shows on screen pixel for pixel."""
    got = []

    def boxes():
        # The page follows a change of the stage at its next layout.
        got[:] = v.page.evaluate("(() => { const s = Module.stage, r = Module.canvas"
                                 ".getBoundingClientRect(); return [r.width, r.height, "
                                 "Module._web_picture_width(s.clientWidth, s.clientHeight), "
                                 "Module._web_picture_height(s.clientWidth, s.clientHeight)];"
                                 " })()")
        return got[:2] == got[2:]
    try:
        wait_for(boxes, 5, f"the picture's box {when}")
    except Failure:
        raise Failure(f"{when}: the picture's box is {got[:2]}, not the stage's {got[2:]}")
    wrong = []
    try:
        wait_for(lambda: not wrong.__setitem__(slice(None), shown_wrong(v)) and not wrong, 10,
                 f"the picture on screen {when}")
    except Failure:
        raise Failure(f"{when}: on screen, {len(wrong)} picture pixels do not show their "
                      f"colour; for example (pixel, screen, picture) {wrong[:5]}")


# The page's viewport for each size of the picture's box: 1x and 2x of the
# graphics screen, and two fractional sizes of every picture: a box of 1000x750,
# between 1x and 2x, and one of 560x420, below 1x. The narrow ones leave room for
# a header of three rows.
SIZES = {"1x": ((640, 580), (640, 480)), "2x": ((1280, 1100), (1280, 960)),
         "fractional": ((1000, 850), (1000, 750)), "small": ((560, 520), (560, 420))}


def check_picture(v, moment, sizes=("1x", "2x", "fractional", "small"), still=False):
    """At each size, the canvas shows the picture composed whole on a canvas of the
    box's own size: where the box is a whole multiple of the picture, pixel for
    pixel; elsewhere each of its pixels is the C++'s sharp-scaling table's blend.
    A picture that holds still is held against the screen as well, where the
    browser's own placing of the canvas shows, at 1x and above."""
    for size in sizes:
        (width, height), box = SIZES[size]
        v.page.send("Emulation.setDeviceMetricsOverride",
                    {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
        wait_for(lambda: [round(x) for x in v.page.canvas_box()[2:]] == list(box), 5,
                 f"the picture's box at {size}")
        last = {}

        def matches():
            last.update(v.page.evaluate(COMPARE))
            return last["wrong"] == 0
        try:
            wait_for(matches, 10, f"{moment} at {size}")
        except Failure:
            raise Failure(f"{moment} at {size}: {last.get('wrong')} pixels differ from the "
                          f"picture composed whole ({last}); for example (pixel, canvas, "
                          f"wanted, the tables' entries) {last.get('examples')}")
        pw = last["picture"][0]
        check(last["canvas"] == list(box), f"{moment} at {size}: the canvas is "
              f"{last['canvas']}, not the box's {box} pixel for pixel")
        # Below 1x a line one pixel wide is a blend of its neighbours on screen, as
        # the table gives it on the canvas: only at 1x and above does each pixel's
        # centre show its colour.
        if still and box[0] >= pw:
            shown = []
            try:
                wait_for(lambda: not shown.__setitem__(slice(None), shown_wrong(v)) and
                         not shown, 10, f"{moment} on screen at {size}")
            except Failure:
                raise Failure(f"{moment} at {size}: on screen, {len(shown)} picture pixels "
                              f"do not show their colour at their centre; for example "
                              f"(pixel, screen, picture) {shown[:5]}")
    v.page.send("Emulation.setDeviceMetricsOverride", {"width": 1280, "height": 1100,
                                                       "deviceScaleFactor": 1, "mobile": False})
    wait_for(lambda: round(v.page.canvas_box()[2]) == 1280, 5, "the box at 2x again")


def case_pixel_ratio(args):
    """A change of the device pixel ratio alone, as a window moved to a screen of
    another density has (no resize): the canvas takes the box's device pixels at
    the new ratio, sits on whole device pixels, and shows the picture composed
    whole; and again on the way back."""
    if args.engine == "chromium":
        raise Skipped("chromium: its emulated device pixel ratio changes no media query, "
                      "as a screen of another density does (firefox runs this case)")
    (width, height), box = SIZES["fractional"]
    done = set()
    for asked in ("webgl", "2d"):
        with Visit(args, query=f"?present={asked}", composed=True) as v:
            v.wait_screen(screens.first_screen, "setup's first screen", timeout=20)
            path = v.page.evaluate(PAINTED)
            if path in done:
                continue  # the engine draws this way whatever it is asked
            done.add(path)
            for ratio in (1, 1.5, 2, 1):
                v.page.set_viewport(width, height, ratio)
                wanted = [round(box[0] * ratio), round(box[1] * ratio)]
                got = {}

                def laid_out():
                    got.update(v.page.evaluate(
                        "(() => { const c = Module.canvas, r = c.getBoundingClientRect();"
                        " return {ratio: devicePixelRatio, canvas: [c.width, c.height],"
                        " at: [r.left * devicePixelRatio, r.top * devicePixelRatio]}; })()"))
                    return (got["ratio"] == ratio and got["canvas"] == wanted and
                            all(abs(a - round(a)) < 0.01 for a in got["at"]))
                try:
                    wait_for(laid_out, 5, f"the layout at a ratio of {ratio}")
                except Failure:
                    raise Failure(f"{path}, a device pixel ratio of {ratio}: the canvas is "
                                  f"{got.get('canvas')} at device pixel {got.get('at')}, not "
                                  f"{wanted} on whole device pixels ({got})")
                last = {}
                try:
                    wait_for(lambda: last.update(v.page.evaluate(COMPARE)) or
                             last["wrong"] == 0, 5, f"the picture at a ratio of {ratio}")
                except Failure:
                    raise Failure(f"{path}, a device pixel ratio of {ratio}: {last.get('wrong')}"
                                  f" pixels differ from the picture composed whole; for "
                                  f"example {last.get('examples')}")


def drive_lap(v):
    """A lap of track 1 driven by taps of the arrow keys."""
    laps.drive_lap(v.page.field, lambda turn: v.page.key("Left" if turn == laps.LEFT else "Right"))


def step_menu(v, button, reading, what):
    """A click of one of the menu's steppers, once the menu stands still (a menu
    being drawn again takes no click): the reading of the screen it changes is
    waited for to change, and the menu drawn again to stand still."""
    v.wait_still("the menu")
    before = reading(v.page.screen())
    v.page.click(screens.inside(button))
    v.wait_drawn(lambda s: screens.menu_shown(s) and reading(s) != before, what)
    v.wait_still(what)


def one_lap(v):
    """Laps down from 3 to 1, each step seen drawn on the menu."""
    for count in (2, 1):
        step_menu(v, tables.LAPS_DOWN, screens.laps_digits, f"the menu with {count} laps")


def race_lap(v, hold_up=False):
    """From the menu, a lap of track 1 driven by key presses to the table of times, and
    a key there back to the menu; hold_up: the page's main thread held up for 100 ms
    midway, so that the clock moves up."""
    one_lap(v)
    v.page.click(screens.inside(tables.PLAY))
    v.wait_screen(screens.get_ready, "the get-ready screen")
    v.page.key("Up")
    v.wait_screen(screens.racing_on_track_1, "the race on track 1", view=v.page.field)
    if hold_up:
        v.page.evaluate("(() => { const t = performance.now(); while (performance.now() - t"
                        " < 100); })()")
    drive_lap(v)
    v.wait_drawn(times_shown, "the table of times after the lap")
    v.page.key("space")
    v.wait_screen(screens.menu_shown, "the menu after the table of times")


def case_lap(args):
    """A race of one lap on track 1, driven by key presses to the finish line, ends
    with the table of times; a key there returns to the menu."""
    with Visit(args) as v:
        run_setup(v, tables.CPU_386)  # profile "3": a lap in half a minute
        to_menu(v)
        race_lap(v)
        check(v.exit_code() is None, "the program ended after the table of times")


def pictures(args, path):
    """The canvas against the picture composed whole on the given path: the intro, the
    menu, a preview, the race, the table of times after a lap, and the text screen a
    program ends with."""
    with Visit(args, query=f"?present={path}", composed=True) as v:
        run_setup(v, tables.CPU_386)  # profile "3": a lap in half a minute
        wait_program(v, "turtles", 15, "turtles to start")
        time.sleep(1)
        check_picture(v, "the intro", sizes=("2x", "fractional", "small"))
        drawn = v.page.evaluate(PAINTED)
        check(drawn == path, f"the page draws on {drawn!r}, not {path!r}")
        to_menu(v)
        check_picture(v, "the menu", still=True)
        v.page.click(screens.inside(tables.INFO))
        v.wait_screen(lambda f: not screens.field_mismatches(f, 1), "the preview of track 1",
                      timeout=10, view=v.page.field)
        check_picture(v, "the preview of track 1", still=True)
        v.page.key("space")
        v.wait_screen(screens.menu_shown, "the menu after the preview")
        one_lap(v)
        v.page.click(screens.inside(tables.PLAY))
        v.wait_screen(screens.get_ready, "the get-ready screen")
        check_picture(v, "the get-ready screen", sizes=("2x",), still=True)
        v.page.key("Up")
        v.wait_screen(screens.racing_on_track_1, "the race on track 1", view=v.page.field)
        check_picture(v, "the race")
        drive_lap(v)
        v.wait_drawn(times_shown, "the table of times after the lap")
        check_picture(v, "the table of times", still=True)
        v.page.key("space")
        v.wait_screen(screens.menu_shown, "the menu after the table of times")
        time.sleep(0.5)
        v.page.click(screens.inside(tables.EXIT))
        v.wait_end()
        check_picture(v, "the text screen after Exit", still=True)


def times_shown(s):
    """The table of times with its one row: the red bar of the heading and of the row
    on the title picture, yellow numbers in the row."""
    return (s(195, 45) == RED and s(145, 145) == RED and s(20, 20) == BLUE and
            any(s(x, y) == YELLOW for x in range(150, 540, 2) for y in range(100, 150, 2)))


def case_pictures_webgl(args):
    """On WebGL: the canvas against the picture composed whole at each moment."""
    pictures(args, "webgl")


def case_pictures_2d(args):
    """On the 2D canvas: the canvas against the picture composed whole at each moment."""
    pictures(args, "2d")


def case_default_path(args):
    """Unasked, the page draws with WebGL where the browser has it on a GPU, and on the
    2D canvas where WebGL is drawn in software (as headless Chromium does it here)."""
    with Visit(args) as v:
        v.wait_screen(screens.first_screen, "setup's first screen", timeout=20)
        software = v.page.evaluate(
            "(() => { const g = document.createElement('canvas').getContext('webgl2');"
            " if (!g) return true; const i = g.getExtension('WEBGL_debug_renderer_info');"
            " return /swiftshader|llvmpipe|softpipe|software/i.test("
            "i ? g.getParameter(i.UNMASKED_RENDERER_WEBGL) : ''); })()")
        path = v.page.evaluate(PAINTED)
        check(path == ("2d" if software else "webgl"),
              f"the page draws on {path!r} with WebGL {'in software' if software else 'on a GPU'}")


def case_context_lost(args):
    """A WebGL context lost at the menu: the 2D canvas shows the picture at once, and when
    the context comes back WebGL shows it again, with the pointer moved in between."""
    with Visit(args, query="?present=webgl", composed=True) as v:
        run_setup(v)
        to_menu(v)
        lose_context(v)
        check_picture(v, "the menu with the context lost", sizes=("2x", "fractional"),
                      still=True)
        v.page.mouse("mouseMoved", 300, 300)
        restore_context(v)
        v.page.mouse("mouseMoved", 620, 20)
        check_picture(v, "the menu with the context back", still=True)
        check(menu_wrong(v.page.screen()) == [], "the menu's pixels with the context back")


# Each engine's programs, as a test started where they are not installed finds it.
ENGINE_PROGRAMS = {"chromium": ("chromium", "chromium-browser"), "firefox": ("firefox-esr",),
                   "webkit": ("WebKitWebDriver",)}
ENGINE_MISSING = {"chromium": "no chromium on the PATH (install the Debian package chromium, "
                              "or name the browser in CHROMIUM)",
                  "firefox": "missing tool firefox-esr: install the Debian package firefox-esr",
                  "webkit": "missing tool WebKitWebDriver: install the Debian package "
                            "webkit2gtk-driver"}


def case_engine_missing(args):
    """A case started without its engine ends with exit code 1 and one line that names
    the Debian package, before it starts anything: each engine's programs taken off a
    PATH that has all the others."""
    for engine, programs in ENGINE_PROGRAMS.items():
        with tempfile.TemporaryDirectory(prefix="web-path-") as bin_dir:
            for folder in os.environ["PATH"].split(os.pathsep):
                if not os.path.isdir(folder):
                    continue
                for name in os.listdir(folder):
                    target = os.path.join(bin_dir, name)
                    if name not in programs and not os.path.lexists(target):
                        os.symlink(os.path.join(folder, name), target)
            env = dict(os.environ, PATH=bin_dir)
            env.pop("CHROMIUM", None)
            got = subprocess.run([sys.executable, os.path.abspath(__file__), "no_driver",
                                  "--site", args.site, "--engine", engine], env=env,
                                 capture_output=True, text=True, timeout=60)
            said = (got.returncode, got.stdout, got.stderr)
            check(said == (1, "", ENGINE_MISSING[engine] + "\n"),
                  f"{engine} missing: (exit code, output, errors) {said}")


CASES = cases_of(globals())
# The cases every engine runs; the others drive Chromium's DevTools protocol.
EVERY_ENGINE = ("first_visit", "menu", "lap", "setup_again", "no_driver", "storage_refused",
                "storage_damaged", "storage_newer", "offline", "update", "update_repaired",
                "two_copies", "touch", "layout", "pixel_ratio")
# The cases that hold the canvas against the picture composed whole: they visit the
# tests' site, whose module alone shows it (Visit's composed).
COMPOSED_CASES = ("update_while_playing", "pixel_ratio", "pictures_webgl", "pictures_2d",
                  "context_lost")


def chromium_only(case):
    def run(args):
        if args.engine != "chromium":
            raise Skipped(f"{args.engine}: the case drives Chromium's DevTools protocol")
        case(args)
    return run


def main(cases, doc, composed=(), options=None, prepare=None):
    """The entry of a script of page cases: CASE --site DIR [--engine NAME], the
    tests' site (--test-site DIR) for the composed cases, and what options(parser)
    adds and prepare(args) makes of it. --composed-cases prints the composed cases,
    one a line: the ones that hold what the page shows against the picture composed
    whole, which CMake alone gives the tests' site; every other case visits the
    site itself."""
    if sys.argv[1:] == ["--composed-cases"]:
        print("\n".join(composed))
        return 0
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--test-site", help="the tests' site, for the cases that compare "
                        "with the picture composed whole")
    parser.add_argument("--engine", choices=sorted(engines.ENGINES), default="chromium")
    if options:
        options(parser)

    def prepared(args):
        args.site = os.path.abspath(args.site)
        if args.test_site:
            args.test_site = os.path.abspath(args.test_site)
        if prepare:
            prepare(args)
        engines.require_engine(args.engine)
    return run_case(cases, parser, prepared, trace=True)


if __name__ == "__main__":
    if sys.argv[1:] == ["--engine-cases"]:
        print("\n".join(EVERY_ENGINE))
        sys.exit(0)
    sys.exit(main({name: case if name in EVERY_ENGINE else chromium_only(case)
                   for name, case in CASES.items()}, __doc__, COMPOSED_CASES))
