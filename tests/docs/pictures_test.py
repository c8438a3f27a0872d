#!/usr/bin/env python3
"""The README's pictures are what the game draws now: readme_pictures draws them
again into a scratch folder, and each is compared with the one in docs/pictures
pixel by pixel (decoded by ImageMagick, so that another zlib's bytes do not count).

Usage: pictures_test.py CASE --tool PATH --game-dir DIR --pictures DIR
       pictures_test.py --list    (its cases, one a line)
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

from harness.core import CONVERT, cases_of, check, run_case

PICTURES = ("title.png", "menu.png", "race.png", "times.png")


def pixels(path):
    """(width, height, RGB bytes) of a PNG file."""
    size = subprocess.run([CONVERT, path, "-format", "%w %h", "info:"], check=True,
                          capture_output=True, text=True).stdout.split()
    data = subprocess.run([CONVERT, path, "-depth", "8", "rgb:-"], check=True,
                          capture_output=True).stdout
    return int(size[0]), int(size[1]), data


def case_up_to_date(args):
    """Each picture the README shows is the one drawn now, 640x480; when the game's
    drawing changes, scripts/readme_pictures.sh draws them again."""
    scratch = tempfile.mkdtemp(prefix="readme-pictures-")
    try:
        result = subprocess.run([args.tool, args.game_dir, scratch], capture_output=True,
                                text=True, timeout=120)
        check(result.returncode == 0, f"readme_pictures: {result.returncode} {result.stderr}")
        for name in PICTURES:
            kept = os.path.join(args.pictures, name)
            check(os.path.exists(kept), f"docs/pictures/{name} is missing")
            drawn, shown = pixels(os.path.join(scratch, name)), pixels(kept)
            check(drawn[:2] == (640, 480), f"{name} is drawn {drawn[0]}x{drawn[1]}")
            if drawn != shown:
                differ = sum(drawn[2][i:i + 3] != shown[2][i:i + 3]
                             for i in range(0, min(len(drawn[2]), len(shown[2])), 3))
                check(False, f"docs/pictures/{name} is out of date ({shown[0]}x{shown[1]}, "
                             f"{differ} pixels differ): run scripts/readme_pictures.sh")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--game-dir", required=True)
    parser.add_argument("--pictures", required=True)
    return run_case(cases_of(globals()), parser, tools=("convert",))


if __name__ == "__main__":
    sys.exit(main())
