#!/usr/bin/env python3
"""Serves the browser build's page folder on 127.0.0.1 only, on a free port (or the one given).

Usage: web-serve.py FOLDER [PORT]

Only files inside FOLDER are served (a link that leads out of it is not); a folder is never
listed; every line it logs shows control characters as \\xNN.

A file that the build also compressed (FILE.br, FILE.gz beside it) is sent compressed to a
browser that accepts it, brotli first, with its own Content-Type and a Content-Encoding.
"""
import email.utils
import functools
import http.server
import os
import sys

# The encodings the build makes, best first, and the ending of their files.
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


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


def accepted_encodings(header):
    """The content codings an Accept-Encoding header accepts (those without q=0), lower case."""
    accepted = set()
    for part in (header or "").split(","):
        fields = [f.strip() for f in part.split(";")]
        name = fields[0].lower()
        if not name:
            continue
        q = 1.0
        for f in fields[1:]:
            if f.lower().startswith("q="):
                try:
                    q = float(f[2:])
                except ValueError:
                    q = 0.0
        if q > 0:
            accepted.add(name)
    return accepted


def fail(message):
    sys.stderr.write("web-serve.py: %s\n" % printable(message))
    return 2


class PageHandler(http.server.SimpleHTTPRequestHandler):
    # WebAssembly compiles while it downloads only when served with its own type.
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream",
                      ".webmanifest": "application/manifest+json"}

    def end_headers(self):
        # A rebuilt game shows on the next reload.
        self.send_header("Cache-Control", "no-cache")
        # The same address answers differently by what the browser accepts.
        self.send_header("Vary", "Accept-Encoding")
        super().end_headers()

    def inside(self, path):
        """Whether the path, and wherever its links lead, is inside the folder."""
        root = os.path.realpath(self.directory)
        real = os.path.realpath(path)
        return real == root or real.startswith(root + os.sep)

    def send_head(self):
        path = self.translate_path(self.path)
        # A NUL cannot be in a file's name; the file system calls would throw on it.
        if "\0" in path:
            self.send_error(404, "File not found")
            return None
        # Whatever the request names, or a link on the way leads to, stays inside the folder.
        if not self.inside(path):
            self.send_error(404, "File not found")
            return None
        # A folder's address ending in / is its index.html, as the plain answer has it.
        if os.path.isdir(path) and self.path.split("?", 1)[0].split("#", 1)[0].endswith("/"):
            path = os.path.join(path, "index.html")
        if os.path.isfile(path) and self.inside(path):
            encoded = self.send_encoded(path)
            if encoded is not None:
                return encoded
        return super().send_head()

    def send_encoded(self, path):
        """Starts the answer with the precompressed copy of a file, when there is one the
        browser accepts (and it is inside the folder too); the open copy, or None."""
        accepted = accepted_encodings(self.headers.get("Accept-Encoding"))
        for name, ending in ENCODINGS:
            if name not in accepted or not os.path.isfile(path + ending) or not self.inside(path + ending):
                continue
            try:
                f = open(path + ending, "rb")
            except OSError:
                continue
            try:
                stat = os.fstat(f.fileno())
                self.send_response(200)
                self.send_header("Content-Type", self.guess_type(path))
                self.send_header("Content-Encoding", name)
                self.send_header("Content-Length", str(stat.st_size))
                self.send_header("Last-Modified", email.utils.formatdate(stat.st_mtime, usegmt=True))
                self.end_headers()
                return f
            except BaseException:
                f.close()
                raise
        return None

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
