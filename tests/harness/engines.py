"""The browser engines the page is tested in, behind one small interface.

start(name) gives a browser of a fresh profile whose page() is its tab, for the
name of an engine in ENGINES:
- "chromium": Blink, headless, through its DevTools protocol (harness.browser);
- "firefox": Gecko (firefox-esr), headless, through its WebDriver BiDi;
- "webkit": WebKitGTK's MiniBrowser, under an Xvfb of its own, through the
  classic WebDriver of WebKitWebDriver (selenium's remote client).

A tab offers what the browser tests use of it: open, reload and evaluate (an
expression's value, awaited when it is a promise); mouse, click and key as real
input events at points of the 640x480 screen; screen, field and text, the
canvas read as the graphics screen, the turtle field and the text screen;
before_scripts, emulate_phone and touch, tap and rect, set_viewport, offline and
errors. What an engine cannot do through its driver raises Unsupported with the
engine's reason: a case that needs it is reported as skipped, with that reason.

Chromium reads the canvas from screenshots (exact colours at a whole multiple);
Firefox and WebKit from the canvas itself, drawn on a 2D canvas and read with
getImageData, which gives the exact colours in every engine.
"""

import base64
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

from harness import browser as chromium_driver
from harness.core import Closing, Failure, Skipped, check, close_browser, stop, wait_for

ANSWER_SECONDS = chromium_driver.ANSWER_SECONDS
FIREFOX = "firefox-esr"
WEBKIT_DRIVER = "WebKitWebDriver"
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
# Debian's python3 packages, for a python3 that is not Debian's own (a pyenv one).
DEBIAN_PYTHON = "/usr/lib/python3/dist-packages"


class Unsupported(Skipped):
    """What an engine cannot do through its driver, with the engine's reason."""


def debian_module(name, package):
    """A Python module of a Debian package, imported from Debian's folder when the
    running python3 does not see it by itself; a missing one fails in one line."""
    try:
        return __import__(name)
    except ImportError:
        if os.path.isdir(DEBIAN_PYTHON) and DEBIAN_PYTHON not in sys.path:
            sys.path.append(DEBIAN_PYTHON)  # after the interpreter's own packages
    try:
        return __import__(name)
    except ImportError:
        raise Failure(f"missing python module {name}: install the Debian package {package}")


def require(program, package):
    found = shutil.which(program)
    if not found:
        raise Failure(f"missing tool {program}: install the Debian package {package}")
    return found


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def family_pids(root):
    """The process root and all its descendants."""
    parents = {}
    for pid in os.listdir("/proc"):
        if pid.isdigit():
            try:
                with open(f"/proc/{pid}/stat") as f:
                    parents[int(pid)] = int(f.read().rsplit(")", 1)[1].split()[1])
            except OSError:
                pass
    family, grew = {root}, True
    while grew:
        more = {pid for pid, parent in parents.items() if parent in family} - family
        family |= more
        grew = bool(more)
    return sorted(family)


CLK_TCK = os.sysconf("SC_CLK_TCK")


def cpu_ns_by_pid(pids):
    """Nanoseconds on CPU so far of each process (all its threads, ended ones too), of
    those still there, to the kernel's clock tick."""
    used = {}
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            used[pid] = (int(fields[11]) + int(fields[12])) * 1_000_000_000 // CLK_TCK
        except OSError:
            pass
    return used


# --- reading the canvas in the page

