#!/usr/bin/env python3
"""Browser tests of how the page loads, in every engine: program files that fail
(damaged, missing, cut off, never answered, of two builds, the server gone in the
middle), run-time files the network fails, the progress of a slow first load, the
site served gzipped, an offline worker that cannot be had or that the site lost, an
old page beside a newer build, and the key pad's arrows let go when the finger is
lost to the page.

Usage: load_test.py CASE --site DIR [--engine chromium|firefox|webkit]
       load_test.py --list    (its cases, one a line)

The copies of the site are served by harness.faulty_site, whose server answers a
file with a status, cuts it off, never answers it, sends it slowly, or stops
altogether; the case judges the page by its lines, its buttons, the files in the
module's game folder and the programs it runs.
"""

import gzip
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

from harness import game_tables as tables, screens
from harness.core import Failure, check, cases_of, stop, wait_for
from harness.faulty_site import Fault, FaultySite
from page_test import (FILE_SUMS, NEW_RULE_APPLIED, TABLET, WEB_SOURCES, Visit,
                       field_pixels, json_list, main, new_build, pad_key, sha256, shown,
                       to_menu_by_touch, wait_kept, wait_program)

HERE = os.path.dirname(os.path.abspath(__file__))
SERVE = os.path.join(HERE, "..", "..", "scripts", "serve.py")

UNKEPT_FIRST = ("The game could not be kept for offline play: it plays while the site can be "
                "reached.")
UNKEPT_LOST = "The site no longer keeps the game for offline play."
DAMAGED = "{} is damaged, or of another build."
MISSING = "{} is missing on the server."
UNREACHABLE = "{} could not be fetched: {}."


def load_line(v):
    """The load line's words and whether its Retry is offered, or None while hidden."""
    return v.page.evaluate("(() => { const l = document.getElementById('load');"
                           " return l.hidden ? null : [document.getElementById('load-words')"
                           ".textContent, !document.getElementById('retry').hidden]; })()")


def wait_failure(v, words, what, timeout=10):
    """Waits for the load line to say words, with Retry."""
    last = []

    def said():
        last[:] = [load_line(v)]
        return last[0] == [words, True]
    try:
        wait_for(said, timeout, what)
    except Failure:
        raise Failure(f"{what}: within {timeout} s the load line is {last[0]}, not "
                      f"{[words, True]}")


def click(v, button):
    v.page.evaluate(f"document.getElementById('{button}').click()")


def nothing_runs(v, what):
    """No program said to run, nor to have ended."""
    said = (v.status(), v.exit_code())
    check(said == ("", None), f"{what}: the page says {said[0]!r} (exit code {said[1]}), "
          "though nothing runs")


def copy_file(name, source):
    return lambda site, folder: shutil.copy(os.path.join(source, name), folder)


def truncated(site, folder):
    path = os.path.join(folder, "programs.wasm")
    with open(path, "rb") as f:
        data = f.read()
    with open(path, "wb") as f:
        f.write(data[:100000])


def corrupted(site, folder):
    path = os.path.join(folder, "programs.wasm")
    with open(path, "r+b") as f:
        f.seek(50000)
        part = f.read(64)
        f.seek(50000)
        f.write(bytes(b ^ 0x5a for b in part))


def other_build(folder):
    """The site of folder made another build, in a folder of its own: its programs.wasm
    has a section more (a module as good, but not the same bytes)."""
    other = tempfile.mkdtemp(prefix="web-site-other-")
    for name in os.listdir(folder):
        shutil.copy(os.path.join(folder, name), other)
    with open(os.path.join(other, "programs.wasm"), "ab") as f:
        f.write(bytes([0, 7, 5]) + b"build" + b"x")  # a custom section named "build"
    subprocess.run(["cmake", f"-DSITE_DIR={other}", f"-DSOURCE_DIR={WEB_SOURCES}", "-P",
                    os.path.join(WEB_SOURCES, "stamp.cmake")], check=True, capture_output=True,
                   timeout=60)
    return other


