#!/usr/bin/env python3
"""Window tests of F12, the screenshot: turtles on a private Xvfb, its PNG files
read back and compared with the window's picture.

Usage: screenshot_test.py CASE --game-dir DIR --xsend PATH [--preload LIBS]
       screenshot_test.py --list    (its cases, one a line)

Each case gives the program a scratch home of its own, so that the pictures
folder is the one the case sets up (in the environment, in user-dirs.dirs, or
the default ~/Pictures), presses F12 with xdotool as a player would, and reads
the files with ImageMagick and their chunks byte by byte.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

from harness.colours import BLUE, YELLOW
from harness.core import CONVERT, Closing, check, wait_for
from harness.game_tables import EXIT, LAPS_UP
from harness.programs import Program, Window, program_main, show_preview, step
from harness.screens import (CREDIT, WARNING_SECONDS, field_mismatches, inside, laps_digits,
                             menu_shown, warning_lasts)
from harness.x11 import Xvfb, read_ppm


def png_chunks(data):
    """The chunks of a PNG file as (type, body), each checked against its CRC."""
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG file")
    chunks, at = [], 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        crc, = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        check(zlib.crc32(kind + body) == crc, f"the CRC of the {kind} chunk is wrong")
        chunks.append((kind, body))
        at += 12 + length
    check(chunks and chunks[-1][0] == b"IEND", "the PNG file does not end with IEND")
    return chunks


def read_png(path):
    """A PNG file: (width, height, RGB bytes, its pHYs as (x, y, unit) or None)."""
    with open(path, "rb") as f:
        data = f.read()
    phys = [struct.unpack(">IIB", body) for kind, body in png_chunks(data) if kind == b"pHYs"]
    ppm = subprocess.run([CONVERT, "png:-", "-depth", "8", "ppm:-"], input=data,
                         capture_output=True, timeout=30, check=True).stdout
    width, height, rgb = read_ppm(ppm)
    return width, height, rgb, phys[0] if phys else None


def mismatches(png, view, width, height):
    """The pixels where the PNG's RGB differ from the window's view of the picture:
    (point, in the PNG, on the screen), the first few."""
    wrong = []
    for y in range(height):
        for x in range(width):
            got = tuple(png[(y * width + x) * 3:(y * width + x) * 3 + 3])
            if got != view(x, y):
                wrong.append(((x, y), got, view(x, y)))
                if len(wrong) == 5:
                    return wrong
    return wrong


class Home(Closing):
    """A scratch home for the program, and where its screenshots should land."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="window-shots-")

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def user_dirs(self, line):
        os.makedirs(self.path(".config"), exist_ok=True)
        with open(self.path(".config", "user-dirs.dirs"), "w") as f:
            f.write("# written by the test, as xdg-user-dirs-update writes it\n"
                    'XDG_DESKTOP_DIR="$HOME/Desktop"\n' + line + "\n")

    def env(self, x, **extra):
        env = {k: v for k, v in x.env.items() if k not in ("XDG_PICTURES_DIR", "XDG_CONFIG_HOME")}
        return dict(env, HOME=self.dir, **extra)

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def shots(folder):
    """The PNG files in the folder."""
    if not os.path.isdir(folder):
        return []
    return [os.path.join(folder, n) for n in os.listdir(folder) if n.endswith(".png")]


def complete(path):
    with open(path, "rb") as f:
        return f.read().endswith(b"IEND\xaeB`\x82")


def new_shot(folder, before):
    """Waits for a screenshot the folder did not hold before, written to its end;
    its path."""
    return wait_for(lambda: next((s for s in shots(folder) if s not in before and complete(s)),
                                 None), 10, f"a new screenshot in {folder}")


def press_f12(w, folder):
    before = shots(folder)
    w.key("F12")
    return new_shot(folder, before)


def to_menu(w):
    w.move((620, 20))
    time.sleep(0.3)
    w.key("space")
    w.wait_screen(menu_shown, "the menu after a key", timeout=20)
    time.sleep(0.5)  # the rest of the redraw


# ---------------------------------------------------------------------------


def title_figure(s):
    return s(20, 20) == BLUE


def title_underline(s):
    return s(440, 380) == YELLOW and s(220, 380) == YELLOW


