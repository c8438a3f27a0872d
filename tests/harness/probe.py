"""The window host's probe program, its report read line by line as it comes."""

import subprocess
import threading

from harness.core import Closing, Failure, wait_for


class Probe(Closing):
    """The probe program (args.probe) started in args.game_dir on the X server x."""

    def __init__(self, args, x, mode="graphics", env=None):
        env = dict(env if env is not None else x.env)
        if args.preload:
            env["LD_PRELOAD"] = args.preload
        self.proc = subprocess.Popen([args.probe, mode], cwd=args.game_dir, env=env,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.x = x
        self.lines = []
        self.errors = ""
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.err_reader = threading.Thread(target=self._read_errors, daemon=True)
        self.err_reader.start()

    def _read(self):
        for line in self.proc.stdout:
            with self.lock:
                self.lines.append(line.rstrip("\n"))

    def _read_errors(self):
        self.errors = self.proc.stderr.read()

    def snapshot(self):
        with self.lock:
            return list(self.lines)

    def wait_line(self, line, timeout=30):
        wait_for(lambda: line in self.snapshot(), timeout, f"the probe to report '{line}'")

    def ready(self):
        """Waits until the probe is up; returns its window."""
        self.wait_line("ready")
        found = wait_for(lambda: self.x.run("xdotool", "search", "--onlyvisible", "--pid",
                                            str(self.proc.pid), check_rc=False).split(),
                         10, "the probe's window")
        return int(found[0])

    def exit_code(self, timeout=20):
        try:
            code = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the probe did not end within {timeout} s")
        self.reader.join(5)
        self.err_reader.join(5)
        return code

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
