#!/usr/bin/env python3
"""Browser tests of the page against what an attacker, or a broken browser, hands it:
a link or a file far larger than a recording is refused at the largest recording it
can carry, without the renderer growing by more than a recording's worth and with
nothing left behind; a link pasted into the tab plays; a recordings store of
another shape is made anew, and of its own shape gives the module only its
recordings; a script of the recordings that cannot be fetched is said and tried
again, as is the clips' encoder; two clips asked for at once are both taken, in turn.

Usage: hostile_test.py CASE --site DIR [--engine chromium|firefox|webkit]
       hostile_test.py --list    (its cases, one a line)
"""

import base64
import sys
import threading
import time
import zlib

from harness import recordings as rec
from harness.core import cases_of, check, wait_for
from harness.faulty_site import Fault, FaultySite
from load_test import UNREACHABLE, click, load_line, wait_failure
from page_test import Visit, main, wait_program
from recording_test import FOLDER_FILES, LINE_BOX, STORED_FILES, deflate_raw, line, wait_panel

MB = 1 << 20
# The words of the module's line for a file larger than its largest recording.
TOO_LARGE = "is too large to be a recording"
# What a refused link or file may cost the renderer at its peak, and what it may
# leave in it once the page has let it go.
PEAK = 100 * MB
LEFT = 20 * MB
# How long after the reading stops its refusal may take: the reading of a
# recording's worth of a link (decompressed at this machine's slowest engine's
# pace) comes before it.
REFUSED_WITHIN_S = 1 + 1.5
OPENED = "/tmp/opened.trec"  # where the runner puts a recording for the module


def rss(pids):
    """The resident memory of the processes, in bytes."""
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/status") as f:
                for row in f:
                    if row.startswith("VmRSS:"):
                        total += int(row.split()[1]) * 1024
        except OSError:
            pass
    return total


class Peak:
    """The renderers' largest resident memory while the block runs, sampled."""

    def __init__(self, pids):
        self.pids, self.most, self.done = pids, 0, threading.Event()

    def __enter__(self):
        self.thread = threading.Thread(target=self._sample, daemon=True)
        self.thread.start()
        return self

    def _sample(self):
        while not self.done.is_set():
            self.most = max(self.most, rss(self.pids))
            time.sleep(0.01)

    def __exit__(self, *exc):
        self.done.set()
        self.thread.join()


def settled(v):
    """The renderers' memory once the page's garbage is collected where the test can
    ask for it (Chromium); None where it cannot."""
    if v.page.__class__.__name__ != "ChromiumPage":
        return None
    v.page.send("HeapProfiler.enable")
    for _ in range(3):
        v.page.send("HeapProfiler.collectGarbage")
        time.sleep(0.3)
    return rss(v.browser.content_pids())