def half_uploaded(site, folder):
    """The page and programs.js of a new build uploaded, its programs.wasm not yet."""
    site.other = other_build(folder)
    for name in ("index.html", "programs.js"):
        shutil.copy(os.path.join(site.other, name), folder)


def upload_rest(site, folder):
    shutil.copy(os.path.join(site.other, "programs.wasm"), folder)
    shutil.rmtree(site.other, ignore_errors=True)


def faulty(name, fault):
    return lambda site, folder: site.fail(name, fault)


def mended(site, folder):
    site.mend()


# Each way a program file fails: how the copy or its server is broken, how it is
# mended, and what the load line says.
BROKEN_PROGRAM_FILES = [
    ("programs.wasm truncated", truncated, None, DAMAGED.format("programs.wasm")),
    ("programs.wasm corrupted", corrupted, None, DAMAGED.format("programs.wasm")),
    ("programs.wasm answering 404", faulty("programs.wasm", Fault.status(404)), mended,
     MISSING.format("programs.wasm")),
    ("programs.wasm answering 503", faulty("programs.wasm", Fault.status(503)), mended,
     UNREACHABLE.format("programs.wasm", "the server answered 503")),
    ("programs.wasm cut off", faulty("programs.wasm", Fault.cut(100000)), mended,
     UNREACHABLE.format("programs.wasm", "the transfer broke off")),
    ("programs.wasm never answering", faulty("programs.wasm", Fault.silent()), mended,
     UNREACHABLE.format("programs.wasm", "the server did not answer")),
    ("programs.js answering 404", faulty("programs.js", Fault.status(404)), mended,
     MISSING.format("programs.js")),
    ("programs.js cut off", faulty("programs.js", Fault.cut(50000)), mended,
     UNREACHABLE.format("programs.js", "the transfer broke off")),
    ("the page and programs.js of a build whose programs.wasm is not uploaded yet",
     half_uploaded, upload_rest, DAMAGED.format("programs.wasm")),
]


def case_program_files_broken(args):
    """A program file that fails to load: within 10 s one line says which, and whether it
    is missing, damaged or unreachable, with Retry; Setup clicked then claims nothing
    runs; once the file is mended, Retry starts setup."""
    for label, broken, mend, words in BROKEN_PROGRAM_FILES:
        holder = {}

        def serve(folder):
            site = FaultySite(folder)
            holder["site"] = site
            broken(site, folder)
            return site
        with Visit(args, serve=serve) as v:
            site = holder["site"]
            wait_failure(v, words, label)
            nothing_runs(v, label)
            click(v, "setup")
            wait_failure(v, words, f"{label}, Setup clicked")
            nothing_runs(v, f"{label}, Setup clicked")
            (mend or copy_file("programs.wasm", args.site))(site, v.folder)
            click(v, "retry")
            wait_program(v, "setup", 20, f"{label}: setup after Retry")
            v.wait_screen(screens.first_screen, f"{label}: setup's first screen after Retry")
            check(load_line(v) is None, f"{label}: the load line stays: {load_line(v)}")


def case_server_gone_while_loading(args):
    """The server stops while programs.wasm comes: the line says it cannot be reached,
    and once the server is back on its port, Retry starts setup."""
    holder = {}

    def serve(folder):
        holder["site"] = site = FaultySite(folder)
        site.fail("programs.wasm", Fault.slow(40000))
        return site
    with Visit(args, serve=serve) as v:
        site = holder["site"]
        wait_for(lambda: site.sent.get("programs.wasm", 0) > 30000, 20,
                 "the first part of programs.wasm")
        site.stop()
        wait_failure(v, UNREACHABLE.format("programs.wasm", "the server cannot be reached"),
                     "the server gone")
        nothing_runs(v, "the server gone")
        site.mend()
        site.start()
        click(v, "retry")
        wait_program(v, "setup", 20, "setup after the server came back")
        v.wait_screen(screens.first_screen, "setup's first screen after the server came back")


