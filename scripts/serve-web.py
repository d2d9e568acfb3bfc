#!/usr/bin/env python3
"""Serves the web build's folder on 127.0.0.1, and nothing outside it.

Only regular files inside the folder are served (no `..`, no symlink out of it, no hidden files);
`/` leads to the page. Every answer says `Cache-Control: no-cache`, so the browser asks again each
time and the service worker always sees the files the folder holds now. Text, the program and the
data go gzipped to a browser that takes it.

    python3 scripts/serve-web.py build/web/app [--port N]

Prints `veltrap: serving <folder> at <url>` once it listens (`--port 0`: any free port).
"""

import argparse
import gzip
import http.server
import os
import sys
import threading
import urllib.parse

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".webmanifest": "application/manifest+json",
    ".json": "application/json",
    ".png": "image/png",
    ".txt": "text/plain; charset=utf-8",
}
COMPRESSED = {".html", ".js", ".wasm", ".data", ".webmanifest", ".json", ".txt"}
PAGE = "veltrap.html"


class Files:
    """The folder's files, and a gzipped copy of each, made once per version of the file."""

    def __init__(self, root):
        self.root = os.path.realpath(root)
        self._gzipped = {}
        self._lock = threading.Lock()

    def resolve(self, url_path):
        """The real path of a regular file inside the folder that `url_path` names, or None."""
        parts = urllib.parse.unquote(url_path).split("/")
        if any(p in ("..", ".") or p.startswith(".") or "\\" in p or "\0" in p for p in parts if p):
            return None
        path = os.path.realpath(os.path.join(self.root, *[p for p in parts if p]))
        if os.path.commonpath([path, self.root]) != self.root or not os.path.isfile(path):
            return None
        return path

    def gzipped(self, path):
        stat = os.stat(path)
        key = (path, stat.st_mtime_ns, stat.st_size)
        with self._lock:
            body = self._gzipped.get(key)
            if body is None:
                with open(path, "rb") as f:
                    body = gzip.compress(f.read(), compresslevel=6, mtime=0)
                self._gzipped = {k: v for k, v in self._gzipped.items() if k[0] != path}
                self._gzipped[key] = body
            return body


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "veltrap-serve"
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        self.answer(with_body=True)

    def do_HEAD(self):
        self.answer(with_body=False)

    def answer(self, with_body):
        files = self.server.files
        url = urllib.parse.urlsplit(self.path)
        if url.path == "/":
            self.send_response(302)
            self.send_header("Location", "/" + PAGE + ("?" + url.query if url.query else ""))
            self.send_header("Content-Length", "0")
            self.send_header("Cache-Control", "no-cache")
            self.end_headers()
            return
        path = files.resolve(url.path)
        if path is None:
            self.send_error(404, "not a file of the build")
            return
        ending = os.path.splitext(path)[1].lower()
        gzip_ok = ending in COMPRESSED and "gzip" in self.headers.get("Accept-Encoding", "")
        if gzip_ok:
            body = files.gzipped(path)
        else:
            with open(path, "rb") as f:
                body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(ending, "application/octet-stream"))
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-cache")
        self.send_header("X-Content-Type-Options", "nosniff")
        if ending in COMPRESSED:
            self.send_header("Vary", "Accept-Encoding")
        if gzip_ok:
            self.send_header("Content-Encoding", "gzip")
        self.end_headers()
        if with_body:
            self.wfile.write(body)

    def log_message(self, format, *args):
        if self.server.verbose:
            sys.stderr.write("serve-web: %s\n" % (format % args))


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A browser drops connections it no longer needs (a tab closed mid-download): not an error.
        if isinstance(sys.exc_info()[1], (ConnectionResetError, BrokenPipeError)):
            return
        super().handle_error(request, client_address)


def main():
    parser = argparse.ArgumentParser(description="Serves the web build on 127.0.0.1.")
    parser.add_argument("folder", help="the web build's folder (build/web/app)")
    parser.add_argument("--port", type=int, default=8080,
                        help="port to listen on (0: any free one)")
    parser.add_argument("--verbose", action="store_true", help="log every request on stderr")
    args = parser.parse_args()
    if not (0 <= args.port <= 65535):
        parser.error("--port takes 0 to 65535")
    if not os.path.isfile(os.path.join(args.folder, PAGE)):
        parser.error(f"{args.folder} has no {PAGE}: build the web build first")
    try:
        server = Server(("127.0.0.1", args.port), Handler)
    except OSError as e:
        print(f"serve-web: cannot listen on 127.0.0.1:{args.port}: {e.strerror}", file=sys.stderr)
        return 2
    server.files = Files(args.folder)
    server.verbose = args.verbose
    port = server.server_address[1]
    print(f"veltrap: serving {server.files.root} at http://127.0.0.1:{port}/{PAGE}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
