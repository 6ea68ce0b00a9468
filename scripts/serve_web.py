#!/usr/bin/env python3
"""Serves the built web page on 127.0.0.1 with the headers a host should send (the page's
read-me lists them): its content security policy, nosniff, the module's and the manifest's
types, and the service worker asked for afresh each time.

Usage: scripts/serve_web.py SITE PORT POLICY_FILE   (PORT 0: any free port)
Prints the page's address on its first line, then serves until ended.
"""
import functools
import http.server
import sys


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".webmanifest": "application/manifest+json",
        ".js": "text/javascript",
        ".html": "text/html; charset=utf-8",
    }

    def __init__(self, *args, policy, **kwargs):
        self.policy = policy
        super().__init__(*args, **kwargs)

    def end_headers(self):
        self.send_header("Content-Security-Policy", self.policy)
        self.send_header("X-Content-Type-Options", "nosniff")
        if self.path.split("?")[0].endswith("/service_worker.js"):
            self.send_header("Cache-Control", "no-cache")
        super().end_headers()


def main():
    site, port, policy_file = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    with open(policy_file, encoding="utf-8") as f:
        policy = f.read().strip()
    handler = functools.partial(PageHandler, directory=site, policy=policy)
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
        print(f"Korvane Charger Update: http://127.0.0.1:{server.server_address[1]}/  (Ctrl-C stops)", flush=True)
        server.serve_forever()


if __name__ == "__main__":
    main()