def game_file(v, name):
    data = v.page.evaluate(f"(() => {{ try {{ return Array.from(FS.readFile('/game/{name}'));"
                           " } catch (e) { return null; } })()")
    return None if data is None else bytes(data)


def case_runtime_files_retried(args):
    """A run-time file answered 503 once is fetched again: it is in the game folder as
    the site has it, and setup draws its first screen. One that keeps failing is said
    as the network's failure, with no program run, and Retry then starts setup. A file
    missing from the site is not there, as in a game folder without it, and Play again
    fetches it anew."""
    for name in ("egavga.bgi", "lcom.chr", "trip.chr"):
        holder = {}

        def serve(folder):
            holder["site"] = site = FaultySite(folder)
            site.fail(name, Fault.status(503), times=1)
            return site
        with Visit(args, serve=serve) as v:
            wait_program(v, "setup", 20, f"{name} answered 503 once: setup")
            v.wait_screen(screens.first_screen, f"{name} answered 503 once: setup's first screen")
            with open(os.path.join(args.site, name), "rb") as f:
                check(game_file(v, name) == f.read(),
                      f"{name} answered 503 once: the game folder's copy is not the site's")

    holder = {}

    def serve(folder):
        holder["site"] = site = FaultySite(folder)
        site.fail("egavga.bgi", Fault.status(503))
        return site
    with Visit(args, serve=serve) as v:
        wait_failure(v, UNREACHABLE.format("egavga.bgi", "the server answered 503"),
                     "egavga.bgi answering 503")
        nothing_runs(v, "egavga.bgi answering 503")
        holder["site"].mend()
        click(v, "retry")
        wait_program(v, "setup", 20, "setup after Retry")
        v.wait_screen(screens.first_screen, "setup's first screen after Retry")

    def serve_without(folder):
        holder["site"] = site = FaultySite(folder)
        site.fail("egavga.bgi", Fault.status(404))
        return site
    with Visit(args, serve=serve_without) as v:
        code, text = v.wait_end()
        check((code, text) == (1, screens.SETUP_GRAPHICS_MISSING),
              f"without egavga.bgi: exit code {code} and text {text!r}")
        check(load_line(v) is None, f"without egavga.bgi the load line says {load_line(v)}")
        holder["site"].mend()
        click(v, "again")
        wait_program(v, "setup", 20, "setup after Play again")
        v.wait_screen(screens.first_screen, "setup's first screen after Play again")


PROGRESS = re.compile(r"Loading the game: (\d+) of (\d+) KB")


def case_progress(args):
    """A slow first load shows the kilobytes come of the total from its start: the line
    is there while the server has sent less than half of programs.wasm, counts up, and
    goes once setup runs. Setup clicked meanwhile claims nothing runs."""
    holder = {}
    sizes = json.loads(re.search(r"data-files='([^']*)'", open(
        os.path.join(args.site, "index.html")).read()).group(1))
    total = round(sum(size for size, _ in sizes.values()) / 1000)
    wasm = sizes["programs.wasm"][0]

    def serve(folder):
        holder["site"] = site = FaultySite(folder)
        site.fail("programs.wasm", Fault.slow(30000))
        return site
    with Visit(args, serve=serve) as v:
        site = holder["site"]
        seen = []

        def counted():
            line = load_line(v)
            got = line and PROGRESS.fullmatch(line[0])
            if got:
                seen.append((int(got.group(1)), int(got.group(2)), site.sent.get(
                    "programs.wasm", 0)))
            return got
        wait_for(counted, 10, "the progress line")
        first, shown_total, sent = seen[0]
        check(shown_total == total, f"the line says a total of {shown_total} KB, not {total}")
        check(sent < wasm / 2, f"the line came only once {sent} of {wasm} bytes of programs.wasm "
              "were sent")
        click(v, "setup")
        nothing_runs(v, "Setup clicked while the page loads")
        wait_for(lambda: counted() and seen[-1][0] > first + 20, 20, "the line to count up")
        wait_program(v, "setup", 30, "setup after the slow load")
        check(load_line(v) is None, f"the load line stays: {load_line(v)}")


