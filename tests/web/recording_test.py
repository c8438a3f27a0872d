#!/usr/bin/env python3
"""Browser tests of recordings: a race played in the page is kept in the browser's
storage and listed among the personal bests, verifies on the desktop (turtles
--verify) to the same table and digest, and replays in the page of every engine,
from its share link, with every picture matching, each verified in the page's
worker first; a recording the desktop made plays in the page, and its clip, made in
the worker while a race runs, is the desktop's; damaged links and files are
answered in one line and nothing is stored; the site's Screenshot button's PNG is the picture composed whole, with the
pixels' shape in its pHYs chunk where they are not square.

Usage: recording_test.py CASE --site DIR [--test-site DIR] --game-dir DIR --xsend PATH
                           [--engine chromium|firefox|webkit]
       recording_test.py --list    (its cases, one a line)
       recording_test.py --composed-cases  (the cases that visit the tests' site)

--game-dir is the desktop's game folder (the release build's), whose turtles
verifies, makes links and records a lap in a window of an Xvfb of its own, driven
with xdotool; --xsend is the window tests' window_xsend of that build.
"""

import argparse
import base64
import datetime
import json
import os
import re
import struct
import subprocess
import sys
import tempfile
import time
import zlib

from harness import engines, laps, recordings as rec
from harness.core import Failure, Skipped, cases_of, check, wait_for
from harness.game_tables import CPU_386, EXIT, PLAY
from harness.programs import choose_class, no_display_env, start_turtles
from harness.screens import (CREDIT, get_ready, inside, menu_shown, picture_of,
                             racing_on_track_1, table_of_times)
from harness.x11 import Xvfb
from page_test import (COMPOSED, REFUSE_INDEXEDDB, Visit, drive_lap, main, one_lap, race_lap,
                       run_setup, times_shown, to_menu, wait_parts, wait_program)

LINE = "document.getElementById('replay-line')"
LINE_BOX = "document.getElementById('replay-line-box')"
# The recordings in the module's folder and in the browser's store, as name -> bytes.
FOLDER_FILES = """(() => {
  const dir = RecordingsStore.dir, out = {};
  for (const name of FS.readdir(dir)) {
    if (name !== '.' && name !== '..') out[name] = btoa(String.fromCharCode(...FS.readFile(dir + '/' + name)));
  }
  return out;
})()"""
STORED_FILES = """new Promise((resolve, reject) => {
  const open = indexedDB.open('turtles-recordings');
  open.onerror = () => reject(open.error);
  open.onsuccess = () => {
    const db = open.result;
    if (!db.objectStoreNames.contains('files')) { db.close(); return resolve({}); }
    const out = {}, t = db.transaction('files', 'readonly');
    t.objectStore('files').openCursor().onsuccess = (e) => {
      const c = e.target.result;
      if (!c) return;
      out[c.key] = btoa(String.fromCharCode(...c.value));
      c.continue();
    };
    t.oncomplete = () => { db.close(); resolve(out); };
  };
})"""


def line(v):
    """The page's line: (its kind, its text), or None while hidden."""
    return v.page.evaluate(f"(() => {{ const e = {LINE}; return e && !{LINE_BOX}.hidden ? "
                           "[e.dataset.kind, e.textContent] : null; })()")


def decoded(files):
    return {name: base64.b64decode(data) for name, data in files.items()}


def stamped_now(name, form):
    """Whether the name is of the form, its date and time the local one of these
    minutes."""
    try:
        at = datetime.datetime.strptime(name, form)
    except ValueError:
        return False
    return abs((datetime.datetime.now() - at).total_seconds()) < 300


def desktop(args, *options):
    """turtles of the desktop with options and no display: (exit code, standard output,
    standard error)."""
    turtles = os.path.join(args.game_dir, "turtles")
    if not os.access(turtles, os.X_OK):
        raise Skipped(f"no desktop build at {args.game_dir}: the release preset builds it")
    got = subprocess.run([turtles, *options], cwd=args.game_dir, env=no_display_env(),
                         capture_output=True, text=True, timeout=120)
    return got.returncode, got.stdout, got.stderr


def verify(args, file):
    return desktop(args, "--verify", file)


def link_of(v, data):
    """The share link the page makes of a recording's bytes."""
    return v.page.evaluate(f"Recordings.shareLink(Uint8Array.from(atob('"
                           f"{base64.b64encode(data).decode()}'), c => c.charCodeAt(0)))")


def wait_panel(v):
    wait_for(lambda: v.page.evaluate("typeof Recordings !== 'undefined' && "
                                     "!!document.getElementById('bests')"), 20,
             "the recordings' panel")


def bests(v):
    return v.page.evaluate("Array.from(document.querySelectorAll('#bests li[data-file]'), "
                           "li => [li.dataset.file, li.querySelector('span').textContent])")


