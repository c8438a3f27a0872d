"""Headless Chromium driven through its DevTools protocol, and the site served on
loopback: what the browser tests and the browser benchmarks share.

The protocol goes over the pipe that --remote-debugging-pipe gives Chromium: JSON
messages, each ended by a NUL byte, that it reads on its descriptor 3 and writes
on its descriptor 4. No port is opened, and nothing but Chromium itself is needed.
"""

import base64
import fcntl
import json
import os
import re
import select
import shutil
import subprocess
import tempfile
import threading
import time

from harness.core import CONVERT, Closing, Failure, check, close_browser, stop, wait_for

# How long the browser may take to answer a command, the first one of its start too.
ANSWER_SECONDS = 30


def find_chromium():
    for name in (os.environ.get("CHROMIUM"), "chromium", "chromium-browser"):
        if name and shutil.which(name):
            return shutil.which(name)
    raise Failure("no chromium on the PATH (install the Debian package chromium, "
                  "or name the browser in CHROMIUM)")


class Site(Closing):
    """A folder served by python's http.server on 127.0.0.1, on a port it finds free."""

    def __init__(self, folder):
        self.proc = subprocess.Popen(
            ["python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1",
             "--directory", folder],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.proc.stdout.readline()
        found = re.search(r"port (\d+)", line)
        if not found:
            self.close()
            raise Failure(f"http.server did not start: {line!r}")
        self.url = f"http://127.0.0.1:{found.group(1)}/"

    def close(self):
        stop(self.proc)


def script_in_copy(folder, source):
    """source as the first script of the copy's index.html, for an engine whose driver
    has no script to run before the page's own. The offline worker's check of
    index.html then fails: such a visit is never kept offline."""
    index = os.path.join(folder, "index.html")
    with open(index) as f:
        html = f.read()
    with open(index, "w") as f:
        f.write(html.replace("<head>", "<head>\n<script>" + source + "</script>", 1))


class DevTools:
    """Our end of the browser's pipe: commands out, their answers in, and the
    events that come between, kept by session (None for the browser's own)."""

    def __init__(self, reads, writes):
        self.reads, self.writes = reads, writes
        self.received = bytearray()
        self.searched = 0  # how far self.received is known to hold no NUL
        self.next_id = 0
        self.events = {}

    def _write(self, data):
        view = memoryview(data)
        try:
            while view:
                view = view[os.write(self.writes, view):]
        except BrokenPipeError:
            raise Failure("the browser closed its DevTools pipe")

    def _message(self, timeout):
        end = time.monotonic() + timeout
        while True:
            nul = self.received.find(0, self.searched)
            if nul >= 0:
                message = bytes(self.received[:nul])
                del self.received[:nul + 1]
                self.searched = 0
                return json.loads(message)
            self.searched = len(self.received)
            ready, _, _ = select.select([self.reads], [], [], max(0.0, end - time.monotonic()))
            if not ready:
                raise Failure(f"the browser did not answer within {timeout} s")
            chunk = os.read(self.reads, 1 << 20)
            if not chunk:
                raise Failure("the browser closed its DevTools pipe")
            self.received += chunk

    def send(self, method, params=None, session=None, timeout=ANSWER_SECONDS):
        """The command's result, once its answer comes; an error answer fails."""
        self.next_id += 1
        ident = self.next_id
        command = {"id": ident, "method": method, "params": params or {}}
        if session is not None:
            command["sessionId"] = session
        self._write(json.dumps(command).encode() + b"\0")
        while True:
            message = self._message(timeout)
            if message.get("id") == ident:
                if "error" in message:
                    raise Failure(f"{method}: {message['error']}")
                return message.get("result", {})
            self.events.setdefault(message.get("sessionId"), []).append(message)

    def close(self):
        os.close(self.reads)
        os.close(self.writes)


class Chromium(Closing):
    """A headless Chromium with a fresh profile of its own; page() is its tab."""

    def __init__(self, width=1280, height=1100):
        chromium = find_chromium()
        self.profile = tempfile.mkdtemp(prefix="web-profile-")
        args = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--no-default-browser-check", f"--user-data-dir={self.profile}",
                "--remote-debugging-pipe", f"--window-size={width},{height}", "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # Chromium's sandbox refuses to run as root
        self.width, self.height = width, height
        self.said = []  # what it says on standard error while it starts
        self.starting = True
        commands_in, commands_out = os.pipe()  # the browser reads commands_in
        events_in, events_out = os.pipe()  # and writes events_out
        # Its ends are put on its descriptors 3 and 4 in the child, from copies
        # above 4 so that neither is overwritten by the other on the way. The
        # descriptors 3 and 4 of this process are open at the fork (the pipes took
        # them if nothing else had), and pass_fds keeps the child's over the exec.
        reads, writes = (fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, 5)
                         for fd in (commands_in, events_out))

        def onto_3_and_4():
            os.dup2(reads, 3)
            os.dup2(writes, 4)

        try:
            self.proc = subprocess.Popen(args, stdin=subprocess.DEVNULL,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                         text=True, pass_fds=(3, 4), preexec_fn=onto_3_and_4)
        except BaseException:
            for fd in (commands_in, commands_out, events_in, events_out, reads, writes):
                os.close(fd)
            shutil.rmtree(self.profile, ignore_errors=True)
            raise
        for fd in (commands_in, events_out, reads, writes):
            os.close(fd)
        self.devtools = DevTools(events_in, commands_out)
        # Its messages are read as they come, so that the pipe never fills; those
        # of its start are kept, to say why it did not start.
        self.stderr_reader = threading.Thread(target=self._read_stderr, daemon=True)
        self.stderr_reader.start()
        try:
            self.devtools.send("Browser.getVersion")
        except Failure as failure:
            stop(self.proc)
            self.stderr_reader.join(5)
            self.close()
            # Its own words say why (no usable sandbox, a missing library, ...): its first
            # error, else what it said last.
            errors = [line for line in self.said if ":ERROR:" in line or ":FATAL:" in line]
            why = errors[:1] or self.said[-5:]
            raise Failure(f"Chromium did not start: {failure}" +
                          "".join(f"\n  {line}" for line in why))
        self.starting = False

    def _read_stderr(self):
        for line in self.proc.stderr:
            if self.starting and line.strip():
                self.said.append(line.strip())

    def page(self):
        """Its tab, attached as a session of its own."""
        def first_tab():
            targets = self.devtools.send("Target.getTargets")["targetInfos"]
            return next((t for t in targets if t["type"] == "page"), None)

        target = wait_for(first_tab, 10, "Chromium's tab")
        session = self.devtools.send("Target.attachToTarget",
                                     {"targetId": target["targetId"], "flatten": True})
        return Page(self, session["sessionId"], self.width, self.height)

    def new_page(self):
        """Another tab of the same profile, blank, attached as a session of its own."""
        target = self.devtools.send("Target.createTarget", {"url": "about:blank"})
        session = self.devtools.send("Target.attachToTarget",
                                     {"targetId": target["targetId"], "flatten": True})
        return Page(self, session["sessionId"], self.width, self.height)

    def renderer_pids(self):
        """The process ids of Chromium's renderer processes."""
        found = []
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    # Renderers rewrite their title: the arguments in one string.
                    cmd = f.read().replace(b"\0", b" ") + b" "
            except OSError:
                continue
            if (b"--type=renderer " in cmd and
                    f"--user-data-dir={self.profile} ".encode() in cmd):
                found.append(int(pid))
        return found

    def close(self):
        devtools = self.devtools
        close_browser(self.proc, None if devtools is None else
                      lambda: devtools.send("Browser.close", timeout=10))
        if self.devtools is not None:
            self.devtools.close()
            self.devtools = None
        shutil.rmtree(self.profile, ignore_errors=True)


