#!/usr/bin/env python3
"""Window tests of recordings: a session played in the window is kept in the game
folder's recordings/, verifies headless to the same table and digest, and replays in
the window with the same pictures; files of every kind of damage are answered by the
program in one line.

Usage: recording_test.py CASE --game-dir DIR --xsend PATH [--preload LIBS]
       recording_test.py --list    (its cases, one a line)
"""

import base64
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import zlib

from harness import laps, recordings as rec
from harness.colours import LIGHT_RED
from harness.core import check, wait_for
from harness.game_tables import CPU_386, EXIT, LAPS_DOWN, PLAY
from harness.programs import (RUNTIME_FILES, Started, Window, choose_class, no_display_env,
                              program_main, start_turtles, step)
from harness.screens import (CREDIT, FIELD_COLOURS, WARNING_SECONDS, get_ready, inside,
                             menu_shown, picture_of, racing_on_track_1, table_of_times,
                             warning_lasts, warning_shown)
from harness.x11 import Xvfb

KEPT_NAME = re.compile(r"\d{4}-\d\d-\d\d-\d{6}_track1_1lap_class3\.trec$")
# The pixels of the 640x480 picture compared between the session and its replay.
SAMPLES = [(x, y) for y in range(0, 480, 3) for x in range(0, 640, 3)]
FOLDER = object()  # a folder where the file should be
LONGEST_RUN = 3653 * 86400 * 10**9  # nanoseconds: the longest run a recording holds