# The canvas sampled at the centres of a grid of cells (the 640x480 screen, the
# 320x200 field, the 640x400 text screen, all over the same box), as the RGB
# bytes of each cell in base64. WebGL's drawing buffer is kept, so either kind of
# canvas can be drawn on a 2D one.
SAMPLE = """((gw, gh) => {
  const src = document.getElementById('screen');
  const copy = document.createElement('canvas');
  copy.width = src.width;
  copy.height = src.height;
  const c = copy.getContext('2d');
  c.drawImage(src, 0, 0);
  const cw = copy.width, ch = copy.height, d = c.getImageData(0, 0, cw, ch).data;
  const out = new Uint8Array(gw * gh * 3);
  for (let y = 0, o = 0; y < gh; ++y) {
    const row = Math.floor((y + 0.5) * ch / gh) * cw;
    for (let x = 0; x < gw; ++x, o += 3) {
      const i = (row + Math.floor((x + 0.5) * cw / gw)) * 4;
      out[o] = d[i]; out[o + 1] = d[i + 1]; out[o + 2] = d[i + 2];
    }
  }
  let s = '';
  for (let i = 0; i < out.length; i += 0x8000)
    s += String.fromCharCode.apply(null, out.subarray(i, i + 0x8000));
  return btoa(s);
})(%d, %d)"""


class CanvasReading:
    """screen, field and text from the canvas's own pixels, for a page with
    evaluate; the pointer's points from the canvas's box."""

    def _grid(self, width, height):
        raw = base64.b64decode(self.evaluate(SAMPLE % (width, height)))
        check(len(raw) == width * height * 3, "the canvas read short")

        def pixel(x, y):
            i = (int(y) * width + int(x)) * 3
            return tuple(raw[i:i + 3])
        return pixel

    def screen(self):
        return self._grid(640, 480)

    def field(self):
        return self._grid(320, 200)

    def text(self):
        return self._grid(640, 400)

    def canvas_box(self):
        return self.evaluate("(() => { const r = document.getElementById('screen')"
                             ".getBoundingClientRect(); return [r.left, r.top, r.width, "
                             "r.height]; })()")

    def at(self, px, py, box=None):
        left, top, width, height = box or self.canvas_box()
        return left + (px + 0.5) * width / 640, top + (py + 0.5) * height / 480

    def rect(self, selector):
        return self.evaluate(f"(() => {{ const e = document.querySelector({json.dumps(selector)});"
                             " if (!e) return null; const r = e.getBoundingClientRect();"
                             " return [r.left, r.top, r.right, r.bottom]; })()")

    def click(self, point, hold=0.1):
        self.mouse("mouseMoved", *point)
        self.mouse("mousePressed", *point)
        time.sleep(hold)
        self.mouse("mouseReleased", *point)
        time.sleep(0.05)

    def tap_screen(self, point, hold=0.1):
        self.tap(*self.at(*point), hold=hold)

    def tap(self, x, y, hold=0.1):
        self.touch("touchStart", x, y)
        time.sleep(hold)
        self.touch("touchEnd", x, y)
        time.sleep(0.05)

    def wait_loaded(self, what):
        wait_for(lambda: self.evaluate("document.readyState") == "complete", 20, what)


# The keys of the tests, as WebDriver names them (its code points for the keys
# that are not characters): the same for BiDi and the classic protocol.
WEBDRIVER_KEYS = {"space": " ", "Escape": "\ue00c", "Up": "\ue013", "Down": "\ue015",
                  "Left": "\ue012", "Right": "\ue014", "Return": "\ue007", "a": "a"}

# The value of a script (statements too, as the DevTools protocol takes them: the
# global eval's completion value) as JSON, awaited: the same plain values in every
# engine; a value JSON has no form for (undefined, a function) is null.
AS_JSON = ("(async () => { const v = JSON.stringify(await (0, eval)(%s));"
           " return v === undefined ? 'null' : v; })()")


# --- Chromium: the DevTools protocol of harness.browser