class Served:
    """The folder served by scripts/serve.py, as ./run web serves the site."""

    def __init__(self, folder):
        self.proc = subprocess.Popen([sys.executable, SERVE, "--port", "0", folder],
                                     stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True)
        self.url = self.proc.stdout.readline().strip()
        if not self.url.startswith("http://127.0.0.1:"):
            self.close()
            raise Failure(f"serve.py did not start: {self.url!r}")

    def close(self):
        stop(self.proc)


def case_gzip(args):
    """./run web's server sends scripts, style sheets and the module gzipped to a client
    that takes gzip, and as they are to one that does not; the site has a gzipped copy
    beside each of them, of the same bytes; the page so served loads (gzipped transfers)
    and plays setup."""
    names = sorted(n for n in os.listdir(args.site) if n.endswith((".js", ".css", ".wasm")))
    for name in names:
        with open(os.path.join(args.site, name), "rb") as f:
            data = f.read()
        try:
            with open(os.path.join(args.site, name + ".gz"), "rb") as f:
                copy = gzip.decompress(f.read())
        except OSError as e:
            raise Failure(f"{name}: no gzipped copy beside it ({e})")
        check(copy == data, f"{name}.gz is not {name} gzipped")
    with Visit(args, serve=Served) as v:
        for name in names:
            for accept in ("gzip, deflate", None):
                request = urllib.request.Request(v.site.url + name)
                if accept:
                    request.add_header("Accept-Encoding", accept)
                with urllib.request.urlopen(request, timeout=10) as answer:
                    body, coding = answer.read(), answer.headers.get("Content-Encoding")
                with open(os.path.join(args.site, name), "rb") as f:
                    data = f.read()
                got = gzip.decompress(body) if coding == "gzip" else body
                check(coding == ("gzip" if accept else None) and got == data,
                      f"{name} with Accept-Encoding {accept}: sent with encoding {coding}, "
                      f"{'the same bytes' if got == data else 'other bytes'}")
        wait_program(v, "setup", 20, "setup served by serve.py")
        v.wait_screen(screens.first_screen, "setup's first screen served by serve.py")
        sizes = v.page.evaluate("performance.getEntriesByType('resource').filter((e) =>"
                                " e.name.endsWith('/programs.wasm')).map((e) =>"
                                " [e.encodedBodySize, e.decodedBodySize])")
        check(sizes and 0 < sizes[0][0] < sizes[0][1] / 2,
              f"programs.wasm came {sizes} (bytes as sent, decoded): not gzipped")


def broken_worker(site, folder):
    with open(os.path.join(folder, "sw.js"), "w") as f:
        f.write("self.addEventListener('install', (event) => {\n")


OFFLINE_WORKER_FAILS = [
    ("sw.js answering 404", lambda site, folder: site.fail("sw.js", Fault.status(404))),
    ("sw.js answering 503", lambda site, folder: site.fail("sw.js", Fault.status(503))),
    ("sw.js of the wrong type", lambda site, folder: site.fail(
        "sw.js", Fault.content_type("text/plain"))),
    ("sw.js with a syntax error", broken_worker),
]


def case_offline_worker_fails(args):
    """An offline worker the browser cannot have: the page says in one line that the game
    is not kept for offline play, and plays."""
    for label, broken in OFFLINE_WORKER_FAILS:
        def serve(folder):
            site = FaultySite(folder)
            broken(site, folder)
            return site
        with Visit(args, serve=serve) as v:
            wait_program(v, "setup", 20, f"{label}: setup")
            got = wait_for(lambda: shown(v, "unkept"), 20, f"{label}: the line")
            check(got == UNKEPT_FIRST, f"{label}: the page says {got!r}")