def record_lap(args):
    """A lap of track 1 played in Chromium, the page's main thread held up for 100 ms
    midway so that the clock moves up: (the kept recording's name and bytes, the
    panel's line for it), once the page's store holds it; its Clip downloads a GIF
    named as the recording."""
    chromium = argparse.Namespace(**{**vars(args), "engine": "chromium"})
    with Visit(chromium, before=CATCH_DOWNLOAD) as v:
        run_setup(v, CPU_386)
        to_menu(v)
        race_lap(v, hold_up=True)
        wait_panel(v)
        stored = wait_for(lambda: decoded(v.page.evaluate(STORED_FILES)) or None, 10,
                          "the recording in the browser's storage")
        kept = decoded(v.page.evaluate(FOLDER_FILES))
        check(stored == kept and len(kept) == 1, f"stored {sorted(stored)}, kept {sorted(kept)}")
        name, data = next(iter(kept.items()))
        check(re.fullmatch(r"\d{4}-\d\d-\d\d-\d{6}_track1_1lap_class3\.trec", name),
              f"the recording is named {name}")
        listed = wait_for(lambda: bests(v) or None, 10, "the personal best beside the canvas")
        check(len(listed) == 1 and listed[0][0] == name, f"the bests: {listed}")

        # Kept across visits: the page loaded again lists it, and watches it.
        v.page.reload()
        wait_program(v, "turtles", 20, "the game after the reload")
        wait_panel(v)
        check(wait_for(lambda: bests(v) or None, 10, "the bests after the reload") == listed,
              f"after the reload the bests are {bests(v)}")
        v.page.evaluate("document.querySelector('#bests li .watch').click()")
        wait_for(lambda: v.status().startswith(f"replay of {name} "), 15, "the replay to start")
        time_listed = listed[0][1].split(": ")[1]
        check(line(v) == ["verified", f"{name}: verified on this build, class 3: track 1, "
                                      f"1 lap, {time_listed}"], f"the Watch says {line(v)}")
        # The best's clip is made in the worker while the replay plays on; on a phone's
        # width, its progress is read whole in the page's line.
        v.page.set_viewport(390, 844)
        v.page.evaluate(WATCH_LINE)
        v.page.evaluate("document.querySelector('#bests li .clip').click()")
        progress = rf"clip of {re.escape(name)}: \d+\.\d s of \d+\.\d s"
        wait_for(lambda: any(re.fullmatch(progress, l) and whole for l, whole in
                             v.page.evaluate("lines")), 30, "the clip's progress, whole")
        clip, gif = wait_for(lambda: v.page.evaluate("window.caughtDownload || null"), 120,
                             "the best's clip")
        check(clip == name[:-len(".trec")] + ".gif" and line(v)[0] == "clip" and
              base64.b64decode(gif)[:6] == b"GIF89a", f"the best's clip {clip!r}: {line(v)}")
        check(v.status().startswith(f"replay of {name} "),
              f"after the clip the page shows {v.status()!r}")
        said = wait_for(lambda: line(v) if line(v)[0] == "matched" else None, 120,
                        "the replay's line")
        check(said[0] == "matched", f"the replay in Chromium says {said}")
        check(v.page.evaluate(STORED_FILES) == v.page.evaluate(STORED_FILES) and
              len(v.page.evaluate(STORED_FILES)) == 1, "the replay stored a recording")
    return name, data, listed[0][1]


def case_recorded_elsewhere(args):
    """A lap recorded in Chromium verifies on the desktop to its table, its time and
    its digest, with the clock moved up after lateness; its share link, opened in the
    engine, is verified in one line, then replays with every picture matching; with its
    last checkpoint changed, the page's worker says in one line that it does not
    reproduce on this build, the build that made it and where it went apart, and
    the game plays as without the link, with no Clip to offer."""
    name, data, best = record_lap(args)
    with tempfile.TemporaryDirectory() as folder:
        file = os.path.join(folder, name)
        with open(file, "wb") as f:
            f.write(data)
        code, out, err = verify(args, file)
    check(code == 0 and err == "", f"--verify: {code} {err!r}\n{out}")
    check("Pictures: matched the digest" in out, f"--verify says\n{out}")
    moved = re.search(r"moved up (\d+) times after lateness", out)
    check(moved and int(moved.group(1)) >= 1, f"no lateness in the recording:\n{out}")
    race = re.search(r"Race of player 1: (\d+\.\d\d s)", out)
    check(race and "track 1, 1 lap" in out, f"--verify shows no race of track 1:\n{out}")
    check(best == f"Track 1, 1 lap, class 3: {race.group(1)}",
          f"the page lists {best!r}, the desktop's race is {race.group(1)}")

    with Visit(argparse.Namespace(**{**vars(args), "engine": "chromium"})) as v:
        wait_panel(v)
        link = link_of(v, data)
    check(len(link) < 2000, f"the share link is {len(link)} characters long")
    fragment = link[link.index("#"):]
    with Visit(args, path=fragment) as v:
        wait_for(lambda: v.status().startswith("replay of the link "), 20, "the link's replay")
        check(line(v) == ["verified", f"the link: verified on this build, class 3: track 1, "
                                      f"1 lap, {race.group(1)}"], f"the link says {line(v)}")
        said = wait_for(lambda: line(v) if line(v)[0] != "verified" else None, 150,
                        "the replay's line")
        check(said == ["matched", f"the link: the pictures matched the recording "
                                  f"({said[1].split('(')[-1]}"], f"the replay says {said}")
        check(v.page.evaluate(STORED_FILES) == {}, "the replay stored a recording")

    # Its last checkpoint changed, the file sealed again: its verification goes apart
    # there and says when, in one line, with the build that made it; its replay goes
    # apart at the same moment, and so does its clip, and none is made.
    body = bytearray(data[:-8])
    body[-12] ^= 0xFF
    build = re.match(r"\S+: turtles (\S+),", out).group(1)
    with Visit(args, path="#replay=" + base64.urlsafe_b64encode(
            deflate_raw(rec.seal(bytes(body)))).decode().rstrip("="), before=CATCH_DOWNLOAD) as v:
        said = wait_for(lambda: line(v), 30, "the changed recording's line")
        apart = re.fullmatch(
            r"the link: does not reproduce on this build \(\S+\); it was made by turtles " +
            re.escape(build) + r": (the replay went apart from the recording at \d+\.\d\d s: "
            r"the pictures differ \(frames \d+ to \d+, up to \d+\.\d\d s\))", said[1])
        check(said[0] == "desync" and apart, f"it says {said}")
        replayed = wait_for(lambda: line(v) if line(v) != said else None, 150,
                            "the changed recording's replay to go apart")
        check(replayed == ["desync", "the link: " + apart.group(1)],
              f"its replay says {replayed}, its verification {said}")
        v.page.evaluate("document.getElementById('clip-replay').click()")
        wait_for(lambda: line(v) == said, 30, "the changed recording's clip to go apart")
        check(not v.page.evaluate("window.caughtDownload || null"),
              "a clip was made of the changed recording")


