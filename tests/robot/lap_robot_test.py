#!/usr/bin/env python3
"""The lap's robot (harness.laps.drive_lap) against a simulated turtle on track 1,
on a clock of the test's own: the turtle runs on at a race's speed while a view of
the field is taken and while the taps are made, and a view shows the field as it
was some time before it came. Every row must drive the lap to the finish line
without touching a wall, as the window and the page must on a busy machine.

Usage: lap_robot_test.py CASE
       lap_robot_test.py --list    (its cases, one a line)
"""

import argparse
import math
import sys
import types

from harness import laps
from harness.core import Failure, cases_of, check, run_case
from harness.screens import FIELD_COLOURS

SPEED = 35  # pixels a second: profile 3's first gear, as the page shows it
WALL = 3  # the colour number of the track's walls
TURTLE = (255, 0, 255)  # a colour no track is drawn in
STEP = 0.005  # seconds of the simulation's step
NEAREST_WALL = 3  # pixels from the turtle's centre to a wall that mean a crash
WALLS = frozenset(p for p, colour in laps.TRACK_1.items() if colour == WALL)
AROUND = range(-NEAREST_WALL, NEAREST_WALL + 1)
FINISH_X = 160  # the finish line's column, crossed heading west at the lap's end


class Race:
    """The turtle from the start of track 1, heading west, and a clock."""

    def __init__(self, late, view_takes, tap_takes):
        self.late, self.view_takes, self.tap_takes = late, view_takes, tap_takes
        self.now = 0.0
        self.x, self.y, self.heading = 155.0, 70.0, 180.0  # degrees, y down
        self.path = [(0.0, 155.0, 70.0)]

    def run(self, seconds):
        end = self.now + seconds
        while self.now < end:
            self.now += STEP
            self.x += SPEED * STEP * math.cos(math.radians(self.heading))
            self.y += SPEED * STEP * math.sin(math.radians(self.heading))
            self.path.append((self.now, self.x, self.y))
            cx, cy = round(self.x), round(self.y)
            near = any((cx + dx, cy + dy) in WALLS for dx in AROUND for dy in AROUND)
            check(not near and 0 < self.x < 319 and 0 < self.y < 199,
                  f"the turtle hit a wall at ({self.x:.0f}, {self.y:.0f})")

    def field(self):
        """A view of the field as it was self.late seconds before it comes."""
        self.run(self.view_takes)
        shown = max(0.0, self.now - self.late)
        _, tx, ty = next(p for p in reversed(self.path) if p[0] <= shown)
        tx, ty = round(tx), round(ty)

        def f(x, y):
            if abs(x - tx) <= 3 and abs(y - ty) <= 3:
                return TURTLE
            return FIELD_COLOURS[laps.TRACK_1.get((x, y), 0)]
        return f

    def tap(self, turn):
        self.run(self.tap_takes / 2)
        self.heading += 30 if turn == laps.RIGHT else -30
        self.run(self.tap_takes / 2)

    def wait_for(self, predicate, timeout, what):
        end = self.now + timeout
        while self.now < end:
            value = predicate()
            if value:
                return value
            self.run(0.02)
        raise Failure(f"timed out after {timeout} s waiting for {what}")


def drive(late, view_takes, tap_takes):
    race = Race(late, view_takes, tap_takes)
    # The robot's clock and its waits are the race's.
    clock = types.SimpleNamespace(monotonic=lambda: race.now)
    saved = laps.time, laps.wait_for
    laps.time, laps.wait_for = clock, race.wait_for
    try:
        laps.drive_lap(race.field, race.tap)
    finally:
        laps.time, laps.wait_for = saved
    check(round(race.heading) % 360 == 180, f"the lap ended heading {race.heading % 360:.0f}")
    race.run((race.x - FINISH_X + 10) / SPEED)
    check(race.x < FINISH_X, "the turtle did not cross the finish line")


# (late, a view takes, a tap takes), in seconds.
ROWS = {
    "on_time": (0.03, 0.05, 0.03),
    "late_views": (0.4, 0.2, 0.03),
    "slow_taps": (0.03, 0.05, 0.2),
    "busy_machine": (0.3, 0.15, 0.15),
}


def case_laps(args):
    """Each row of ROWS drives the lap to the finish line."""
    failed = []
    for name, row in ROWS.items():
        try:
            drive(*row)
        except Failure as failure:
            failed.append(f"{name} {row}: {failure}")
    check(not failed, "; ".join(failed))


CASES = cases_of(globals())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    return run_case(CASES, parser)


if __name__ == "__main__":
    sys.exit(main())
