"""A private X server for a test, and the X input a player gives: Xvfb, with
openbox when a case needs a window manager, driven with xdotool and read with
xwd."""

import os
import re
import select
import shutil
import subprocess
import tempfile
import time

from harness.core import CONVERT, Closing, Failure, stop, wait_for

# What every script with a window runs.
WINDOW_TOOLS = ("Xvfb", "xdotool", "xwininfo", "xwd", CONVERT)


def read_ppm(ppm):
    """A binary PPM image: (width, height, RGB bytes row by row)."""
    header = re.match(rb"P6\s+(?:#[^\n]*\n\s*)*(\d+)\s+(\d+)\s+255\s", ppm)
    return int(header.group(1)), int(header.group(2)), ppm[header.end():]


class Xvfb(Closing):
    """A private X server; the display number is the one Xvfb finds free. With wm,
    a window manager (openbox) manages it, as on a desktop: it decorates windows,
    places them and carries out their fullscreen and resize requests."""

    def __init__(self, size="1280x1024", wm=False):
        self.wm = None
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{size}x24",
             "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        end = time.monotonic() + 20
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0.0, end - time.monotonic()))
            chunk = os.read(read_end, 16) if ready else b""
            if not chunk:
                self.close()
                raise Failure("Xvfb did not start")
            number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.pop("SDL_VIDEODRIVER", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        # The window keeps its size and place for the player: on this server,
        # in a folder of its own, so a test starts from the first size and
        # never from the size a window of another test was left at.
        self.config_home = tempfile.mkdtemp(prefix="xvfb-config-")
        self.env["XDG_CONFIG_HOME"] = self.config_home
        if wm:
            try:
                self._start_wm()
            except BaseException:
                self.close()
                raise

    def _start_wm(self):
        for tool, package in (("openbox", "openbox"), ("xlogo", "x11-apps")):
            if shutil.which(tool) is None:
                raise Failure(f"{tool} is not installed (Debian package {package})")
        # Its own settings, not the user's: a scratch home with no configuration.
        self.wm_home = tempfile.mkdtemp(prefix="window-wm-")
        env = dict(self.env, HOME=self.wm_home, XDG_CONFIG_HOME=self.wm_home)
        # A busy server can refuse a new connection for a moment, and openbox
        # then ends at once: it gets a few tries.
        for attempt in range(3):
            self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if self._wm_started():
                break
            self.wm.wait()
        else:
            raise Failure(f"openbox ended at start {attempt + 1} times, last with exit code "
                          f"{self.wm.returncode}")
        # While openbox starts it can lose a window mapped in the meantime, which
        # then never appears. It announces itself on the root window before it is
        # done, so a window of our own, mapped again until it is managed, tells
        # when it is ready for the program's.
        def managed():
            logo = subprocess.Popen(["xlogo", "-geometry", "16x16+0+0"], env=self.env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                wait_for(lambda: self._wm_clients(), 2, "openbox to manage a window")
                return True
            except Failure:
                return False
            finally:
                logo.kill()
                logo.wait()

        wait_for(managed, 20, "openbox to manage windows")
        wait_for(lambda: not self._wm_clients(), 10, "openbox to let its first window go")

    def _wm_started(self):
        def announced():
            if self.wm.poll() is not None:
                return "ended"
            return "window id" in self.run("xprop", "-root", "_NET_CLIENT_LIST",
                                           check_rc=False) and "announced"

        return wait_for(announced, 20, "openbox to manage the screen") == "announced"

    def _wm_clients(self):
        """The windows the window manager lists as its clients."""
        out = self.run("xprop", "-root", "_NET_CLIENT_LIST", check_rc=False)
        if self.wm.poll() is not None:
            raise Failure(f"openbox ended with exit code {self.wm.returncode}")
        return re.findall(r"0x[0-9a-f]+", out)

    def run(self, *args, check_rc=True):
        result = subprocess.run(list(args), env=self.env, capture_output=True, text=True,
                                timeout=30)
        if check_rc and result.returncode != 0:
            raise Failure(f"{' '.join(args)} failed: {result.stderr.strip()}")
        return result.stdout

    def xdotool(self, *args):
        return self.run("xdotool", *map(str, args))

    def geometry(self, window):
        info = self.run("xwininfo", "-id", str(window))
        field = lambda name: int(re.search(name + r":\s+(-?\d+)", info).group(1))
        return (field("Absolute upper-left X"), field("Absolute upper-left Y"),
                field("Width"), field("Height"))

    def screen_image(self):
        """The whole screen: (width, height, RGB bytes row by row)."""
        xwd = subprocess.run(["xwd", "-root", "-silent"], env=self.env, capture_output=True,
                             timeout=30, check=True).stdout
        ppm = subprocess.run([CONVERT, "xwd:-", "-depth", "8", "ppm:-"], input=xwd,
                             capture_output=True, timeout=30, check=True).stdout
        return read_ppm(ppm)

    def screenshot(self):
        """The whole screen as a function of (x, y) giving (r, g, b)."""
        width, _, data = self.screen_image()
        return lambda x, y: tuple(data[(y * width + x) * 3:(y * width + x) * 3 + 3])

    def close(self):
        if self.wm is not None:
            stop(self.wm)
            shutil.rmtree(self.wm_home, ignore_errors=True)
            self.wm = None
        # SIGTERM lets the server remove its lock file and socket, so a later
        # server that is given the same display number starts clean.
        stop(self.proc)
        if getattr(self, "config_home", None):
            shutil.rmtree(self.config_home, ignore_errors=True)


def click(x, window, wx, wy, button=1):
    x.xdotool("mousemove", "--window", window, wx, wy)
    x.xdotool("mousedown", button)
    time.sleep(0.12)  # a press of realistic length: the probe polls the level
    x.xdotool("mouseup", button)
    # A hand rests a moment before it moves on. The programs read x, y and the
    # button in separate driver calls; a release, a move and the next press all
    # arriving between two of them would mix the two clicks' coordinates, as on
    # the original machine.
    time.sleep(0.05)


def resize(x, window, width, height):
    x.xdotool("windowsize", window, width, height)
    wait_for(lambda: x.geometry(window)[2:] == (width, height), 10, f"a {width}x{height} window")
    time.sleep(0.3)  # for the probe to see the new size
