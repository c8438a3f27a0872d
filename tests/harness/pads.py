"""SDL's virtual game controllers inside a program in the window, as the preload
library tests/window/virtual_pad.c attaches them, worked through its FIFOs: the
window tests of game controllers and the benchmarks use them."""

import errno
import os
import shutil
import tempfile
import time

from harness.core import Closing, Failure, check, wait_for
from harness.programs import Program, Window
from harness.stick import StickHand

# SDL's GameController buttons and axes, as the virtual controllers take them.
A, B, X, Y, BACK, GUIDE, START = 0, 1, 2, 3, 4, 5, 6
UP, DOWN, LEFT, RIGHT = 11, 12, 13, 14
LEFT_X, LEFT_Y, RIGHT_X, RIGHT_Y = 0, 1, 2, 3


class Pads(StickHand, Closing):
    """The virtual controllers inside one program: commands written to the FIFO the
    preload library reads, each waited for until the library says it applied it."""

    A, LEFT_X, LEFT_Y, UP, LEFT, RIGHT, START = A, LEFT_X, LEFT_Y, UP, LEFT, RIGHT, START

    def __init__(self, args):
        self.dir = tempfile.mkdtemp(prefix="window-pads-")
        self.commands = os.path.join(self.dir, "commands")
        self.done = os.path.join(self.dir, "done")
        os.mkfifo(self.commands)
        os.mkfifo(self.done)
        self.preload = ":".join(p for p in (args.preload, args.pads) if p)
        self.out = self.back = None
        self.echoed = b""

    def env(self, env):
        return dict(env, VIRTUAL_PADS=self.commands, VIRTUAL_PADS_DONE=self.done,
                    LD_PRELOAD=self.preload)

    def connect(self, program):
        self.back = os.open(self.done, os.O_RDONLY | os.O_NONBLOCK)

        def writer():
            if not program.running():
                raise Failure(f"{program.name} ended: {program.finish()}")
            try:
                return os.open(self.commands, os.O_WRONLY | os.O_NONBLOCK)
            except OSError as e:
                if e.errno == errno.ENXIO:  # the library has not opened it yet
                    return None
                raise

        self.out = wait_for(writer, 10, "the virtual pads' library in the program")
        os.set_blocking(self.out, True)

    def send(self, line):
        os.write(self.out, (line + "\n").encode())
        want = (line + "\n").encode()
        end = time.monotonic() + 10
        while want not in self.echoed:
            check(time.monotonic() < end, f"the virtual pads did not apply {line!r}")
            try:
                self.echoed += os.read(self.back, 4096)
            except BlockingIOError:
                pass
            time.sleep(0.005)
        self.echoed = self.echoed.split(want, 1)[1]

    def attach(self, n=0, node=False):
        """Plugs pad n in; with node, it has a device node as a pad on Linux has,
        which the program watches, else the program looks at it now and then."""
        self.send(f"attach {n} {1 if node else 0}")  # done once the program has opened it

    def detach(self, n=0):
        self.send(f"detach {n}")

    def button(self, b, down, n=0):
        self.send(f"button {n} {b} {1 if down else 0}")

    def press(self, b, n=0, hold=0.2):
        """A press and its release. SDL reads a virtual controller's state when the
        program looks, which a waiting program does only every 125 ms: a press
        held for less may fall between two looks."""
        self.button(b, True, n)
        time.sleep(hold)
        self.button(b, False, n)
        time.sleep(0.3)  # the program's look, and its answer

    def tap(self, b, n=0):
        """A press long enough for the racing program, which looks every 8 ms."""
        self.button(b, True, n)
        time.sleep(0.04)
        self.button(b, False, n)
        time.sleep(0.04)

    def axis(self, a, value, n=0):
        self.send(f"axis {n} {a} {value}")

    def tilt(self, a, deflection, n=0):
        self.axis(a, round(32767 * deflection), n)

    def close(self):
        for fd in (self.out, self.back):
            if fd is not None:
                os.close(fd)
        shutil.rmtree(self.dir, ignore_errors=True)


def start_with_pads(args, x, pads, name, param):
    """The program with the virtual pads' library in it, its window focused (SDL
    gives controllers' input to the focused window) and the X pointer outside it."""
    p = Program(args, name, pads.env(x.env), param=param, preload=False)
    try:
        pads.connect(p)
        w = Window(x, p)
        x.xdotool("mousemove", "1270", "1015")
        x.xdotool("windowfocus", w.id)
    except BaseException:
        p.close()
        raise
    return p, w
