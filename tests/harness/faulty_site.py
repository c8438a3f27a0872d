"""A folder served on 127.0.0.1 by a server of the test's own, which can be made
to fail as real servers and networks do: a file answered with an HTTP status,
cut off in the middle of its transfer, paused in it, never answered, sent slowly, or with
another type; and the whole server stopped (its open transfers broken) and
started again on the same port.

    with FaultySite(folder) as site:
        site.fail("programs.wasm", Fault.status(503), times=1)
        ... site.url ...

Faults are looked up by the file's name (its path under the folder, without a
query); each request takes the file's next fault, and a fault given with
times=None stays. sent[name] counts the bytes of the body sent so far.
"""

import http.server
import os
import socket
import threading
import time
import urllib.parse

from harness.core import Closing


class Fault:
    """What a request for a file gets instead of the file."""

    def __init__(self, kind, value=None):
        self.kind, self.value = kind, value

    @staticmethod
    def status(code):
        return Fault("status", code)

    @staticmethod
    def cut(after):
        """The whole file's length announced, then the connection closed after
        `after` bytes of it."""
        return Fault("cut", after)

    @staticmethod
    def silent():
        """The request taken, and never answered (until the server stops)."""
        return Fault("silent")

    @staticmethod
    def slow(bytes_per_second):
        return Fault("slow", bytes_per_second)

    @staticmethod
    def pause(after, seconds):
        """`after` bytes sent, then nothing for seconds, then the rest."""
        return Fault("pause", (after, seconds))

    @staticmethod
    def content_type(kind):
        return Fault("type", kind)

    def __repr__(self):
        return f"Fault.{self.kind}({self.value!r})"


class _Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def log_message(self, *args):
        pass

    def do_GET(self):
        site = self.server.site
        name = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path).lstrip("/")
        name = name or "index.html"
        site.requested.append(name)
        fault = site.next_fault(name)
        if fault is None:
            return super().do_GET()
        if fault.kind == "status":
            self.send_error(fault.value)
            return
        if fault.kind == "silent":
            site.stopping.wait()
            return
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        try:
            with open(path, "rb") as f:
                data = f.read()
        except OSError:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Type", fault.value if fault.kind == "type"
                         else self.guess_type(path))
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        if fault.kind == "cut":
            self._send(name, data[:fault.value])
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
        elif fault.kind == "slow":
            step = max(1, fault.value // 20)  # 20 writes a second
            for at in range(0, len(data), step):
                if site.stopping.is_set():
                    return
                self._send(name, data[at:at + step])
                time.sleep(step / fault.value)
        elif fault.kind == "pause":
            after, seconds = fault.value
            self._send(name, data[:after])
            if site.stopping.wait(seconds):
                return
            self._send(name, data[after:])
        else:
            self._send(name, data)

    def _send(self, name, part):
        self.wfile.write(part)
        self.wfile.flush()
        site = self.server.site
        with site.lock:
            site.sent[name] = site.sent.get(name, 0) + len(part)


class _Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def process_request(self, request, client_address):
        with self.site.lock:
            self.site.connections.add(request)
        super().process_request(request, client_address)

    def handle_error(self, request, client_address):
        pass  # a transfer broken on purpose, or by the browser going away

    def shutdown_request(self, request):
        with self.site.lock:
            self.site.connections.discard(request)
        super().shutdown_request(request)


class FaultySite(Closing):
    def __init__(self, folder):
        self.folder = folder
        self.lock = threading.Lock()
        self.faults = {}  # name: [(fault, times left or None)]
        self.sent = {}
        self.requested = []
        self.connections = set()
        self.port = 0
        self.server = None
        self.start()
        self.url = f"http://127.0.0.1:{self.port}/"

    def fail(self, name, fault, times=None):
        with self.lock:
            self.faults.setdefault(name, []).append([fault, times])

    def mend(self, name=None):
        """No more faults for the file (for every file when unnamed)."""
        with self.lock:
            if name is None:
                self.faults.clear()
            else:
                self.faults.pop(name, None)

    def next_fault(self, name):
        with self.lock:
            queue = self.faults.get(name)
            if not queue:
                return None
            fault, times = queue[0]
            if times is not None:
                queue[0][1] -= 1
                if queue[0][1] <= 0:
                    queue.pop(0)
            return fault

    def start(self):
        """Serves the folder (again, on the same port)."""
        self.stopping = threading.Event()
        handler = lambda *a, **k: _Handler(*a, directory=self.folder, **k)  # noqa: E731
        self.server = _Server(("127.0.0.1", self.port), handler)
        self.server.site = self
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        """The server gone: nothing listens, and every open transfer breaks off."""
        if self.server is None:
            return
        self.stopping.set()
        self.server.shutdown()
        self.server.server_close()
        with self.lock:
            open_now = list(self.connections)
        for connection in open_now:
            try:
                connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
        self.server = None

    def close(self):
        self.stop()