def case_offline_worker_lost(args):
    """A build deployed without its sw.js: a returning visitor's page, from the kept
    build, says that the site no longer keeps the game offline and offers Update,
    which loads the server's build."""
    with Visit(args) as v:
        wait_program(v, "setup", 20, "setup")
        old = wait_kept(v)
        names = sorted(os.listdir(v.folder))
        new_build(v.folder, names)
        os.remove(os.path.join(v.folder, "sw.js"))
        v.page.reload()
        check(v.page.evaluate("document.body.dataset.build") == old,
              "the reload did not come from the kept build")
        got = wait_for(lambda: shown(v, "unkept"), 20, "the line of the lost worker")
        check(got == UNKEPT_LOST, f"the page says {got!r}")
        check(shown(v, "update"), "no Update")
        click(v, "take-update")
        wait_for(lambda: v.page.evaluate(
            f"document.readyState === 'complete' && document.body.dataset.build !== '{old}'"),
            20, "the page of the server's build")
        check(v.page.evaluate(NEW_RULE_APPLIED), "the server's page.css is not applied")
        wait_program(v, "setup", 20, "setup of the server's build")


def case_old_page_after_update(args):
    """Two pages of a kept build, and a new build on the server: the other page takes it
    with Update, and the new worker takes over both; the page that stayed gets every
    file of its own build still, and none of the new one's."""
    with Visit(args) as v:
        wait_program(v, "setup", 20, "setup")
        old = wait_kept(v)
        names = sorted(n for n in os.listdir(v.folder) if not n.endswith(".gz"))
        pages = [n for n in names if n != "sw.js"]
        # The files kept only once asked for, asked for: the build's cache has them all.
        # (The site's worker is minified.)
        with open(os.path.join(v.folder, "sw.js")) as f:
            found = re.search(r"\bLATER\s*=\s*new Set\((\[.*?\])\)", f.read())
        later = json.loads(found.group(1))
        check(later and v.page.evaluate(FILE_SUMS % json_list(later)) ==
              {n: sha256(os.path.join(v.folder, n)) for n in later}, f"the files {later}")
        old_sums = {n: sha256(os.path.join(v.folder, n)) for n in pages}
        new_sums = new_build(v.folder, names)
        v.page.evaluate("(() => { const f = document.createElement('iframe'); f.id = 'other';"
                        " f.src = './'; f.style.width = '660px'; f.style.height = '560px';"
                        " document.body.appendChild(f); return true; })()")
        other = "document.getElementById('other').contentDocument"
        wait_for(lambda: v.page.evaluate(
            f"!!{other} && !!{other}.getElementById('update') &&"
            f" !{other}.getElementById('update').hidden"), 30,
            "the other page to tell of the new build")
        v.page.evaluate(f"{other}.getElementById('take-update').click()")
        wait_for(lambda: v.page.evaluate(
            f"!!{other}.body && {other}.readyState === 'complete' &&"
            f" {other}.body.dataset.build !== '{old}'"), 20, "the other page of the new build")
        wait_for(lambda: v.page.evaluate(
            "navigator.serviceWorker.controller && navigator.serviceWorker.controller"
            ".scriptURL && true"), 10, "a worker over the page")
        check(v.page.evaluate("document.body.dataset.build") == old, "the page left its build")
        got = v.page.evaluate(FILE_SUMS % json_list(pages))
        mixed = [n for n in pages if got[n] != old_sums[n]]
        check(not mixed, f"after the other page's Update, the page got the new build's {mixed}")
        check(not v.page.evaluate(NEW_RULE_APPLIED), "the page took the new styles")
        got = v.page.evaluate(FILE_SUMS.replace("fetch(name)", "document.getElementById("
                              "'other').contentWindow.fetch(name)") % json_list(pages))
        stale = [n for n in pages if got[n] != new_sums[n]]
        check(not stale, f"the other page got the old build's {stale}")


