#!/usr/bin/env python3
"""scripts/web-serve.py as a browser and a careless user meet it: bad options are one line, only
files inside the page folder are served, no folder is listed, and what it logs is printable.

Usage: web_serve_test.py PATH/TO/web-serve.py
"""
import os
import re
import socket
import subprocess
import sys
import tempfile
import unittest

SERVER = None  # the script under test, from the command line


class Served:
    """The server on a page folder, on a free loopback port, stopped at the end."""

    def __init__(self, folder):
        self.process = subprocess.Popen([sys.executable, SERVER, folder], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True, errors="surrogateescape")
        line = self.process.stdout.readline()
        m = re.search(r"open http://127\.0\.0\.1:(\d+)/", line)
        if not m:
            self.process.kill()
            raise AssertionError("the server did not say where it serves: %r" % line)
        self.port = int(m.group(1))

    def request(self, line, headers=b""):
        """Sends one raw request line; the status code of the answer and its body."""
        status, _, body = self.exchange(line, headers)
        return status, body

    def exchange(self, line, headers=b""):
        """Sends one raw request line (and header lines); the status, the answer's headers (lower
        case names) and its body."""
        with socket.create_connection(("127.0.0.1", self.port), timeout=30) as s:
            s.sendall(line + b"\r\nHost: 127.0.0.1\r\n" + headers + b"\r\n")
            answer = b""
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                answer += chunk
        head, _, body = answer.partition(b"\r\n\r\n")
        status = int(head.split(b" ")[1]) if head.startswith(b"HTTP/") else 0
        fields = {}
        for header in head.split(b"\r\n")[1:]:
            name, _, value = header.decode("latin-1").partition(":")
            fields[name.strip().lower()] = value.strip()
        return status, fields, body

    def get(self, path):
        return self.request(b"GET " + path + b" HTTP/1.0")

    def stop(self):
        """Stops it; what it wrote on stderr."""
        self.process.terminate()
        try:
            _, err = self.process.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            _, err = self.process.communicate()
        return err


class WebServeTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        base = self.scratch.name
        self.page = os.path.join(base, "page")
        os.makedirs(os.path.join(self.page, "assets"))
        with open(os.path.join(self.page, "index.html"), "w") as f:
            f.write("<p>the page</p>")
        with open(os.path.join(self.page, "assets", "game.js"), "w") as f:
            f.write("// the game")
        with open(os.path.join(base, "secret.txt"), "w") as f:
            f.write("not for the browser")
        os.makedirs(os.path.join(base, "outside"))
        os.symlink(os.path.join(base, "secret.txt"), os.path.join(self.page, "leak.txt"))
        os.symlink(os.path.join(base, "outside"), os.path.join(self.page, "away"))
        os.symlink("index.html", os.path.join(self.page, "start.html"))
        # The build's precompressed copies; one file with gzip only; one whose brotli copy is a
        # link out of the folder.
        for name, text in (("index.html.br", "brotli page"), ("assets/game.js.br", "brotli bytes"), ("assets/game.js.gz", "gzip bytes"),
                           ("only.wasm", "the wasm"), ("only.wasm.gz", "gzip wasm"), ("out.js", "// out")):
            with open(os.path.join(self.page, name), "w") as f:
                f.write(text)
        os.symlink(os.path.join(base, "secret.txt"), os.path.join(self.page, "out.js.br"))
        self.server = Served(self.page)

    def tearDown(self):
        if self.server.process.poll() is None:
            self.server.stop()
        self.scratch.cleanup()

    def test_files_inside_the_folder_are_served(self):
        self.assertEqual(self.server.get(b"/"), (200, b"<p>the page</p>"))
        self.assertEqual(self.server.get(b"/assets/game.js"), (200, b"// the game"))
        # A link that stays inside is fine.
        self.assertEqual(self.server.get(b"/start.html"), (200, b"<p>the page</p>"))

    def test_precompressed_copies_go_to_a_browser_that_accepts_them(self):
        cases = [
            (b"/assets/game.js", "gzip, deflate, br", "br", b"brotli bytes", "text/javascript"),
            (b"/", "br", "br", b"brotli page", "text/html"),
            (b"/?autoplay", "gzip, br", "br", b"brotli page", "text/html"),
            (b"/index.html", "gzip", None, b"<p>the page</p>", "text/html"),
            (b"/assets/game.js", "gzip, deflate", "gzip", b"gzip bytes", "text/javascript"),
            (b"/assets/game.js", "br;q=0, gzip;q=0.5", "gzip", b"gzip bytes", "text/javascript"),
            (b"/assets/game.js", "BR", "br", b"brotli bytes", "text/javascript"),
            (b"/assets/game.js", "identity", None, b"// the game", "text/javascript"),
            (b"/assets/game.js", None, None, b"// the game", "text/javascript"),
            (b"/assets/game.js", "gzip;q=0, br;q=0", None, b"// the game", "text/javascript"),
            (b"/only.wasm", "br", None, b"the wasm", "application/wasm"),
            (b"/only.wasm", "br, gzip", "gzip", b"gzip wasm", "application/wasm"),
            # A compressed copy that leads out of the folder is never sent.
            (b"/out.js", "br", None, b"// out", "text/javascript"),
        ]
        for path, accept, encoding, body, kind in cases:
            with self.subTest(path=path, accept=accept):
                headers = b"" if accept is None else b"Accept-Encoding: " + accept.encode() + b"\r\n"
                status, fields, got = self.server.exchange(b"GET " + path + b" HTTP/1.0", headers)
                self.assertEqual(status, 200)
                self.assertEqual(got, body)
                self.assertEqual(fields.get("content-encoding"), encoding)
                self.assertEqual(fields.get("content-type"), kind)
                self.assertEqual(fields.get("content-length"), str(len(body)))
                self.assertEqual(fields.get("vary"), "Accept-Encoding")
        # HEAD says the same and sends nothing.
        status, fields, got = self.server.exchange(b"HEAD /assets/game.js HTTP/1.0", b"Accept-Encoding: br\r\n")
        self.assertEqual((status, fields.get("content-encoding"), got), (200, "br", b""))

    def test_links_out_of_the_folder_and_folders_are_not_served(self):
        for path in (b"/leak.txt", b"/away/", b"/assets/", b"/../secret.txt", b"/%2e%2e/secret.txt"):
            with self.subTest(path=path):
                status, body = self.server.get(path)
                self.assertEqual(status, 404, body)
                self.assertNotIn(b"not for the browser", body)
                self.assertNotIn(b"game.js", body, "no listing")

    def test_a_nul_in_the_path_is_a_plain_404(self):
        self.assertEqual(self.server.get(b"/%00")[0], 404)
        self.assertEqual(self.server.get(b"/assets/game.js%00.html")[0], 404)
        self.assertEqual(self.server.get(b"/")[0], 200, "still serving")
        self.assertNotIn("Traceback", self.server.stop())

    def test_what_it_logs_is_printable(self):
        self.server.request(b"GET /\x1b[31mred\x07 HTTP/1.0")
        self.server.get(b"/%1b]0;title%07")
        err = self.server.stop()
        self.assertNotIn("\x1b", err)
        self.assertNotIn("\x07", err)
        self.assertIn("\\x1b[31mred\\x07", err)
        for line in err.splitlines():
            self.assertTrue(line.startswith("web: "), line)

    def test_bad_options_are_one_line(self):
        a_file = os.path.join(self.page, "index.html")
        cases = [
            ([self.page, "-1"], "PORT must be a number from 0 (any free port) to 65535, got '-1'"),
            ([self.page, "70000"], "PORT must be a number from 0 (any free port) to 65535, got '70000'"),
            ([self.page, "http"], "PORT must be a number from 0 (any free port) to 65535, got 'http'"),
            ([self.page, "\u0661\u0662"], "PORT must be a number from 0 (any free port) to 65535, got '\u0661\u0662'"),
            ([os.path.join(self.page, "missing")], "FOLDER must be a folder, got '%s'" % os.path.join(self.page, "missing")),
            ([a_file], "FOLDER must be a folder, got '%s'" % a_file),
            ([self.page + "/\x1b[2J"], "FOLDER must be a folder, got '%s/\\x1b[2J'" % self.page),
        ]
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                run = subprocess.run([sys.executable, SERVER] + arguments, capture_output=True, text=True, timeout=30)
                self.assertEqual(run.returncode, 2)
                self.assertEqual(run.stderr, "web-serve.py: " + message + "\n")
                self.assertEqual(run.stdout, "")


if __name__ == "__main__":
    SERVER = sys.argv.pop(1)
    unittest.main()