def desktop_lap(args):
    """A lap of track 1 played in the desktop's window, setup's 386 chosen first: the
    bytes of the recording kept in its recordings/."""
    desktop(args, "--bests")  # skipped without a desktop build
    if not os.access(args.xsend, os.X_OK):
        raise Skipped(f"no {args.xsend}: the release preset builds it")
    with Xvfb() as x:
        p, w = start_turtles(args, x, choose_class(args, x, CPU_386))
        with p:
            laps.lap_by_keys(x, w)
            x.xdotool("key", "space")
            w.wait_screen(menu_shown, "the menu after the table of times")
            time.sleep(0.5)
            w.click(inside(EXIT))
            check(p.finish() == (0, CREDIT, ""), "the desktop's end after Exit")
            kept = os.listdir(os.path.join(p.dir, "recordings"))
            check(len(kept) == 1, f"the desktop's recordings/ holds {kept}")
            with open(os.path.join(p.dir, "recordings", kept[0]), "rb") as f:
                return f.read()


def gif_images(data):
    """Each image of a GIF as ImageMagick reads it, unlaid: its place and size, its
    delay, its disposal and the digest of its pixels (transparent ones as such)."""
    with tempfile.NamedTemporaryFile(suffix=".gif") as f:
        f.write(data)
        f.flush()
        got = subprocess.run(["identify", "-format", "%X%Y %wx%h %T %D %#\n", f.name],
                             capture_output=True, text=True, timeout=300)
    check(got.returncode == 0, f"identify: {got.stderr}")
    return got.stdout.splitlines()


def case_desktop_recording(args):
    """A lap recorded in the desktop's window is verified in one line and plays in the
    page from the link turtles --link makes of it, every picture matching, and nothing
    is stored. Its Clip, asked for twice while the player races, is made in the
    page's worker, twice and in turn: the race runs on (its pictures keep coming and
    the keys steer it to the table of times), the line says how far each clip is,
    and each is the desktop's very clip (turtles --clip): the same images, each in the
    same place for the same time."""
    data = desktop_lap(args)
    with tempfile.TemporaryDirectory() as folder:
        file = os.path.join(folder, "lap.trec")
        with open(file, "wb") as f:
            f.write(data)
        code, out, err = desktop(args, "--link", file, "--base", "http://page/")
        check(code == 0 and err == "" and out.startswith("http://page/#replay="),
              f"--link: {code} {err!r} {out!r}")
        clip = os.path.join(folder, "lap.gif")
        code, _, err = desktop(args, "--clip", file, clip)
        check(code == 0 and err == "", f"--clip: {code} {err!r}")
        with open(clip, "rb") as f:
            desktop_clip = f.read()
    with Visit(args, path=out.strip()[len("http://page/"):], before=CATCH_DOWNLOAD) as v:
        wait_for(lambda: v.status().startswith("replay of the link "), 20, "the link's replay")
        check(line(v)[0] == "verified" and line(v)[1].startswith(
            "the link: verified on this build, class 3: track 1, 1 lap, "), f"it says {line(v)}")
        said = wait_for(lambda: line(v) if line(v)[0] != "verified" else None, 150,
                        "the replay's line")
        check(said[0] == "matched", f"the desktop's recording in the page: {said}")
        check(v.page.evaluate(STORED_FILES) == {}, "the replay stored a recording")

        v.page.evaluate("document.getElementById('setup').click()")
        run_setup(v, CPU_386)
        to_menu(v)
        one_lap(v)
        v.page.click(inside(PLAY))
        v.wait_screen(get_ready, "the get-ready screen")
        v.page.key("Up")
        v.wait_screen(racing_on_track_1, "the race on track 1", view=v.page.field)
        v.page.evaluate("window.lines = []; new MutationObserver(() => lines.push("
                        f"{LINE}.textContent)).observe({LINE}, {{childList: true}});"
                        "document.getElementById('clip-replay').click();"
                        "document.getElementById('clip-replay').click()")
        drive_lap(v)
        v.wait_drawn(times_shown, "the table of times after the lap beside the clips")
        check(v.status() == "turtles", f"beside the clips the page shows {v.status()!r}")
        made = wait_for(lambda: v.page.evaluate("window.caughtDownloads.length === 2 && "
                                                "caughtDownloads"), 120, "the two clips")
        lines = v.page.evaluate("lines")
        check(any(re.fullmatch(r"clip of the link: \d+\.\d s of \d+\.\d s", l) for l in lines)
              and "clip of the link: waits for the clip before it" in lines,
              f"the lines while the clips were made: {lines}")
        for name, gif in made:
            gif = base64.b64decode(gif)
            check(stamped_now(name, "turtles_%Y-%m-%d_%H%M%S.gif") and
                  f"the link: the clip {name} is made ({len(gif_images(gif))} images, "
                  f"{-(-len(gif) // 1024)} KB)" in lines, f"the clip {name!r}, the lines {lines}")
            page_images, desktop_images = gif_images(gif), gif_images(desktop_clip)
            check(gif[:6] == b"GIF89a" and page_images == desktop_images,
                  f"the page's clip: {len(page_images)} images, the desktop's "
                  f"{len(desktop_images)}; the first that differ: " +
                  str(next(((a, b) for a, b in zip(page_images, desktop_images) if a != b),
                           None)))


def desktop_two_players(args):
    """A series of two players played in the desktop's window (laps.two_players_by_keys),
    setup's 386 chosen first: the bytes of the recording kept in its recordings/."""
    desktop(args, "--bests")  # skipped without a desktop build
    if not os.access(args.xsend, os.X_OK):
        raise Skipped(f"no {args.xsend}: the release preset builds it")
    with Xvfb() as x:
        p, w = start_turtles(args, x, choose_class(args, x, CPU_386))
        with p:
            laps.two_players_by_keys(x, w)
            time.sleep(0.5)
            w.click(inside(EXIT))
            check(p.finish() == (0, CREDIT, ""), "the desktop's end after Exit")
            kept = os.listdir(os.path.join(p.dir, "recordings"))
            check(len(kept) == 1, f"the desktop's recordings/ holds {kept}")
            with open(os.path.join(p.dir, "recordings", kept[0]), "rb") as f:
                return f.read()


