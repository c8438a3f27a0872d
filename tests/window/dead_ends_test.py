#!/usr/bin/env python3
"""Window tests of the delivered programs in the places where a program could wait
for ever: a param.dat that is a named pipe, standard outputs that are closed or
full, signals while a program waits in a system call or on a display that does
not answer.

Usage: dead_ends_test.py CASE --game-dir DIR --xsend PATH [--preload LIBS]
       dead_ends_test.py --list    (its cases, one a line)

Each case starts its own X server and runs the programs from the game folder in
scratch directories, as programs_test.py does.
"""

import fcntl
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time

from harness.core import Failure, check, wait_for
from harness.game_tables import CONFIG, CPU_386, EXIT
from harness.programs import RUNTIME_FILES, Program, Window, program_main
from harness.screens import CREDIT, first_screen, inside, menu_shown, second_screen
from harness.x11 import Xvfb

NO_READER = "param.dat: No such device or address\n"  # ENXIO


class Started(Program):
    """turtles or setup in a scratch directory, with its standard descriptors as the
    case wants them: closed (a set of 0, 1, 2), stdout given as a descriptor, and
    param.dat as bytes, absent (None) or a named pipe ("fifo")."""

    def __init__(self, args, name, env, param=None, closed=(), stdout=subprocess.PIPE):
        self.dir = tempfile.mkdtemp(prefix=f"dead-ends-{name}-")
        for f in RUNTIME_FILES:
            shutil.copy(os.path.join(args.game_dir, f), self.dir)
        if param == "fifo":
            os.mkfifo(self.param_path)
        elif param is not None:
            with open(self.param_path, "wb") as f:
                f.write(param)
        env = dict(env)
        if args.preload:
            env["LD_PRELOAD"] = args.preload
        pipe = lambda fd, given: subprocess.DEVNULL if fd in closed else given
        self.proc = subprocess.Popen(
            [os.path.join(args.game_dir, name)], cwd=self.dir, env=env,
            stdin=pipe(0, subprocess.DEVNULL), stdout=pipe(1, stdout),
            stderr=pipe(2, subprocess.PIPE),
            # Closed in the child after the redirections, just before the program starts.
            preexec_fn=(lambda: [os.close(fd) for fd in closed]) if closed else None)
        self.name = name

    def finish(self, timeout=20):
        """Waits for the end: (exit code, standard output, standard error), the
        outputs not captured read as empty."""
        try:
            out, err = self.proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"{self.name} did not end within {timeout} s")
        text = lambda b: b.decode("latin-1") if b is not None else ""
        return self.proc.returncode, text(out), text(err)

    def is_fifo(self):
        return stat.S_ISFIFO(os.lstat(self.param_path).st_mode)


def choose_386(x, p):
    """setup: Config, then " 386"; returns how it ended."""
    w = Window(x, p)
    w.wait_screen(first_screen, "setup's first screen")
    w.click(inside(CONFIG))
    w.wait_screen(second_screen, "setup's second screen")
    w.click(inside(CPU_386))
    return p.finish(timeout=10)


def exit_from_menu(x, p):
    """turtles: a key in the intro, then Exit; returns how it ended."""
    w = Window(x, p)
    w.move((620, 20))
    time.sleep(0.3)
    w.key("space")
    w.wait_screen(menu_shown, "the menu after a key in the intro", timeout=20)
    time.sleep(0.5)
    w.click(inside(EXIT))
    return p.finish()


def case_param_pipe(args):
    """param.dat a named pipe with no other end: turtles reads it as an empty file
    and plays (an empty first line gives the 486 profile); setup, choosing " 386",
    cannot open it for writing and ends with ENXIO (6) and one line on standard
    error. Neither waits, and the pipe stays."""
    with Xvfb() as x:
        with Started(args, "turtles", x.env, param="fifo") as p:
            got = exit_from_menu(x, p)
            check(got == (0, CREDIT, ""),
                  f"turtles over a pipe: (exit code, stdout, stderr) {got}")
            check(p.is_fifo(), "turtles changed the pipe")
        with Started(args, "setup", x.env, param="fifo") as p:
            got = choose_386(x, p)
            check(got == (6, "", NO_READER),
                  f"setup over a pipe: (exit code, stdout, stderr) {got}")
            check(p.is_fifo(), "setup replaced the pipe")


