"""Headless Chromium driven through its DevTools protocol, and the site served on
loopback: what the browser tests and the browser benchmarks share.

The protocol is spoken over a WebSocket client of the standard library's own (a
few lines: text frames out, masked; any frames in), so nothing but Chromium
itself is needed.
"""

import base64
import json
import os
import re
import shutil
import socket
import struct
import subprocess
import tempfile
import time
import urllib.request

from harness.core import CONVERT, Failure, check, stop, wait_for


def find_chromium():
    for name in (os.environ.get("CHROMIUM"), "chromium", "chromium-browser"):
        if name and shutil.which(name):
            return shutil.which(name)
    raise Failure("no chromium on the PATH (install the Debian package chromium, "
                  "or name the browser in CHROMIUM)")


class Site:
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

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class WebSocket:
    """The client side of RFC 6455, enough for the DevTools protocol."""

    def __init__(self, url):
        found = re.match(r"ws://([^:/]+):(\d+)(/.*)", url)
        self.sock = socket.create_connection((found.group(1), int(found.group(2))), timeout=30)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET {found.group(3)} HTTP/1.1\r\nHost: {found.group(1)}:"
                           f"{found.group(2)}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n")
                          .encode())
        response = b""
        while b"\r\n\r\n" not in response:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise Failure("the DevTools socket closed during the handshake")
            response += chunk
        head, self.pending = response.split(b"\r\n\r\n", 1)
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise Failure(f"the DevTools socket refused: {head[:200]!r}")

    def _read(self, n):
        while len(self.pending) < n:
            chunk = self.sock.recv(1 << 20)
            if not chunk:
                raise Failure("the DevTools socket closed")
            self.pending += chunk
        data, self.pending = self.pending[:n], self.pending[n:]
        return data

    def _frame(self, opcode, payload):
        mask = os.urandom(4)
        n = len(payload)
        if n < 126:
            head = struct.pack("!BB", 0x80 | opcode, 0x80 | n)
        elif n < 65536:
            head = struct.pack("!BBH", 0x80 | opcode, 0x80 | 126, n)
        else:
            head = struct.pack("!BBQ", 0x80 | opcode, 0x80 | 127, n)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        self.sock.sendall(head + mask + masked)

    def send(self, text):
        self._frame(0x1, text.encode())

    def recv(self):
        message = b""
        while True:
            b0, b1 = self._read(2)
            n = b1 & 0x7F
            if n == 126:
                n = struct.unpack("!H", self._read(2))[0]
            elif n == 127:
                n = struct.unpack("!Q", self._read(8))[0]
            payload = self._read(n)
            opcode = b0 & 0x0F
            if opcode == 0x9:
                self._frame(0xA, payload)
                continue
            if opcode == 0x8:
                raise Failure("the browser closed the DevTools socket")
            message += payload
            if b0 & 0x80:
                return message.decode()

    def close(self):
        self.sock.close()


class Chromium:
    """A headless Chromium with a fresh profile of its own; page() is its tab."""

    def __init__(self, width=1280, height=1100):
        self.profile = tempfile.mkdtemp(prefix="web-profile-")
        args = [find_chromium(), "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--no-default-browser-check", f"--user-data-dir={self.profile}",
                "--remote-debugging-port=0", f"--window-size={width},{height}", "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # Chromium's sandbox refuses to run as root
        self.width, self.height = width, height
        self.proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE, text=True)
        port = None
        said = []
        end = time.monotonic() + 30
        while port is None and time.monotonic() < end:
            line = self.proc.stderr.readline()
            if not line and self.proc.poll() is not None:
                break
            found = re.search(r"DevTools listening on ws://127\.0\.0\.1:(\d+)/", line)
            if found:
                port = int(found.group(1))
            elif line.strip():
                said.append(line.strip())
        if port is None:
            self.close()
            # Its own words say why (no usable sandbox, a missing library, ...): its first
            # error, else what it said last.
            errors = [line for line in said if ":ERROR:" in line or ":FATAL:" in line]
            why = errors[:1] or said[-5:]
            raise Failure("Chromium did not start its DevTools server" +
                          "".join(f"\n  {line}" for line in why))
        self.port = port
        # The rest of its messages are not read: keep the pipe from filling.
        subprocess.Popen(["cat"], stdin=self.proc.stderr, stdout=subprocess.DEVNULL)

    def page(self):
        targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{self.port}/json/list"))
        target = next(t for t in targets if t["type"] == "page")
        return Page(target["webSocketDebuggerUrl"], self.width, self.height)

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
        stop(self.proc)
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Page:
    """One tab through the DevTools protocol."""

    def __init__(self, url, width, height):
        self.ws = WebSocket(url)
        self.next_id = 0
        self.events = []
        self.send("Page.enable")
        self.send("Runtime.enable")
        self.send("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})

    def send(self, method, params=None):
        self.next_id += 1
        ident = self.next_id
        self.ws.send(json.dumps({"id": ident, "method": method, "params": params or {}}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") == ident:
                if "error" in message:
                    raise Failure(f"{method}: {message['error']}")
                return message.get("result", {})
            self.events.append(message)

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
        self.ws.close()