def page_visible(v, visible):
    """The page's tab hidden or shown again, as the browser tells it."""
    v.page.evaluate(f"(() => {{ for (const [key, value] of [['hidden', {str(not visible).lower()}],"
                    f" ['visibilityState', '{'visible' if visible else 'hidden'}']])"
                    " Object.defineProperty(document, key, {value, configurable: true});"
                    " document.dispatchEvent(new Event('visibilitychange'));"
                    " delete document.hidden; delete document.visibilityState; })()")


def case_jumps(args):
    """A series of two players recorded in the desktop's window plays in the page from
    its link, opening at the first race's get-ready screen, the status saying its time,
    its length and its speed. From the start (its button) it plays as a whole replay up
    to the second race's get-ready screen, each get-ready screen's picture taken as it
    shows; paused there, the buttons jump: Previous race to the first race's, Next race
    to the second's, each the picture the whole replay showed there, pixel for pixel;
    Next lap twice to the second race's start and its lap line, the field with the turtle
    at the line. Going on, a hidden tab pauses it, the picture standing still and the
    status saying why, and it goes on once shown. Its end keeps the table of times, the
    status says the result and the line that the pictures matched; Play again clears
    the line."""
    data = desktop_two_players(args)
    with tempfile.TemporaryDirectory() as folder:
        file = os.path.join(folder, "two.trec")
        with open(file, "wb") as f:
            f.write(data)
        code, out, err = desktop(args, "--link", file, "--base", "http://page/")
        check(code == 0 and err == "", f"--link: {code} {err!r}")
    with Visit(args, path=out.strip()[len("http://page/"):]) as v:
        screen = lambda: picture_of(v.page.screen())  # noqa: E731
        click = lambda button: v.page.evaluate(  # noqa: E731
            f"document.getElementById('replay-{button}').click()")
        replaying = re.compile(r"replay of the link \d+:\d\d / \d+:\d\d, 1x(, paused)?.*")
        v.wait_screen(get_ready, "the replay opening at the first race's get-ready screen", 30)
        check(replaying.fullmatch(v.status()), f"the replay's status: {v.status()!r}")

        click("start")
        v.wait_screen(lambda s: not get_ready(s), "the replay from its start", 20)
        ready = []
        for n in (1, 2):
            v.wait_screen(lambda s: get_ready(s) and picture_of(s) not in ready,
                          f"the whole replay's get-ready screen of player {n}", 60)
            time.sleep(0.3)
            if n == 2:
                click("pause")
            ready.append(screen())
        wait_for(lambda: ", paused" in v.status(), 10, "the paused status")
        check(screen() == ready[1], "the get-ready screen changed as the replay paused")

        def shows(n):
            return lambda: wait_for(lambda: screen() == ready[n - 1], 20,
                                    f"player {n}'s get-ready screen as the whole replay showed it")

        def at_the_lap_line():
            f = wait_for(lambda: racing_on_track_1(v.field()) and v.field, 20,
                         "the field at the lap line")
            check(laps.turtle_pixels(f(), near=(160, 25)), "no turtle at the lap line")

        for buttons, then in [(["previous"], shows(1)), (["next"], shows(2)),
                              (["previous", "next"], shows(2)),
                              (["lap", "lap"], at_the_lap_line),
                              (["previous"], shows(1)), (["next"], shows(2))]:
            for button in buttons:
                click(button)
            then()
            check(", paused" in v.status(), f"after {buttons}: {v.status()!r}")

        click("pause")
        wait_for(lambda: replaying.fullmatch(v.status()) and "paused" not in v.status(), 10,
                 "the replay going on")
        v.wait_screen(racing_on_track_1, "the second race going on", 20, view=v.field)
        page_visible(v, False)
        wait_for(lambda: v.status().endswith(", paused: the tab is hidden"), 10,
                 "the status of a replay in a hidden tab")
        time.sleep(0.5)
        held = screen()
        time.sleep(1)
        check(screen() == held, "the replay in a hidden tab went on")
        page_visible(v, True)
        wait_for(lambda: "paused" not in v.status(), 10, "the replay going on once shown")
        wait_for(lambda: screen() != held, 10, "the replay's picture going on once shown")

        said = wait_for(lambda: line(v) if line(v) and line(v)[0] != "verified" else None, 90,
                        "the replay's line at its end")
        check(said[0] == "matched" and said[1].startswith(
            "the link: the pictures matched the recording ("), f"the replay's end: {said}")
        wait_for(lambda: v.status().startswith(
            "replay of the link ended: the pictures matched; times: "), 10,
            "the status of the replay's end")
        v.wait_screen(table_of_times, "the table of times kept at the replay's end", 10)
        kept = screen()
        time.sleep(1)
        check(screen() == kept, "the picture at the replay's end changed")
        check(v.page.evaluate("!document.getElementById('again').hidden"),
              "no Play again at the replay's end")
        v.page.evaluate("document.getElementById('again').click()")
        # The page has no processor class yet: setup comes first.
        wait_for(lambda: v.status() == "setup", 20, "the game's setup after Play again")
        check(line(v) is None, f"the replay's line after Play again: {line(v)}")