# The finger on an arrow lost to the page: with the arrow held, how it is lost.
def capture_lost(v, at):
    v.page.evaluate("document.querySelector(\"#pad button[data-code='ArrowLeft']\")"
                    ".releasePointerCapture(window.lastPointer)")
    x, y = v.page.at(320, 240)
    v.page.touch("touchMove", x, y)
    v.page.touch("touchEnd", x, y)
    return True


def window_blurred(v, at):
    v.page.evaluate("window.dispatchEvent(new Event('blur'))")
    return False


def page_hidden(v, at):
    v.page.evaluate("(() => { for (const [key, value] of [['hidden', true],"
                    " ['visibilityState', 'hidden']])"
                    " Object.defineProperty(document, key, {value, configurable: true});"
                    " document.dispatchEvent(new Event('visibilitychange'));"
                    " delete document.hidden; delete document.visibilityState; })()")
    return False


LOST_FINGERS = [("the capture released and the finger lifted on the picture", capture_lost),
                ("the window blurred", window_blurred), ("the page hidden", page_hidden)]


def field_still(v, seconds, within):
    """Whether the field stands still for seconds, within the given time."""
    last, since, end = None, time.monotonic(), time.monotonic() + within
    while time.monotonic() < end:
        now = field_pixels(v)
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= seconds:
            return True
        time.sleep(0.05)
    return False


def case_pad_lets_go(args):
    """In a race, the turtle standing, a finger on the pad's left arrow turns it; the
    capture released and the finger lifted on the picture, the window blurred, or the
    page hidden: the arrow is let go, unlit, and the turtle stops turning."""
    with Visit(args, phone=TABLET) as v:
        to_menu_by_touch(v)
        v.page.tap_screen(screens.inside(tables.PLAY))
        v.wait_screen(screens.get_ready, "the get-ready screen")
        time.sleep(0.3)
        pad_key(v, "Space")
        v.wait_screen(screens.racing_on_track_1, "the race", view=v.page.field)
        v.page.evaluate("document.addEventListener('pointerdown', (e) => {"
                        " window.lastPointer = e.pointerId; }, true)")
        arrow = "#pad button[data-code='ArrowLeft']"
        lit = f"document.querySelector(\"{arrow}\").classList.contains('held')"
        for label, lose in LOST_FINGERS:
            check(field_still(v, 0.5, 5), f"{label}: the turtle does not stand still before")
            standing = field_pixels(v)
            left, top, right, bottom = v.page.rect(arrow)
            at = ((left + right) / 2, (top + bottom) / 2)
            v.page.touch("touchStart", *at)
            wait_for(lambda: field_pixels(v) != standing, 5, f"{label}: the turtle to turn")
            lifted = lose(v, at)
            try:
                check(field_still(v, 1.5, 6), f"{label}: the turtle is still turning")
                check(not v.page.evaluate(lit), f"{label}: the arrow is still lit")
            finally:
                if not lifted:
                    v.page.touch("touchEnd", *at)


def case_server_pauses(args):
    """A server that sends nothing for 5 s in the middle of programs.wasm is waited
    for (one silent for 6 s is given up): setup starts once the rest comes, and no
    failure is said."""
    holder = {}

    def serve(folder):
        holder["site"] = site = FaultySite(folder)
        site.fail("programs.wasm", Fault.pause(100000, 5), times=1)
        return site
    with Visit(args, serve=serve) as v:
        wait_for(lambda: holder["site"].sent.get("programs.wasm", 0) >= 100000, 10,
                 "the first part of programs.wasm")
        begun = time.monotonic()
        wait_program(v, "setup", 20, "setup after the pause")
        check(time.monotonic() - begun >= 4, "setup started before the rest of programs.wasm "
              "was sent")
        check(load_line(v) is None, f"after the pause the load line says {load_line(v)}")
        check(holder["site"].requested.count("programs.wasm") == 1,
              f"programs.wasm was asked for {holder['site'].requested.count('programs.wasm')} "
              "times: the paused transfer was given up")


CASES = cases_of(globals())


if __name__ == "__main__":
    sys.exit(main(CASES, __doc__))
