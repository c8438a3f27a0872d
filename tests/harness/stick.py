"""The pointer moved by a pad's left stick as a player moves it, by the core's rule:
a dead zone of 15% of the deflection, then a speed that grows with its square, 640
pixels a second at full deflection. The window's virtual pads and the page's scripted
pads both take it; they differ only in how a tilt or a press reaches the program."""

import time

DEAD_ZONE, FULL_SPEED = 0.15, 640


def deflection_for(speed):
    """The deflection (0 to 1) that moves the pointer at speed pixels a second."""
    return DEAD_ZONE + (1 - DEAD_ZONE) * (speed / FULL_SPEED) ** 0.5


class StickHand:
    """Points and clicks with the left stick and A. A subclass gives tilt(axis,
    deflection from -1 to 1, pad), press(button, pad), tap(button, pad) (as short a
    press as the program sees) and the numbers of its A, LEFT_X, LEFT_Y, UP, LEFT,
    RIGHT and START; the pointer is followed as the glides take it."""

    A = LEFT_X = LEFT_Y = UP = LEFT = RIGHT = START = None
    at = None

    def glide(self, axis, pixels, n=0):
        """Moves the pointer by pixels along one axis: first a deflection just past
        the dead zone, too small to move it in a second, so that the program looks
        at the pad every few milliseconds from then on; then 160 pixels a second
        for as long as the distance takes."""
        sign = 1 if pixels > 0 else -1
        self.tilt(axis, sign * (DEAD_ZONE + 0.01), n)
        time.sleep(0.3)
        self.tilt(axis, sign * deflection_for(160), n)
        time.sleep(abs(pixels) / 160)
        self.tilt(axis, 0, n)
        time.sleep(0.1)

    def point_at(self, point, n=0):
        """Takes the pointer to point: the first time from the top left corner (the
        stick fully up and left for longer than the way there takes), then from
        where the last glides took it."""
        if self.at is None:
            self.tilt(self.LEFT_X, -1, n)
            self.tilt(self.LEFT_Y, -1, n)
            time.sleep(1.5)
            self.tilt(self.LEFT_X, 0, n)
            self.tilt(self.LEFT_Y, 0, n)
            self.at = (0, 0)
        if point[0] != self.at[0]:
            self.glide(self.LEFT_X, point[0] - self.at[0], n)
        if point[1] != self.at[1]:
            self.glide(self.LEFT_Y, point[1] - self.at[1], n)
        self.at = point

    def click_at(self, point, n=0):
        self.point_at(point, n)
        self.press(self.A, n)
