#!/usr/bin/env python3
"""Serves the browser build's page folder on 127.0.0.1 only, on a free port (or the one given).

Usage: web-serve.py FOLDER [PORT]

Only files inside FOLDER are served (a link that leads out of it is not); a folder is never
listed; every line it logs shows control characters as \\xNN.
"""
import functools
import http.server
import os
import sys


def printable(text):
    """The text with every control character (C0, DEL, C1) shown as \\xNN, and a backslash as \\\\."""
    out = []
    for c in text:
        code = ord(c)
        if c == "\\":
            out.append("\\\\")
        elif code < 0x20 or 0x7F <= code <= 0x9F:
            out.append("\\x%02x" % code)
        else:
            out.append(c)
    return "".join(out)


def fail(message):
    sys.stderr.write("web-serve.py: %s\n" % printable(message))
    return 2


class PageHandler(http.server.SimpleHTTPRequestHandler):
    # WebAssembly compiles while it downloads only when served with its own type.
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream"}

    def end_headers(self):
        # A rebuilt game shows on the next reload.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def send_head(self):
        path = self.translate_path(self.path)
        # A NUL cannot be in a file's name; the file system calls would throw on it.
        if "\0" in path:
            self.send_error(404, "File not found")
            return None
        root = os.path.realpath(self.directory)
        real = os.path.realpath(path)
        # Whatever the request names, or a link on the way leads to, stays inside the folder.
        if real != root and not real.startswith(root + os.sep):
            self.send_error(404, "File not found")
            return None
        return super().send_head()

    def list_directory(self, path):
        # A folder without an index.html is not shown.
        self.send_error(404, "File not found")
        return None

    def log_message(self, format, *args):
        sys.stderr.write("web: %s\n" % printable(format % args))


def main():
    if len(sys.argv) not in (2, 3):
        sys.stderr.write("usage: web-serve.py FOLDER [PORT]\n")
        return 2
    folder = sys.argv[1]
    if not os.path.isdir(folder):
        return fail("FOLDER must be a folder, got '%s'" % folder)
    text = sys.argv[2] if len(sys.argv) == 3 else "0"
    if not (text.isascii() and text.isdigit()) or len(text) > 5 or int(text) > 65535:
        return fail("PORT must be a number from 0 (any free port) to 65535, got '%s'" % text)
    port = int(text)
    handler = functools.partial(PageHandler, directory=folder)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    except OSError as e:
        return fail("cannot serve on 127.0.0.1:%d: %s" % (port, e.strerror or e))
    with server:
        host, bound = server.server_address[:2]
        print("web: serving %s; open http://%s:%d/ in a browser (Ctrl-C stops)" % (printable(folder), host, bound),
              flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