def case_closed_outputs(args):
    """Standard input, output and error closed at the start: the programs' messages go
    nowhere, no later descriptor (the display's connection) receives them, and the
    programs end with their usual exit codes."""
    with Xvfb() as x:
        # (program, closed descriptors, param.dat, exit code, standard error)
        for name, closed, param, code, err in [
                ("turtles", {1}, None, 1, ""),
                ("turtles", {0, 1, 2}, None, 1, ""),
                ("turtles", {1}, b"4\r", 0, ""),
                ("setup", {0, 1}, "fifo", 6, NO_READER),
        ]:
            what = f"{name} with {sorted(closed)} closed, param.dat {param}"
            with Started(args, name, x.env, param=param, closed=closed) as p:
                if name == "setup":
                    got = choose_386(x, p)
                elif code == 0:
                    got = exit_from_menu(x, p)
                else:
                    got = p.finish(timeout=10)
                check(got == (code, "", err), f"{what}: (exit code, stdout, stderr) {got}")


def full_pipe():
    """A pipe whose buffer is full: (read end, write end). A write to it waits."""
    read_end, write_end = os.pipe()
    fcntl.fcntl(write_end, fcntl.F_SETFL, os.O_NONBLOCK)
    for chunk in (65536, 4096, 1):
        try:
            while True:
                os.write(write_end, b"x" * chunk)
        except BlockingIOError:
            pass
    fcntl.fcntl(write_end, fcntl.F_SETFL, 0)
    return read_end, write_end


def syscall(p):
    """The system call the program waits in: its number and arguments, as text."""
    try:
        with open(f"/proc/{p.proc.pid}/syscall") as f:
            return f.read().split()
    except OSError:
        return []


WRITE, POLL, NO_TIMEOUT = "1", "7", "0xffffffff"


def case_signal_in_system_call(args):
    """A program that waits in a write to a full standard output (its start-up
    message) ends at once with 128 + the signal, and reports nothing on standard error."""
    with Xvfb() as x:
        for name, env, sig in [("turtles", x.env, signal.SIGTERM),
                               ("setup", {k: v for k, v in x.env.items() if k != "DISPLAY"},
                                signal.SIGINT)]:
            read_end, write_end = full_pipe()
            try:
                with Started(args, name, env, stdout=write_end) as p:
                    os.close(write_end)
                    write_end = -1
                    wait_for(lambda: syscall(p)[:2] == [WRITE, "0x1"], 15,
                             f"{name} to wait in its write to standard output")
                    begun = time.monotonic()
                    p.proc.send_signal(sig)
                    got = p.finish(timeout=10)
                    took = time.monotonic() - begun
                    check(got == (128 + sig, "", ""),
                          f"{name} after {sig.name} in a write: (exit code, stdout, stderr) {got}")
                    # At once: not at the end of the second a program is given to end.
                    check(took < 0.7, f"{name} ended {took:.2f} s after {sig.name} in a write")
            finally:
                os.close(read_end)
                if write_end >= 0:
                    os.close(write_end)


def waiting_on_stopped_display(args, x):
    """turtles in its intro, its X server stopped: returns it once it waits for the
    server's answer with no time limit."""
    p = Started(args, "turtles", x.env, param=b"4")
    Window(x, p)
    x.proc.send_signal(signal.SIGSTOP)
    try:
        wait_for(lambda: (lambda s: s[:1] == [POLL] and s[3:4] == [NO_TIMEOUT])(syscall(p)), 15,
                 "turtles to wait on the stopped display")
    except BaseException:
        x.proc.send_signal(signal.SIGCONT)
        p.close()
        raise
    return p


def case_signal_on_stopped_display(args):
    """turtles waiting on an X server that does not answer: a SIGTERM ends it with 143
    on its own, and a second signal ends it at once, with that signal's code."""
    for signals, code in [((signal.SIGTERM,), 143), ((signal.SIGTERM, signal.SIGINT), 130)]:
        with Xvfb() as x:
            with waiting_on_stopped_display(args, x) as p:
                try:
                    for sig in signals:
                        p.proc.send_signal(sig)
                        time.sleep(0.1)
                    try:
                        got = p.proc.wait(timeout=10)
                    except subprocess.TimeoutExpired:
                        raise Failure(f"turtles still waits 10 s after {signals}")
                    check(got == code, f"exit code {got} after {signals}, not {code}")
                finally:
                    x.proc.send_signal(signal.SIGCONT)


def main():
    return program_main(globals())


if __name__ == "__main__":
    sys.exit(main())
