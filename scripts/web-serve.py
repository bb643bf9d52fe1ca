#!/usr/bin/env python3
"""Serves the browser build's page folder on 127.0.0.1 only, on a free port (or the one given).

Usage: web-serve.py FOLDER [PORT]
"""
import functools
import http.server
import sys


class PageHandler(http.server.SimpleHTTPRequestHandler):
    # WebAssembly compiles while it downloads only when served with its own type.
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream"}

    def end_headers(self):
        # A rebuilt game shows on the next reload.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        sys.stderr.write("web: %s\n" % (format % args))


def main():
    if len(sys.argv) not in (2, 3):
        sys.stderr.write("usage: web-serve.py FOLDER [PORT]\n")
        return 2
    folder = sys.argv[1]
    try:
        port = int(sys.argv[2]) if len(sys.argv) == 3 else 0
    except ValueError:
        sys.stderr.write("web-serve.py: PORT must be a number, got '%s'\n" % sys.argv[2])
        return 2
    handler = functools.partial(PageHandler, directory=folder)
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
        host, bound = server.server_address[:2]
        print("web: serving %s; open http://%s:%d/ in a browser (Ctrl-C stops)" % (folder, host, bound), flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