def case_storage_refused(args):
    """With the browser's storage refused, a lap's series is kept for the visit: the
    panel lists its best and says so in one line, the game plays on, and nothing is
    in the store."""
    with Visit(args, before=REFUSE_INDEXEDDB) as v:
        run_setup(v, CPU_386)
        to_menu(v)
        wait_panel(v)
        race_lap(v)
        listed = wait_for(lambda: bests(v) or None, 10, "the visit's personal best")
        check(len(listed) == 1 and listed[0][1].startswith("Track 1, 1 lap, class 3: "),
              f"the bests: {listed}")
        check(line(v) == ["storage", "The browser refused its storage: the recordings are "
                                     "kept for this visit only."], f"the line: {line(v)}")
        check(v.status() == "turtles" and menu_shown(v.page.screen()),
              f"after the lap the page shows {v.status()!r}")
        check(len(decoded(v.page.evaluate(FOLDER_FILES))) == 1, "the visit keeps no recording")


def case_store_follows_keeper(args):
    """More recordings than the keeper keeps: once a series is kept, the store holds
    just what the keeper left in the folder (the newest 50 and the best), the older
    ones it let go deleted from the browser's storage as well."""
    with Visit(args) as v:
        run_setup(v, CPU_386)
        to_menu(v)
        wait_panel(v)
        race_lap(v)
        first = wait_for(lambda: decoded(v.page.evaluate(STORED_FILES)) or None, 10,
                         "the lap's recording in the store")
        data = base64.b64encode(next(iter(first.values()))).decode()
        # Older series of the same lap, as the keeper names them: the oldest is the best.
        v.page.evaluate(f"(() => {{ const b = Uint8Array.from(atob('{data}'), c => c.charCodeAt(0));"
                        " for (let i = 10; i < 70; ++i) FS.writeFile(RecordingsStore.dir +"
                        " `/2000-01-01-0000${i}_track1_1lap_class3.trec`, b); })()")
        v.page.click(inside(PLAY))
        v.wait_screen(get_ready, "the get-ready screen of the second race")
        v.page.key("Up")
        v.wait_screen(racing_on_track_1, "the second race on track 1", view=v.page.field)
        drive_lap(v)
        v.wait_drawn(times_shown, "the table of times after the second lap")
        v.page.key("space")
        v.wait_screen(menu_shown, "the menu after the second lap")
        # The best is the second lap, or else the oldest of the same time.
        kept = lambda: decoded(v.page.evaluate(FOLDER_FILES))
        wait_for(lambda: len(kept()) <= 50 + 1, 10, "the keeper to let the oldest go")
        wait_for(lambda: decoded(v.page.evaluate(STORED_FILES)).keys() == kept().keys(), 10,
                 "the store to hold what the folder holds")