class ChromiumPage(chromium_driver.Page):
    """The DevTools tab, with the rest of the engines' interface."""

    engine = "chromium"
    can_preload = True

    def set_viewport(self, width, height, ratio=1):
        """Chromium's emulated ratio tells the page's media queries nothing: a page
        that follows the ratio by them sees no change of it alone."""
        self.send("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": ratio, "mobile": False})

    def offline(self):
        self.send("Network.enable")
        self.send("Network.emulateNetworkConditions", {
            "offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})

    def manifest(self):
        """The web app manifest as the browser parsed it, and its errors."""
        got = wait_for(lambda: self.send("Page.getAppManifest").get("data"), 10, "the manifest")
        return json.loads(got), self.send("Page.getAppManifest").get("errors")


class ChromiumEngine(chromium_driver.Chromium):
    """harness.browser's Chromium, whose tabs are ChromiumPage: the same DevTools
    session, with the methods the other engines share."""

    name = "chromium"

    def page(self):
        page = super().page()
        page.__class__ = ChromiumPage
        return page

    def new_page(self):
        page = super().new_page()
        page.__class__ = ChromiumPage
        return page

    def version(self):
        return self.devtools.send("Browser.getVersion")["product"]

    def content_pids(self):
        return self.renderer_pids()

    def all_pids(self):
        return family_pids(self.proc.pid)


# --- Firefox: WebDriver BiDi over a WebSocket

class BiDi:
    """A WebDriver BiDi session: commands out, their answers in, events kept."""

    def __init__(self, url):
        websocket = debian_module("websocket", "python3-websocket")
        self.socket = websocket.create_connection(url, timeout=ANSWER_SECONDS,
                                                  suppress_origin=True)
        self.next_id = 0
        self.events = []
        self.lock = threading.Lock()

    def send(self, method, params=None, timeout=ANSWER_SECONDS):
        with self.lock:
            self.next_id += 1
            ident = self.next_id
            self.socket.send(json.dumps({"id": ident, "method": method, "params": params or {}}))
            end = time.monotonic() + timeout
            while True:
                self.socket.settimeout(max(0.1, end - time.monotonic()))
                try:
                    message = json.loads(self.socket.recv())
                except Exception as e:  # a timeout or the socket closed
                    raise Failure(f"Firefox did not answer {method}: {e!r}")
                if message.get("id") == ident:
                    if message.get("type") == "error":
                        raise Failure(f"{method}: {message.get('error')}: {message.get('message')}")
                    return message.get("result", {})
                if message.get("type") == "event":
                    self.events.append(message)

    def close(self):
        try:
            self.socket.close()
        except Exception:
            pass


# Firefox's preferences for a test profile: nothing of its own on the network,
# and a touch screen on demand (its touch events, and the main pointer coarse).
FIREFOX_PREFS = {
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "datareporting.policy.dataSubmissionEnabled": False,
    "app.update.disabledForTesting": True,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
}
FIREFOX_TOUCH_PREFS = {"dom.w3c_touch_events.enabled": 1, "ui.primaryPointerCapabilities": 1,
                       "ui.allPointerCapabilities": 1}


class FirefoxEngine(Closing):
    name = "firefox"

    def __init__(self, width=1280, height=1100, touch=False):
        firefox = require(FIREFOX, "firefox-esr")
        self.width, self.height, self.touch = width, height, touch
        self.home = tempfile.mkdtemp(prefix="web-firefox-")
        self.profile = os.path.join(self.home, "profile")
        os.mkdir(self.profile)
        prefs = dict(FIREFOX_PREFS, **(FIREFOX_TOUCH_PREFS if touch else {}))
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            for key, value in prefs.items():
                f.write(f"user_pref({json.dumps(key)}, {json.dumps(value)});\n")
        env = dict(os.environ, HOME=self.home, MOZ_CRASHREPORTER_DISABLE="1")
        env.pop("DISPLAY", None)
        self.proc = subprocess.Popen(
            [firefox, "--headless", "--no-remote", "--remote-debugging-port=0",
             "--profile", self.profile, f"--width={width}", f"--height={height}", "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            text=True, env=env)
        self.bidi = None
        said, found = [], threading.Event()

        def read_stderr():
            for line in self.proc.stderr:
                if not found.is_set():
                    said.append(line.strip())
                    if "WebDriver BiDi listening on " in line:
                        found.set()
        threading.Thread(target=read_stderr, daemon=True).start()
        if not found.wait(ANSWER_SECONDS):
            self.close()
            raise Failure("Firefox did not start:" + "".join(f"\n  {x}" for x in said[-5:]))
        url = next(x for x in said if "WebDriver BiDi listening on " in x).split()[-1]
        try:
            self.bidi = BiDi(url.rstrip("/") + "/session")
            self.session = self.bidi.send("session.new", {"capabilities": {}})
            self.bidi.send("session.subscribe", {"events": ["log.entryAdded"]})
        except BaseException:
            self.close()
            raise

    def version(self):
        caps = self.session["capabilities"]
        return f"{caps['browserName']} {caps['browserVersion']}"

    def page(self):
        tree = self.bidi.send("browsingContext.getTree")["contexts"]
        return FirefoxPage(self, tree[0]["context"])

    def content_pids(self):
        """Its content processes: those that run the pages."""
        return [pid for pid in family_pids(self.proc.pid) if pid != self.proc.pid and
                b"-contentproc" in _cmdline(pid) and b" tab" in _cmdline(pid)]

    def all_pids(self):
        return family_pids(self.proc.pid)

    def close(self):
        bidi = self.bidi
        close_browser(self.proc, None if bidi is None else
                      lambda: bidi.send("browser.close", timeout=10))
        if self.bidi is not None:
            self.bidi.close()
            self.bidi = None
        shutil.rmtree(self.home, ignore_errors=True)


def _cmdline(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read().replace(b"\0", b" ") + b" "
    except OSError:
        return b""


def _pointer(kind, x, y, pointer="mouse", last=None, origin=None):
    """The actions of a pointer source: a move to (x, y) of the viewport, then the
    press or the release of kind. A move to where the pointer is already gives no
    event in these drivers (where the DevTools protocol gives one): from last, the
    point it is at, it steps a pixel aside first."""
    at = (int(round(x)), int(round(y)))
    points = [(at[0] + (1 if at[0] < 1 else -1), at[1]), at] if at == last else [at]
    steps = [{"type": "pointerMove", "x": px, "y": py, "duration": 0} for px, py in points]
    if origin:
        for step in steps:
            step["origin"] = origin
    steps += {"mousePressed": [{"type": "pointerDown", "button": 0}],
              "mouseReleased": [{"type": "pointerUp", "button": 0}]}.get(kind, [])
    return {"type": "pointer", "id": pointer, "parameters": {"pointerType": pointer},
            "actions": steps}, at


class FirefoxPage(CanvasReading):
    engine = "firefox"
    can_preload = True

    def __init__(self, browser, context):
        self.browser, self.context = browser, context
        self.pointer_at = None  # where the driver's mouse is, in the viewport
        self.set_viewport(browser.width, browser.height)

    def send(self, method, params):
        return self.browser.bidi.send(method, dict(params, context=self.context)
                                      if "context" not in params else params)

    def set_viewport(self, width, height, ratio=1):
        self.send("browsingContext.setViewport",
                  {"viewport": {"width": width, "height": height}, "devicePixelRatio": ratio})

    def evaluate(self, expression):
        result = self.browser.bidi.send("script.evaluate", {
            "expression": AS_JSON % json.dumps(expression), "target": {"context": self.context},
            "awaitPromise": True, "resultOwnership": "none"})
        if result.get("type") == "exception":
            details = result["exceptionDetails"]
            raise Failure(f"{expression}: {details.get('text')}")
        return json.loads(result["result"]["value"])

    def open(self, url):
        self.send("browsingContext.navigate", {"url": url, "wait": "complete"})
        self.wait_loaded(f"{url} to load")

    def reload(self):
        self.send("browsingContext.reload", {"wait": "complete"})
        self.wait_loaded("the reload")

    def before_scripts(self, source):
        self.browser.bidi.send("script.addPreloadScript", {
            "functionDeclaration": "() => {" + source + "\n}", "contexts": [self.context]})

    def errors(self):
        out = []
        for e in self.browser.bidi.events:
            if e.get("method") == "log.entryAdded" and e["params"].get("level") == "error":
                out.append(e["params"].get("text"))
        return out

    def _act(self, *sources):
        self.send("input.performActions", {"actions": list(sources)})

    def mouse(self, kind, px, py):
        source, self.pointer_at = _pointer(kind, *self.at(px, py), last=self.pointer_at)
        self._act(source)

    def key(self, name):
        value = WEBDRIVER_KEYS[name]
        self._act({"type": "key", "id": "keyboard", "actions": [
            {"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}]})

    def emulate_phone(self, width, height):
        if not self.browser.touch:
            raise Unsupported("firefox: started without its touch screen preferences")
        self.set_viewport(width, height)

    def touch(self, kind, x=0, y=0):
        kinds = {"touchStart": "mousePressed", "touchMove": "mouseMoved",
                 "touchEnd": "mouseReleased"}
        self._act(_pointer(kinds[kind], x, y, pointer="touch")[0])

    def offline(self):
        """Nothing to do: with the server gone, nothing answers on loopback."""

    def manifest(self):
        raise Unsupported("firefox: its WebDriver BiDi has no command to read the "
                          "web app manifest as it parsed it")

    def close(self):
        pass  # the tab ends with the browser


# --- WebKitGTK: MiniBrowser through WebKitWebDriver, under an Xvfb of its own

class Xvfb(Closing):
    def __init__(self, width=1600, height=1300):
        require("Xvfb", "xvfb")
        read, write = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            stop(self.proc)
            raise Failure("Xvfb did not start")
        self.display = f":{number}"

    def close(self):
        stop(self.proc)


class WebKitEngine(Closing):
    """MiniBrowser; composited: as a player's WebKitGTK draws, compositing the page
    with Mesa's llvmpipe here on every core the machine has (what the bench
    measures). The tests judge behaviour, not cost, and take it without: a case then
    needs a fraction of a core, and cases beside it on a small machine do not starve."""

    name = "webkit"

    def __init__(self, width=1280, height=1100, touch=False, composited=False):
        require(WEBKIT_DRIVER, "webkit2gtk-driver")
        if not os.access(MINIBROWSER, os.X_OK):
            raise Failure(f"missing tool {MINIBROWSER}: install the Debian package "
                          "webkit2gtk-driver")
        debian_module("selenium", "python3-selenium")
        from selenium import webdriver
        from selenium.webdriver.webkitgtk.options import Options
        self.width, self.height = width, height
        self.home = tempfile.mkdtemp(prefix="web-webkit-")
        self.xvfb = Xvfb()
        self.driver = None
        options = Options()
        options.binary_location = MINIBROWSER
        options.add_argument("--automation")
        # A profile of its own: MiniBrowser keeps its data under the home's folders.
        env = dict(os.environ, DISPLAY=self.xvfb.display, HOME=self.home,
                   XDG_DATA_HOME=os.path.join(self.home, "data"),
                   XDG_CACHE_HOME=os.path.join(self.home, "cache"),
                   XDG_CONFIG_HOME=os.path.join(self.home, "config"))
        if not composited:
            env["WEBKIT_DISABLE_COMPOSITING_MODE"] = "1"
        self.proc = None
        try:
            # A port found free can be taken by another test's driver before this one
            # binds it: a driver that could not bind has ended, and another port is tried.
            for _ in range(5):
                port = free_port()
                self.proc = subprocess.Popen(
                    [shutil.which(WEBKIT_DRIVER), f"--port={port}"], stdin=subprocess.DEVNULL,
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
                wait_for(lambda: self.proc.poll() is not None or _answers(port), 10,
                         "WebKitWebDriver to listen")
                time.sleep(0.1)
                if self.proc.poll() is None:
                    break
            check(self.proc.poll() is None, "WebKitWebDriver found no port to listen on")
            url = f"http://127.0.0.1:{port}"
            self.driver = webdriver.Remote(command_executor=url, options=options)
            self.driver.set_script_timeout(ANSWER_SECONDS)
        except BaseException as e:
            self.close()
            if isinstance(e, Exception) and not isinstance(e, Failure):
                raise Failure(f"WebKitWebDriver did not start MiniBrowser: {e}")
            raise

    def version(self):
        caps = self.driver.capabilities
        return f"{caps.get('browserName')} {caps.get('browserVersion')}"

    def page(self):
        return WebKitPage(self)

    def content_pids(self):
        return [pid for pid in self.all_pids() if b"WebKitWebProcess" in _cmdline(pid)]

    def all_pids(self):
        """The driver, MiniBrowser and its processes, and the X server it draws on."""
        return family_pids(self.proc.pid) + [self.xvfb.proc.pid]

    def close(self):
        if self.driver is not None:
            try:
                self.driver.quit()
            except Exception:
                pass
            self.driver = None
        if self.proc is not None:
            stop(self.proc)
        self.xvfb.close()
        shutil.rmtree(self.home, ignore_errors=True)


def _answers(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1):
            return True
    except OSError:
        return False


class WebKitPage(CanvasReading):
    engine = "webkit"
    # Classic WebDriver has no script to run before a page's own.
    can_preload = False

    def __init__(self, browser):
        self.browser = browser
        self.driver = browser.driver
        self.pointer_at = None  # where the driver's mouse is, in the viewport
        self.kept_errors = []
        self.set_viewport(browser.width, browser.height)

    def set_viewport(self, width, height, ratio=1):
        """The window resized until its page's viewport is width x height. MiniBrowser
        places and sizes its window a while after it starts, and a resize reaches the
        page some time after it is asked: each step is judged on a window whose size
        and viewport have stopped changing. Its device pixel ratio is the screen's."""
        if ratio != 1:
            raise Unsupported("webkit: WebKitWebDriver sets no device pixel ratio")
        end = time.monotonic() + 20
        asked, refused = None, 0  # the width asked last; asks in a row it stayed wider
        while True:
            rect, inner = self._settled(end)
            if inner == [width, height]:
                return
            refused = refused + 1 if asked is not None and rect["width"] > asked else 0
            if refused >= 2:
                raise Unsupported(f"webkit: MiniBrowser's window keeps its page at least "
                                  f"{inner[0]} px wide")
            check(time.monotonic() < end, f"the viewport is {inner}, not {[width, height]}")
            asked = rect["width"] + width - inner[0]
            self.driver.set_window_rect(width=asked, height=rect["height"] + height - inner[1])

    def _settled(self, end):
        """The window's rectangle and the page's viewport, once two looks 0.2 s apart
        find them the same."""
        last = None
        while True:
            now = (self.driver.get_window_rect(),
                   self.driver.execute_script("return [innerWidth, innerHeight]"))
            if now == last or time.monotonic() >= end:
                return now
            last = now
            time.sleep(0.2)

    def evaluate(self, expression):
        try:
            script = "return " + AS_JSON % json.dumps(expression)
            return json.loads(self.driver.execute_script(script))
        except Exception as e:
            if isinstance(e, Failure):
                raise
            raise Failure(f"{expression}: {e}")

    def open(self, url):
        self._keep_errors()
        self.driver.get(url)
        self.wait_loaded(f"{url} to load")
        self._collect_errors()

    def reload(self):
        self._keep_errors()
        self.driver.refresh()
        time.sleep(0.2)
        self.wait_loaded("the reload")
        self._collect_errors()

    # WebKitWebDriver gives no log of the page's console: the page's errors are
    # gathered in the page from its load on (uncaught exceptions, rejections nobody
    # handled, console.error), and kept here before it is left.
    COLLECT_ERRORS = """if (!window.engineErrors) {
      window.engineErrors = [];
      addEventListener('error', (e) => engineErrors.push(String(e.message)));
      addEventListener('unhandledrejection', (e) => engineErrors.push(String(e.reason)));
      const error = console.error;
      console.error = function (...args) {
        engineErrors.push(args.map(String).join(' '));
        return error.apply(this, args);
      };
    }"""

    def _collect_errors(self):
        self.evaluate(self.COLLECT_ERRORS)

    def _keep_errors(self):
        try:
            self.kept_errors += self.evaluate("window.engineErrors || []")
        except Failure:
            pass  # a page that cannot be reached any more has nothing more to say

    def errors(self):
        return self.kept_errors + self.evaluate("window.engineErrors || []")

    def before_scripts(self, source):
        raise Unsupported("webkit: classic WebDriver has no script to run before the page's")

    def _act(self, *sources):
        from selenium.webdriver.remote.command import Command
        self.driver.execute(Command.W3C_ACTIONS, {"actions": list(sources)})

    def mouse(self, kind, px, py):
        source, self.pointer_at = _pointer(kind, *self.at(px, py), last=self.pointer_at,
                                           origin="viewport")
        self._act(source)

    def key(self, name):
        value = WEBDRIVER_KEYS[name]
        self._act({"type": "key", "id": "keyboard", "actions": [
            {"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}]})

    def emulate_phone(self, width, height):
        raise Unsupported("webkit: WebKitWebDriver cannot make MiniBrowser's main pointer "
                          "coarse (a touch screen) under Xvfb, and its touch actions reach "
                          "the page as mouse events (no touch events, maxTouchPoints 0)")

    def touch(self, kind, x=0, y=0):
        raise Unsupported("webkit: WebKitWebDriver's touch actions reach the page as mouse "
                          "events")

    def offline(self):
        """Nothing to do: with the server gone, nothing answers on loopback."""

    def manifest(self):
        raise Unsupported("webkit: WebKitWebDriver has no command to read the web app "
                          "manifest as it parsed it")

    def close(self):
        pass


ENGINES = {"chromium": ChromiumEngine, "firefox": FirefoxEngine, "webkit": WebKitEngine}
# What each engine needs besides python3: its programs and Python modules, each with
# the Debian package that has it (scripts/deps.sh installs them all).
ENGINE_PROGRAMS = {"chromium": (), "firefox": ((FIREFOX, "firefox-esr"),),
                   "webkit": ((WEBKIT_DRIVER, "webkit2gtk-driver"), ("Xvfb", "xvfb"))}
ENGINE_MODULES = {"chromium": (), "firefox": (("websocket", "python3-websocket"),),
                  "webkit": (("selenium", "python3-selenium"),)}


def require_engine(name):
    """Ends the script with exit code 1 and one line naming the Debian package to
    install when the engine or its client is not there, before a case trips over it."""
    try:
        if name == "chromium":
            chromium_driver.find_chromium()
        for program, package in ENGINE_PROGRAMS[name]:
            require(program, package)
        for module, package in ENGINE_MODULES[name]:
            debian_module(module, package)
    except Failure as failure:
        print(failure, file=sys.stderr)
        sys.exit(1)


def start(name, width=1280, height=1100, touch=False, composited=False):
    """A browser of the named engine with a fresh profile; touch: one that can be a
    touch screen, where the engine needs that said at its start; composited: WebKitGTK
    compositing its pages as it does for a player (the other engines always do)."""
    if name == "chromium":
        return ChromiumEngine(width, height)
    if name == "webkit":
        return WebKitEngine(width, height, touch=touch, composited=composited)
    return ENGINES[name](width, height, touch=touch)