def bomb_link(size):
    """The fragment of a link whose recording inflates to size bytes of zeros."""
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    block = bytes(MB)
    packed = b"".join(c.compress(block) for _ in range(size // MB)) + c.flush()
    return "#replay=" + base64.urlsafe_b64encode(packed).decode().rstrip("=")


# How each bomb is handed to the page, as a script that starts it.
def open_link(size):
    return f"Recordings.playLink({bomb_link(size)!r})", "the link"


def open_file(size):
    """A file of size bytes put into the Open button's input, as a person choosing it
    would (made first: what the page does with it is what is measured)."""
    return ("(() => { const t = new DataTransfer(); t.items.add(window.bomb);"
            " const input = document.getElementById('open-recording'); input.files = t.files;"
            " input.dispatchEvent(new Event('change')); })()",
            "bomb.trec", f"window.bomb = new File([new Uint8Array({size})], 'bomb.trec'); 0")


BOMBS = [
    ("a link that inflates to 300 MB", lambda: open_link(300 * MB)),
    ("a file of 100 MB", lambda: open_file(100 * MB)),
]


def opened_left(v):
    return v.page.evaluate(f"(() => {{ try {{ return FS.stat('{OPENED}').size; }}"
                           " catch (e) { return 0; } })()")


def case_bombs(args):
    """Links and files far larger than a recording: each refused in the module's line
    for a file too large, soon after the page stops reading it at the largest
    recording it can carry (a link's is smaller than a file's); the renderer grows by at most a recording's worth and has it
    back after; nothing is left in the module's files, its folder or the store, and
    the game plays on."""
    with Visit(args) as v:
        wait_program(v, "setup", 20, "setup")
        wait_panel(v)
        for what, bomb in BOMBS:
            start, label, *made = bomb()
            if made:
                v.page.evaluate(made[0])
            v.page.evaluate(f"{LINE_BOX}.hidden = true")
            pids = v.browser.content_pids()
            before = settled(v) or rss(pids)
            with Peak(pids) as peak:
                begun = time.monotonic()
                v.page.evaluate(start)
                said = wait_for(lambda: line(v), 60, f"the line for {what}")
                took = time.monotonic() - begun
            print(f"{what}: {took:.2f} s, peak +{(peak.most - before) / MB:.0f} MB")
            check(said == ["unusable", f"{label}: {TOO_LARGE}"], f"{what}: {said}")
            check(took <= REFUSED_WITHIN_S, f"{what} was refused after {took:.1f} s")
            check(peak.most - before <= PEAK,
                  f"{what} took the renderer up by {(peak.most - before) / MB:.0f} MB")
            check(opened_left(v) == 0, f"{what} left {opened_left(v)} bytes at {OPENED}")
            v.page.evaluate("window.bomb = null")
            after = settled(v)
            if after is not None:
                print(f"{what}: left +{(after - before) / MB:.0f} MB")
                check(after - before <= LEFT,
                      f"{what} left the renderer {(after - before) / MB:.0f} MB larger")
            check(v.page.evaluate(STORED_FILES) == {} and v.page.evaluate(FOLDER_FILES) == {},
                  f"{what} was stored")
            check(v.status() == "setup", f"after {what} the page shows {v.status()!r}")


def packed_link(size):
    """A link whose recording is size bytes of zeros."""
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    packed = c.compress(bytes(size)) + c.flush()
    return "#replay=" + base64.urlsafe_b64encode(packed).decode().rstrip("=")


# The largest recording each way of handing one to the page carries, and how: a link
# as large as an address can carry, a file as large as the module reads.
LARGEST = [
    ("a link", 16 * MB, lambda size: (f"Recordings.playLink({packed_link(size)!r})",)),
    ("a file", 64 * MB, open_file),
]


def case_largest_recordings(args):
    """A link carries a recording of up to 16 MB, a file one of up to 64 MB: one of
    that size is read whole and answered by the module (here: not a recording), one a
    byte larger is refused as too large."""
    with Visit(args) as v:
        wait_program(v, "setup", 20, "setup")
        wait_panel(v)
        for what, largest, handed in LARGEST:
            for size in (largest, largest + 1):
                start, *made = handed(size)
                made = made[1:]
                if made:
                    v.page.evaluate(made[0])
                v.page.evaluate(f"{LINE_BOX}.hidden = true")
                v.page.evaluate(start)
                said = wait_for(lambda: line(v), 30, f"the line for {what} of {size} bytes")
                v.page.evaluate("window.bomb = null")
                check(said[0] == "unusable" and (TOO_LARGE in said[1]) == (size > largest),
                      f"{what} of {size} bytes: {said}")


def case_pasted_link(args):
    """A link pasted into the tab that shows the page: its recording is taken as on
    opening (here one of a newer build, answered in its line)."""
    newer = rec.recording(version=rec.VERSION + 1)
    data = base64.urlsafe_b64encode(deflate_raw(newer)).decode().rstrip("=")
    with Visit(args) as v:
        wait_program(v, "setup", 20, "setup")
        wait_panel(v)
        v.page.evaluate(f"location.hash = '#replay={data}'")
        said = wait_for(lambda: line(v), 10, "the line for the pasted link")
        check(said == ["unusable", f"the link: a recording of a newer version "
                                   f"({rec.VERSION + 1}) than this build reads ({rec.VERSION})"],
              f"the pasted link: {said}")


# A recordings store of another shape, made (and let go) before the page's scripts
# run: the browser opens a database's connections in the order asked.
OTHER_STORES = [
    ("at version 7", "7", "r.onupgradeneeded = () => r.result.createObjectStore('other');"),
    ("at its version without its object store", "1", ""),
]
MADE_BEFORE = """
  if (location.protocol === 'http:') {
    indexedDB.deleteDatabase('turtles-recordings');
    const r = indexedDB.open('turtles-recordings', %s);
    %s
    r.onsuccess = () => r.result.close();
  }
"""
STORE_SHAPE = """new Promise((resolve) => {
  const open = indexedDB.open('turtles-recordings');
  open.onsuccess = () => {
    const db = open.result;
    resolve([db.version, Array.from(db.objectStoreNames)]);
    db.close();
  };
})"""


def case_store_of_another_shape(args):
    """A recordings store of another version, or of the page's without its object
    store: made anew, and the recordings kept in it, with no line about the
    storage."""
    for what, version, upgrade in OTHER_STORES:
        with Visit(args, before=MADE_BEFORE % (version, upgrade)) as v:
            wait_program(v, "setup", 20, f"setup with a store {what}")
            wait_panel(v)
            v.page.evaluate("RecordingsStore.opened")
            # A recording the module keeps, as its keeper leaves it in its folder.
            v.page.evaluate("FS.writeFile(RecordingsStore.dir + '/kept.trec', "
                            "new Uint8Array([1, 2, 3])); Module.onRecordingsKept(''); 0")
            stored = wait_for(lambda: v.page.evaluate(STORED_FILES) or None, 5,
                              f"the recording in a store {what}")
            check(list(stored) == ["kept.trec"], f"a store {what} holds {sorted(stored)}")
            check(v.page.evaluate(STORE_SHAPE) == [1, ["files"]],
                  f"a store {what} is left {v.page.evaluate(STORE_SHAPE)}")
            check(line(v) is None, f"a store {what}: {line(v)}")


# Entries of the page's own store that are no recording the keeper wrote, beside one
# that is: a hidden name (a file being written), another extension, a name with a
# folder in it, and one that holds no bytes.
ODD_ENTRIES = """r.onupgradeneeded = () => {
  const s = r.result.createObjectStore('files');
  s.put(new Uint8Array([1, 2, 3]), 'kept.trec');
  s.put(new Uint8Array([4]), '.kept.trec');
  s.put(new Uint8Array([5]), 'kept.txt');
  s.put(new Uint8Array([6]), 'in/kept.trec');
  s.put('text', 'text.trec');
};"""


def case_store_of_odd_entries(args):
    """A store holding entries that are no kept recording beside one that is: only that
    one is put into the module's recordings, and nothing is said about the storage."""
    with Visit(args, before=MADE_BEFORE % ("1", ODD_ENTRIES)) as v:
        wait_program(v, "setup", 20, "setup with a store of odd entries")
        wait_panel(v)
        v.page.evaluate("RecordingsStore.opened")
        check(sorted(v.page.evaluate(FOLDER_FILES)) == ["kept.trec"],
              f"the module's recordings are {sorted(v.page.evaluate(FOLDER_FILES))}")
        check(line(v) is None, f"a store of odd entries: {line(v)}")


# A script of the recordings failing: the file, how many of its requests fail (None:
# all until mended), and the load line meanwhile.
FAILED_SCRIPTS = [
    ("recordings_store.js", None, UNREACHABLE.format("recordings_store.js",
                                                     "the server answered 503")),
    ("recordings.js", 2, None),
]
TRIES = 1 + 3  # the first fetch, and three more within 2.5 s
TRIES_WITHIN_S = 2.5
# The page's own fetches counted by name (the offline worker's, which the server
# sees as well, are not the page's tries).
COUNT_FETCHES = """
  window.fetched = {};
  const fetchOf = window.fetch;
  window.fetch = function (what, ...rest) {
    fetched[what] = (fetched[what] || 0) + 1;
    return fetchOf.call(this, what, ...rest);
  };
"""


def case_failed_script(args):
    """A script of the recordings that the server fails: tried again three times
    within 2.5 s; one that comes then is run as if it had come at once, one that
    never comes is said in the load line with Retry, the game playing on, and once
    the server mends, Retry brings the panel, the Open button and the store."""
    for name, times, words in FAILED_SCRIPTS:
        holder = {}

        def serve(folder):
            holder["site"] = site = FaultySite(folder)
            site.fail(name, Fault.status(503), times=times)
            return site
        with Visit(args, serve=serve, before=COUNT_FETCHES) as v:
            site = holder["site"]
            wait_program(v, "setup", 20, f"setup with {name} failing")
            if words:
                wait_failure(v, words, f"{name} failing")
                time.sleep(TRIES_WITHIN_S)  # any try past the three would have come by now
                asked = v.page.evaluate(f"fetched[{name!r}] || 0")
                check(asked == TRIES, f"{name} was asked for {asked} times, not {TRIES}")
                check(v.page.evaluate("!document.getElementById('open-recording')"),
                      f"with {name} failing the Open button is there")
                check(v.status() == "setup", f"with {name} failing the page shows {v.status()!r}")
                site.mend()
                click(v, "retry")
            wait_panel(v)
            check(load_line(v) is None, f"{name} failing: the load line says {load_line(v)}")
            check(v.page.evaluate("!!document.getElementById('open-recording') && "
                                  "!!document.getElementById('screenshot')"),
                  f"{name} failing: no Open button")
            v.page.evaluate("RecordingsStore.opened")
            v.page.evaluate("FS.writeFile(RecordingsStore.dir + '/kept.trec', "
                            "new Uint8Array([1, 2, 3])); Module.onRecordingsKept(''); 0")
            wait_for(lambda: v.page.evaluate(STORED_FILES), 5,
                     f"{name} failing: the recording in the store")


# What the replay's line says, each time it changes.
WATCH_LINE = """(() => {
  window.lines = [];
  const line = document.getElementById('replay-line');
  new MutationObserver(() => lines.push(line.textContent)).observe(line, {childList: true});
})()"""


def case_two_clips(args):
    """Two clips asked for in one task, while setup runs: the page's worker takes them
    in turn, each answered in its line (the recording goes apart, so neither is made),
    and setup runs on."""
    data = base64.b64encode(rec.recording()).decode()
    with Visit(args) as v:
        wait_program(v, "setup", 20, "setup")
        wait_panel(v)
        v.page.evaluate(WATCH_LINE)
        v.page.evaluate(f"(() => {{ const b = Uint8Array.from(atob('{data}'), c => c.charCodeAt(0));"
                        " WorkerCalls.clip('one.trec', b.slice());"
                        " WorkerCalls.clip('two.trec', b); })()")
        answered = lambda: [l.split(":")[0] for l in v.page.evaluate("lines")
                            if "does not reproduce" in l]
        wait_for(lambda: len(answered()) >= 2, 30, "both clips to be answered")
        check(answered() == ["one.trec", "two.trec"] and
              "clip of two.trec: waits for the clip before it" in v.page.evaluate("lines"),
              f"the lines: {v.page.evaluate('lines')}")
        check(v.status() == "setup" and v.page.evaluate("Module.programRunning()"),
              f"beside the clips the page shows {v.status()!r}")


def case_clip_encoder_failed(args):
    """A clip asked for while the server fails the GIF encoder's script: no clip, said
    in one line; asked for again once the server mends, the page's worker fetches the
    encoder then and replays the recording for its clip (it goes apart, which is said)."""
    data = base64.b64encode(rec.recording()).decode()
    holder = {}

    def serve(folder):
        holder["site"] = site = FaultySite(folder)
        site.fail("omggif.js", Fault.status(503))
        return site
    with Visit(args, serve=serve) as v:
        wait_program(v, "setup", 20, "setup")
        wait_panel(v)
        v.page.evaluate(WATCH_LINE)
        clip = (f"WorkerCalls.clip('one.trec', Uint8Array.from(atob('{data}'),"
                " c => c.charCodeAt(0)))")
        v.page.evaluate(clip)
        unfetched = "one.trec: no clip is made: the page could not fetch its GIF encoder"
        wait_for(lambda: unfetched in v.page.evaluate("lines"), 30,
                 "the line of the clip without its encoder")
        holder["site"].mend()
        v.page.evaluate(clip)
        wait_for(lambda: [l for l in v.page.evaluate("lines") if l.startswith("one.trec: ") and
                          "does not reproduce" in l], 30, "the clip's replay once the server mended")
        check(v.page.evaluate("lines").count(unfetched) == 1,
              f"the lines: {v.page.evaluate('lines')}")


CASES = cases_of(globals())

if __name__ == "__main__":
    sys.exit(main(CASES, __doc__))