def bad_links():
    """(what, the fragment's data, the line's end)."""
    good = rec.recording()
    raw = lambda b: base64.urlsafe_b64encode(deflate_raw(b)).decode().rstrip("=")
    return [
        ("empty", "", "the link: carries no recording"),
        ("not base64url", "a+b/c", "the link: is damaged (its recording is not base64url)"),
        # Cut at a whole group of four letters, so that what is left is base64url.
        ("cut short", raw(good)[:len(raw(good)) // 8 * 4],
         "the link: is cut short or damaged (its recording does not decompress)"),
        ("another program's", raw(rec.recording(program="setup")),
         "the link: is a recording of setup, which the page does not replay"),
        ("newer", raw(rec.recording(version=rec.VERSION + 1)),
         f"the link: a recording of a newer version ({rec.VERSION + 1}) than this build reads "
         f"({rec.VERSION})"),
        ("not a recording", raw(b"GIF89a" + bytes(40)), "the link: not a recording of this game"),
    ]


def deflate_raw(data):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


def case_bad_links(args):
    """Links that cannot be played, each answered in one line naming the link and
    what is wrong; nothing is stored and the game plays as without the link."""
    for what, data, said in bad_links():
        with Visit(args, path="#replay=" + data) as v:
            wait_program(v, "setup", 20, f"setup after a link {what}")
            got = wait_for(lambda: line(v), 10, f"the line for a link {what}")
            check(got == ["unusable", said], f"a link {what}: {got}")
            check(v.page.evaluate(STORED_FILES) == {} and
                  v.page.evaluate(FOLDER_FILES) == {}, f"a link {what} stored a recording")


def case_bad_files(args):
    """Files opened that cannot be played (the reader's own table of damage), each
    answered in one line from the page's worker naming the file, while the running
    game plays on; last, one whose replay goes apart, said so in one line and then
    replayed; nothing is stored."""
    if args.engine != "chromium":
        raise Skipped(f"{args.engine}: the case sets the file input through Chromium's "
                      "DevTools protocol")
    good = rec.recording()
    files = [
        ("empty.trec", b"", "empty.trec: cut short"),
        ("cut.trec", good[:len(good) - 3], "cut.trec: cut short"),
        ("magic.trec", b"XXXX" + good[4:], "magic.trec: not a recording of this game"),
        ("newer.trec", rec.recording(version=rec.VERSION + 1),
         f"newer.trec: a recording of a newer version ({rec.VERSION + 1}) than this build "
         f"reads ({rec.VERSION})"),
        ("setup.trec", rec.recording(program="setup"),
         "setup.trec: is a recording of setup, which the page does not replay"),
        ("huge.trec", rec.seal(rec.header() + rec.varint(1 << 40)),
         "huge.trec: damaged: its count of events is more than the file holds"),
        # Whole, but made by another build ("test") of a program that did not end there.
        ("apart.trec", good, re.compile(
            r"apart\.trec: does not reproduce on this build \([^)]+\); it was made by turtles "
            r"test: the replay went apart from the recording at \d+\.\d\d s: the program went "
            r"on past the end of the recording")),
    ]
    with Visit(args) as v, tempfile.TemporaryDirectory() as folder:
        run_setup(v, CPU_386)
        to_menu(v)
        wait_panel(v)
        for name, data, said in files:
            path = os.path.join(folder, name)
            with open(path, "wb") as f:
                f.write(data)
            v.page.evaluate(f"{LINE_BOX}.hidden = true")
            found = v.page.send("Runtime.evaluate", {
                "expression": "document.getElementById('open-recording')"})
            v.page.send("DOM.setFileInputFiles", {"files": [path],
                                                  "objectId": found["result"]["objectId"]})
            got = wait_for(lambda: line(v), 10, f"the line for {name}")
            check(got == ["unusable", said] if isinstance(said, str) else
                  got[0] == "desync" and said.fullmatch(got[1]), f"{name}: {got}")
            # One that goes apart still plays, to that moment.
            check(v.status() == "turtles" and menu_shown(v.page.screen()) if
                  isinstance(said, str) else wait_for(
                      lambda: v.status().startswith(f"replay of {name} "), 10,
                      f"the replay of {name}"),
                  f"after {name} the page shows {v.status()!r}")
        check(v.page.evaluate(STORED_FILES) == {} and v.page.evaluate(FOLDER_FILES) == {},
              "a damaged file was stored")


# --- the bests in reach

# Where the bests stand on screens of each shape: (what, the viewport's width and
# height in CSS pixels, its device pixel ratio, whether they stand beside the
# picture; else the Recordings button opens them over the page). 80% zoom of a
# 1366x768 screen is a viewport of 1707.5x960 at a ratio of 0.8.
PLACES = [
    ("1366x768 landscape", 1366, 768, 1, True),
    ("1366x768 at 80% zoom", 1708, 960, 0.8, True),
    ("390x844 portrait", 390, 844, 1, False),
    ("600x900 narrow", 600, 900, 1, False),
]
# Two bests of the player's, as the keeper names them.
BESTS = {
    "2026-12-30-101500_track1_1lap_class4.trec": rec.series(1, 1, [4321]),
    "2026-12-31-101500_track2_3laps_class4.trec": rec.series(2, 3, [9000, 8765]),
}
# An element's box, and whether it is seen: inside the viewport and on top at its
# centre, nothing over it.
SEEN = """((selector) => {
  const e = document.querySelector(selector);
  if (!e) return null;
  const r = e.getBoundingClientRect();
  const top = document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  return {box: [r.left, r.top, r.right, r.bottom], seen: r.width > 0 && r.height > 0 &&
          r.left >= 0 && r.top >= 0 && r.right <= innerWidth + 0.5 &&
          r.bottom <= innerHeight + 0.5 && !!top && e.contains(top)};
})(%s)"""
# The stage's room without the bests: the whole row the picture and the bests share.
ROOM = ("(() => { const s = document.getElementById('stage'), c = document.getElementById"
        "('screen'); return [document.getElementById('play').clientWidth, s.clientHeight,"
        " parseFloat(c.style.width), parseFloat(c.style.height)]; })()")
# Whether the element of that id is read whole: inside the viewport, nothing cut off.
WHOLE = ("((id) => { const e = document.getElementById(id),"
         " r = e.getBoundingClientRect();"
         " return r.left >= 0 && r.right <= innerWidth + 0.5 && r.height > 0 &&"
         " e.scrollWidth <= e.clientWidth + 1 && e.scrollHeight <= e.clientHeight + 1; })")
STATUS_WHOLE = WHOLE + "('status')"
# The page's line each time it changes, and whether it was read whole then.
WATCH_LINE = ("(() => { window.lines = []; const e = document.getElementById('replay-line');"
              " new MutationObserver(() => lines.push([e.textContent, " + WHOLE +
              "('replay-line')])).observe(e, {childList: true}); })()")
BEST_BUTTONS = [f"#bests li[data-file='{name}'] .{b}" for name in BESTS
                for b in ("watch", "share", "clip")]


def seen(v, selector):
    return v.page.evaluate(SEEN % json.dumps(selector))["seen"]


def viewport_click(v, selector):
    """A real click at the middle of an element, given as a point of the 640x480
    screen over the canvas's box, which the engines' pointers take."""
    left, top, right, bottom = v.page.evaluate(SEEN % json.dumps(selector))["box"]
    cl, ct, cw, ch = v.page.canvas_box()
    v.page.click((((left + right) / 2 - cl) * 640 / cw - 0.5,
                  ((top + bottom) / 2 - ct) * 480 / ch - 0.5))


def picture_keeps_size(v, what):
    """The picture's box is the largest 4:3 box of the stage's room without the bests."""
    def settled():
        width, height, got_w, got_h = v.page.evaluate(ROOM)
        wanted = (height * 4 // 3, height) if width * 3 > height * 4 else (width, width * 3 // 4)
        return (got_w, got_h) == wanted or None
    try:
        wait_for(settled, 5, f"the picture's box at {what}")
    except Exception:
        raise Failure(f"at {what} the room and the picture's box are {v.page.evaluate(ROOM)}")


def case_bests_in_reach(args):
    """The bests in reach on screens of every shape: beside the picture in landscape
    (at 80% zoom too), the picture's box as large as without them; else behind the
    Recordings button, which opens them over the page by the keyboard and the pointer,
    Escape and Close closing them again and never reaching the game. Everywhere the
    header's status whole, each best's Watch, Share and Clip seen."""
    with Visit(args) as v:
        wait_program(v, "setup", 20, "setup")
        wait_panel(v)
        for name, series in BESTS.items():
            data = base64.b64encode(rec.recording(events=[(10, rec.SERIES, series)])).decode()
            v.page.evaluate(f"FS.writeFile(RecordingsStore.dir + '/{name}', Uint8Array.from("
                            f"atob('{data}'), c => c.charCodeAt(0)))")
        v.page.evaluate("Module.onRecordingsKept('')")
        check(sorted(f for f, _ in bests(v)) == sorted(BESTS), f"the bests: {bests(v)}")
        for what, width, height, ratio, beside in PLACES:
            try:
                v.page.set_viewport(width, height, ratio)
            except engines.Unsupported as unsupported:
                print(f"{what}: not tried: {unsupported}")
                continue
            picture_keeps_size(v, what)
            check(v.page.evaluate(STATUS_WHOLE), f"at {what} the status is cut short")
            shower = seen(v, "#show-recordings")
            if beside:
                strip = v.page.evaluate(SEEN % json.dumps("#recordings"))
                check(strip["seen"] and not shower, f"at {what} the strip is {strip}, the "
                      f"button {'seen' if shower else 'hidden'}")
                check(strip["box"][0] >= v.page.canvas_box()[0] + v.page.canvas_box()[2] - 0.5,
                      f"at {what} the strip {strip['box']} is not beside the picture")
                unseen = [b for b in BEST_BUTTONS if not seen(v, b)]
                check(not unseen, f"at {what} these are not seen: {unseen}")
                continue
            check(shower and not seen(v, "#recordings"),
                  f"at {what} the Recordings button is {shower}, the strip seen")
            # By the keyboard: the button's Enter opens them, focus in them;
            # Escape closes them, the program none the wiser.
            v.page.evaluate("document.getElementById('show-recordings').focus()")
            v.page.key("Return")
            wait_for(lambda: seen(v, "#recordings"), 5, f"the bests over the page at {what}")
            unseen = [b for b in BEST_BUTTONS if not seen(v, b)]
            check(not unseen, f"over the page at {what} these are not seen: {unseen}")
            check(v.page.evaluate("document.getElementById('recordings')"
                                  ".contains(document.activeElement)"),
                  f"at {what} the focus is not in the bests once opened")
            v.page.key("Escape")
            wait_for(lambda: not seen(v, "#recordings"), 5, f"Escape to close them at {what}")
            check(v.status() == "setup" and v.exit_code() is None and
                  v.page.evaluate("document.activeElement.id") == "show-recordings",
                  f"after Escape at {what}: {v.status()!r}, the focus on "
                  f"{v.page.evaluate('document.activeElement.id')!r}")
            # By the pointer: the button opens them, their Close closes them.
            viewport_click(v, "#show-recordings")
            wait_for(lambda: seen(v, "#recordings"), 5, f"the button's click at {what}")
            viewport_click(v, "#close-recordings")
            wait_for(lambda: not seen(v, "#recordings") and seen(v, "#show-recordings"), 5,
                     f"Close at {what}")
        wait_parts(v, "the page's later parts")


# How the browser answers Share's copy: (what, the page's clipboard as a script, the
# line's kind).
CLIPBOARDS = [
    ("copied", "{writeText: (t) => { window.copied = t; return Promise.resolve(); }}", "copied"),
    ("refused", "{writeText: (t) => { window.copied = t; return Promise.reject("
                "new DOMException('Write permission denied.', 'NotAllowedError')); }}",
     "uncopied"),
    ("no clipboard", "undefined", "uncopied"),
]
SAID = {
    "copied": "The link to the race was copied: paste it to share the race.",
    "uncopied": "The browser did not let the page copy the link: it is selected in "
                "Recordings, copy it with Ctrl+C.",
}


def case_share_line(args):
    """Share says in the page's line that the best's link was copied, or that the
    browser would not and how to copy it from where it stands selected; and a bad
    file opened after a replay is said in that line, never beside the replay's Clip."""
    with Visit(args) as v:
        wait_program(v, "setup", 20, "setup")
        wait_panel(v)
        v.page.set_viewport(1366, 768)
        name = next(iter(BESTS))
        data = base64.b64encode(rec.recording(events=[(10, rec.SERIES, BESTS[name])])).decode()
        v.page.evaluate(f"FS.writeFile(RecordingsStore.dir + '/{name}', Uint8Array.from("
                        f"atob('{data}'), c => c.charCodeAt(0))); Module.onRecordingsKept('')")
        wait_for(lambda: seen(v, "#bests li .share"), 10, "the best's Share beside the picture")
        for what, clipboard, kind in CLIPBOARDS:
            v.page.evaluate(f"Object.defineProperty(navigator, 'clipboard', {{configurable: true,"
                            f" value: {clipboard}}}); window.copied = null;"
                            f" {LINE_BOX}.hidden = true")
            viewport_click(v, "#bests li .share")
            got = wait_for(lambda: line(v), 10, f"Share's line when {what}")
            link = v.page.evaluate("document.getElementById('share-link').value")
            check(got == [kind, SAID[kind]], f"Share's line when {what}: {got}")
            check(link.startswith(v.site.url + "#replay=") and
                  v.page.evaluate("window.copied") in (None if clipboard == "undefined" else link,),
                  f"when {what} the link is {link!r}, the clipboard given "
                  f"{v.page.evaluate('window.copied')!r}")
            check(v.page.evaluate("(() => { const e = document.getElementById('share-link');"
                                  " return e.selectionStart === 0 && e.selectionEnd === e.value"
                                  ".length; })()") and seen(v, "#share-link"),
                  f"when {what} the link is not shown selected")
        # A replay of the best, then a file that cannot be played.
        v.page.evaluate("document.querySelector('#bests li .watch').click()")
        wait_for(lambda: v.status().startswith(f"replay of {name} "), 15, "the best's replay")
        wait_for(lambda: seen(v, "#clip-replay"), 10, "the replay's Clip")
        wait_for(lambda: line(v), 30, "the replay's own line")  # it ends at once
        v.page.evaluate("window.bad = new File([new Uint8Array(10)], 'bad.trec'); 0")
        v.page.evaluate("(() => { const t = new DataTransfer(); t.items.add(window.bad);"
                        " const input = document.getElementById('open-recording');"
                        " input.files = t.files; input.dispatchEvent(new Event('change')); })()")
        said = wait_for(lambda: (lambda now: now and now[1].startswith("bad.trec") and now)(
            line(v)), 10, "the bad file's line")
        check(said[0] == "unusable", f"the bad file's line: {said}")
        at, clip = (v.page.evaluate(SEEN % json.dumps(s))["box"]
                    for s in ("#replay-line", "#clip-replay"))
        check((at[3] <= clip[1] or clip[3] <= at[1]) and seen(v, "#clip-replay") and
              "bad.trec" not in v.page.evaluate("document.getElementById('recordings')"
                                                ".textContent"),
              f"the bad file's line {at} stands beside the replay's Clip {clip}")
        wait_parts(v, "the page's later parts")


# --- the Screenshot button

# What a button downloads (the screenshot's PNG, a clip), caught at the link it clicks:
# the last one, and all of them in turn.
CATCH_DOWNLOAD = """
  HTMLAnchorElement.prototype.click = function () {
    if (!this.download) return;
    fetch(this.href).then(r => r.arrayBuffer()).then(b => {
      const bytes = new Uint8Array(b);
      let binary = '';
      for (let i = 0; i < bytes.length; i += 0x8000) {
        binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      }
      window.caughtDownload = [this.download, btoa(binary)];
      (window.caughtDownloads = window.caughtDownloads || []).push(caughtDownload);
    });
  };
"""


def png_chunks(data):
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "the download is not a PNG file")
    at, out = 8, []
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        crc = struct.unpack(">I", data[at + 8 + length:at + 12 + length])[0]
        check(zlib.crc32(kind + body) == crc, f"the {kind} chunk's CRC is wrong")
        out.append((kind, body))
        at += 12 + length
    return out


def png_pixels(data):
    """(width, height, RGB rows, pHYs as (x, y, unit) or None) of an 8-bit RGB or RGBA
    PNG."""
    chunks = png_chunks(data)
    width, height, depth, colour = struct.unpack(">IIBB", chunks[0][1][:10])
    check(chunks[0][0] == b"IHDR" and depth == 8 and colour in (2, 6),
          f"the PNG's header: {chunks[0]}")
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    stride, rows, prior = width * channels, [], bytes(width * channels)
    for y in range(height):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b, c = prior[i], prior[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prior = bytes(line)
        rows.append(bytes(v for x in range(width) for v in line[x * channels:x * channels + 3]))
    phys = [struct.unpack(">IIB", body) for kind, body in chunks if kind == b"pHYs"]
    check(len(phys) <= 1, f"the PNG has {len(phys)} pHYs chunks")
    check([kind for kind, _ in chunks].index(b"IDAT") > ([kind for kind, _ in chunks].index(b"pHYs")
          if phys else 0), "the pHYs chunk comes after the image data")
    return width, height, rows, phys[0] if phys else None


def shot(v, what):
    """The Screenshot button's PNG, as (width, height, RGB rows, pHYs)."""
    v.page.evaluate("window.caughtDownload = null; document.getElementById('screenshot').click()")
    name, data = wait_for(lambda: v.page.evaluate("window.caughtDownload"), 10,
                          f"the screenshot of {what}")
    check(stamped_now(name, "turtles-%Y-%m-%d-%H%M%S.png"), f"the download is {name}")
    return png_pixels(base64.b64decode(data))


def composed(v, what):
    """The picture composed whole now, in the tests' site, as (width, height, RGB rows)."""
    got = v.page.evaluate(COMPOSED)
    check(got, f"no picture composed for {what}")
    pw, ph, pixels = got
    rgba = base64.b64decode(pixels)
    return pw, ph, [bytes(v for x in range(pw) for v in rgba[(y * pw + x) * 4:(y * pw + x) * 4 + 3])
                    for y in range(ph)]


# The moments of the screenshot case, each of a picture that stands still so that two
# visits show the same one: (what, its size, its pHYs).
STILLS = [("the menu", (640, 480), None),
          ("the text screen after Exit", (640, 400), (6, 5, 0)),
          ("the race before the turtle moves", (320, 200), (6, 5, 0))]


def stills(v, take):
    """take(v, what) at each of STILLS: setup, the menu, Exit's text screen, and after
    Play again the race on track 1 begun by a key that does not move the turtle."""
    run_setup(v, CPU_386)
    to_menu(v)
    wait_panel(v)
    v.wait_still("the menu")
    taken = [take(v, STILLS[0][0])]
    v.page.click(inside(EXIT))
    v.wait_end()
    taken.append(take(v, STILLS[1][0]))
    v.page.evaluate("document.getElementById('again').click()")
    to_menu(v)
    v.page.click(inside(PLAY))
    v.wait_screen(get_ready, "the get-ready screen")
    v.page.key("space")
    v.wait_screen(racing_on_track_1, "the race on track 1", view=v.page.field)
    v.wait_still(STILLS[2][0])
    taken.append(take(v, STILLS[2][0]))
    return taken


def case_screenshot(args):
    """The Screenshot button of the site: the menu's is its 640x480 picture with no
    pHYs; Exit's text screen, after the program has ended, its 640x400 and the race's
    field its 320x200, each with a pHYs of 6 across to 5 down; each, pixel for pixel,
    the picture composed whole at the same still moment of a visit to the tests' site."""
    with Visit(args, before=CATCH_DOWNLOAD) as v:
        shots = stills(v, shot)
    with Visit(args, composed=True) as v:
        pictures = stills(v, composed)
    for (what, size, phys), (w, h, rows, got_phys), (pw, ph, picture) in zip(STILLS, shots,
                                                                               pictures):
        check(((w, h), got_phys) == (size, phys), f"{what}'s shot: {w}x{h}, pHYs {got_phys}")
        check((pw, ph) == (w, h) and rows == picture,
              f"{what}'s shot is not the picture composed whole ({pw}x{ph}): "
              f"{sum(a != b for a, b in zip(rows, picture))} rows differ")


CASES = cases_of(globals())


def options(parser):
    parser.add_argument("--game-dir", required=True)
    parser.add_argument("--xsend", required=True)


def prepare(args):
    args.game_dir = os.path.abspath(args.game_dir)
    args.preload = ""


if __name__ == "__main__":
    sys.exit(main(CASES, __doc__, ("screenshot",), options, prepare))