class Page:
    """One tab through the DevTools protocol: a session on its browser's pipe."""

    def __init__(self, browser, session, width, height):
        self.browser = browser
        self.session = session
        self.send("Page.enable")
        self.send("Runtime.enable")
        self.send("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})

    @property
    def events(self):
        """The tab's events so far, in the order they came."""
        return self.browser.devtools.events.setdefault(self.session, [])

    def send(self, method, params=None):
        return self.browser.devtools.send(method, params, session=self.session)

    def errors(self):
        """The page's uncaught exceptions and console errors so far."""
        out = []
        for e in self.events:
            if e.get("method") == "Runtime.exceptionThrown":
                out.append(e["params"]["exceptionDetails"].get("exception", {})
                           .get("description", e["params"]["exceptionDetails"].get("text")))
            elif (e.get("method") == "Runtime.consoleAPICalled" and
                  e["params"]["type"] == "error"):
                out.append(" ".join(str(a.get("value", a.get("description")))
                                    for a in e["params"]["args"]))
        return out

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True})
        if "exceptionDetails" in result:
            raise Failure(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def open(self, url):
        self.send("Page.navigate", {"url": url})
        wait_for(lambda: self.evaluate("document.readyState") == "complete", 20, f"{url} to load")

    def reload(self):
        self.send("Page.reload", {"ignoreCache": False})
        time.sleep(0.2)
        wait_for(lambda: self.evaluate("document.readyState") == "complete", 20, "the reload")

    def before_scripts(self, source):
        """Runs source in every document of this tab before the page's scripts."""
        self.send("Page.addScriptToEvaluateOnNewDocument", {"source": source})

    # --- the canvas, in the 640x480 space of the PC

    def canvas_box(self):
        return self.evaluate("(() => { const r = document.getElementById('screen')"
                             ".getBoundingClientRect(); return [r.left, r.top, r.width, "
                             "r.height]; })()")

    def at(self, px, py, box=None):
        left, top, width, height = box or self.canvas_box()
        return left + (px + 0.5) * width / 640, top + (py + 0.5) * height / 480

    def screenshot(self):
        """The canvas's area of a screenshot, as a function of the pixel at (x, y) of
        the page's viewport; and the canvas box."""
        box = self.canvas_box()
        left, top, width, height = (int(round(v)) for v in box)
        shot = self.send("Page.captureScreenshot", {
            "format": "png", "clip": {"x": left, "y": top, "width": width, "height": height,
                                      "scale": 1}})
        raw = subprocess.run([CONVERT, "png:-", "-depth", "8", "rgb:-"],
                             input=base64.b64decode(shot["data"]), capture_output=True,
                             check=True, timeout=30).stdout
        check(len(raw) == width * height * 3, "the screenshot has not the canvas's size")

        def pixel(x, y):
            x, y = int(x) - left, int(y) - top
            i = (y * width + x) * 3
            return tuple(raw[i:i + 3])
        return pixel, box

    def screen(self):
        """The canvas read as the 640x480 graphics screen, each pixel at its centre."""
        pixel, box = self.screenshot()
        return lambda px, py: pixel(*self.at(px, py, box))

    def field(self):
        """The canvas read as the 320x200 turtle field stretched over the same 4:3 box."""
        pixel, (left, top, width, height) = self.screenshot()
        return lambda fx, fy: pixel(left + (fx + 0.5) * width / 320,
                                    top + (fy + 0.5) * height / 200)

    def text(self):
        """The canvas read as the 640x400 text screen stretched over the same 4:3 box."""
        pixel, (left, top, width, height) = self.screenshot()
        return lambda tx, ty: pixel(left + (tx + 0.5) * width / 640,
                                    top + (ty + 0.5) * height / 400)

    def mouse(self, kind, px, py):
        x, y = self.at(px, py)
        params = {"type": kind, "x": x, "y": y}
        if kind != "mouseMoved":
            params.update(button="left", clickCount=1)
        self.send("Input.dispatchMouseEvent", params)

    def click(self, point, hold=0.1):
        self.mouse("mouseMoved", *point)
        self.mouse("mousePressed", *point)
        time.sleep(hold)
        self.mouse("mouseReleased", *point)
        time.sleep(0.05)

    # Keys as Chromium's input pipeline takes them: (key, code, virtual key code, text).
    KEYS = {
        "space": (" ", "Space", 32, " "), "Escape": ("Escape", "Escape", 27, ""),
        "Up": ("ArrowUp", "ArrowUp", 38, ""), "Down": ("ArrowDown", "ArrowDown", 40, ""),
        "Left": ("ArrowLeft", "ArrowLeft", 37, ""), "Right": ("ArrowRight", "ArrowRight", 39, ""),
        "Return": ("Enter", "Enter", 13, "\r"), "a": ("a", "KeyA", 65, "a"),
    }

    def key(self, name):
        key, code, vk, text = self.KEYS[name]
        down = {"type": "keyDown" if text else "rawKeyDown", "key": key, "code": code,
                "windowsVirtualKeyCode": vk, "nativeVirtualKeyCode": vk}
        if text:
            down["text"] = text
        self.send("Input.dispatchKeyEvent", down)
        self.send("Input.dispatchKeyEvent", {"type": "keyUp", "key": key, "code": code,
                                             "windowsVirtualKeyCode": vk,
                                             "nativeVirtualKeyCode": vk})

    # --- a touch screen

    def emulate_phone(self, width, height):
        """A phone's screen: touch for its main pointer, and the viewport of a mobile page."""
        self.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        self.send("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": True})

    def touch(self, kind, x=0, y=0):
        """touchStart, touchMove or touchEnd of one finger at (x, y) of the viewport."""
        points = [] if kind == "touchEnd" else [{"x": x, "y": y, "id": 1}]
        self.send("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})

    def tap(self, x, y, hold=0.1):
        self.touch("touchStart", x, y)
        time.sleep(hold)
        self.touch("touchEnd")
        time.sleep(0.05)

    def tap_screen(self, point, hold=0.1):
        """A tap on the canvas at a point of the 640x480 screen."""
        self.tap(*self.at(*point), hold=hold)

    def rect(self, selector):
        """An element's box in the viewport, [left, top, right, bottom], or None."""
        return self.evaluate(f"(() => {{ const e = document.querySelector({json.dumps(selector)});"
                             " if (!e) return null; const r = e.getBoundingClientRect();"
                             " return [r.left, r.top, r.right, r.bottom]; })()")

    def close(self):
        """Lets the tab go; the browser and the tab end with Chromium.close(), which
        has to come after this whatever happened, so a browser gone already is no
        failure here."""
        if self.browser.devtools is not None and self.browser.proc.poll() is None:
            try:
                self.browser.devtools.send("Target.detachFromTarget", {"sessionId": self.session})
            except Failure:
                pass
