#!/usr/bin/env python3
"""Serves a folder on 127.0.0.1 only and prints its address on a line of its own:
at port 8000, or the port given (0: one the system finds free); where that port
is taken, at one the system finds free. Ctrl+C stops it. Scripts, style sheets and
WebAssembly go gzipped to a browser that takes gzip: the copy beside the file
(NAME.gz) when it is as new as the file, else compressed here.

Usage: serve.py [--port N] FOLDER
"""

import argparse
import functools
import gzip
import http.server
import io
import os
import sys

COMPRESSED = (".js", ".css", ".wasm")


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}
    zipped = {}  # path: (its mtime and size, its bytes gzipped)

    def log_message(self, *args):
        pass  # one line per file would bury the address

    def takes_gzip(self):
        accepted = self.headers.get("Accept-Encoding", "")
        return any(part.split(";")[0].strip() == "gzip" for part in accepted.split(","))

    def gzipped(self, path):
        """The file's bytes gzipped, or None where it is not a file."""
        try:
            stat = os.stat(path)
        except OSError:
            return None
        try:
            if os.stat(path + ".gz").st_mtime >= stat.st_mtime:
                with open(path + ".gz", "rb") as f:
                    return f.read()
        except OSError:
            pass
        key = (stat.st_mtime_ns, stat.st_size)
        kept = self.zipped.get(path)
        if kept is None or kept[0] != key:
            with open(path, "rb") as f:
                kept = (key, gzip.compress(f.read(), 9, mtime=0))
            self.zipped[path] = kept
        return kept[1]

    def send_head(self):
        path = self.translate_path(self.path)
        if not (path.endswith(COMPRESSED) and os.path.isfile(path) and self.takes_gzip()):
            return super().send_head()
        data = self.gzipped(path)
        if data is None:
            return super().send_head()
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Last-Modified", self.date_time_string(os.stat(path).st_mtime))
        self.end_headers()
        return io.BytesIO(data)


DEFAULT_PORT = 8000  # where the desktop's --link points by default


def server_at(port, handler):
    """The server at the port, or at a free one where the port is taken."""
    try:
        return http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    except OSError:
        if port == 0:
            raise
        return http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)


def main():
    parser = argparse.ArgumentParser(usage=__doc__.strip().splitlines()[-1][len("Usage: "):])
    parser.add_argument("--port", type=int, default=DEFAULT_PORT)
    parser.add_argument("folder")
    args = parser.parse_args()
    if not 0 <= args.port <= 65535:
        parser.error(f"--port {args.port}: a port is from 0 to 65535")
    handler = functools.partial(Handler, directory=args.folder)
    with server_at(args.port, handler) as server:
        print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