class Replay(Started):
    """turtles --replay FILE in the folder, in the window."""

    def __init__(self, args, x, folder, file, *options):
        env = dict(x.env)
        if args.preload:
            env["LD_PRELOAD"] = args.preload
        self.name = "turtles --replay"
        self.proc = subprocess.Popen([os.path.join(args.game_dir, "turtles"), "--replay", file,
                                      *options],
                                     cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def command(args, folder, *options, temp=None):
    """turtles run with options and no display, its temporary files in temp if given:
    (exit code, stdout, stderr)."""
    env = no_display_env()
    if temp:
        env["TMPDIR"] = temp
    got = subprocess.run([os.path.join(args.game_dir, "turtles"), *options], cwd=folder,
                         env=env, capture_output=True, text=True, timeout=60)
    return got.returncode, got.stdout, got.stderr


def with_build(data, build):
    """The recording's bytes as if another build had made it, sealed again."""
    at = len(rec.MAGIC) + 1
    at += 1 + data[at]  # the program's name; the build's follows
    return rec.seal(bytes(data[:at]) + rec.text(build) + bytes(data[at + 1 + data[at]:-8]))


def check_new_build(x, program, game, file, elsewhere):
    """The first start of a build plays the bests of other builds again: the lap's
    best, said to be of build 0.9, still reproduces; the same lap at the Pentium's
    pace, a best of its own class, goes apart and is marked with the build that made
    it, and stays listed. --bests says each state; a later start checks nothing
    again."""
    with open(os.path.join(game, file), "rb") as f:
        data = f.read()
    at = rec.class_offset(data)
    pentium = bytearray(data)
    pentium[at] = 5
    with open(os.path.join(game, "param.dat"), "wb") as f:
        f.write(b"3\r\n")
    kept = os.path.join(game, "recordings")
    for name in os.listdir(kept):
        os.remove(os.path.join(kept, name))
    old = os.path.join(kept, "2026-01-01-100000_track1_1lap_class3.trec")
    with open(old, "wb") as f:
        f.write(with_build(data, "0.9"))
    with open(os.path.join(kept, "2026-01-01-110000_track1_1lap_class5.trec"), "wb") as f:
        f.write(with_build(rec.seal(bytes(pentium[:-8])), "0.9"))

    def bests():
        got = subprocess.run([program, "--bests"], cwd=elsewhere, env=no_display_env(),
                             capture_output=True, text=True, timeout=60)
        check(got.returncode == 0 and got.stderr == "", f"--bests: {got}")
        return [line.split("  ")[-1] for line in got.stdout.splitlines()]

    unchecked = "not checked by this build yet (made by 0.9)"
    check(bests() == [unchecked, unchecked], f"--bests before the new build's start: {bests()}")
    checked = os.path.join(kept, "bests-checked.txt")
    game_run = subprocess.Popen([program], cwd=elsewhere, env=x.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, text=True)
    try:
        wait_for(lambda: os.path.exists(checked), 20, "the bests checked at the start")
    finally:
        game_run.terminate()
        _, err = game_run.communicate(timeout=20)
    check(err == "", f"the start's warnings: {err!r}")
    want = ["reproduces on this build", "does not reproduce on this build (made by 0.9)"]
    check(bests() == want, f"--bests after the check: {bests()}")
    stamp = os.stat(checked).st_mtime_ns
    later = subprocess.Popen([program], cwd=elsewhere, env=x.env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    time.sleep(2)
    later.terminate()
    later.wait(timeout=20)
    check(os.stat(checked).st_mtime_ns == stamp and bests() == want,
          "a later start of the same build checked the bests again")


def samples(w):
    s = w.screen()
    return [s(x, y) for x, y in SAMPLES]


def race_a_lap(x, p, w, stop_on_the_way=False):
    """From the menu: Laps - twice, Play game, a lap of track 1 steered by arrow keys
    to the table of times, optionally with the program stopped for 100 ms halfway
    (SIGSTOP, then SIGCONT). Returns the table's picture once its row is drawn."""
    taps = []

    def tapped(turn):
        taps.append(turn)
        if stop_on_the_way and len(taps) == 12:  # halfway round
            os.kill(p.proc.pid, signal.SIGSTOP)
            time.sleep(0.1)
            os.kill(p.proc.pid, signal.SIGCONT)

    laps.lap_by_keys(x, w, tapped)
    shown = samples(w)
    # The table stays a while before its key: its replay shows it as long, for the
    # replay's picture to be taken on a busy machine too.
    time.sleep(2)
    return shown


def case_recorded_lap(args):
    """Setup chooses the 386; the menu's Laps - twice, Play game, and a lap of track 1
    steered by arrow keys to the table of times, the program stopped for 100 ms on the
    way (SIGSTOP, then SIGCONT) so that its clock moves up; a key for the table's row,
    Exit. The series is kept in recordings/ by its date, track, laps and class; it
    verifies headless to the same table, with the lateness in it and the pictures
    matching the digest, and is the personal best --bests lists; at the Pentium's pace
    it goes apart in the race, and --verify says where; it replays in the window,
    titled as a replay, to the same table of times, pixel for pixel, and ends by
    itself saying what it replayed; a replay ended by Esc or by a signal ends at once,
    saying so, a signal's with its code. The program copied to a game folder of its own
    answers --verify, --bests and --help alike when started from another folder."""
    with Xvfb() as x:
        param = choose_class(args, x, CPU_386)
        check(param == b"3", f"setup wrote {param!r}")
        p, w = start_turtles(args, x, param)
        with p:
            live = race_a_lap(x, p, w, stop_on_the_way=True)
            x.xdotool("key", "space")
            w.wait_screen(menu_shown, "the menu after the table of times")
            time.sleep(0.5)
            w.click(inside(EXIT))
            check(p.finish() == (0, CREDIT, ""), "the program's end after Exit")

            kept = sorted(os.listdir(os.path.join(p.dir, "recordings")))
            check(len(kept) == 1 and KEPT_NAME.match(kept[0]), f"recordings/ holds {kept}")
            file = os.path.join("recordings", kept[0])

            code, out, err = command(args, p.dir, "--verify", file)
            check(code == 0 and err == "", f"--verify: {code} {err!r}\n{out}")
            check("Pictures: matched the digest" in out, f"--verify says\n{out}")
            with open(os.path.join(p.dir, file), "rb") as f:
                kinds = rec.event_kinds(f.read())
            late, waited = kinds.count(rec.LATE), kinds.count(rec.WAITED)
            check(late >= 1, f"no lateness in the recording: {kinds}")
            check(f"The clock moved up {late} times after lateness and {waited} times after a "
                  f"wait for input.\n" in out, f"--verify's counts of {late} and {waited}:\n{out}")
            # The two counts can be alike in a real lap; a made recording tells them apart.
            with open(os.path.join(p.dir, "counted.trec"), "wb") as f:
                f.write(rec.recording(events=[(3, rec.LATE, rec.varint(1000))] * 2 +
                                      [(3, rec.WAITED, rec.varint(1000))] * 5, calls=700))
            counted = command(args, p.dir, "--verify", "counted.trec")
            check("The clock moved up 2 times after lateness and 5 times after a wait for "
                  "input.\n" in counted[1], f"--verify of 2 late and 5 waited events: {counted}")
            os.remove(os.path.join(p.dir, "counted.trec"))
            row = re.search(r"Table of times:\n +(\d+)  (\d+)  (\d+)  (\d+)\n", out)
            race = re.search(r"Race of player 1: (\d+)\.(\d\d) s", out)
            check(row and race, f"--verify shows no table and race:\n{out}")
            h, m, sec, cs = map(int, row.groups())
            check((h * 3600 + m * 60 + sec) * 100 + cs == int(race.group(1)) * 100 +
                  int(race.group(2)), f"the table and the race time differ:\n{out}")
            check("track 1, 1 lap" in out, f"--verify names another series:\n{out}")
            length = float(re.search(r", (\d+\.\d\d) s\n", out).group(1))
            replayed = float(re.search(r"A replay shows it in (\d+\.\d\d) s, each wait for input "
                                    r"for 2\.00 s at most\.\n", out).group(1))
            check(length - 60 < replayed < length,
                  f"a replay of the session: {replayed} s of {length} s")

            # Its clip: the 640x480 picture from the intro on, as long as a replay shows
            # the session: the waits for input (the menu's, the table's) shortened.
            code, out, err = command(args, p.dir, "--clip", file, "lap.gif")
            gif_size = os.path.getsize(os.path.join(p.dir, "lap.gif"))
            check(code == 0 and err == "" and
                  re.fullmatch(rf"lap\.gif: \d+ frames, {replayed:.2f} s, {gif_size} bytes\n", out),
                  f"--clip: {code} {out!r} {err!r}")
            shown = subprocess.run(["/usr/bin/identify", "-format", "%W %H %T\n",
                                    os.path.join(p.dir, "lap.gif")],
                                   capture_output=True, text=True, check=True).stdout.split("\n")
            images = [line.split() for line in shown if line]
            check(all(image[:2] == ["640", "480"] for image in images) and len(images) > 100,
                  f"the clip's images: {len(images)}, the first {images[:3]}")
            lasts = sum(int(image[2]) for image in images) / 100
            check(abs(lasts - replayed) <= 0.03, f"the clip lasts {lasts} s, a replay {replayed} s")
            os.remove(os.path.join(p.dir, "lap.gif"))

            # With its last checkpoint changed and the file sealed again, the clip goes
            # apart there, says when, and leaves no clip behind.
            with open(os.path.join(p.dir, file), "rb") as f:
                body = bytearray(f.read()[:-8])
            body[-12] ^= 0xFF
            with open(os.path.join(p.dir, "changed.trec"), "wb") as f:
                f.write(rec.seal(bytes(body)))
            code, out, err = command(args, p.dir, "--clip", "changed.trec", "changed.gif")
            check(code == 1 and out == "" and re.fullmatch(
                r"turtles: changed\.trec: the replay went apart from the recording at "
                r"\d+\.\d\d s: the pictures differ \(frames \d+ to \d+, up to \d+\.\d\d s\)\n",
                err), f"--clip of the changed recording: {code} {out!r} {err!r}")
            check(not os.path.exists(os.path.join(p.dir, "changed.gif")),
                  "the changed recording's clip was left behind")
            # Replayed in the window, it goes apart there too: its end says so in
            # the title, and Esc ends it in failure.
            with Replay(args, x, p.dir, "changed.trec") as r:
                rw = Window(x, r, ["--name", REPLAY_TITLE])
                wait_for(lambda: title(x, rw.id) ==
                         "Turtles (replay) ended: it went apart from the recording", 120,
                         "the title of the changed recording's end")
                rw.key("Escape")
                got = r.finish(timeout=10)
                check(got[0] == 1 and re.search(r"turtles: changed\.trec: the replay went apart "
                                                r"from the recording at ", got[2]),
                      f"--replay of the changed recording: {got}")
            os.remove(os.path.join(p.dir, "changed.trec"))

            code, out, err = command(args, p.dir, "--bests")
            check((code, out, err) == (0, f"track 1, 1 lap, class 3 (386): {race.group(1)}."
                                          f"{race.group(2)} s  {file}  reproduces on this "
                                          f"build\n", ""),
                  f"--bests: {code} {out!r} {err!r}")

            # From another folder: the run-time files and recordings/ are the
            # program's own folder's.
            game = tempfile.mkdtemp(prefix="recording-game-")
            elsewhere = tempfile.mkdtemp(prefix="recording-elsewhere-")
            try:
                for name in ("turtles", "egavga.bgi", "lcom.chr", "trip.chr"):
                    shutil.copy(os.path.join(args.game_dir, name), game)
                shutil.copytree(os.path.join(p.dir, "recordings"),
                                os.path.join(game, "recordings"))
                program = os.path.join(game, "turtles")
                for options, want in [
                        (["--verify", os.path.join(game, file)], "Pictures: matched the digest"),
                        (["--bests"], f"{race.group(1)}.{race.group(2)} s  {file}  "
                                      f"reproduces on this build\n"),
                        (["--help"], "  --window-size WxH"),
                        (["--fullscreen", "--windowed"], "")]:
                    got = subprocess.run([program, *options], cwd=elsewhere,
                                         env=no_display_env(), capture_output=True, text=True,
                                         timeout=60)
                    if want:
                        check(got.returncode == 0 and want in got.stdout and got.stderr == "",
                              f"{options} from another folder: {got}")
                    else:
                        check((got.returncode, got.stdout, got.stderr) ==
                              (1, "", "turtles: --fullscreen and --windowed contradict each "
                                      "other (see turtles --help)\n"),
                              f"{options} from another folder: {got}")
                check_new_build(x, program, game, file, elsewhere)
            finally:
                shutil.rmtree(game)
                shutil.rmtree(elsewhere)

            # The same recording replayed at the Pentium's pace goes apart, and says
            # where: in the race, after the intro, the menu and the get-ready screen.
            with open(os.path.join(p.dir, file), "rb") as f:
                data = bytearray(f.read())
            at = rec.class_offset(data)
            check(data[at] == 3, f"the recording's class byte is {data[at]}")
            data[at] = 5
            with open(os.path.join(p.dir, "pentium.trec"), "wb") as f:
                f.write(rec.seal(bytes(data[:-8])))
            code, out, err = command(args, p.dir, "--verify", "pentium.trec")
            apart = re.search(r"Pictures: did not match: the replay went apart from the "
                              r"recording at (\d+\.\d\d) s: ", out)
            check(code == 1 and apart, f"--verify of it at another pace: {code}\n{out}{err}")
            race_from = float(re.search(r", (\d+\.\d\d) s\n", out).group(1)) - \
                int(race.group(1)) - 10  # the table waited for its key less than 10 s
            check(float(apart.group(1)) >= race_from, f"it went apart before the race:\n{out}")

            with Replay(args, x, p.dir, file) as r:
                rw = Window(x, r, ["--name", REPLAY_TITLE])
                rw.wait_screen(table_of_times, "the replay's table of times", timeout=90)
                time.sleep(0.3)
                again = samples(rw)
                differ = [SAMPLES[i] for i in range(len(SAMPLES)) if again[i] != live[i]]
                check(not differ, f"the replay's table differs at {len(differ)} pixels, "
                                  f"for example {differ[:5]}")
                # Its end keeps the last picture, the program's own, and says the
                # result in the title until Esc.
                times = f"{race.group(1)}.{race.group(2)} s"
                wait_for(lambda: title(x, rw.id) ==
                         f"Turtles (replay) ended: the pictures matched; times: {times}", 90,
                         "the title of the replay's end")
                ended = samples(rw)
                time.sleep(0.5)
                check(samples(rw) == ended, "the picture at the replay's end changed")
                check(len(set(ended)) > 1, "the replay's end shows a blank picture")
                rw.key("Escape")
                got = r.finish(timeout=10)
                check(got[0] == 0 and
                      re.search(rf"\n?{re.escape(file)}: replayed, \d+ frames, {length:.2f} s\n"
                                rf"{re.escape(file)}: the pictures matched the recording \(", got[1])
                      and f"Race of player 1: {times}\n" in got[1],
                      f"the replay's end: {got}")

            steer_replay(x, args, p.dir, file)

            # Ended early by Esc, or by a signal as any run is: the signal's code.
            for end, code in [("Esc", 0), ("SIGTERM", 128 + signal.SIGTERM)]:
                with Replay(args, x, p.dir, file) as r:
                    rw = Window(x, r, ["--name", REPLAY_TITLE])
                    time.sleep(1)
                    # Its first seconds, each of two digits.
                    shown = title(x, rw.id)
                    check(re.search(r" 0:0[0-9] / [0-9]+:[0-9][0-9], 1x", shown),
                          f"the title a second into the replay: {shown!r}")
                    if end == "Esc":
                        x.xdotool("windowfocus", rw.id)
                        x.xdotool("key", "Escape")
                    else:
                        r.proc.send_signal(signal.SIGTERM)
                    got = r.finish(timeout=5)
                    check(got[0] == code and got[2] == "" and got[1].endswith(
                          f"{file}: the replay was ended before the recording's end\n"),
                          f"the replay after {end}: {got}")


# A replay's title: its time, its length and its speed.
REPLAY_TITLE = r"^Turtles \(replay\) [0-9]+:[0-9][0-9] / [0-9]+:[0-9][0-9], "


def title(x, window):
    return x.run("xdotool", "getwindowname", str(window)).strip()


def steer_replay(x, args, folder, file):
    """Space pauses a replay: its picture and its time stand still, and the title
    says so; + doubles the speed, which the title says, and Space goes on."""
    with Replay(args, x, folder, file) as r:
        rw = Window(x, r, ["--name", REPLAY_TITLE])
        time.sleep(1)
        rw.key("space")
        paused = wait_for(lambda: re.search(r" (\d+:\d\d) / .*, 1x, paused$", title(x, rw.id)),
                          5, "the title of a paused replay")
        held = samples(rw)
        time.sleep(1.5)
        check(samples(rw) == held, "the picture of a paused replay changed")
        check(paused.group(1) in title(x, rw.id), f"a paused replay's time went on: "
                                                   f"{title(x, rw.id)!r}")
        rw.key("plus")
        wait_for(lambda: title(x, rw.id).endswith(", 2x, paused"), 5, "the title at 2x")
        rw.key("space")
        wait_for(lambda: re.search(r", 2x$", title(x, rw.id)), 5, "the replay going on at 2x")
        rw.key("Escape")
        got = r.finish(timeout=5)
        check(got[0] == 0 and got[2] == "", f"the steered replay after Esc: {got}")


def record_two_players(args, x, folder):
    """A series of two players recorded in the window (laps.two_players_by_keys), then
    Exit. The recording (cut at the series' end) is copied into folder: returns its
    name there, and each get-ready screen's picture as the session showed it."""
    p, w = start_turtles(args, x, choose_class(args, x, CPU_386))
    with p:
        ready = laps.two_players_by_keys(x, w)
        time.sleep(0.5)
        w.click(inside(EXIT))
        check(p.finish() == (0, CREDIT, ""), "the program's end after Exit")
        kept = os.listdir(os.path.join(p.dir, "recordings"))
        check(len(kept) == 1, f"recordings/ holds {kept}")
        shutil.copy(os.path.join(p.dir, "recordings", kept[0]), folder)
        return kept[0], ready


def case_jumps(args):
    """A recorded series of two players replays in the window from the first race's
    get-ready screen (with --from-start, from the intro). Paused there, its keys jump:
    Page Down to the next race's get-ready screen and Page Up back to the previous,
    each showing the picture the session showed there, pixel for pixel; L to the
    race's start and on to its lap line, the field with the turtle at the line; Home
    to the start, where it goes on with the intro. From the last race it plays on to
    its end, which keeps the table of times and says in the title and on standard
    output that the pictures matched, with the times, until Esc."""
    folder = tempfile.mkdtemp(prefix="recording-jumps-")
    try:
        jumps_in_window(args, folder)
    finally:
        shutil.rmtree(folder)


def jumps_in_window(args, folder):
    with Xvfb() as x:
        file, ready = record_two_players(args, x, folder)

        with Replay(args, x, folder, file, "--from-start") as r:
            rw = Window(x, r, ["--name", REPLAY_TITLE])
            time.sleep(0.5)
            check(re.search(r" 0:0[0-2] / ", title(x, rw.id)) and not get_ready(rw.screen()),
                  f"a replay from the start at once at its first race: {title(x, rw.id)!r}")
            rw.key("Escape")
            check(r.finish(timeout=10)[0] == 0, "the replay from the start after Esc")

        with Replay(args, x, folder, file) as r:
            rw = Window(x, r, ["--name", REPLAY_TITLE])
            wait_for(lambda: picture_of(rw.screen()) == ready[0], 10,
                     "the replay opening at the first race's get-ready screen")
            rw.key("space")
            wait_for(lambda: ", paused" in title(x, rw.id), 5, "the paused title")

            def shows(picture, what):
                return lambda: wait_for(lambda: picture_of(rw.screen()) == picture, 15, what)

            def at_the_lap_line():
                w = wait_for(lambda: racing_on_track_1(rw.field()) and rw.field, 15,
                             "the field at the lap line")
                turtle = laps.turtle_pixels(w(), near=(160, 25))
                check(turtle, "no turtle at the lap line, after L twice")

            # (keys, what the picture is then), each from where the one before left it:
            # the first race has its start, the second its start and its lap line.
            jumps = [(["Next"], shows(ready[1], "the second race's get-ready screen")),
                     (["Prior"], shows(ready[0], "the first race's get-ready screen again")),
                     (["Next", "Prior"], shows(ready[0], "the first race's, there and back")),
                     (["Next", "l", "l"], at_the_lap_line),
                     (["Prior"], shows(ready[0], "the first race's get-ready from the lap"))]
            for keys, then in jumps:
                for key in keys:
                    rw.key(key)
                then()
                check(", paused" in title(x, rw.id), f"after {keys} the replay goes on")
            rw.key("Home")
            wait_for(lambda: re.search(r" 0:00 / .*, paused", title(x, rw.id)), 10,
                     "the title at the start")
            rw.key("space")
            wait_for(lambda: not get_ready(rw.screen()) and
                     not racing_on_track_1(rw.field()), 10, "the intro after Home")
            rw.key("Next")
            rw.key("Next")
            shows(ready[1], "the second race's get-ready screen, from the intro")()
            wait_for(lambda: title(x, rw.id).startswith(
                "Turtles (replay) ended: the pictures matched; times: "), 60,
                "the title of the replay's end")
            check(table_of_times(rw.screen()), "the replay's end does not keep the table")
            ended = samples(rw)
            time.sleep(0.5)
            check(samples(rw) == ended, "the picture at the replay's end changed")
            rw.key("Escape")
            got = r.finish(timeout=10)
            # Each wait shortened is said once, however often the jumps passed it.
            skips = re.findall(r"at (\d+\.\d\d) s a wait for input is shown", got[2])
            check(got[0] == 0 and len(skips) == len(set(skips)) >= 2 and
                  f"{file}: the pictures matched the recording (" in got[1] and
                  "Race of player 2: " in got[1], f"the jumped replay's end: {got}")


def damaged_files():
    """(name, the file's bytes, None for none or FOLDER for a folder, what the line
    says)."""
    short = rec.recording(events=[(3, rec.KEY, b"\x00\x48"), (2, rec.END, b"\x00")], calls=6)
    cases = [("missing", None, "cannot be read (No such file or directory)"),
             ("a folder", FOLDER, "is a folder, not a recording"),
             ("empty", b"", "cut short"),
             ("wrong magic", b"PNG" + short[3:], "not a recording of this game"),
             ("newer version", rec.recording(version=2), "a recording of a newer version (2)"),
             ("another program's", rec.recording(program="setup"),
              "is a recording of setup, not of turtles"),
             ("huge count of events",
              rec.seal(rec.header() + rec.varint(1 << 40)), "count of events"),
             ("huge count of frames", rec.recording(frames=1 << 40, checkpoints=0), "count of frames"),
             ("an event after the end",
              rec.recording(events=[(1, rec.END, b"\x00"), (1, rec.KEY, b"a\x1e")]),
              "after the end of the program"),
             ("an event past the last call",
              rec.recording(events=[(20, rec.KEY, b"a\x1e")], calls=5),
              "after the end of the recording"),
             ("time of day past midnight", rec.recording(time_of_day=86400 * 10**9),
              "time of day at the start is out of range"),
             ("a move of the clock one past the longest run, ten years",
              rec.recording(events=[(1, rec.LATE, rec.varint(LONGEST_RUN + 1))]),
              "a move of the clock is out of range"),
             ("a move of the clock of a year in a run of a second",
              rec.recording(events=[(1, rec.WAITED, rec.varint(365 * 86400 * 10**9))]),
              "its clock moves up by more than its length"),
             ("flipped check", short[:-1] + bytes([short[-1] ^ 1]), "its check does not match"),
             ("one byte past the largest recording read, 64 MiB", b"TRTL" + bytes((64 << 20) - 3),
              "is too large to be a recording")]
    cases += [(f"cut at byte {n}", short[:n], "") for n in range(1, len(short))]
    return cases


# The ghost's checker of two colours, and the gap's colours ahead and behind, as the
# layers draw them; the lap times' backing.
GHOST_COLOURS = {(0x55, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF)}
AHEAD, BEHIND, LEVEL = (0x55, 0xFF, 0x55), LIGHT_RED, (0xE8, 0xE8, 0xE8)
# The route of a lap of track 1 through the field: the start, then where each turn
# of laps.LAP_OF_TRACK_1 is, then the finish line's column.
ROUTE = [(155, 70), (75, 70), (75, 25), (25, 25), (25, 175), (75, 175), (75, 125),
         (150, 125), (150, 175), (230, 175), (230, 25), (160, 25)]


def off_route(spot):
    """How far a field pixel is from the route's nearest side."""
    def along(a, b):
        (ax, ay), (bx, by) = a, b
        x = min(max(spot[0], min(ax, bx)), max(ax, bx))
        y = min(max(spot[1], min(ay, by)), max(ay, by))
        return max(abs(spot[0] - x), abs(spot[1] - y))
    return min(along(a, b) for a, b in zip(ROUTE, ROUTE[1:]))


def case_ghost_best(args):
    """A lap of track 1 is recorded; the game started again with --ghost best, with
    that recording in recordings/, races the lap again beside it. The window shows the
    ghost in its own two colours on the route a lap of track 1 takes, from the start
    where the race starts, and never as the player's turtle (the robot that drives
    finds the player's turtle with the ghost's colours left out); at the finish a gap
    in the top left corner in the colour of its sign, as the new recording's --verify
    gives the race times side by side with the ghost's; the new recording verifies,
    and the choice is kept for the next start."""
    with Xvfb() as x:
        p, w = start_turtles(args, x, b"3")
        with p:
            laps.lap_by_keys(x, w)
            x.xdotool("key", "space")
            w.wait_screen(menu_shown, "the menu after the table of times")
            time.sleep(0.5)
            w.click(inside(EXIT))
            check(p.finish() == (0, CREDIT, ""), "the first run's end after Exit")
            recordings = tempfile.mkdtemp(prefix="ghost-recordings-")
            shutil.rmtree(recordings)
            shutil.copytree(os.path.join(p.dir, "recordings"), recordings)
        (ghost_file,) = os.listdir(recordings)
        try:
            p, w = start_turtles(args, x, b"3", options=["--ghost", "best"])
        finally:
            shutil.copytree(recordings, os.path.join(p.dir, "recordings"))
            shutil.rmtree(recordings)
        with p:
            sightings = []

            def field():
                """The field with the ghost's pixels left out, for the robot, which
                notes where the ghost was."""
                f = w.field()
                ghost = [(fx, fy) for fy in range(200) for fx in range(320)
                         if f(fx, fy) in GHOST_COLOURS]
                hidden = frozenset(ghost)

                def view(fx, fy):
                    if (fx, fy) in hidden:
                        return FIELD_COLOURS[laps.TRACK_1.get((fx, fy), 0)]
                    return f(fx, fy)
                if ghost:
                    sightings.append((ghost, laps.turtle_pixels(view)))
                return view

            for _ in range(2):
                step(w, LAPS_DOWN)
            w.click(inside(PLAY))
            w.wait_screen(get_ready, "the get-ready screen")
            x.xdotool("windowfocus", w.id)
            x.xdotool("key", "Up")
            w.wait_screen(racing_on_track_1, "the race on track 1", view=w.field)
            laps.drive_lap(field, lambda turn: x.xdotool(
                "key", "Left" if turn == laps.LEFT else "Right"))
            # The gap at the finish, in the top left corner for two seconds.
            tones = set()

            def gap_shown():
                corner = w.screen()
                tones.update(corner(cx, cy) for cy in range(12) for cx in range(48))
                return tones & {AHEAD, BEHIND, LEVEL}
            wait_for(gap_shown, 5, "the gap in the corner at the finish")
            w.wait_screen(table_of_times, "the table of times after the lap", timeout=20)
            time.sleep(1.5)  # its row drawn
            check(len(sightings) >= 20, f"the ghost was seen in {len(sightings)} views")
            # The same robot drove both laps, so at each moment of the race the ghost
            # (where the first lap's turtle was then) is near the player's turtle:
            # beneath it, out of sight, where the two laps went alike.
            apart = []
            for ghost, player in sightings:
                xs, ys = [g[0] for g in ghost], [g[1] for g in ghost]
                centre = (sum(xs) // len(xs), sum(ys) // len(ys))
                check(max(xs) - min(xs) < 15 and max(ys) - min(ys) < 15,
                      f"the ghost's pixels spread over {min(xs)}..{max(xs)}, {min(ys)}..{max(ys)}")
                check(off_route(centre) <= 14, f"the ghost at {centre}, off the route")
                if player:
                    px = sum(p[0] for p in player) // len(player)
                    py = sum(p[1] for p in player) // len(player)
                    apart.append(abs(px - centre[0]) + abs(py - centre[1]))
            check(apart and max(apart) <= 60,
                  f"the ghost and the player's turtle apart by {sorted(apart)[-5:]} pixels")
            x.xdotool("key", "space")
            w.wait_screen(menu_shown, "the menu after the table of times")
            time.sleep(0.5)
            w.click(inside(EXIT))
            code, out, raced = p.finish()
            # The lap times side by side on standard error too, as over the picture.
            check(code == 0 and out == CREDIT and
                  re.fullmatch(r"  Lap +You +Ghost +Gap\n  1 .*\n  Time .*\n", raced),
                  f"the end: {code} {out!r} {raced!r}")
            kept = sorted(os.listdir(os.path.join(p.dir, "recordings")))
            check(len(kept) == 2 and ghost_file in kept, f"recordings/ holds {kept}")

            (new,) = [k for k in kept if k != ghost_file]
            code, out, err = command(args, p.dir, "--verify", os.path.join("recordings", new))
            check(code == 0 and err == "" and "Pictures: matched the digest" in out,
                  f"--verify of the race beside the ghost: {code} {err!r}\n{out}")
            side = re.search(rf"Race of player 1 beside a ghost, race 1 of recordings/"
                             rf"{re.escape(ghost_file)}:\n +Lap +You +Ghost +Gap\n"
                             rf" +1 +\d+\.\d\d +\d+\.\d\d +\S+.*\n"
                             rf" +Time +\d+\.\d\d +\d+\.\d\d +(\S+)\n", out)
            check(side, f"--verify gives no lap times beside the ghost's:\n{out}")
            # The same table as the race gave at its end.
            table = out[side.start():side.end()].splitlines()[1:]
            check([row[4:] for row in table] == [row[2:] for row in raced.splitlines()],
                  f"--verify's lap times\n{table}\nare not the race's\n{raced}")
            gap = side.group(1)
            want = AHEAD if gap.startswith("-") else BEHIND if gap.startswith("+") else LEVEL
            check(tones & {AHEAD, BEHIND, LEVEL} == {want},
                  f"a gap of {gap} at the finish, the corner's colours {tones}")
            with open(os.path.join(x.config_home, "turtles", "ghost")) as f:
                check(f.read() == "best\n", "the ghost's choice is not kept")


def case_damaged_files(args):
    """A table of files that cannot be replayed: missing, empty, of another format,
    program or newer version, huge counts, events out of order, times out of range, a
    damaged check, and a short recording cut at every byte. --verify, --replay, --link
    and --clip each answer with one line on standard error that names the file and
    says what is wrong, exit code 1, nothing on standard output and nothing written."""
    folder = tempfile.mkdtemp(prefix="recording-damaged-")
    try:
        for name in RUNTIME_FILES:
            shutil.copy(os.path.join(args.game_dir, name), folder)
        with open(os.path.join(folder, "param.dat"), "wb") as f:
            f.write(b"4")
        temp = os.path.join(folder, "temp")  # where a replay would make its folder
        os.mkdir(temp)
        before = sorted(os.listdir(folder))
        for what, data, says in damaged_files():
            file = "bad.trec"
            path = os.path.join(folder, file)
            if data is FOLDER:
                os.mkdir(path)
            elif data is not None:
                with open(path, "wb") as f:
                    f.write(data)
            for option in ("--verify", "--replay", "--link", "--clip"):
                rest = ["out.gif"] if option == "--clip" else []
                code, out, err = command(args, folder, option, file, *rest, temp=temp)
                lines = err.splitlines()
                check(code == 1 and out == "" and len(lines) == 1 and
                      lines[0].startswith(f"turtles: {file}: ") and says in lines[0],
                      f"{option} of a file {what}: {code} {out!r} {err!r}, "
                      f"not one line saying {says!r}")
            if os.path.isdir(path):
                os.rmdir(path)
            elif os.path.exists(path):
                os.remove(path)
            check(sorted(os.listdir(folder)) == before, f"a file {what} left {os.listdir(folder)}")
            check(not os.listdir(temp), f"a file {what} left {os.listdir(temp)} in TMPDIR")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def case_bests(args):
    """--bests over kept files of every ending, each alone in recordings/, then all
    together: a file's best is the best race of the series it ends with; one that
    ends with no table of times (a series with none, Esc before the table, no
    series at all) is no best, and a folder of only those says there is none."""
    key, end = (5, rec.KEY, b"a\x1e"), (30, rec.END, b"\x00")
    endings = [
        ("a full table of times", [key, (20, rec.SERIES, rec.series(2, 3, [4100, 3900, 4000]))],
         "track 2, 3 laps, class 4 (486): 39.00 s"),
        ("one player's table", [(20, rec.SERIES, rec.series(4, 1, [777]))],
         "track 4, 1 lap, class 4 (486): 7.77 s"),
        ("a series with no times", [key, (20, rec.SERIES, rec.series(2, 3, []))], None),
        ("Esc before the table: the end, no series", [key, end], None),
        ("a series, then the end", [(20, rec.SERIES, rec.series(1, 2, [5000, 4500])), end],
         "track 1, 2 laps, class 4 (486): 45.00 s"),
        ("several series, the last with no times",
         [(10, rec.SERIES, rec.series(1, 3, [3000])), (20, rec.SERIES, rec.series(2, 3, []))],
         None),
        ("several series, the last the slower",
         [(10, rec.SERIES, rec.series(1, 3, [3000])),
          (20, rec.SERIES, rec.series(2, 1, [9000, 8000]))],
         "track 2, 1 lap, class 4 (486): 80.00 s"),
    ]
    none = "No personal bests yet: recordings/ holds no finished series.\n"
    alone, together = tempfile.mkdtemp(prefix="bests-alone-"), tempfile.mkdtemp(prefix="bests-")
    try:
        # Game folders: the program takes a folder with its run-time files for one.
        for folder in (alone, together):
            os.mkdir(os.path.join(folder, "recordings"))
            for name in RUNTIME_FILES:
                shutil.copy(os.path.join(args.game_dir, name), folder)
        every = []
        for n, (what, events, best) in enumerate(endings):
            data = rec.recording(events=events, calls=100,
                                 ending=1 if events[-1][1] == rec.END else 0)
            with open(os.path.join(alone, "recordings", "alone.trec"), "wb") as f:
                f.write(data)
            got = command(args, alone, "--bests")
            # Made by a build called "test": this one has not played it again yet.
            unchecked = "  not checked by this build yet (made by test)"
            want = f"{best}  recordings/alone.trec{unchecked}\n" if best else none
            check(got == (0, want, ""), f"--bests of a file of {what}: {got}, not {want!r}")
            name = f"file{n}.trec"
            with open(os.path.join(together, "recordings", name), "wb") as f:
                f.write(data)
            if best:
                every.append(f"{best}  recordings/{name}{unchecked}\n")
        got = command(args, together, "--bests")
        want = "".join(sorted(every))
        check(got == (0, want, ""), f"--bests of them all: {got}, not {want!r}")
    finally:
        shutil.rmtree(alone, ignore_errors=True)
        shutil.rmtree(together, ignore_errors=True)


def unlinked(link, base):
    """The recording's bytes in a link to base, read back as the page reads them."""
    check(link.startswith(base + "#replay="), f"the link {link[:80]!r} is not to {base}")
    data = link[len(base) + len("#replay="):]
    check(re.fullmatch(r"[A-Za-z0-9_-]+", data), f"the link's data is not base64url: {data!r}")
    return zlib.decompress(base64.urlsafe_b64decode(data + "=" * (-len(data) % 4)), -15)


def case_link(args):
    """--link prints the page's address with the recording in its fragment, raw DEFLATE
    in base64url without padding, which reads back to the file's bytes: to the default
    page, to TURTLES_PAGE_URL, and to --base (whose own fragment gives way)."""
    folder = tempfile.mkdtemp(prefix="recording-link-")
    try:
        data = rec.recording(events=[(3, rec.KEY, b"\x00\x48")] * 200, calls=700)
        with open(os.path.join(folder, "r.trec"), "wb") as f:
            f.write(data)
        binary = os.path.join(args.game_dir, "turtles")
        for options, env, base in [
                ([], {}, "http://127.0.0.1:8000/"),
                ([], {"TURTLES_PAGE_URL": ""}, "http://127.0.0.1:8000/"),
                (["--base", "https://example.org/b/"], {}, "https://example.org/b/"),
                ([], {"TURTLES_PAGE_URL": "https://example.org/turtles/"},
                 "https://example.org/turtles/"),
                (["--base", "https://example.org/t/#old"], {"TURTLES_PAGE_URL": "https://x/"},
                 "https://example.org/t/")]:
            got = subprocess.run([binary, "--link", "r.trec", *options], cwd=folder,
                                 env={**no_display_env(), **env}, capture_output=True,
                                 text=True, timeout=30)
            check(got.returncode == 0 and got.stderr == "" and got.stdout.endswith("\n"),
                  f"--link {options}: {got}")
            link = got.stdout[:-1]
            check(unlinked(link, base) == data, f"--link {options} does not read back")
            check(len(link) < len(data), f"the link of {len(data)} bytes has {len(link)}")
        check(os.listdir(folder) == ["r.trec"], f"--link wrote {os.listdir(folder)}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def case_unwritable_recordings(args):
    """Where recordings/ cannot be made (a file of that name stands in the game
    folder), a series played to its table of times costs one warning line on standard
    error, shown over the menu for its few seconds as well: the game goes back to its
    menu, Exit ends it as ever, the credit line it leaves (kept shown, as from the
    desktop's entry) shows the warning again until a key, and the file is as it was."""
    with Xvfb() as x:
        p, w = start_turtles(args, x, b"3", options=["--keep-text-screen"])
        with p:
            stand_in = os.path.join(p.dir, "recordings")
            with open(stand_in, "wb") as f:
                f.write(b"not a folder")
            race_a_lap(x, p, w)
            x.xdotool("key", "space")
            seen = warning_lasts(w, "after the series")
            check(WARNING_SECONDS - 1 < seen < WARNING_SECONDS + 1.5,
                  f"the warning was seen for {seen:.1f} s")
            w.wait_screen(menu_shown, "the menu after the table of times")
            w.click(inside(EXIT))
            w.wait_screen(warning_shown, "the warning over the credit line kept shown",
                          timeout=10)
            time.sleep(WARNING_SECONDS + 0.5)
            check(warning_shown(w.screen()), "the warning over the credit line went away")
            x.xdotool("key", "space")
            code, out, err = p.finish()
            check(code == 0 and out == CREDIT, f"the end after Exit: {code} {out!r}")
            check(re.fullmatch(r"Cannot keep the recording in \S*recordings: Not a directory\n", err),
                  f"standard error: {err!r}")
            with open(stand_in, "rb") as f:
                check(f.read() == b"not a folder", "the file named recordings was changed")


def read_only_recordings(dir):
    """recordings/ a read-only file system: a folder bind-mounted on it read-only
    (root only); the cleanup, or None where it cannot be made."""
    if os.geteuid() != 0:
        return None
    folder = os.path.join(dir, "recordings")
    os.mkdir(folder)
    subprocess.run(["mount", "--bind", folder, folder], check=True)
    subprocess.run(["mount", "-o", "remount,ro,bind", folder], check=True)
    return lambda: subprocess.run(["umount", folder], check=True)


def case_session_without_series(args):
    """A session ended by Exit before any table of times is kept as well, and is no
    best; where recordings/ is on a read-only file system, one line says so, by that
    name. (The read-only case needs root for its bind mount: skipped otherwise.)"""
    for what, prepare in [("writable", lambda dir: (lambda: None)),
                          ("read-only file system", read_only_recordings)]:
        with Xvfb() as x:
            p, w = start_turtles(args, x, b"3")
            with p:
                cleanup = prepare(p.dir)
                if cleanup is None:
                    print(f"skipped: {what}: a bind mount needs root")
                    continue
                try:
                    w.click(inside(EXIT))
                    code, out, err = p.finish()
                    check(code == 0 and out == CREDIT, f"{what}: the end after Exit: {code} {out!r}")
                    kept = os.listdir(os.path.join(p.dir, "recordings"))
                finally:
                    cleanup()
                if what == "writable":
                    check(err == "" and len(kept) == 1 and
                          re.fullmatch(r"\d{4}-\d\d-\d\d-\d{6}_track0_0laps_class3\.trec", kept[0]),
                          f"{what}: recordings/ holds {kept}, standard error {err!r}")
                    file = os.path.join("recordings", kept[0])
                    got = command(args, p.dir, "--verify", file)
                    check(got[0] == 0 and "No series ended in it.\nPictures: matched" in got[1],
                          f"{what}: --verify: {got}")
                    got = command(args, p.dir, "--bests")
                    check(got == (0, "No personal bests yet: recordings/ holds no finished "
                                     "series.\n", ""), f"{what}: --bests: {got}")
                else:
                    check(err == "Cannot keep the recording in ./recordings: Read-only file "
                                 "system\n" and kept == [],
                          f"{what}: recordings/ holds {kept}, standard error {err!r}")


if __name__ == "__main__":
    sys.exit(program_main(globals()))