def case_intro_and_menu(args):
    """F12 in the intro is saved and never reaches the program: the intro goes on
    through its underlines, as it does with no key. At the menu, two quick F12s give
    two files, neither written over, each the window's 640x480 picture pixel for
    pixel (pointer included) with square pixels. The folder is XDG_PICTURES_DIR of
    the environment, which wins over user-dirs.dirs."""
    with Home() as home, Xvfb() as x:
        home.user_dirs('XDG_PICTURES_DIR="$HOME/Elsewhere"')
        folder = home.path("Shots", "Turtles")
        with Program(args, "turtles", home.env(x, XDG_PICTURES_DIR=home.path("Shots")),
                     param=b"4") as p:
            w = Window(x, p)
            w.key("F12")
            shot = new_shot(folder, [])
            check(not title_figure(w.screen()),
                  "the intro was at its title figure before F12 was seen: the case proves "
                  "nothing")
            # A key waiting after the title word's scroll ends the intro there and
            # the menu comes at once; with none, the title picture waits for a key.
            w.wait_screen(title_underline, "the title's underline after F12", timeout=20)
            for _ in range(4):
                check(not menu_shown(w.screen()), "the intro ended without a key")
                time.sleep(0.25)
            width, height, _, phys = read_png(shot)
            check((width, height, phys) == (640, 480, None),
                  f"the intro's shot: {width}x{height}, pHYs {phys}")

            to_menu(w)
            w.move((300, 200))  # the pointer over the menu, in the picture
            time.sleep(0.3)
            first = press_f12(w, folder)
            second = press_f12(w, folder)
            check(first != second and os.path.getsize(first) > 0,
                  f"two screenshots in a row: {first}, {second}")
            view = w.screen()
            for path in (first, second):
                width, height, rgb, phys = read_png(path)
                check((width, height, phys) == (640, 480, None),
                      f"{os.path.basename(path)}: {width}x{height}, pHYs {phys}")
                wrong = mismatches(rgb, view, width, height)
                check(not wrong, f"{os.path.basename(path)} differs from the window "
                      f"(point, PNG, window): {wrong}")
            check(not os.path.exists(home.path("Elsewhere")),
                  "user-dirs.dirs was followed although XDG_PICTURES_DIR was set")
            w.click(inside(EXIT))
            got = p.finish()
            check(got == (0, CREDIT, ""), f"after Exit: (exit code, stdout, stderr) {got}")


def case_field(args):
    """F12 on the preview's field saves the 320x200 field, pixel for pixel as the
    window shows it, with a pHYs chunk of 6 pixels a unit across and 5 down (its
    pixels 5:6, so that it shows 4:3), and the preview still waits for its key. The
    folder is the one user-dirs.dirs names."""
    with Home() as home, Xvfb() as x:
        home.user_dirs('XDG_PICTURES_DIR="$HOME/My \\"Pictures\\""')
        folder = home.path('My "Pictures"', "Turtles")
        with Program(args, "turtles", home.env(x), param=b"4") as p:
            w = Window(x, p)
            to_menu(w)
            show_preview(w, 1)
            shot = press_f12(w, folder)
            # A key would end the preview, and the menu's redraw would begin at once.
            time.sleep(0.5)
            wrong = field_mismatches(w.field(), 1)
            check(not wrong, f"the preview ended after F12: {len(wrong)} field pixels differ")
            width, height, rgb, phys = read_png(shot)
            check((width, height) == (320, 200), f"the field's shot is {width}x{height}")
            check(phys == (6, 5, 0), f"the field's pHYs (x, y, unit): {phys}")
            wrong = mismatches(rgb, w.field(), width, height)
            check(not wrong, f"the field's shot differs from the window (point, PNG, "
                  f"window): {wrong}")


def case_unwritable(args):
    """Where the pictures folder cannot be made (~/Pictures is a file), F12 gives one
    warning line on standard error naming the folder, shown over the picture for its
    few seconds as well, and the game goes on: the menu steps, and Exit ends it as
    always."""
    with Home() as home, Xvfb() as x:
        with open(home.path("Pictures"), "w") as f:
            f.write("not a folder\n")
        with Program(args, "turtles", home.env(x), param=b"4") as p:
            w = Window(x, p)
            to_menu(w)
            w.key("F12")
            seen = warning_lasts(w, "after F12")
            check(WARNING_SECONDS - 1 < seen < WARNING_SECONDS + 1.5,
                  f"the warning was seen for {seen:.1f} s")
            before = laps_digits(w.screen())
            step(w, LAPS_UP)
            w.wait_screen(lambda s: laps_digits(s) != before, "the laps stepped after F12",
                          timeout=5)
            time.sleep(0.5)
            w.click(inside(EXIT))
            code, out, err = p.finish()
            folder = home.path("Pictures", "Turtles")
            check((code, out) == (0, CREDIT), f"after Exit: exit code {code}, stdout {out!r}")
            check(err == f"Cannot keep the screenshot in {folder}: Not a directory\n",
                  f"standard error: {err!r}")


def main():
    return program_main(globals())


if __name__ == "__main__":
    sys.exit(main())
